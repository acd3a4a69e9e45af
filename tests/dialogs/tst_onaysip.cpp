/*
 * Exercises the order-confirmation dialog TONAYSIP against a ReferenceServer whose TeslimVer and
 * KargolarVer operations are wrapped, so a test can shorten the delivery list, make one cargo
 * type's company list fail, and count company requests. The helpers query the server's store
 * directly for cargo types with no, one or several companies and for each type's company columns
 * in SIRANO order. Expectations therefore follow the reference data rather than fixed values.
 * MessageLog takes over the message box while it lives so checks can read what the dialog
 * reported, and cleanup resets the two switches after every test function.
 */
#include "ConnectionRetry.h"
#include "RadioGroup.h"
#include "StoreError.h"
#include "ReferenceServer.h"
#include "dialogs/ONAYSIPU.h"
#include "utils.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

#include <atomic>

namespace {

// How many delivery kinds the server lists (all when negative).
std::atomic<int> g_deliveries{-1};
// The cargo type whose companies the server refuses to list (none when 0).
std::atomic<int> g_failingType{0};
// How many times the companies were asked for.
std::atomic<int> g_companyCalls{0};

// Answers every message box with OK and keeps the texts.
struct MessageLog {
    QStringList texts;
    // While the object lives, every message box is answered with Ok and its text is appended, so
    // the tests never block on a dialog.
    MessageLog()
    {
        vorpa::setMessageHandler([this](const vorpa::MessageRequest &r) {
            texts << r.text;
            return vorpa::ModalResult::Ok;
        });
    }
    // Clearing the handler on destruction keeps one test's log from collecting another test's
    // messages.
    ~MessageLog() { vorpa::setMessageHandler({}); }
};

// Collects every item text in order, so a whole list, including its leading " " entry, can be
// compared in one step.
QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

class TestOnaySip : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ReferenceServer> m_server;
    TSonucBilgisi m_session;
    vorpa::DSConnection m_bagc;

    // Opens through TONAYSIP::Ac with the shared connection and session and a fixed amount text
    // that the summary label must echo. The dialog is shown so that visibility and focus checks
    // mean something.
    std::unique_ptr<TONAYSIP> open(const QString &warning = QString())
    {
        auto dialog = TONAYSIP::Ac(nullptr, m_bagc, warning, m_session, QStringLiteral("1.234,56"));
        dialog->show();
        return dialog;
    }
    // The cargo types by how many companies they have: none, one, several (with a repeated name).
    int typeWith(const char *having)
    {
        // The HAVING condition is appended as raw SQL. The LEFT JOIN keeps types without
        // companies, whose COUNT(f.SIRANO) is 0. The lowest matching ID is returned, or -1 when no
        // type matches.
        QSqlQuery q = m_server->store().run(
            QStringLiteral("SELECT t.ID FROM kargo_turu t LEFT JOIN kargo_firma f ON f.TURID = t.ID GROUP BY t.ID HAVING ")
            + QString::fromLatin1(having) + QStringLiteral(" ORDER BY t.ID"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    int typeWithoutCompanies() { return typeWith("COUNT(f.SIRANO) = 0"); }
    int typeWithOneCompany() { return typeWith("COUNT(f.SIRANO) = 1"); }
    // A name repeats when a type has more company rows than distinct ADI values; for example, rows
    // named A, B and A give 3 > 2.
    int typeWithRepeatedName() { return typeWith("COUNT(f.SIRANO) > COUNT(DISTINCT f.ADI)"); }
    // Returns one column of a type's companies in SIRANO order, the order the combo must list them
    // in after its blank entry. "UYARI" and "SIRANO" give warnings and numbers that line up with
    // the names by position.
    QStringList companies(int type, const char *column = "ADI")
    {
        QStringList names;
        QSqlQuery q = m_server->store().run(QStringLiteral("SELECT %1 FROM kargo_firma WHERE TURID = ? ORDER BY SIRANO")
                                                .arg(QString::fromLatin1(column)), {type});
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    // Clicks the radio button whose id is the cargo type. Because QFAIL only returns from this
    // helper, the calling test is marked failed but keeps running.
    static void chooseType(TONAYSIP &dialog, int type)
    {
        for (int i = 0; i < dialog.boxkargo->count(); ++i)
            if (dialog.boxkargo->itemId(i) == type)
                return dialog.boxkargo->button(i)->click();
        QFAIL("no such cargo type in the dialog");
    }

private slots:
    void initTestCase()
    {
        vorpa::InstallRetryMessages();
        // A zero retry delay keeps any retried server call from slowing the tests.
        vorpa::setRetryDelay(std::chrono::milliseconds(0));
        m_server = std::make_unique<ReferenceServer>([](vorpa::Dispatcher &d, ServerMethods1 &m) {
            d.registerOperation(QStringLiteral("TeslimVer"), [&m](const vorpa::CallParams &) {
                vorpa::DataSet rows = m.TeslimVer();
                // Drops rows from the end until at most g_deliveries remain; at -1 the list passes
                // through whole.
                while (g_deliveries >= 0 && rows.recordCount() > g_deliveries)
                    rows.deleteRow(rows.recordCount() - 1);
                return vorpa::CallResult::reader(std::move(rows));
            });
            d.registerOperation(QStringLiteral("KargolarVer"), [&m](const vorpa::CallParams &p) {
                g_companyCalls.fetch_add(1);
                // Refuses only the type held in g_failingType, so the other types still load. The
                // default 0 matches none of the types the tests choose, which initTestCase checks
                // are above 0.
                if (p.integer(0) == g_failingType)
                    vorpa::refuse(QStringLiteral("Kargo firmaları okunamadı."));
                return vorpa::CallResult::reader(m.KargolarVer(p.integer(0)));
            });
        });
        m_session = m_server->session();
        m_server->pointAt(m_bagc);
        // Every test needs all three kinds of type in the reference data; without them the helpers
        // return -1 and chooseType fails.
        QVERIFY(typeWithoutCompanies() > 0 && typeWithOneCompany() > 0 && typeWithRepeatedName() > 0);
    }
    void cleanup()
    {
        // g_companyCalls is not reset here; the test that uses it compares against a value read
        // just before.
        g_deliveries = -1;
        g_failingType = 0;
    }

    void builtWithSummaryAndLists_data()
    {
        QTest::addColumn<int>("deliveries");
        QTest::addColumn<int>("preselected");
        // With the full list the second delivery kind is preselected, with one kind that kind is
        // preselected, and with none nothing is.
        QTest::newRow("several: the second") << -1 << 1;
        QTest::newRow("one: that one") << 1 << 0;
        QTest::newRow("none: nothing") << 0 << -1;
    }
    void builtWithSummaryAndLists()
    {
        QFETCH(int, deliveries);
        QFETCH(int, preselected);
        g_deliveries = deliveries;
        MessageLog messages;
        const auto dialog = open();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Sipariş Onay"));
        QCOMPARE(dialog->teslimbox->itemIndex(), preselected);
        if (deliveries < 0)
            QVERIFY(dialog->teslimbox->count() >= 2);
        QCOMPARE(dialog->boxkargo->itemIndex(), -1);
        QVERIFY(dialog->boxkargo->count() >= 3);
        // Each summary line is padded to the same label width and separated by CRLF, and the
        // fixed-pitch font checked next keeps the colons aligned.
        QCOMPARE(dialog->Label2->text(), QStringLiteral("Kullanıcı: DEMO\r\nCari     : ") + m_session.CariAdi()
                                             + QStringLiteral("\r\nTutar    : 1.234,56"));
        QVERIFY(dialog->Label2->font().fixedPitch());
        QVERIFY(dialog->Label3->text().isEmpty());
        QCOMPARE(dialog->Label1->text(), QStringLiteral("Yukarıda bilgileri verilen siparişi onaylıyor musunuz ?"));
        QVERIFY(messages.texts.isEmpty());
    }

    void companiesFollowTheCargoType()
    {
        const auto dialog = open();
        const int one = typeWithOneCompany();
        chooseType(*dialog, one);
        // With one company, the list holds a blank entry and then that company, the company is
        // preselected at index 1, and its UYARI text is shown as the warning.
        QCOMPARE(comboTexts(dialog->kargocombo), QStringList{QStringLiteral(" ")} + companies(one));
        QCOMPARE(dialog->kargocombo->currentIndex(), 1);
        QCOMPARE(dialog->uyarikargo->text(), companies(one, "UYARI").first());
        QVERIFY(!dialog->uyarikargo->text().isEmpty());

        const int several = typeWithRepeatedName();
        chooseType(*dialog, several);
        QCOMPARE(comboTexts(dialog->kargocombo), QStringList{QStringLiteral(" ")} + companies(several));
        // With several companies the blank entry stays selected and no warning shows until a
        // company is picked.
        QCOMPARE(dialog->kargocombo->currentIndex(), 0);
        QVERIFY(dialog->uyarikargo->text().isEmpty());
        const QStringList warnings = companies(several, "UYARI");
        // Finds the position of the first non-empty warning, or warnings.size() when there is
        // none. The combo index is that position plus 1 because of the blank entry.
        const int withWarning = int(std::find_if(warnings.begin(), warnings.end(),
                                                 [](const QString &w) { return !w.isEmpty(); }) - warnings.begin());
        QVERIFY(withWarning < warnings.size());
        dialog->kargocombo->setCurrentIndex(withWarning + 1);
        QCOMPARE(dialog->uyarikargo->text(), warnings[withWarning]);

        chooseType(*dialog, typeWithoutCompanies());
        // A type without companies leaves only the blank entry, clearing the list the previous
        // type had filled.
        QCOMPARE(comboTexts(dialog->kargocombo), QStringList{QStringLiteral(" ")});
        QVERIFY(dialog->uyarikargo->text().isEmpty());
    }

    // The companies follow the type whenever it changes: by mouse, by the arrow keys, or when an
    // assistive technology toggles a radio button (a check without a click).
    void companiesFollowEveryChangeOfType()
    {
        MessageLog messages;
        const auto dialog = open();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        const int one = typeWithOneCompany();
        int oneIndex = -1;
        for (int i = 0; i < dialog->boxkargo->count(); ++i)
            if (dialog->boxkargo->itemId(i) == one)
                oneIndex = i;
        QVERIFY(oneIndex >= 0);

        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(dialog->boxkargo->button(oneIndex));
        QVERIFY(button && button->actionInterface());
        QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        // The accessible toggle checks the button without a click, so this covers a change of type
        // that arrives only as a check.
        button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(dialog->boxkargo->itemIndex(), oneIndex);
        QCOMPARE(comboTexts(dialog->kargocombo), QStringList{QStringLiteral(" ")} + companies(one));
        QCOMPARE(dialog->kargocombo->currentIndex(), 1);

        // The arrow keys move the choice to the neighbouring type, whose companies follow.
        const int next = oneIndex + 1 < dialog->boxkargo->count() ? oneIndex + 1 : oneIndex - 1;
        dialog->boxkargo->button(oneIndex)->setFocus();
        QTest::keyClick(dialog->boxkargo->button(oneIndex), next > oneIndex ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(dialog->boxkargo->itemIndex(), next);
        QCOMPARE(comboTexts(dialog->kargocombo),
                 QStringList{QStringLiteral(" ")} + companies(dialog->boxkargo->itemId(next)));

        // A type with several companies, a company chosen, then the same type again: nothing is
        // reloaded and the company stays chosen, so the order can be sent.
        const int several = typeWithRepeatedName();
        chooseType(*dialog, several);
        int severalIndex = dialog->boxkargo->itemIndex();
        dialog->kargocombo->setCurrentIndex(2);
        // Snapshots the request count, so the click, Space and toggle on the already chosen button
        // can be shown to request nothing.
        const int calls = g_companyCalls;
        QTest::mouseClick(dialog->boxkargo->button(severalIndex), Qt::LeftButton);
        QTest::keyClick(dialog->boxkargo->button(severalIndex), Qt::Key_Space);
        button = QAccessible::queryAccessibleInterface(dialog->boxkargo->button(severalIndex));
        button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(dialog->boxkargo->itemIndex(), severalIndex);
        QCOMPARE(g_companyCalls.load(), calls);
        QCOMPARE(dialog->kargocombo->currentIndex(), 2);
        dialog->Button1->click();
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(dialog->result(), TONAYSIP::Onaylandi);
        QCOMPARE(dialog->kt, several);
        const QStringList names = companies(several);
        // Combo index 2 is names[1]. KN must be the SIRANO of the first row with that name,
        // because indexOf finds the earliest occurrence.
        QCOMPARE(dialog->KN, companies(several, "SIRANO").at(names.indexOf(names.at(1))).toInt());
    }

    void confirmationChecksInOrder_data()
    {
        QTest::addColumn<bool>("delivery");
        QTest::addColumn<QString>("type"); // none, one, several, empty
        QTest::addColumn<QString>("message");
        // The dialog checks in this order: delivery kind, cargo type, company. Each row satisfies
        // the earlier checks so exactly one message appears. The company message has two spaces,
        // which is how the focus check below recognises it.
        QTest::newRow("no delivery kind") << false << QStringLiteral("one") << QStringLiteral("Lütfen Teslim Durumu Seçiniz !");
        QTest::newRow("no cargo type") << true << QStringLiteral("none") << QStringLiteral("Lütfen Kargo Türünü Seçiniz !");
        QTest::newRow("no company yet") << true << QStringLiteral("several") << QStringLiteral("Lütfen Kargo  Seçiniz !");
        QTest::newRow("type without companies") << true << QStringLiteral("empty") << QStringLiteral("Lütfen Kargo  Seçiniz !");
    }
    void confirmationChecksInOrder()
    {
        QFETCH(bool, delivery);
        QFETCH(QString, type);
        QFETCH(QString, message);
        MessageLog messages;
        const auto dialog = open();
        // Clearing the preselected delivery kind is needed because open() leaves one chosen from
        // the full list.
        if (!delivery)
            dialog->teslimbox->setItemIndex(-1);
        // "none" chooses no type, leaving the cargo type unselected.
        if (type == QLatin1String("one"))
            chooseType(*dialog, typeWithOneCompany());
        else if (type == QLatin1String("several"))
            chooseType(*dialog, typeWithRepeatedName());
        else if (type == QLatin1String("empty"))
            chooseType(*dialog, typeWithoutCompanies());
        dialog->Button1->click();
        QCOMPARE(messages.texts, QStringList{message});
        QVERIFY(dialog->isVisible());
        // A result of 0 with the dialog still visible means the refusal neither confirmed nor
        // declined.
        QCOMPARE(dialog->result(), 0);
        if (message.contains(QLatin1String("Kargo  ")))
            QCOMPARE(dialog->focusWidget(), dialog->kargocombo);
    }

    void repeatedNameGivesTheFirstCompany()
    {
        MessageLog messages;
        const auto dialog = open();
        const int type = typeWithRepeatedName();
        chooseType(*dialog, type);
        const QStringList names = companies(type);
        const QStringList numbers = companies(type, "SIRANO");
        int repeated = -1;
        // Scans from the end and stops at the first name that also appears earlier, so repeated is
        // the later of two equal names.
        for (int i = names.size() - 1; i > 0 && repeated < 0; --i)
            if (names.indexOf(names[i]) < i)
                repeated = i;
        QVERIFY(repeated > 0);
        dialog->kargocombo->setCurrentIndex(repeated + 1); // the later one of the two
        dialog->Button1->click();
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(dialog->result(), TONAYSIP::Onaylandi);
        // The later entry was picked, yet KN must come from the earliest row with that name.
        QCOMPARE(dialog->KN, numbers[names.indexOf(names[repeated])].toInt());
        QCOMPARE(dialog->kt, type);
        // The delivery kind expected is the one preselected from the full list at index 1.
        QCOMPARE(dialog->td, dialog->teslimbox->itemId(1));
        QVERIFY(dialog->aciklamagir->toPlainText().isEmpty());
    }

    // A company list that cannot be loaded must not leave the previous type's companies to choose.
    void failedCompanyListLeavesNothingToChoose()
    {
        MessageLog messages;
        const auto dialog = open();
        // A company is loaded and selected first, so the test shows that a failed load removes it
        // rather than leaving it selectable.
        chooseType(*dialog, typeWithOneCompany());
        QCOMPARE(dialog->kargocombo->currentIndex(), 1);
        g_failingType = typeWithRepeatedName();
        chooseType(*dialog, g_failingType);
        QCOMPARE(messages.texts, QStringList{QStringLiteral("Kargo firmaları okunamadı.")});
        QCOMPARE(comboTexts(dialog->kargocombo), QStringList{QStringLiteral(" ")});
        QVERIFY(dialog->uyarikargo->text().isEmpty());
        dialog->Button1->click();
        QCOMPARE(messages.texts.last(), QStringLiteral("Lütfen Kargo  Seçiniz !"));
        QCOMPARE(dialog->result(), 0);
    }

    void declining()
    {
        for (bool closeBox : {false, true}) {
            const auto dialog = open();
            // void() gives both branches of the conditional the same type. Declining by Button2
            // and closing the window must give the same result.
            closeBox ? void(dialog->close()) : dialog->Button2->click();
            QCOMPARE(dialog->result(), TONAYSIP::Vazgecildi);
        }
    }
};

QTEST_MAIN(TestOnaySip)
#include "tst_onaysip.moc"
