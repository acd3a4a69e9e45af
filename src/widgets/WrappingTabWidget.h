#pragma once

#include <QTabBar>
#include <QTabWidget>

namespace vorpa {

/// A tab bar of fixed-size tabs (icon and caption) that wraps onto as many rows as the width
/// needs, instead of scrolling tabs out of sight. Captions break onto a second line inside the
/// tab, and a caption too long for two lines is drawn in a smaller font rather than cut.
class WrappingTabBar : public QTabBar {
    Q_OBJECT
public:
    static constexpr int TabWidth = 120;
    static constexpr int TabHeight = 45;

    explicit WrappingTabBar(QWidget *parent = nullptr);

    /// Where tab index sits on the bar (an empty rectangle for a hidden tab).
    QRect wrappedTabRect(int index) const;
    /// The tab under pos, or -1.
    int wrappedTabAt(const QPoint &pos) const;
    /// The caption as drawn: broken onto at most two lines.
    QString wrappedText(int index, QFont *font = nullptr) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void tabLayoutChange() override;

private:
    int columns() const;
    int barWidth() const;
};

/// A tab widget whose tabs wrap onto several rows (see WrappingTabBar).
class WrappingTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit WrappingTabWidget(QWidget *parent = nullptr);
    WrappingTabBar *wrappingTabBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    WrappingTabBar *m_bar;
};

} // namespace vorpa
