// Saves pictures of the account statement tab and of an invoice's detail window against an
// in-process reference server (for the documentation).
//     vorpa-history-screens OUTDIR

#include "AccountStatementTab.h"
#include "DataGrid.h"
#include "HistoryDetails.h"
#include "MorvaneStyle.h"
#include "ReferenceServer.h"
#include "Unit1.h"
#include "dialogs/ayrinti_faturau.h"
#include "utils.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
    TForm1 form;
    form.sbilgi().Kopyala(server.session());
    server.pointAt(form.bagc());
    form.AnaBilgiAl();
    form.resize(1400, 860);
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
    window->show();
    window->resize(1300, 600);
    QTest::qWait(300);
    window->EnIyile();
    window->resize(1300, 600);
    QTest::qWait(300);
    window->grab().save(dir + QStringLiteral("/evrak-ayrintisi.png"));
    return 0;
}
