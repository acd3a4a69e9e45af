/*
 * Implements the operator's command-line administration: isCommand says whether a name is one of
 * the five admin commands, and run dispatches it to its handler. Every handler reports failure
 * through refuse, and run turns any std::exception into one message on err and exit status 1. The
 * two writing commands check and normalise their arguments first, then do the database checks and
 * the writes inside one store.write callback. The three listing commands read through store.run
 * and print padded columns, passing texts written by outside callers through logSafe before they
 * reach the terminal.
 */
#include "AdminCommands.h"

#include "DateText.h"
#include "LogText.h"
#include "LoginCase.h"
#include "PasswordHash.h"
#include "Store.h"
#include "StoreError.h"

#include <QSqlQuery>

namespace vorpa {

namespace {

/// The login window turns everything typed into upper case, so names and passwords are stored
/// by the same rule to be matchable at all.
QString asTyped(const QString &text)
{
    // Trimming comes before upper-casing, so surrounding spaces never become part of a stored name
    // or password.
    return loginUpperCase(text.trimmed());
}

// Parses the trimmed text as an int for the named option. Anything toInt rejects, including an
// empty text or a number outside int's range, is refused with the option's name in the message.
int requireNumber(const QString &text, const char *option)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        refuse(QStringLiteral("--%1 bir sayı olmalıdır.").arg(QString::fromLatin1(option)));
    return value;
}

} // namespace

bool AdminCommands::isCommand(const QString &name)
{
    // Built once on first call and must stay in step with the branches of run: a name listed here
    // but missing there reaches run's unknown-command refusal.
    static const QStringList commands = {QStringLiteral("register-workstation"), QStringLiteral("add-user"),
                                         QStringLiteral("list-users"), QStringLiteral("outbox"),
                                         QStringLiteral("access-requests")};
    return commands.contains(name);
}

int AdminCommands::run(const QString &command, const Arguments &args, Store &store, QTextStream &out, QTextStream &err)
{
    // Success returns 0. A refusal from any handler, or any other std::exception, ends here as one
    // line on err and status 1.
    try {
        if (command == QLatin1String("register-workstation"))
            registerWorkstation(args, store, out);
        else if (command == QLatin1String("add-user"))
            addUser(args, store, out);
        else if (command == QLatin1String("list-users"))
            listUsers(store, out);
        else if (command == QLatin1String("outbox"))
            outbox(store, out);
        else if (command == QLatin1String("access-requests"))
            accessRequests(store, out);
        else
            refuse(QStringLiteral("Bilinmeyen komut: %1").arg(command));
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
    return 0;
}

void AdminCommands::registerWorkstation(const Arguments &args, Store &store, QTextStream &out)
{
    // The workstation id is only trimmed, not upper-cased like the user name, so its case is kept
    // as given.
    const QString workstation = args.workstation.trimmed();
    const QString user = asTyped(args.user);
    // Both arguments are checked before store.write is called, so a bad invocation never reaches
    // the database.
    if (workstation.isEmpty() || workstation.size() > 120)
        refuse(QStringLiteral("--workstation ile 1 ile 120 karakter arası bir bilgisayar kimliği veriniz."));
    if (user.isEmpty())
        refuse(QStringLiteral("--user ile bir kullanıcı adı veriniz."));
    store.write([&](QSqlDatabase &db) {
        // An invalid QVariant means no row matched the normalised name, and the refusal stops the
        // callback before the station table is touched.
        const QVariant userNo = Store::scalar(db, QStringLiteral("SELECT SIRANO FROM kullanici WHERE ADI = ?"), {user});
        if (!userNo.isValid())
            refuse(QStringLiteral("Kullanıcı bulunamadı: %1").arg(user));
        // Deleting any earlier row for this id first means that registering an id again moves it
        // to the new user instead of adding a second row.
        Store::run(db, QStringLiteral("DELETE FROM istasyon WHERE BILGISAYARID = ?"), {workstation});
        Store::run(db, QStringLiteral("INSERT INTO istasyon (BILGISAYARID, KULLANICINO, KAYITTARIHI) VALUES (?, ?, ?)"),
                   {workstation, userNo, dates::nowText()});
    });
    out << QStringLiteral("%1 bilgisayarı %2 kullanıcısına tanımlandı.").arg(workstation, user) << Qt::endl;
}

void AdminCommands::addUser(const Arguments &args, Store &store, QTextStream &out)
{
    // The password is normalised like the name, so the hash is made from the upper-cased form, and
    // only what the login window sends will verify against it.
    const QString name = asTyped(args.name);
    const QString password = asTyped(args.password);
    // The 1 to 40 limits apply to the trimmed, upper-cased texts.
    if (name.isEmpty() || name.size() > 40)
        refuse(QStringLiteral("--name ile 1 ile 40 karakter arası bir kullanıcı adı veriniz."));
    if (password.isEmpty() || password.size() > 40)
        refuse(QStringLiteral("--password ile 1 ile 40 karakter arası bir şifre veriniz."));
    const int role = requireNumber(args.role, "role");
    // Roles 1 and 2 are staff; 0, 3 and 4 are dealers and need a customer number.
    if (role < 0 || role > 4)
        refuse(QStringLiteral("--role 0 ile 4 arasında olmalıdır (1, 2: satış personeli; 0, 3, 4: bayi)."));
    // An empty --customer becomes 0 without parsing, and a non-empty one must be a number. For
    // staff it is ignored and 0 is stored.
    const int customer = args.customer.trimmed().isEmpty() ? 0 : requireNumber(args.customer, "customer");
    const bool staff = role == 1 || role == 2;
    // Hashed before store.write, so the costly Argon2id work stays outside the write callback.
    const QString stored = passwords::hash(password);
    int userNo = 0;
    store.write([&](QSqlDatabase &db) {
        // Only dealers are checked against the cari table; staff skip this lookup entirely.
        if (!staff && !Store::scalar(db, QStringLiteral("SELECT 1 FROM cari WHERE CARINO = ?"), {customer}).isValid())
            refuse(QStringLiteral("Bayi kullanıcıları için --customer ile var olan bir cari numarası veriniz."));
        if (Store::scalar(db, QStringLiteral("SELECT 1 FROM kullanici WHERE ADI = ?"), {name}).isValid())
            refuse(QStringLiteral("Bu kullanıcı adı zaten var: %1").arg(name));
        // New users start active, with an empty mail and SATICINO 0, and their role is stored in
        // MUSTERITIPI. RETURNING SIRANO hands back the new number, which returnedId reads for the
        // confirmation line.
        QSqlQuery insert = Store::run(db, QStringLiteral(
            "INSERT INTO kullanici (ADI, SIFRE, CARINO, AKTIF, MAIL, MUSTERITIPI, SATICINO) VALUES (?, ?, ?, 1, '', ?, 0)"
            " RETURNING SIRANO"),
            {name, stored, staff ? 0 : customer, role});
        userNo = Store::returnedId(insert);
    });
    out << QStringLiteral("Kullanıcı eklendi: %1 (no %2, rol %3)").arg(name).arg(userNo).arg(role) << Qt::endl;
}

void AdminCommands::listUsers(Store &store, QTextStream &out)
{
    // The LEFT JOIN keeps users without a matching cari row, and COALESCE turns their missing name
    // into an empty text.
    QSqlQuery q = store.run(QStringLiteral(
        "SELECT u.SIRANO, u.ADI, u.MUSTERITIPI, u.CARINO, COALESCE(c.CARIADI, ''), u.AKTIF FROM kullanici u"
        " LEFT JOIN cari c ON c.CARINO = u.CARINO ORDER BY u.SIRANO"));
    // A negative field width makes arg pad on the right, so "No" becomes "No  " and the header
    // lines up with the rows, which use the same widths.
    out << QStringLiteral("%1  %2 %3 %4  %5").arg(QStringLiteral("No"), -4).arg(QStringLiteral("Kullanıcı"), -12)
               .arg(QStringLiteral("Rol"), -4).arg(QStringLiteral("Aktif"), -6).arg(QStringLiteral("Cari / Bilgisayarlar"))
        << Qt::endl;
    while (q.next()) {
        QStringList stations;
        // One extra query per user collects its workstations in id order; a user with none prints
        // an empty [].
        QSqlQuery s = store.run(QStringLiteral("SELECT BILGISAYARID FROM istasyon WHERE KULLANICINO = ? ORDER BY BILGISAYARID"),
                                {q.value(0)});
        while (s.next())
            stations << s.value(0).toString();
        // A CARINO above 0 shows the number and name; 0 or below is shown as staff.
        const QString customer = q.value(3).toInt() > 0
            ? QStringLiteral("%1 %2").arg(q.value(3).toInt()).arg(q.value(4).toString())
            : QStringLiteral("(personel)");
        out << QStringLiteral("%1  %2 %3 %4  %5 [%6]")
                   .arg(q.value(0).toInt(), -4).arg(q.value(1).toString(), -12).arg(q.value(2).toInt(), -4)
                   .arg(q.value(5).toInt() == 1 ? QStringLiteral("evet") : QStringLiteral("hayır"), -6)
                   .arg(customer, stations.join(QStringLiteral(", ")))
            << Qt::endl;
    }
}

namespace {

// Callers wrote these texts: escaped so that they cannot drive the operator's terminal.
QString safe(const QVariant &value) { return text::logSafe(value.toString(), 1000); }

} // namespace

void AdminCommands::outbox(Store &store, QTextStream &out)
{
    // Recipient and subject pass through safe, which cuts them at 1000 characters. The date is
    // printed without escaping.
    QSqlQuery q = store.run(QStringLiteral("SELECT SIRANO, TARIH, KIME, BASLIK, GOVDE FROM mail_kutusu ORDER BY SIRANO"));
    int count = 0;
    while (q.next()) {
        ++count;
        out << QStringLiteral("#%1 %2  Kime: %3  Konu: %4").arg(q.value(0).toInt()).arg(q.value(1).toString(),
                                                                  safe(q.value(2)), safe(q.value(3)))
            << Qt::endl;
        // Splitting on the newline before escaping keeps the body's own line breaks as real,
        // four-space-indented lines. Every other control character, a carriage return included, is
        // still escaped.
        for (const QString &line : q.value(4).toString().split(u'\n'))
            out << QStringLiteral("    ") << text::logSafe(line, 20000) << Qt::endl;
    }
    // The counter is the only way to tell an empty table from a printed one, since the loop prints
    // nothing for no rows.
    if (count == 0)
        out << QStringLiteral("Giden kutusu boş.") << Qt::endl;
}

void AdminCommands::accessRequests(Store &store, QTextStream &out)
{
    // Every caller-written column except the date goes through safe; the message gets the larger
    // 20000-character limit.
    QSqlQuery q = store.run(QStringLiteral(
        "SELECT SIRANO, TARIH, BILGISAYARID, FIRMA, YETKILI, TELEFON, MAIL, MESAJ FROM erisim_istegi ORDER BY SIRANO"));
    int count = 0;
    while (q.next()) {
        ++count;
        out << QStringLiteral("#%1 %2  Bilgisayar: %3  Firma: %4  Yetkili: %5  Telefon: %6  Mail: %7")
                   .arg(q.value(0).toInt())
                   .arg(q.value(1).toString(), safe(q.value(2)), safe(q.value(3)), safe(q.value(4)),
                        safe(q.value(5)), safe(q.value(6)))
            << Qt::endl;
        // Printed as one escaped line, so a newline in the message shows as \x0a instead of
        // breaking the layout.
        if (!q.value(7).toString().isEmpty())
            out << QStringLiteral("    ") << text::logSafe(q.value(7).toString(), 20000) << Qt::endl;
    }
    if (count == 0)
        out << QStringLiteral("Erişim isteği yok.") << Qt::endl;
}

} // namespace vorpa
