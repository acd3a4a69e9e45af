#include "WrappingTabWidget.h"

#include <QFontInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleOptionTab>
#include <QStylePainter>

#include <algorithm>

namespace vorpa {

namespace {

constexpr int SidePadding = 4;
constexpr int IconGap = 6;
constexpr int SmallestPixelSize = 9;
// The captions' colours of the program's style: dark slate, white on the chosen tab.
const QColor TextColor(67, 76, 88);
const QColor SelectedTextColor(255, 255, 255);

// Greedy lines of at most width pixels; breaks at blanks and after "=" ("718=Yeni Stoklar").
QStringList breakLines(const QString &text, const QFontMetrics &fm, int width)
{
    QStringList pieces;
    static const QRegularExpression breaks(QStringLiteral("(?<=\\s)|(?<==)"));
    for (const QString &piece : text.split(breaks, Qt::SkipEmptyParts))
        pieces << piece;
    QStringList lines;
    QString line;
    for (const QString &piece : pieces) {
        const QString candidate = line + piece;
        if (!line.isEmpty() && fm.horizontalAdvance(candidate.trimmed()) > width) {
            lines << line.trimmed();
            line = piece;
        } else {
            line = candidate;
        }
    }
    if (!line.trimmed().isEmpty())
        lines << line.trimmed();
    return lines;
}

} // namespace

WrappingTabBar::WrappingTabBar(QWidget *parent) : QTabBar(parent)
{
    setUsesScrollButtons(false);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setDrawBase(false);
    // The tab's own size is fixed, so its padding leaves room for the icon and two lines.
    setStyleSheet(QStringLiteral("QTabBar::tab { padding: 2px %1px; color: %2; } QTabBar::tab:selected { color: %3; }")
                      .arg(SidePadding)
                      .arg(TextColor.name(), SelectedTextColor.name()));
}

int WrappingTabBar::barWidth() const
{
    // The bar spans its tab widget, whatever width the bar was last given. Until the tab widget
    // is shown it has not been laid out, and its width is a new widget's default, far narrower
    // than it will be: counted by that, the tabs took many rows, and the window asked for
    // more height when first shown than a 768 or 800 pixel high screen has, and kept it. The
    // window's width is the better guess then; the real one takes over once shown.
    const QWidget *spanned = parentWidget() ? parentWidget() : this;
    if (!spanned->isVisible())
        return std::max(spanned->width(), window()->width());
    return spanned->width();
}

int WrappingTabBar::columns() const
{
    return std::max(1, barWidth() / TabWidth);
}

QRect WrappingTabBar::wrappedTabRect(int index) const
{
    if (index < 0 || index >= count() || !isTabVisible(index))
        return {};
    int slot = 0;
    for (int i = 0; i < index; ++i)
        if (isTabVisible(i))
            ++slot;
    const int perRow = columns();
    return {(slot % perRow) * TabWidth, (slot / perRow) * TabHeight, TabWidth, TabHeight};
}

int WrappingTabBar::wrappedTabAt(const QPoint &pos) const
{
    for (int i = 0; i < count(); ++i)
        if (wrappedTabRect(i).contains(pos))
            return i;
    return -1;
}

QString WrappingTabBar::wrappedText(int index, QFont *usedFont) const
{
    const QString text = tabText(index);
    const int room = TabWidth - 2 * SidePadding - (tabIcon(index).isNull() ? 0 : iconSize().width() + IconGap);
    QFont f = font();
    const int start = std::max(SmallestPixelSize, QFontInfo(f).pixelSize());
    QStringList lines;
    for (int size = start; size >= SmallestPixelSize; --size) {
        f.setPixelSize(size);
        const QFontMetrics fm(f);
        lines = breakLines(text, fm, room);
        const bool fits = lines.size() <= 2 && fm.lineSpacing() * lines.size() <= TabHeight - 4
            && std::all_of(lines.cbegin(), lines.cend(), [&](const QString &l) { return fm.horizontalAdvance(l) <= room; });
        if (fits)
            break;
    }
    if (usedFont)
        *usedFont = f;
    return lines.join(QLatin1Char('\n'));
}

QSize WrappingTabBar::sizeHint() const
{
    int shown = 0;
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i))
            ++shown;
    const int rows = std::max(1, (shown + columns() - 1) / columns());
    return {std::max(TabWidth, barWidth()), rows * TabHeight};
}

QSize WrappingTabBar::minimumSizeHint() const
{
    return {TabWidth, sizeHint().height()};
}

QSize WrappingTabBar::tabSizeHint(int) const
{
    return {TabWidth, TabHeight};
}

QSize WrappingTabBar::minimumTabSizeHint(int) const
{
    return {TabWidth, TabHeight};
}

void WrappingTabBar::tabLayoutChange()
{
    // A tab shown, hidden, added or renamed may change the rows.
    updateGeometry();
    update();
}

void WrappingTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        const QRect r = wrappedTabRect(i);
        if (r.isEmpty())
            continue;
        QStyleOptionTab option;
        initStyleOption(&option, i);
        option.rect = r;
        option.position = QStyleOptionTab::Middle;
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_TabBarTabShape, option);

        // Icon and caption drawn here: the style would place them by the bar's one-row layout.
        QRect content = r.adjusted(SidePadding, 2, -SidePadding, -2);
        const QIcon icon = tabIcon(i);
        if (!icon.isNull()) {
            const QSize side = iconSize();
            icon.paint(&painter, QRect(content.left(), content.center().y() - side.height() / 2 + 1, side.width(),
                                       side.height()),
                       Qt::AlignCenter, isTabEnabled(i) ? QIcon::Normal : QIcon::Disabled);
            content.setLeft(content.left() + side.width() + IconGap);
        }
        QFont f;
        const QString text = wrappedText(i, &f);
        painter.setFont(f);
        painter.setPen(i == currentIndex() ? SelectedTextColor : TextColor);
        painter.drawText(content, Qt::AlignCenter, text);
    }
}

void WrappingTabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int index = wrappedTabAt(event->position().toPoint());
    if (index >= 0 && isTabEnabled(index))
        setCurrentIndex(index);
    event->accept();
}

void WrappingTabBar::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void WrappingTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

WrappingTabWidget::WrappingTabWidget(QWidget *parent) : QTabWidget(parent), m_bar(new WrappingTabBar(this))
{
    setTabBar(m_bar);
}

void WrappingTabWidget::resizeEvent(QResizeEvent *event)
{
    m_bar->updateGeometry();
    QTabWidget::resizeEvent(event);
}

} // namespace vorpa
