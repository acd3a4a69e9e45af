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
    /// Chooses an entry without telling itemClicked; -1 chooses none.
    void setItemIndex(int index);

signals:
    /// The user chose an entry (by mouse or keyboard).
    void itemClicked(int index);

private:
    QVBoxLayout *m_layout;
    QButtonGroup *m_buttons;
};

} // namespace vorpa
