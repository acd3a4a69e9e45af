/*
 * Checks the PDF reports that RaporGetir streams back: both what they say and which users are
 * refused. Each case asks through a connection opened as the asking user, reads exactly the
 * announced number of bytes and turns the PDF into plain text with pdfText. It then searches that
 * text for names, dates and totals, which it takes straight from the fixture's store. initTestCase
 * must run first, because it builds the fixture, the manager's spare connection and the manager
 * and seller logins that the other cases use.
 */
#include "PdfText.h"
#include "RemoteError.h"
#include "ServerFixture.h"
#include "Store.h"
#include "StreamRead.h"
#include "proxim.h"

#include <QDate>
#include <QLocale>

#include <cmath>
#include <map>
#include <QSqlQuery>
#include <QTest>

using vorpa::RemoteError;

namespace {

// Whole days from 1899-12-30 as a double with no fraction, which is how RaporGetir is given its
// period: 1899-12-31 gives 1.0 and 1900-01-01 gives 2.0.
double dateNumber(const QDate &day)
{
    return double(QDate(1899, 12, 30).daysTo(day));
}

} // namespace

// The PDF reports of the customer selection: what they say, and who may have them.
class TestAppServerReports : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fixture;
    // The manager's connection, used by askers who cannot open one of their own: in refusals, the
    // unknown user number and the inactive PASIF user.
    std::unique_ptr<vorpa::DSConnection> connection;
    std::unique_ptr<TServerMethods1Client> proxy;
    TSonucBilgisi manager; // role 2, every customer
    TSonucBilgisi seller;  // role 1, the customers of "Ahmet Yılmaz" only

    // One connection and one client per user name. The client is built over the connection, and a
    // pair destroys its second member first, so each client goes before the connection it uses.
    std::map<QString, std::pair<std::unique_ptr<vorpa::DSConnection>, std::unique_ptr<TServerMethods1Client>>> users;

    vorpa::Store &store() { return fixture->server().store(); }

    /// A connection speaking for a sample user (a report is read as the connection's own user).
    TServerMethods1Client &as(const QString &name)
    {
        // operator[] inserts an empty pair the first time a name is asked for, and only then is a
        // connection opened; later calls for that name reuse it.
        auto &entry = users[name];
        if (!entry.first) {
            entry.first = fixture->connect(name);
            entry.second = std::make_unique<TServerMethods1Client>(*entry.first);
        }
        return *entry.second;
    }

    QString report(int number, const TSonucBilgisi &user, int customer, const QString &sellerName, const QDate &from,
                   const QDate &to)
    {
        qint64 size = 0;
        QIODevice *stream = as(user.ADI()).RaporGetir(number, number, user.Sirano(), customer, sellerName, dateNumber(from),
                                              dateNumber(to), size);
        const std::optional<QByteArray> bytes = vorpa::ReadStreamExactly(stream, size);
        // A short read, or bytes that do not start with the PDF signature, give a marker text, so
        // the caller's contains() checks fail and print it instead of quietly searching nothing.
        if (!bytes || !bytes->startsWith("%PDF"))
            return QStringLiteral("<not a PDF>");
        QString error;
        const QString text = pdfText(*bytes, &error);
        if (text.isEmpty())
            qWarning("%s", qPrintable(error));
        return text;
    }

    QStringList customersOf(int sellerNo)
    {
        QSqlQuery q = store().run(QStringLiteral("SELECT CARIADI FROM cari WHERE SATICINO = ? ORDER BY CARIKOD"), {sellerNo});
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    int customerOf(int sellerNo, bool own)
    {
        // The lowest number of a customer that belongs (own) or does not belong to the
        // salesperson. With no such customer MIN is NULL and toInt gives 0, the same value that
        // refusals sends for no customer.
        return store().scalar(QStringLiteral("SELECT MIN(CARINO) FROM cari WHERE %1")
                                  .arg(own ? QStringLiteral("SATICINO = ?") : QStringLiteral("SATICINO <> ?")),
                              {sellerNo}).toInt();
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<ServerFixture>(200);
        connection = fixture->connect(QStringLiteral("MUDUR"));
        proxy = std::make_unique<TServerMethods1Client>(*connection);
        manager = fixture->login(QStringLiteral("MUDUR"));
        seller = fixture->login(QStringLiteral("SATIS"));
        // The other cases rely on SATIS being a role-1 user limited to one salesperson's
        // customers, and they take those to be salesperson number 1's.
        QCOMPARE(seller.MusteriTipi(), 1);
    }

    void customerSummaryNamesTheCustomerAndTheDay()
    {
        const int customer = customerOf(1, true);
        const QString name = store().scalar(QStringLiteral("SELECT CARIADI FROM cari WHERE CARINO = ?"), {customer}).toString();
        const QDate day = QDate::currentDate();
        const QString text = report(6, manager, customer, QStringLiteral("Ahmet Yılmaz"), day, day);
        QVERIFY2(text.contains(QStringLiteral("Cari Özeti")), qPrintable(text));
        QVERIFY(text.contains(name));
        QVERIFY(text.contains(day.toString(QStringLiteral("dd.MM.yyyy"))));
        QVERIFY(text.contains(QStringLiteral("Bakiye:")));
    }

    void salesTableOfOneCustomerNamesThePeriod()
    {
        const int customer = customerOf(2, true);
        const QString name = store().scalar(QStringLiteral("SELECT CARIADI FROM cari WHERE CARINO = ?"), {customer}).toString();
        const QDate from = QDate::currentDate().addDays(-200);
        const QDate to = QDate::currentDate();
        const QString text = report(7, manager, customer, QStringLiteral("Elif Demir"), from, to);
        QVERIFY2(text.contains(name), qPrintable(text));
        QVERIFY(text.contains(from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ")
                              + to.toString(QStringLiteral("dd.MM.yyyy"))));
        QVERIFY(text.contains(QStringLiteral("Net satış:")));
    }

    // Report 7 without a customer is what a staff user who chose none sends: the salesperson's
    // table over every customer of theirs, one line each, with the period's totals.
    void salesTableWithoutCustomerCoversTheSalespersonsCustomers()
    {
        const QDate from = QDate::currentDate().addDays(-365);
        const QDate to = QDate::currentDate();
        const QString text = report(7, seller, 0, QStringLiteral("Ahmet Yılmaz"), from, to);
        const QStringList own = customersOf(1);
        QVERIFY(!own.isEmpty());
        for (const QString &name : own)
            QVERIFY2(text.contains(name), qPrintable(name + QStringLiteral(" missing in\n") + text));
        for (const QString &name : customersOf(2))
            QVERIFY2(!text.contains(name), qPrintable(name));
        QVERIFY(text.contains(QStringLiteral("Cari sayısı: %1").arg(own.size())));
        QVERIFY(text.contains(QStringLiteral("Toplam satış:")));

        // The invoices of the period, summed by the report as by the books.
        const double sold = store().scalar(QStringLiteral(
            "SELECT COALESCE(SUM(h.BORC), 0) FROM cari_hareket h JOIN cari c ON c.CARINO = h.CARINO"
            " WHERE c.SATICINO = 1 AND h.TURADI LIKE '%Fatura%' AND h.TARIH >= ? AND h.TARIH < ?"),
            {from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate)}).toDouble();
        // The upper bound is the day after to, compared with <, so every TARIH on the last day
        // counts whatever follows the date. The sum must be positive, or the total check below
        // would prove nothing.
        QVERIFY(sold > 0);
        // The expected total is rounded to cents and written the Turkish way with two decimals, so
        // 1234.5 must appear as 1.234,50 TL.
        QVERIFY2(text.contains(QStringLiteral("Toplam satış: %1 TL").arg(QLocale(QLocale::Turkish, QLocale::Turkey).toString(std::round(sold * 100) / 100, 'f', 2))),
                 qPrintable(text));

        // The manager may ask for any salesperson, or for all of them.
        const QString all = report(7, manager, 0, QStringLiteral("."), from, to);
        for (const QString &name : customersOf(2))
            QVERIFY(all.contains(name));
        // Naming Elif Demir must narrow the manager's table to salesperson 2: the first of her
        // customers shows and the first of salesperson 1's does not.
        const QString other = report(7, manager, 0, QStringLiteral("Elif Demir"), from, to);
        QVERIFY(other.contains(customersOf(2).first()));
        QVERIFY(!other.contains(customersOf(1).first()));
    }

    void bulkReceivablesOfASalespersonHoldOnlyTheirCustomers()
    {
        const QDate day = QDate::currentDate();
        // The client sends a salesperson's own name; the answer is theirs whatever is sent.
        for (const QString &sent : {QStringLiteral("SATIS"), QStringLiteral(".")}) {
            // For a seller, report 6 without a customer must give salesperson 1's customers and
            // none of salesperson 2's, whether the login name or '.' is sent.
            const QString text = report(6, seller, 0, sent, day, day);
            for (const QString &name : customersOf(1))
                QVERIFY2(text.contains(name), qPrintable(sent + QStringLiteral(": ") + name));
            for (const QString &name : customersOf(2))
                QVERIFY2(!text.contains(name), qPrintable(sent + QStringLiteral(": ") + name));
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("customer"); // "own", "other", "none"
        QTest::addColumn<QString>("sellerName");
        // Each row is a request the server must refuse: a dealer asking for a staff report, an
        // inactive user, a user number nobody has, a salesperson reaching past their own
        // customers, a salesperson name that matches nobody and a report number with no report.
        QTest::newRow("dealer") << "DEMO" << 6 << "own" << ".";
        QTest::newRow("inactive staff") << "PASIF" << 6 << "none" << ".";
        QTest::newRow("unknown user number") << "" << 6 << "none" << ".";
        QTest::newRow("another salesperson's customer, summary") << "SATIS" << 6 << "other" << "Elif Demir";
        QTest::newRow("another salesperson's customer, table") << "SATIS" << 7 << "other" << "Elif Demir";
        QTest::newRow("another salesperson's table") << "SATIS" << 7 << "none" << "Elif Demir";
        QTest::newRow("unknown salesperson") << "MUDUR" << 7 << "none" << "Hiç Kimse";
        QTest::newRow("unknown report") << "MUDUR" << 8 << "own" << ".";
    }

    void refusals()
    {
        QFETCH(QString, user);
        QFETCH(int, number);
        QFETCH(QString, customer);
        QFETCH(QString, sellerName);
        // The row named for an unknown user number leaves the user column empty, so 999999 is sent
        // as the number.
        int idno = 999999;
        if (user == QLatin1String("PASIF")) {
            // PASIF is written straight into kullanici with AKTIF 0, and its SIRANO is read back
            // instead of logging in.
            store().write([](QSqlDatabase &db) {
                vorpa::Store::run(db, QStringLiteral(
                    "INSERT INTO kullanici (ADI, SIFRE, CARINO, AKTIF, MUSTERITIPI, SATICINO) VALUES ('PASIF', 'X', 0, 0, 2, 0)"));
            });
            idno = store().scalar(QStringLiteral("SELECT SIRANO FROM kullanici WHERE ADI = 'PASIF'")).toInt();
        } else if (!user.isEmpty()) {
            idno = fixture->login(user).Sirano();
        }
        const int carino = customer == QLatin1String("none") ? 0 : customerOf(1, customer == QLatin1String("own"));
        qint64 size = 0;
        const double today = dateNumber(QDate::currentDate());
        // A sample user asks on their own connection, so that the refusal is the report's own.
        TServerMethods1Client &asker = user.isEmpty() || user == QLatin1String("PASIF") ? *proxy : as(user);
        QVERIFY_THROWS_EXCEPTION(RemoteError, asker.RaporGetir(number, number, idno, carino, sellerName, today, today, size));
    }
};

QTEST_MAIN(TestAppServerReports)
#include "tst_appserver_reports.moc"
