// Saves pictures of the account statement tab and of an invoice's detail window against an
// in-process reference server (for the documentation), fetches a card payment receipt into the
// documents folder as "PDF Al" does and prints its path, and, when the program has an embedded
// browser, pictures the "Sanal Pos" tab too.
//     vorpa-history-screens OUTDIR

#include "AccountStatementTab.h"
#include "DataGrid.h"
#include "EmbeddedBrowser.h"
#include "HistoryDetails.h"
#include "MorvaneStyle.h"
#include "ReferenceServer.h"
#include "Unit1.h"
#include "WebSite.h"
#include "app/ClientOptions.h"
#include "dialogs/ayrinti_tahsilatu.h"
#include "dialogs/ayrinti_faturau.h"
#include "utils.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

#ifdef VORPA_HAVE_WEBENGINE
#include "WebEngineBrowser.h"
#endif

int main(int argc, char *argv[])
{
#ifdef VORPA_HAVE_WEBENGINE
    vorpa::PrepareWebEngine();
#endif
    QApplication app(argc, argv);
#ifdef VORPA_HAVE_WEBENGINE
    vorpa::InstallWebEngineBrowser();
#endif
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorpa-history-screens OUTDIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    vorpa::ApplyNamedStyle(app, QStringLiteral("morvane"));
    vorpa::setMessageHandler([](const vorpa::MessageRequest &request) {
        std::fprintf(stderr, "message: %s\n", qUtf8Printable(request.text));
        return vorpa::ModalResult::Ok;
    });

    ReferenceServer server;
    vorpa::WebSite web(server.store(), QString());
    const quint16 webPort = web.listen(QHostAddress::LocalHost, 0);
    vorpa::ServerEndpoint::setCurrent(
        {QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("http://127.0.0.1:%1/").arg(webPort)});
    TForm1 form;
    form.sbilgi().Kopyala(server.session());
    server.pointAt(form.bagc());
    form.AnaBilgiAl();
    form.resize(1280, 800);
    form.show();
    QTest::qWait(300);

    QSignalSpy loaded(&form.statement(), &vorpa::AccountStatementTab::loadFinished);
    form.sPageControl1()->setCurrentIndex(3);
    if (!loaded.wait(20000))
        return 1;
    // The row where the balance is settled to exactly 0 in view.
    vorpa::DataGrid *grid = form.statement().cxGrid5();
    const int side = form.EKSTRE.fieldIndex(QStringLiteral("D"));
    for (int row = 0; row < form.EKSTRE.recordCount(); ++row)
        if (form.EKSTRE.stringValue(row, side) == QLatin1String(" "))
            grid->setFocusedRow(row);
    QTest::qWait(300);
    form.grab().save(dir + QStringLiteral("/cari-ekstre.png"));

    const int invoice = server.store().scalar(QStringLiteral(
        "SELECT MAX(IDNO) FROM cari_hareket WHERE CARINO = 1 AND TURADI = 'Satış Faturası'")).toInt();
    const std::unique_ptr<Tayrinti_fatura> window =
        vorpa::HistoryDetails::Fatura(&form, form.bagc(), form.sbilgi(), invoice);
    window->show(); // sized by its opener, as the program shows it
    QTest::qWait(300);
    window->grab().save(dir + QStringLiteral("/evrak-ayrintisi.png"));
    window->close();

    vorpa::setShellOpenHandler([](const QString &target, const QStringList &) {
        std::printf("opened %s\n", qUtf8Printable(target));
        return true;
    });
    const int card = server.store().scalar(QStringLiteral(
        "SELECT MIN(s.TAHSILATNO) FROM sanalpos s JOIN cari_hareket h ON h.IDNO = s.TAHSILATNO WHERE h.CARINO = 1")).toInt();
    const std::unique_ptr<Tayrinti_tahsilat> collection = vorpa::HistoryDetails::Tahsilat(&form, form.bagc(), card);
    collection->belgeyaz->click();

    if (InternetExplorerVersion() >= vorpa::MinimumEmbeddedBrowserVersion) {
        form.sPageControl1()->setCurrentIndex(8);
        QTest::qWait(4000);
        form.grab().save(dir + QStringLiteral("/sanal-pos.png"));
    }
    return 0;
}
