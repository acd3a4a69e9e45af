#pragma once

#include <QDate>
#include <QString>

class QMenu;
class QWidget;
class TSonucBilgisi;

namespace vorpa {

class DSConnection;

/// The three server-made PDF reports the customer selection offers: what each sends, the dates
/// it asks for, and how the PDF is fetched, saved and opened.
namespace CustomerReports {

/// One report as a menu entry asks for it.
struct Request {
    int raporno = 0;
    int carino = 0;
    QString saticiadi;
    bool ikiTarih = false; // a range (two dates) rather than one day
};

/// "Cari Özeti Göster": the row's customer and salesperson, one day.
Request CariOzeti(int rowCarino, const QString &rowSatici);
/// "Cari Alış Satış Tablosu (Satıcılı)": the session's customer (0 when none is chosen) and the
/// row's salesperson, a range.
Request AlisSatisTablosu(const TSonucBilgisi &session, const QString &rowSatici);
/// "Cari Toplu Alacak Vadeleri": every customer; a salesperson (role 1) sends their own name,
/// others "."; one day.
Request TopluAlacakVadeleri(const TSonucBilgisi &session);

/// The file a report is saved to: the documents folder, "rapor", the report number plus the
/// customer number, ".pdf".
QString DosyaAdi(int raporno, int carino);

/// Asks for the dates with the date window owned by owner; false (nothing to send) when the
/// window was closed without "Seç". With one date, both dates are that day.
bool TarihSor(QWidget *owner, bool ikiTarih, QDate &tarih1, QDate &tarih2);

/// Deletes an older file of the report's name, fetches the PDF over bag (opened with one
/// attempt, closed afterwards), saves it only when all announced bytes arrived, and opens it with
/// the desktop's viewer. A failing fetch is silent (the report just does not open); a connection
/// that cannot be opened goes to the application's error report. Returns the file opened, or an
/// empty text.
QString GetirVeAc(DSConnection &bag, const TSonucBilgisi &session, const Request &request, const QDate &tarih1,
                  const QDate &tarih2);

/// The whole entry: dates, then fetch and open. Nothing is sent when the dates are cancelled.
void Calistir(QWidget *owner, DSConnection &bag, const TSonucBilgisi &session, const Request &request);

} // namespace CustomerReports
} // namespace vorpa
