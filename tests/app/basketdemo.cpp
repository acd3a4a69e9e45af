// Drives the main window through an order against a running server, as a dealer would: log in,
// empty the basket, search, add two items, open "Sepet", unselect one, send the order with a
// delivery kind, cargo type, company and message. Saves pictures of the basket tab and of the
// confirmation (for the documentation) and prints what it sent, so the server's store can be
// checked afterwards.
//     vorpa-basket-demo --port P --web-root URL --user NAME --password PW --search TEXT --out DIR

#include "BasketTab.h"
#include "DataGrid.h"
#include "MorvaneStyle.h"
#include "RadioGroup.h"
#include "StockListTab.h"
#include "app/ClientOptions.h"
#include "app/girisformu.h"
#include "dialogs/ONAYSIPU.h"
#include "dialogs/stokayarintiU.h"
#include "mainwindow/Unit1.h"
#include "utils.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Blocks in a local event loop until the signal fires or 60 seconds pass; true only if it fired,
// so callers that ignore the result simply go on after a timeout.
bool waitFor(QObject *sender, const char *signal)
{
    QSignalSpy spy(sender, signal);
    return spy.wait(60000);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QCommandLineParser parser;
    const QCommandLineOption port("port", "", "port");
    const QCommandLineOption webRoot("web-root", "", "url");
    const QCommandLineOption user("user", "", "name");
    const QCommandLineOption password("password", "", "password");
    const QCommandLineOption search("search", "", "text");
    const QCommandLineOption out("out", "", "dir");
    parser.addOptions({port, webRoot, user, password, search, out});
    parser.process(app);
    const QString dir = parser.value(out);

    // Set before the main window exists, so every connection it opens goes to the given port and
    // web root.
    vorpa::ServerEndpoint::setCurrent({"127.0.0.1", parser.value(port).toInt(), parser.value(webRoot)});
    vorpa::ApplyNamedStyle(app, "morvane");
    vorpa::InstallDesktopHandlers();
    // Replaces every message box: the text is printed and flushed for the log, confirmations
    // answer Yes and all others Ok, so no box ever blocks the run.
    vorpa::setMessageHandler([](const vorpa::MessageRequest &request) {
        std::printf("message: %s\n", qUtf8Printable(request.text));
        std::fflush(stdout);
        return request.kind == vorpa::MessageKind::Confirmation ? vorpa::ModalResult::Yes : vorpa::ModalResult::Ok;
    });

    TForm1 form;
    QString message;
    // Every modal window the path opens is answered as the dealer would.
    QTimer dialogs;
    // Polls every 100 ms for a modal window, because a modal dialog runs its own event loop and
    // the code that opened it waits until it closes.
    dialogs.setInterval(100);
    QObject::connect(&dialogs, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The "handled" property marks a dialog already answered, so later ticks leave it alone
        // while its delayed action is still pending.
        if (!modal || !modal->isVisible() || modal->property("handled").toBool())
            return;
        modal->setProperty("handled", true);
        if (auto *login = qobject_cast<Tgirisform *>(modal)) {
            login->findChild<QLineEdit *>("adi")->setText(parser.value(user));
            login->findChild<QLineEdit *>("sifre")->setText(parser.value(password));
            login->findChild<QPushButton *>("Button1")->click();
        } else if (auto *line = qobject_cast<Tstokayarinti *>(modal)) {
            // The 600 ms delay lets the line dialog come up fully before the quantity is set to 2
            // and its button pressed.
            QTimer::singleShot(600, line, [line] {
                line->adet->setValue(2);
                line->ParcaliTus1->click();
            });
        } else if (auto *confirm = qobject_cast<TONAYSIP *>(modal)) {
            // dir is copied but message is captured by reference, so the text typed here can be
            // printed after the order is sent.
            QTimer::singleShot(600, confirm, [confirm, dir, &message] {
                // Chooses the first button of the cargo radio group and the second entry of the
                // company list.
                confirm->boxkargo->button(0)->click();
                confirm->kargocombo->setCurrentIndex(1);
                message = QStringLiteral("Öğleden önce teslim edilirse seviniriz.");
                confirm->aciklamagir->setPlainText(message);
                // Lets the typed text be painted before the picture is taken.
                QTest::qWait(400);
                confirm->grab().save(dir + "/onaysip.png");
                std::printf("confirmation: delivery %s, cargo %s, company %s\n",
                            qUtf8Printable(confirm->teslimbox->itemText(confirm->teslimbox->itemIndex())),
                            qUtf8Printable(confirm->boxkargo->itemText(confirm->boxkargo->itemIndex())),
                            qUtf8Printable(confirm->kargocombo->currentText()));
                confirm->Button1->click();
            });
        } else {
            // The opening advertisement and anything else: closed.
            QTimer::singleShot(600, modal, [modal] { modal->close(); });
        }
    });
    dialogs.start();

    // FormCreate runs the login, which the timer answers; when it returns false the demo ends with
    // exit code 1.
    if (!form.FormCreate())
        return 1;
    form.resize(1500, 900);
    form.show();
    // Leaves time for the opening dialogs to be answered and closed before the tabs are used.
    QTest::qWait(3000);

    QTabWidget *tabs = form.sPageControl1();
    QWidget *basketPage = form.findChild<QWidget *>("ssepet");
    vorpa::BasketTab &basket = form.basketTab();
    // Showing the basket tab makes it load; once the load finishes, HepsiniSil empties it so the
    // run starts from zero lines.
    tabs->setCurrentWidget(basketPage);
    waitFor(&basket, SIGNAL(loadFinished()));
    basket.HepsiniSil();

    form.stockList().AraMetin(parser.value(search));
    // Exit code 2 when the search does not finish within the wait.
    if (!waitFor(&form.stockList(), SIGNAL(searchFinished(bool))))
        return 2;
    // Focuses each of the first two rows the search shows and adds it to the basket.
    for (int row : {0, 1}) {
        form.stockList().cxGrid1()->setFocusedRow(form.stockList().cxGrid1()->shownRows().at(size_t(row)));
        form.stockList().SepeteEkle();
    }

    // Back on the basket tab it loads again, now with the two added lines; the extra wait lets the
    // grid settle.
    tabs->setCurrentWidget(basketPage);
    waitFor(&basket, SIGNAL(loadFinished()));
    QTest::qWait(1500);
    vorpa::DataGrid *grid = basket.cxGrid2();
    // Focus goes to the second line and its SEC column, so SatirDegistir acts on that line's SEC
    // field.
    grid->setFocusedRow(1);
    grid->setFocusedColumn("SEC");
    basket.SatirDegistir();
    // Walks the basket dataset record by record, printing stock number, SEC value and name, so the
    // store can be compared afterwards.
    for (int row = 0; row < form.sepet.recordCount(); ++row) {
        form.sepet.setRecNo(row);
        std::printf("basket line: stock %lld sec %lld %s\n", form.sepet.fieldByName("STOKNO").toLongLong(),
                    form.sepet.fieldByName("SEC").toLongLong(), qUtf8Printable(form.sepet.fieldByName("STOKADI").toString()));
    }
    QTest::qWait(800);
    form.grab().save(dir + "/sepet.png");

    // The confirmation this opens is answered by the timer's TONAYSIP branch; the count printed
    // afterwards shows what remained in the basket.
    basket.gonder->click();
    std::printf("message sent with the order: %s\n", qUtf8Printable(message));
    std::printf("left in the basket: %d\n", form.sepet.recordCount());
    return 0;
}
