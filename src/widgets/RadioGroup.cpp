/*
 * Keeps run-time radio entries in a QButtonGroup whose ids are the entries' positions, while each
 * entry's own identifier rides on the button's "itemId" property. Buttons sit in a vertical layout
 * above a trailing stretch. Clicks go straight out as itemClicked, and a button turning checked
 * becomes itemChanged unless setItemIndex is running.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vorpa {

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent), m_layout(new QVBoxLayout(this)), m_buttons(new QButtonGroup(this))
{
    // The stretch stays last so the buttons gather at the top; addItem inserts above it.
    m_layout->addStretch();
    connect(m_buttons, &QButtonGroup::idClicked, this, &RadioGroup::itemClicked);
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // An exclusive switch toggles two buttons, the old one off and the new one on; only the
        // checked half reports.
        if (checked && !m_settingIndex)
            emit itemChanged(id);
    });
}

void RadioGroup::clear()
{
    const QList<QAbstractButton *> buttons = m_buttons->buttons();
    for (QAbstractButton *b : buttons) {
        m_buttons->removeButton(b);
        delete b;
    }
}

void RadioGroup::addItem(const QString &text, int id)
{
    auto *b = new QRadioButton(text, this);
    b->setProperty("itemId", id);
    // Button group ids are the entries' positions; the identifier travels as a property.
    m_buttons->addButton(b, count());
    m_layout->insertWidget(m_layout->count() - 1, b);
}

int RadioGroup::count() const
{
    return int(m_buttons->buttons().size());
}

QRadioButton *RadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton *>(m_buttons->button(index));
}

QString RadioGroup::itemText(int index) const
{
    QRadioButton *b = button(index);
    return b ? b->text() : QString();
}

int RadioGroup::itemId(int index) const
{
    QRadioButton *b = button(index);
    return b ? b->property("itemId").toInt() : 0;
}

int RadioGroup::itemIndex() const
{
    // checkedId is -1 when no button is checked, which is the none index.
    return m_buttons->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    m_settingIndex = true;
    // The guard clears the flag on both return paths, so setItemIndex's own toggles stay silent.
    const auto quiet = qScopeGuard([this] { m_settingIndex = false; });
    if (QRadioButton *b = button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; unchecking needs it non-exclusive for a moment.
    if (QAbstractButton *checked = m_buttons->checkedButton()) {
        m_buttons->setExclusive(false);
        checked->setChecked(false);
        m_buttons->setExclusive(true);
    }
}

} // namespace vorpa
