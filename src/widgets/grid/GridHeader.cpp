/*
 * Paints each horizontal header section in the grid look's colours, with a centred caption that is
 * cut short with an ellipsis when it does not fit, a small triangle for the sort indicator and, in
 * columns the filterable query accepts, a funnel button at the right edge. The header keeps no
 * filter state of its own: it asks the two queries given to setFilterQueries whether to draw a
 * button and whether to highlight it. A left press on a button is swallowed, so the base class
 * neither sorts nor moves the column. The click is reported only when the release lands on that
 * same button.
 */
#include "GridHeader.h"

#include "GridLook.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vorpa {

namespace {
// The button is a 14-pixel square that sits 3 pixels in from the section's right edge.
constexpr int ButtonSize = 14;
constexpr int ButtonMargin = 3;
} // namespace

GridHeader::GridHeader(const GridLook *look, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_look(look)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    // The user may put the columns in his own order; the grid remembers it.
    setSectionsMovable(true);
    setDefaultAlignment(Qt::AlignCenter);
    setMinimumSectionSize(0);
}

void GridHeader::setFilterQueries(std::function<bool(int)> filterable, std::function<bool(int)> filtered)
{
    m_filterable = std::move(filterable);
    m_filtered = std::move(filtered);
    viewport()->update();
}

// For a 24-pixel-high section whose right edge is x=199, the button's left edge is 199-14-3=182
// and its top is 11-7=4, so it is centred vertically.
QRect GridHeader::buttonRectIn(const QRect &section) const
{
    return QRect(section.right() - ButtonSize - ButtonMargin, section.center().y() - ButtonSize / 2, ButtonSize,
                 ButtonSize);
}

// Gives an empty rect when no query is set, the column is not filterable or is hidden, or the
// section is narrower than 28 pixels. Callers can therefore just use isValid or contains. The
// position follows scrolling and moved columns.
QRect GridHeader::filterButtonRect(int logicalIndex) const
{
    if (!m_filterable || !m_filterable(logicalIndex) || isSectionHidden(logicalIndex))
        return {};
    const QRect section(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
    if (section.width() < ButtonSize * 2)
        return {};
    return buttonRectIn(section);
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, m_look->headerColor);
    painter->setPen(m_look->headerColor.lighter(150));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->setFont(m_look->headerFont);
    painter->setPen(m_look->headerTextColor);

    const QRect button = filterButtonRect(logicalIndex).isValid() ? buttonRectIn(rect) : QRect();
    QRect textRect = rect.adjusted(4, 2, -4, -2);
    const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const QFontMetrics fm(m_look->headerFont);
    if (button.isValid()) {
        // Centred over the whole section when there is room beside the button, else left of it.
        const int room = ButtonSize + ButtonMargin;
        // The room is 17 pixels. In a section 120 wide the text area is 112 wide, so a caption up
        // to 78 pixels wide fits between two 17-pixel margins and stays centred over the whole
        // section. A wider caption uses everything up to 2 pixels left of the button.
        if (fm.horizontalAdvance(caption) <= textRect.width() - 2 * room)
            textRect.adjust(room, 0, -room, 0);
        else
            textRect.setRight(button.left() - 2);
    }
    const QRect needed = fm.boundingRect(textRect, Qt::AlignCenter | Qt::TextWordWrap, caption);
    // When the wrapped caption still needs more height or width than it has, it is drawn as a
    // single line, cut to the width.
    const QString shown = (needed.height() > textRect.height() || needed.width() > textRect.width())
        ? fm.elidedText(caption, Qt::ElideRight, textRect.width())
        : caption;
    painter->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, shown);

    // The triangle is 8 pixels wide and 4 high, centred at the top of the section. It points up
    // for ascending order and down for descending.
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        const int x = rect.center().x();
        const int y = rect.top() + 3;
        QPolygon arrow;
        if (sortIndicatorOrder() == Qt::AscendingOrder)
            arrow << QPoint(x - 4, y + 4) << QPoint(x + 4, y + 4) << QPoint(x, y);
        else
            arrow << QPoint(x - 4, y) << QPoint(x + 4, y) << QPoint(x, y + 4);
        painter->setBrush(m_look->headerTextColor);
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(arrow);
    }
    if (button.isValid()) {
        const bool active = m_filtered && m_filtered(logicalIndex);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(active ? QColor(255, 196, 0) : m_look->headerColor.lighter(170));
        painter->drawRoundedRect(button, 2, 2);
        // A funnel.
        const QRectF b = QRectF(button).adjusted(3, 3, -3, -3);
        painter->setBrush(active ? m_look->headerColor : m_look->headerTextColor);
        painter->drawPolygon(QPolygonF({b.topLeft(), b.topRight(), QPointF(b.center().x() + 1, b.center().y()),
                                        QPointF(b.center().x() + 1, b.bottom()),
                                        QPointF(b.center().x() - 1, b.bottom() - 1),
                                        QPointF(b.center().x() - 1, b.center().y())}));
    }
    painter->restore();
}

// The 12 pixels pad the caption. A filterable column reserves 34 more pixels, the button's room on
// both sides, so that a centred caption clears the button.
QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const QFontMetrics fm(m_look->headerFont);
    int width = fm.horizontalAdvance(caption) + 12;
    if (m_filterable && m_filterable(logicalIndex))
        width += 2 * (ButtonSize + ButtonMargin);
    return {width, fm.height() + 8};
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // This is set for every left press, including one that goes on to resize or move a column.
        m_pressed = true;
        const int logical = logicalIndexAt(event->position().toPoint());
        if (logical >= 0 && filterButtonRect(logical).contains(event->position().toPoint())) {
            m_pressedButton = logical;
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

// released is emitted on every left release, before the button is handled, so a width save waiting
// on it still runs. The base class does not get a button release, because it never saw the press.
void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        emit released();
    }
    if (m_pressedButton >= 0) {
        const int logical = m_pressedButton;
        m_pressedButton = -1;
        event->accept();
        if (filterButtonRect(logical).contains(event->position().toPoint()))
            emit filterButtonClicked(logical);
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

// A context menu anywhere on the header asks for the column chooser at the global position, and
// the base menu is never shown.
void GridHeader::contextMenuEvent(QContextMenuEvent *event)
{
    emit columnChooserRequested(event->globalPos());
    event->accept();
}

} // namespace vorpa
