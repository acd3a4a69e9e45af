/*
 * Checks which controls each customer role may see, first on bare widgets and grids and then on
 * the full main window. rulesPerRole builds hidden buttons, actions, tabs and grids, passes them
 * to RoleRules::apply and compares each against a row of expected flags.
 * rememberedLayoutsUnderTheRoleRules starts TForm1 several times over one temporary settings
 * directory, so each start reads what the one before it saved. Between starts the test edits the
 * saved JSON, to show that a remembered layout never overrides the role rules or the window-width
 * price rule.
 */
#include "BasketTab.h"
#include "DataGrid.h"
#include "GridLayoutMemory.h"
#include "RoleRules.h"
#include "StockListGrid.h"
#include "StockListTab.h"
#include "Unit1.h"
#include "baglantiu.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestRoleRules : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a role and three expected flags: staff-only items shown, basket "DURUM"
    // shown, campaign tab and columns shown. Roles 1 and 2 get everything, role 3 loses only the
    // basket status, role 4 loses only campaigns, and roles 0 and 7 get the same result.
    void rulesPerRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("basketStatus");
        QTest::addColumn<bool>("campaigns");
        QTest::newRow("staff 1") << 1 << true << true << true;
        QTest::newRow("staff 2") << 2 << true << true << true;
        QTest::newRow("dealer 3") << 3 << false << false << true;
        QTest::newRow("dealer 4") << 4 << false << true << false;
        QTest::newRow("dealer 0") << 0 << false << true << true;
        QTest::newRow("unknown 7") << 7 << false << true << true;
    }
    void rulesPerRole()
    {
        QFETCH(int, role);
        QFETCH(bool, staff);
        QFETCH(bool, basketStatus);
        QFETCH(bool, campaigns);
        // The button and the action start hidden, so a true result can only come from apply.
        QPushButton musteritus;
        musteritus.setVisible(false);
        QAction R1;
        R1.setVisible(false);
        QTabWidget tabs;
        // The campaign page is tab 1 and is also passed to apply on its own.
        QWidget *campaignTab = new QWidget;
        tabs.addTab(new QWidget, QStringLiteral("Stok Listesi"));
        tabs.addTab(campaignTab, QStringLiteral("Kampanyalı Stoklar"));
        // stock and newItems take the stock list's standard columns; basket gets a hand-made pair
        // of "DURUM" and "KALAN".
        vorpa::DataGrid stock, newItems, basket;
        vorpa::StockListGrid::setUp(stock);
        vorpa::StockListGrid::setUp(newItems);
        vorpa::GridColumn status;
        status.caption = QStringLiteral("Durum");
        status.field = QStringLiteral("DURUM");
        status.kind = vorpa::ColumnKind::StatusIcon;
        vorpa::GridColumn rest;
        rest.caption = QStringLiteral("Kalan");
        rest.field = QStringLiteral("KALAN");
        // KALAN starts hidden and not offered, so the staff rows show that apply turns it on.
        rest.shown = vorpa::Hidden;
        rest.offered = vorpa::NotOffered;
        basket.setColumns({status, rest});

        // The seventh slot gets no control in this test.
        vorpa::RoleRules::apply(role, {&musteritus, &R1, &tabs, campaignTab, &stock, &newItems, nullptr, &basket});

        // isVisibleTo on itself reads the button's own flag, because an unshown top-level widget
        // always reports isVisible as false.
        QCOMPARE(musteritus.isVisibleTo(&musteritus), staff);
        QCOMPARE(R1.isVisible(), staff);
        for (vorpa::DataGrid *grid : {&stock, &newItems})
            for (const char *field : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"}) {
                QCOMPARE(grid->isColumnVisible(QString::fromLatin1(field)), staff);
                QCOMPARE(grid->isColumnOffered(QString::fromLatin1(field)), staff);
            }
        QCOMPARE(basket.isColumnVisible(QStringLiteral("KALAN")), staff);
        QCOMPARE(basket.isColumnOffered(QStringLiteral("KALAN")), staff);
        QCOMPARE(basket.isColumnVisible(QStringLiteral("DURUM")), basketStatus);
        QCOMPARE(basket.isColumnOffered(QStringLiteral("DURUM")), basketStatus);
        // Tab 1 is the campaign page added above; it is kept in the widget and only made
        // invisible.
        QCOMPARE(tabs.isTabVisible(1), campaigns);
        for (vorpa::DataGrid *grid : {&stock, &newItems}) {
            QCOMPARE(grid->isColumnVisible(QStringLiteral("K")), campaigns);
            QCOMPARE(grid->isColumnOffered(QStringLiteral("K")), campaigns);
            QCOMPARE(grid->isColumnOffered(QStringLiteral("KAMPFIYAT")), campaigns);
        }
    }

    // The main window's grids remember the user's layout from one start to the next, but a
    // role 3 user's remembered layout cannot bring the basket's "Durum" back.
    void rememberedLayoutsUnderTheRoleRules()
    {
        QTemporaryDir settings;
        // Each start makes a fresh form for user DEMO with the given role, applies the rules and
        // then points layout memory at the shared directory.
        auto start = [&](int role) {
            auto form = std::make_unique<TForm1>();
            form->sbilgi().setADI(QStringLiteral("DEMO"));
            form->sbilgi().setMusteriTipi(role);
            form->ApplyRoleRules();
            form->RememberGridLayouts(settings.path());
            return form;
        };
        {
            std::unique_ptr<TForm1> form = start(0);
            vorpa::DataGrid *stock = form->stockList().cxGrid1();
            QVERIFY(stock->isColumnVisible(QStringLiteral("MARKA")));
            std::unique_ptr<QMenu> chooser = stock->createColumnChooser();
            for (QAction *action : chooser->actions())
                if (action->text() == QStringLiteral("Marka") || action->text() == QStringLiteral("Liste Fiyatı"))
                    action->setChecked(false);
        }
        {
            // The same role starts again: MARKA stays hidden while the basket's DURUM, which role
            // 0 may see, is shown.
            std::unique_ptr<TForm1> form = start(0);
            vorpa::DataGrid *stock = form->stockList().cxGrid1();
            QVERIFY(!stock->isColumnVisible(QStringLiteral("MARKA")));
            QVERIFY(form->basketTab().cxGrid2()->isColumnVisible(QStringLiteral("DURUM")));
            // The width rule shows the prices on a wide window, but not the one the user hid.
            form->resize(1400, 800);
            form->show();
            QTRY_VERIFY(stock->isColumnVisible(QStringLiteral("NETFIYAT")));
            QVERIFY(!stock->isColumnVisible(QStringLiteral("LISTEFIYAT1")));
            // At 1000 pixels wide NETFIYAT drops out and PriceInfoColumn is shown in its place.
            form->resize(1000, 800);
            QTRY_VERIFY(!stock->isColumnVisible(QStringLiteral("NETFIYAT")));
            QVERIFY(!stock->isColumnVisible(QStringLiteral("LISTEFIYAT1")));
            QVERIFY(stock->isColumnVisible(vorpa::StockListGrid::PriceInfoColumn));
            form->resize(1400, 800);
            QTRY_VERIFY(stock->isColumnVisible(QStringLiteral("NETFIYAT")));
            QVERIFY(!stock->isColumnVisible(QStringLiteral("LISTEFIYAT1")));
        }
        // The same user's file says the basket shows "Durum" first.
        const QString path = settings.filePath(vorpa::GridLayoutMemory::FileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonObject users = root.value(QStringLiteral("users")).toObject();
        QJsonObject grids = users.value(QStringLiteral("DEMO")).toObject();
        grids.insert(QStringLiteral("sepet"), QJsonObject{{QStringLiteral("shown"), QJsonArray{QStringLiteral("DURUM")}},
                                                          {QStringLiteral("order"), QJsonArray{QStringLiteral("DURUM")}}});
        users.insert(QStringLiteral("DEMO"), grids);
        root.insert(QStringLiteral("users"), users);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(root).toJson());
        file.close();

        {
            // Role 3 reads that file: DURUM stays hidden and is not even offered, while the
            // earlier MARKA choice still holds.
            std::unique_ptr<TForm1> form = start(3);
            vorpa::DataGrid *basket = form->basketTab().cxGrid2();
            QVERIFY(!basket->isColumnVisible(QStringLiteral("DURUM")));
            QVERIFY(!basket->isColumnOffered(QStringLiteral("DURUM")));
            QVERIFY(!form->stockList().cxGrid1()->isColumnVisible(QStringLiteral("MARKA")));
        }
        // Nor does the wide window's price rule bring back the campaign price role 4 may not see.
        std::unique_ptr<TForm1> form = start(4);
        vorpa::DataGrid *stock = form->stockList().cxGrid1();
        form->resize(1400, 800);
        form->show();
        QTRY_VERIFY(stock->isColumnVisible(QStringLiteral("NETFIYAT")));
        QVERIFY(!stock->isColumnVisible(QStringLiteral("KAMPFIYAT")));
    }
};

QTEST_MAIN(TestRoleRules)
#include "tst_rolerules.moc"
