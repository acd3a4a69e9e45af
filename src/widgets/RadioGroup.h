#pragma once

#include <QGroupBox>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

namespace vorpa {

/// A captioned group of radio buttons filled at run time, each entry carrying a whole-number
/// identifier; at most one entry is chosen (index -1: none).
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    void clear();
    void addItem(const QString &text, int id);
    int count() const;
    QString itemText(int index) const;
    int itemId(int index) const;
    QRadioButton *button(int index) const;

    int itemIndex() const;
    /// Chooses an entry without telling itemClicked or itemChanged; -1 chooses none.
    void setItemIndex(int index);

signals:
    /// The user clicked an entry (by mouse or keyboard), also the one already chosen.
    void itemClicked(int index);
    /// The user chose another entry, however: mouse, arrow keys, or an assistive technology's
    /// toggle of a button (which checks it without a click). Choosing the entry already chosen
    /// does not tell it.
    void itemChanged(int index);

private:
    QVBoxLayout *m_layout;
    QButtonGroup *m_buttons;
    bool m_settingIndex = false;
};

} // namespace vorpa
