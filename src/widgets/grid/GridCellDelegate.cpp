/*
 * Paints the cells of a read-only grid and answers its size and tooltip queries. `paint` sorts
 * rows by `RowKindRole`: group headers and footers go to `paintGroupRow`, and data rows get a
 * `CellStyle` from `styleFor` and are then drawn by the virtual `paintContent`. By default
 * `paintContent` draws the display text through `drawText`, which elides the text and highlights
 * the search match. `sizeHint` and `helpEvent` measure with the same font and padding that
 * painting uses. Every call reads `m_context` afresh, so a change to its look, its row-colour
 * callback or its search fields shows at the next repaint.
 */
#include "GridCellDelegate.h"

#include "DataSetModel.h"
#include "GridPaintContext.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace vorpa {

namespace {
// Horizontal inset on each side of the text. Drawing, `contentSize`, `sizeHint` and the tooltip
// test all use this same value, so measured and drawn widths agree.
constexpr int Padding = 4;
}

GridCellDelegate::GridCellDelegate(const GridPaintContext *context, QObject *parent)
    : QStyledItemDelegate(parent), m_context(context)
{
}

// Selection wins over everything. Otherwise the alternating colour follows the view row, while the
// `rowColor` callback gets the source row from `SourceRowRole`. For example, unselected view row 3
// with no colour from the callback gets `oddRowColor`.
CellStyle GridCellDelegate::styleFor(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GridLook &look = m_context->look;
    CellStyle style;
    style.selected = option.state.testFlag(QStyle::State_Selected);
    style.evenBackground = look.evenRowColor;
    style.oddBackground = look.oddRowColor;
    style.selectedBackground = look.selectedRowColor;
    style.selectedTextColor = look.selectedTextColor;
    style.background = style.selected ? look.selectedRowColor
                                      : (index.row() % 2 == 0 ? look.evenRowColor : look.oddRowColor);
    // An invalid colour from the callback keeps the alternating background. A valid one also
    // overwrites the even and odd backgrounds, so subclasses that read those fields paint in the
    // row's own colour too.
    if (!style.selected && m_context->rowColor) {
        const QColor own = m_context->rowColor(index.data(DataSetModel::SourceRowRole).toInt());
        if (own.isValid())
            style.background = style.evenBackground = style.oddBackground = own;
    }
    style.textColor = style.selected ? look.selectedTextColor : look.textColor;
    style.font = look.font;
    if (style.selected && look.selectedTextBold)
        style.font.setBold(true);
    return style;
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Every kind other than `DataRow` is painted as a group row; `GroupHeaderRow` picks header
    // over footer.
    const int kind = index.data(DataSetModel::RowKindRole).toInt();
    if (kind != DataSetModel::DataRow) {
        paintGroupRow(painter, option, index, kind == DataSetModel::GroupHeaderRow);
        return;
    }
    const CellStyle style = styleFor(option, index);
    // `save` and `restore` keep this cell's font, pen and clip from reaching the next cell. The
    // clip keeps subclass content inside its own rectangle.
    painter->save();
    painter->fillRect(option.rect, style.background);
    painter->setFont(style.font);
    painter->setPen(style.textColor);
    painter->setClipRect(option.rect);
    paintContent(painter, option.rect, index, style);
    painter->restore();
}

void GridCellDelegate::paintGroupRow(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index, bool header) const
{
    const GridLook &look = m_context->look;
    painter->save();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->fillRect(option.rect, selected ? look.selectedRowColor : (header ? look.groupRowColor : look.footerColor));
    QFont font = look.font;
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(selected ? look.selectedTextColor : look.textColor);
    const QString text = index.data(Qt::DisplayRole).toString();
    QRect r = option.rect.adjusted(Padding, 0, -Padding, 0);
    if (header) {
        // An expand/collapse box before the group's caption.
        const bool expanded = index.data(DataSetModel::ExpandedRole).toBool();
        // An 11-pixel box centred on the row. The minus bar is always drawn, and the vertical bar
        // is added only when the group is collapsed, which turns the minus into a plus.
        const int box = 11;
        const QRect boxRect(r.left(), r.center().y() - box / 2, box, box);
        // The box outline uses the normal text colour even on a selected row.
        painter->setPen(look.textColor);
        painter->setBrush(Qt::white);
        painter->drawRect(boxRect);
        painter->drawLine(boxRect.left() + 3, boxRect.center().y(), boxRect.right() - 2, boxRect.center().y());
        if (!expanded)
            painter->drawLine(boxRect.center().x(), boxRect.top() + 3, boxRect.center().x(), boxRect.bottom() - 2);
        r.setLeft(boxRect.right() + 8);
        painter->drawText(r, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, text);
    } else {
        // Footers are right-aligned unless the model supplies `TextAlignmentRole`.
        painter->drawText(r, int(alignmentOf(index, Qt::AlignRight | Qt::AlignVCenter)), text);
    }
    painter->restore();
}

void GridCellDelegate::paintContent(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                    const CellStyle &style) const
{
    drawText(painter, rect, index.data(Qt::DisplayRole).toString(), alignmentOf(index, Qt::AlignLeft | Qt::AlignVCenter),
             index, style);
}

QSize GridCellDelegate::contentSize(const QModelIndex &index, const CellStyle &style) const
{
    const QFontMetrics fm(style.font);
    // Text advance plus padding on both sides plus 2; for example, 50-pixel text asks for 60
    // pixels.
    return {fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * Padding + 2, fm.height()};
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CellStyle style = styleFor(option, index);
    // Group rows are measured in bold because `paintGroupRow` draws them bold. Headers report
    // width 0, so a long caption never widens its column.
    if (index.data(DataSetModel::RowKindRole).toInt() != DataSetModel::DataRow) {
        QFont bold = style.font;
        bold.setBold(true);
        // Group captions span the row; only footers ask for room in their column.
        if (index.data(DataSetModel::RowKindRole).toInt() == DataSetModel::GroupHeaderRow)
            return {0, QFontMetrics(bold).height()};
        return {QFontMetrics(bold).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * Padding + 2,
                QFontMetrics(bold).height()};
    }
    return contentSize(index, style);
}

bool GridCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    // The base class handles non-tooltip events and cells whose model gives its own tooltip.
    if (event->type() != QEvent::ToolTip || index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const CellStyle style = styleFor(option, index);
    // A tooltip appears only when the text is wider than the padded rect, which is exactly when
    // `drawText` would elide it. For example, a 100-pixel cell with 95-pixel text shows a tooltip,
    // since 95 > 92.
    if (!text.isEmpty() && QFontMetrics(style.font).horizontalAdvance(text) > option.rect.width() - 2 * Padding) {
        QToolTip::showText(event->globalPos(), text, view, option.rect);
        return true;
    }
    // Otherwise any visible tooltip is hidden, and the event is left unhandled.
    QToolTip::hideText();
    event->ignore();
    return false;
}

Qt::Alignment GridCellDelegate::alignmentOf(const QModelIndex &index, Qt::Alignment fallback) const
{
    const QVariant v = index.data(Qt::TextAlignmentRole);
    return v.isValid() ? Qt::Alignment(v.toInt()) : fallback;
}

void GridCellDelegate::drawText(QPainter *painter, const QRect &rect, const QString &text, Qt::Alignment alignment,
                                const QModelIndex &index, const CellStyle &style, bool wrap) const
{
    const QRect r = rect.adjusted(Padding, 0, -Padding, 0);
    const QFontMetrics fm(style.font);
    // Only the one cell at `searchRow` and `searchColumn` is highlighted, and only while
    // `searchLength` is positive. The row compared is the view row of the index.
    const bool searched = index.row() == m_context->searchRow && index.column() == m_context->searchColumn
        && m_context->searchLength > 0;
    if (wrap) {
        if (searched) {
            const QRect first = QStyle::alignedRect(Qt::LeftToRight, alignment,
                                                    fm.boundingRect(r, int(alignment) | Qt::TextWordWrap, text).size(), r);
            // In wrapped text only the part of the matched prefix before the first line break is
            // highlighted, one line high, at the top-left of the aligned text block.
            const QString prefix = text.left(m_context->searchLength).section(QLatin1Char('\n'), 0, 0);
            painter->fillRect(QRect(first.left(), first.top(), fm.horizontalAdvance(prefix), fm.height()),
                              m_context->look.searchHighlightColor);
        }
        painter->drawText(r, int(alignment) | Qt::TextWordWrap, text);
        return;
    }
    // The highlight is measured on the elided string, and `std::min` keeps it within the shown
    // text. For example, with search length 3 on "12345", it covers the width of "123" from the
    // text's aligned left edge.
    const QString shown = fm.elidedText(text, Qt::ElideRight, r.width());
    if (searched) {
        const QRect whole = QStyle::alignedRect(Qt::LeftToRight, alignment, QSize(fm.horizontalAdvance(shown), fm.height()), r);
        const int prefix = fm.horizontalAdvance(shown.left(m_context->searchLength));
        painter->fillRect(QRect(whole.left(), whole.top(), std::min(prefix, whole.width()), whole.height()),
                          m_context->look.searchHighlightColor);
    }
    painter->drawText(r, int(alignment) | Qt::TextSingleLine, shown);
}

void GridCellDelegate::drawCenteredIcon(QPainter *painter, const QRect &rect, const QIcon &icon) const
{
    if (icon.isNull())
        return;
    // The icon side is the smallest of width − 4, height − 8 and 24, but never below 8. For
    // example, a 30×20 rect gives min(26, 12, 24) = 12.
    const int side = std::max(8, std::min({rect.width() - 4, rect.height() - 8, 24}));
    const QRect target(rect.center().x() - side / 2 + 1, rect.center().y() - side / 2 + 1, side, side);
    icon.paint(painter, target);
}

} // namespace vorpa
