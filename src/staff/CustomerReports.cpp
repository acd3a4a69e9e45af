/*
 * Builds the three report requests, asks for their dates, fetches the server-made PDF into the
 * documents folder and opens it. Calistir runs TarihSor and then GetirVeAc. GetirVeAc removes any
 * older file of the same name, opens bag, calls RaporGetir and writes the file only when every
 * announced byte was read. It then closes bag and opens the file only if it now exists.
 */
#include "CustomerReports.h"

#include "DSConnection.h"
#include "StreamRead.h"
#include "baglantiu.h"
#include "proxim.h"
#include "tarihsecu.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateEdit>
#include <QLabel>

namespace vorpa::CustomerReports {

namespace {

// Days since 30 December 1899 as a double; for example, 1 January 1900 gives 2.
double dayNumber(const QDate &day)
{
    return double(QDate(1899, 12, 30).daysTo(day));
}

} // namespace

Request CariOzeti(int rowCarino, const QString &rowSatici)
{
    return {6, rowCarino, rowSatici, false};
}

Request AlisSatisTablosu(const TSonucBilgisi &session, const QString &rowSatici)
{
    return {7, session.CARINO(), rowSatici, true};
}

Request TopluAlacakVadeleri(const TSonucBilgisi &session)
{
    // Sends customer 0 with the salesperson's name for role 1, or "." for every other role.
    return {6, 0, session.MusteriTipi() == 1 ? session.ADI() : QStringLiteral("."), false};
}

QString DosyaAdi(int raporno, int carino)
{
    QString folder = DocumentsFolder();
    if (folder.isEmpty())
        folder = QDir::homePath();
    // The sum is taken in 64 bits so large numbers cannot overflow int; for example, report 6 for
    // customer 120 is saved as rapor126.pdf.
    return QDir(folder).filePath(QStringLiteral("rapor%1.pdf").arg(qint64(raporno) + carino));
}

bool TarihSor(QWidget *owner, bool ikiTarih, QDate &tarih1, QDate &tarih2)
{
    Ttarihsec dates(owner);
    if (!ikiTarih) {
        dates.Label2->hide();
        dates.DateTimePicker2->hide();
    }
    // Any result other than Ok counts as cancelled.
    if (dates.exec() != ModalResult::Ok)
        return false;
    tarih1 = dates.Tarih1();
    tarih2 = ikiTarih ? dates.Tarih2() : tarih1;
    return true;
}

QString GetirVeAc(DSConnection &bag, const TSonucBilgisi &session, const Request &request, const QDate &tarih1,
                  const QDate &tarih2)
{
    const QString path = DosyaAdi(request.raporno, request.carino);
    // A fresh account may not have its documents folder yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // An older report of the same name must never be opened in place of the one asked for.
    if (QFile::exists(path) && !QFile::remove(path))
        return {};
    try {
        bag.Open();
    } catch (const std::exception &error) {
        bag.Close();
        ShowApplicationError(QString::fromUtf8(error.what()));
        return {};
    }
    try {
        TServerMethods1Client proxy(bag);
        qint64 size = 0;
        QIODevice *stream = proxy.RaporGetir(request.raporno, request.raporno, session.Sirano(), request.carino,
                                             request.saticiadi, dayNumber(tarih1), dayNumber(tarih2), size);
        if (size != 0) {
            // When fewer bytes arrive than were announced, nothing is written and the file stays
            // absent.
            if (const std::optional<QByteArray> bytes = ReadStreamExactly(stream, size)) {
                QFile file(path);
                const bool written = file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size()
                                     && file.flush();
                file.close();
                if (!written)
                    QFile::remove(path); // half a PDF is worse than none
            }
        }
    } catch (const std::exception &) {
        // A report that cannot be fetched simply does not open.
    }
    bag.Close();
    // The old file was removed above, so a file here can only come from this fetch.
    if (!QFile::exists(path))
        return {};
    ShellOpen(path);
    return path;
}

void Calistir(QWidget *owner, DSConnection &bag, const TSonucBilgisi &session, const Request &request)
{
    QDate tarih1;
    QDate tarih2;
    if (!TarihSor(owner, request.ikiTarih, tarih1, tarih2))
        return;
    GetirVeAc(bag, session, request, tarih1, tarih2);
}

} // namespace vorpa::CustomerReports
