#include "GridColumnSizing.h"

#include <QTest>

using vorpa::ColumnSizeInput;
namespace ColumnSizing = vorpa::ColumnSizing;

namespace {

QList<ColumnSizeInput> inputs(const QList<int> &weights, const QList<bool> &visible, const QList<int> &minimums = {},
                              const QList<int> &bases = {})
{
    QList<ColumnSizeInput> list;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        ColumnSizeInput in;
        in.weight = weights.at(i);
        in.visible = visible.at(i);
        in.minimum = i < minimums.size() ? minimums.at(i) : 0;
        in.base = i < bases.size() ? bases.at(i) : 0;
        list.append(in);
    }
    return list;
}

} // namespace

class tst_GridLayout : public QObject {
    Q_OBJECT
private slots:
    void weightRule_data();
    void weightRule();
    void fitToWidth_data();
    void fitToWidth();
};

void tst_GridLayout::weightRule_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("weights");
    QTest::addColumn<QList<bool>>("visible");
    QTest::addColumn<QList<int>>("minimums");
    QTest::addColumn<QList<int>>("expected");

    // S = 1+2+3 = 6, unit = trunc(1000-30)/6 = 161
    QTest::newRow("all visible") << 1000 << QList<int>{1, 2, 3} << QList<bool>{true, true, true} << QList<int>{}
                                 << QList<int>{161, 322, 483};
    // hidden columns neither count nor change: S = 4, unit = trunc(770/4) = 192
    QTest::newRow("hidden skipped") << 800 << QList<int>{1, 2, 3, 3} << QList<bool>{true, false, true, false}
                                    << QList<int>{} << QList<int>{192, -1, 576, -1};
    // truncation, not rounding: 1153 - 30 = 1123, S = 7, 1123/7 = 160.43 -> 160
    QTest::newRow("truncated") << 1153 << QList<int>{2, 2, 3} << QList<bool>{true, true, true} << QList<int>{}
                               << QList<int>{320, 320, 480};
    // a visible weight-0 column gets 0 pixels by the rule
    QTest::newRow("zero weight visible") << 130 << QList<int>{0, 1, 1} << QList<bool>{true, true, true}
                                         << QList<int>{} << QList<int>{0, 50, 50};
    QTest::newRow("no visible column") << 900 << QList<int>{1, 2} << QList<bool>{false, false} << QList<int>{}
                                       << QList<int>{-1, -1};
    QTest::newRow("only zero weights visible") << 900 << QList<int>{0, 0, 2} << QList<bool>{true, true, false}
                                               << QList<int>{} << QList<int>{-1, -1, -1};
    QTest::newRow("no columns") << 900 << QList<int>{} << QList<bool>{} << QList<int>{} << QList<int>{};
    // narrower than the 30-pixel allowance: nothing negative
    QTest::newRow("tiny grid") << 20 << QList<int>{1, 2} << QList<bool>{true, true} << QList<int>{} << QList<int>{0, 0};
    QTest::newRow("exactly 30") << 30 << QList<int>{3} << QList<bool>{true} << QList<int>{} << QList<int>{0};

    // Minimums met by the plain rule change nothing.
    QTest::newRow("minimums met") << 1000 << QList<int>{1, 2, 3} << QList<bool>{true, true, true}
                                  << QList<int>{100, 300, 400} << QList<int>{161, 322, 483};
    // An amount column of weight 1 (unit 970/7 = 138) needs 150 pixels: it keeps 150 and the
    // other two share 970 - 150 = 820 by their weights 3 + 3: unit 136.
    QTest::newRow("amount kept whole") << 1000 << QList<int>{1, 3, 3} << QList<bool>{true, true, true}
                                       << QList<int>{150, 0, 0} << QList<int>{150, 408, 408};
    // Pinning one column can push another under its minimum: that one is pinned too.
    // First round: unit 970/7 = 138 -> col0 138 < 200 pinned; second: 770/6 = 128 -> col1 128 < 150
    // pinned; third: 620/5 = 124 for the rest.
    QTest::newRow("pinned in turn") << 1000 << QList<int>{1, 1, 5} << QList<bool>{true, true, true}
                                    << QList<int>{200, 150, 0} << QList<int>{200, 150, 620};
    // The minimums need more than the grid has: every column gets its minimum and the grid scrolls.
    QTest::newRow("wider than the grid") << 300 << QList<int>{1, 1, 1} << QList<bool>{true, true, true}
                                         << QList<int>{120, 110, 100} << QList<int>{120, 110, 100};
    // A user-shown weight-0 number column is not left 0 pixels wide.
    QTest::newRow("weight 0 with minimum") << 430 << QList<int>{0, 1} << QList<bool>{true, true}
                                           << QList<int>{70, 0} << QList<int>{70, 330};
    // Hidden columns' minimums do not count.
    QTest::newRow("hidden minimum ignored") << 630 << QList<int>{1, 1} << QList<bool>{false, true}
                                            << QList<int>{500, 0} << QList<int>{-1, 600};
}

void tst_GridLayout::weightRule()
{
    QFETCH(int, width);
    QFETCH(QList<int>, weights);
    QFETCH(QList<bool>, visible);
    QFETCH(QList<int>, minimums);
    QFETCH(QList<int>, expected);
    QCOMPARE(ColumnSizing::byWeight(width, inputs(weights, visible, minimums)), expected);
}

void tst_GridLayout::fitToWidth_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<QList<int>>("bases");
    QTest::addColumn<QList<bool>>("visible");
    QTest::addColumn<QList<int>>("minimums");
    QTest::addColumn<QList<int>>("expected");

    // Proportions 1:2:1 over 800 pixels; the last column takes what rounding leaves.
    QTest::newRow("proportions") << 800 << QList<int>{50, 100, 50} << QList<bool>{true, true, true} << QList<int>{}
                                 << QList<int>{200, 400, 200};
    QTest::newRow("rounding to the last") << 100 << QList<int>{1, 1, 1} << QList<bool>{true, true, true}
                                          << QList<int>{} << QList<int>{33, 33, 34};
    // The same bases give the same proportions however often the width changes.
    QTest::newRow("narrower again") << 400 << QList<int>{50, 100, 50} << QList<bool>{true, true, true}
                                    << QList<int>{} << QList<int>{100, 200, 100};
    // A squeezed date column keeps its minimum; the others share the rest in their proportions.
    QTest::newRow("minimum kept") << 400 << QList<int>{10, 100, 100} << QList<bool>{true, true, true}
                                  << QList<int>{90, 0, 0} << QList<int>{90, 155, 155};
    QTest::newRow("wider than the view") << 100 << QList<int>{1, 1} << QList<bool>{true, true}
                                         << QList<int>{80, 80} << QList<int>{80, 80};
    QTest::newRow("hidden untouched") << 300 << QList<int>{100, 100, 50} << QList<bool>{true, false, true}
                                      << QList<int>{} << QList<int>{200, -1, 100};
    QTest::newRow("no base") << 300 << QList<int>{0, 0} << QList<bool>{true, true} << QList<int>{}
                             << QList<int>{-1, -1};
    QTest::newRow("no room yet") << 0 << QList<int>{10, 10} << QList<bool>{true, true} << QList<int>{}
                                 << QList<int>{-1, -1};
}

void tst_GridLayout::fitToWidth()
{
    QFETCH(int, available);
    QFETCH(QList<int>, bases);
    QFETCH(QList<bool>, visible);
    QFETCH(QList<int>, minimums);
    QFETCH(QList<int>, expected);
    QList<int> weights(bases.size(), 1);
    QCOMPARE(ColumnSizing::toWidth(available, inputs(weights, visible, minimums, bases)), expected);
}

QTEST_APPLESS_MAIN(tst_GridLayout)
#include "tst_grid_layout.moc"
