// Pictures of the staff reports for the documentation: the reports window grouped by salesperson,
// and the first page of a salesperson's sales table as the PDF viewer shows it.
//     vorpa-report-screens --out DIR        (needs pdftoppm from poppler-utils)

#include "../mainwindow/ReferenceServer.h"

#include "DataGrid.h"
#include "MorvaneStyle.h"
#include "StreamRead.h"
#include "staff/raporformu.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Builds a session as after a staff login: Sirano is looked up by ADI in kullanici, and
// MusteriTipi carries the role, 2 for MUDUR and 1 for SATIS here.
TSonucBilgisi staff(ReferenceServer &server, const char *name, const char *password, int role)
{
    TSonucBilgisi s;
    s.setSirano(server.store().scalar(QStringLiteral("SELECT SIRANO FROM kullanici WHERE ADI = ?"),
                                      {QString::fromLatin1(name)}).toInt());
    s.setADI(QString::fromLatin1(name));
    s.setSIFRE(QString::fromLatin1(password));
    s.setMusteriTipi(role);
    return s;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QString(), QStringLiteral("dir"));
    parser.addOption(out);
    parser.process(app);
    const QString dir = parser.value(out);
    // Dates and numbers in the grabbed window follow the Turkish locale.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    vorpa::ApplyNamedStyle(app, QStringLiteral("morvane"));

    ReferenceServer server;
    vorpa::DSConnection bagc;
    server.pointAt(bagc, QStringLiteral("MUDUR"));
    TSonucBilgisi manager = staff(server, "MUDUR", "9999", 2);
    const QDate today = QDate::currentDate();

    {
        Traporform reports;
        // The window gets its own clone of the connection and a pointer to manager, which outlives
        // this block.
        reports.bag = bagc.CloneConnection();
        reports.sbilgi = &manager;
        // Without the maximized state, the resize fixes the picture at 1280 by 720.
        reports.setWindowState(Qt::WindowNoState);
        reports.resize(1280, 720);
        reports.show();
        // A one-year range ending today; the 300 ms wait lets the results paint before the grab.
        reports.tarih1->setDate(today.addDays(-365));
        reports.Button1->click();
        QTest::qWait(300);
        if (!reports.grab().save(dir + QStringLiteral("/raporlar.png")))
            std::fprintf(stderr, "cannot save the reports window\n");
    }

    const TSonucBilgisi seller = staff(server, "SATIS", "4321", 1);
    // The connection is pointed at the salesperson for the report call.
    server.pointAt(bagc, seller.ADI());
    bagc.Open();
    TServerMethods1Client proxy(bagc);
    qint64 size = 0;
    QIODevice *stream = proxy.RaporGetir(7, 7, seller.Sirano(), 0, QStringLiteral("Ahmet Yılmaz"),
                                         Traporform::GunSayisi(today.addDays(-365)), Traporform::GunSayisi(today), size);
    // Reads exactly size bytes from the stream; an empty optional means the read failed.
    const std::optional<QByteArray> pdf = vorpa::ReadStreamExactly(stream, size);
    QTemporaryDir work;
    QFile file(work.filePath(QStringLiteral("rapor7.pdf")));
    // Missing data, a file that will not open, or a short write all end with exit code 1.
    if (!pdf || !file.open(QIODevice::WriteOnly) || file.write(*pdf) != pdf->size()) {
        std::fprintf(stderr, "no report\n");
        return 1;
    }
    file.close();
    // Renders page 1 only at 80 dpi; -singlefile writes the given prefix plus .png with no page
    // number, and any non-zero result, including failing to start, gives exit code 1.
    const int code = QProcess::execute(QStringLiteral("pdftoppm"),
                                       {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                        QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                        QStringLiteral("-singlefile"), file.fileName(),
                                        dir + QStringLiteral("/rapor-satis-tablosu")});
    return code == 0 ? 0 : 1;
}
