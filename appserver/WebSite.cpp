/*
 * Turns each complete request that WebFront hands over into a WebResponse. answer() matches the
 * URL path exactly and passes the request to the stock picture, payment page, access request or
 * setup download code, and gives a 404 page for any other path. Every HTML page is built by
 * page(), which escapes the title but inserts the body as given, so callers escape their own text.
 * Pictures and access requests go through the shared Store, and a database exception becomes a 500
 * page that shows its escaped message.
 */
#include "WebSite.h"

#include "DateText.h"
#include "Store.h"
#include "TextRules.h"
#include "WebFront.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrlQuery>

#include <exception>

namespace vorpa {

namespace {

// The two-argument arg() fills %1 (the escaped title, used twice) and %2 (the body) in one pass,
// so a "%2" typed into a title is never replaced by the body. The result is UTF-8, which matches
// the page's meta charset.
QByteArray page(const QString &title, const QString &body)
{
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"tr\"><head><meta charset=\"utf-8\"><title>%1</title>"
               "<style>body{font-family:Tahoma,Arial,sans-serif;margin:2em;color:#434c58}"
               "h1{color:#e20a17}table{border-collapse:collapse}td{padding:4px 10px}"
               "input,textarea{width:22em}</style></head>\n<body><h1>%1</h1>\n%2\n</body></html>\n")
        .arg(text::htmlEscaped(title), body)
        .toUtf8();
}

// The file field is left empty, so the front sends this body.
WebResponse htmlResponse(const QString &title, const QString &body, int status = 200)
{
    return WebResponse{status, QByteArrayLiteral("text/html; charset=utf-8"), page(title, body), {}};
}

// The message is escaped here, so callers may pass any text.
WebResponse notFound(const QString &what)
{
    return htmlResponse(QStringLiteral("Bulunamadı"), QStringLiteral("<p>%1</p>").arg(text::htmlEscaped(what)), 404);
}

// FullyDecoded returns percent sequences as characters; a key that is absent gives an empty
// string, which the callers treat as "not given".
QString queryValue(const QUrlQuery &query, const char *key)
{
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

/// A form body (application/x-www-form-urlencoded), where "+" stands for a blank.
QUrlQuery formBody(const QByteArray &body)
{
    // QUrlQuery does not treat "+" as a blank, so it is replaced before parsing; a literal plus
    // arrives as %2B and survives, e.g. "a=b+c%2Bd" gives "b c+d".
    QByteArray text = body;
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

/// True when every value of a form body or an encoded query is UTF-8 once decoded; a caller's
/// bytes are refused rather than stored with replacement characters.
bool isUtf8Form(QByteArray encoded)
{
    // Replacing "+" here keeps this check on the same bytes that formBody() will decode.
    encoded.replace('+', ' ');
    for (const QByteArray &pair : encoded.split('&')) {
        // Each key=value pair is decoded as a whole, so keys are checked as well as values. An
        // empty body splits into one empty pair, which passes.
        const QByteArray bytes = QByteArray::fromPercentEncoding(pair);
        // A stateless decoder is made for each pair, so an unfinished sequence at the end of one
        // pair cannot carry into the next; hasError() then reports any invalid sequence.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString ignored = decoder.decode(bytes);
        if (decoder.hasError())
            return false;
    }
    return true;
}

} // namespace

// Only a reference to the Store is kept, so the Store must outlive this object.
WebSite::WebSite(Store &store, const QString &setupFile)
    : m_store(store)
    , m_setupFile(setupFile)
{
}

WebSite::~WebSite() = default;

void WebSite::setLimits(const WebLimits &limits)
{
    m_limits = limits;
}

// The handler captures this; m_front is owned here, so the front is destroyed with the site. A
// second call replaces the earlier front. On failure the front is dropped so that no front is left
// that is not listening.
quint16 WebSite::listen(const QHostAddress &address, quint16 port)
{
    m_front = std::make_unique<WebFront>(m_limits, [this](const WebRequest &request) { return answer(request); });
    const quint16 listening = m_front->listen(address, port);
    if (listening == 0)
        m_front.reset();
    return listening;
}

// Routing uses the exact path only; the query plays no part, and e.g. "/index.html" gets the 404
// page.
WebResponse WebSite::answer(const WebRequest &request)
{
    const QString path = request.url.path();
    if (path == QLatin1String("/"))
        return htmlResponse(QStringLiteral("Vorpa Otomotiv"),
                            QStringLiteral("<p>Otomotiv yedek parçada bayilerimizin B2B sipariş kanalı.</p>"
                                           "<ul><li><a href=\"/exe/VorpaSetup.exe\">Vorpa B2B Programını İndir</a></li>"
                                           "<li>Telefon: 0212 555 00 00</li><li>E-posta: b2b@vorpaotomotiv.com.tr</li></ul>"));
    if (path == QLatin1String("/resimgoster.ashx"))
        return picture(request);
    if (path == QLatin1String("/tesvarkart.html"))
        return paymentPage(request);
    if (path == QLatin1String("/formmailgonder.aspx"))
        return accessRequest(request);
    if (path == QLatin1String("/exe/VorpaSetup.exe")) {
        // The file is checked on every request, so a setup file removed after start-up gets a 404
        // page rather than a failed download.
        if (m_setupFile.isEmpty() || !QFileInfo(m_setupFile).isFile())
            return notFound(QStringLiteral("Kurulum dosyası bulunamadı."));
        // The body stays empty and the path goes in file, so the front streams the file.
        return WebResponse{200, QByteArrayLiteral("application/octet-stream"), {}, m_setupFile};
    }
    return htmlResponse(QStringLiteral("Bulunamadı"), QStringLiteral("<p>Aradığınız sayfa bulunamadı.</p>"), 404);
}

WebResponse WebSite::picture(const WebRequest &request)
{
    // "abc", "0" and "-3" all fail this check and get a 404 page without touching the database;
    // surrounding blanks are trimmed first.
    bool ok = false;
    const int id = queryValue(request.query(), "id").trimmed().toInt(&ok);
    if (!ok || id <= 0)
        return notFound(QStringLiteral("Geçersiz stok numarası."));
    try {
        const QByteArray jpeg = m_store.scalar(QStringLiteral("SELECT RESIM FROM stok_resim WHERE STOKNO = ?"), {id}).toByteArray();
        // Whatever the Store returns for a missing row or an empty picture converts to an empty
        // byte array and is answered with 404.
        if (jpeg.isEmpty())
            return notFound(QStringLiteral("Bu stok için resim bulunamadı."));
        return WebResponse{200, QByteArrayLiteral("image/jpeg"), jpeg, {}};
    } catch (const std::exception &e) {
        return htmlResponse(QStringLiteral("Hata"), text::htmlEscaped(QString::fromUtf8(e.what())), 500);
    }
}

WebResponse WebSite::paymentPage(const WebRequest &request)
{
    // The four query values are escaped and echoed as they are: nothing is looked up or checked,
    // and a missing value leaves an empty cell.
    const QUrlQuery query = request.query();
    const QString rows = QStringLiteral(
        "<table><tr><td>Cari No:</td><td>%1</td></tr><tr><td>Şube:</td><td>%2</td></tr>"
        "<tr><td>Firma:</td><td>%3</td></tr><tr><td>Bakiye:</td><td>%4 TL</td></tr></table>")
        .arg(text::htmlEscaped(queryValue(query, "carino")), text::htmlEscaped(queryValue(query, "sube")),
             text::htmlEscaped(queryValue(query, "firmasi")), text::htmlEscaped(queryValue(query, "bakiye")));
    return htmlResponse(QStringLiteral("Kredi Kartı ile Ödeme"),
                        rows + QStringLiteral("<p>Ödemeniz bankamızın güvenli sanal pos sayfası üzerinden alınır;"
                                              " kart bilgileriniz firmamızda saklanmaz.</p>"));
}

WebResponse WebSite::accessRequest(const WebRequest &request)
{
    const QUrlQuery query = request.query();
    // The station id from the URL; GET puts it in the form, and POST uses it only when the body's
    // own id is blank.
    const QString id = queryValue(query, "id").trimmed();
    if (request.isPost()) {
        // The URL query is checked too, because the station id may come from it rather than from
        // the body.
        if (!isUtf8Form(request.body) || !isUtf8Form(request.url.query(QUrl::FullyEncoded).toUtf8()))
            return htmlResponse(QStringLiteral("Hatalı Bilgi"),
                                QStringLiteral("<p>Girilen bilgiler geçerli UTF-8 metin değil.</p>"),
                                400);
        const QUrlQuery form = formBody(request.body);
        // The body's id wins when it is not blank. For example, with an empty body id and
        // "?id=PC-7" in the URL, the station is "PC-7".
        const QString station = queryValue(form, "id").trimmed().isEmpty() ? id : queryValue(form, "id").trimmed();
        const QString firm = queryValue(form, "firma").trimmed();
        const QString contact = queryValue(form, "yetkili").trimmed();
        const QString phone = queryValue(form, "telefon").trimmed();
        const QString mail = queryValue(form, "mail").trimmed();
        const QString message = queryValue(form, "mesaj").trimmed();
        // All blank required fields are reported together, in a fixed order. Mail and message are
        // optional.
        QStringList missing;
        if (station.isEmpty())
            missing << QStringLiteral("Bilgisayar ID");
        if (firm.isEmpty())
            missing << QStringLiteral("Firma Adı");
        if (contact.isEmpty())
            missing << QStringLiteral("Yetkili");
        if (phone.isEmpty())
            missing << QStringLiteral("Telefon");
        if (!missing.isEmpty())
            return htmlResponse(QStringLiteral("Eksik Bilgi"),
                                QStringLiteral("<p>Lütfen şu alanları doldurunuz: %1</p>")
                                    .arg(text::htmlEscaped(missing.join(QStringLiteral(", ")))),
                                400);
        // Lengths count UTF-16 code units and are checked only after the missing fields, so a
        // blank field is reported before an over-long one.
        if (station.size() > 120 || firm.size() > 100 || contact.size() > 60 || phone.size() > 30 || mail.size() > 80
            || message.size() > 4000)
            return htmlResponse(QStringLiteral("Hatalı Bilgi"), QStringLiteral("<p>Girilen bilgiler çok uzun.</p>"),
                                400);
        try {
            // The insert runs inside the Store's write callback; any exception it throws reaches
            // the catch below and becomes a 500 page.
            m_store.write([&](QSqlDatabase &db) {
                Store::run(db, QStringLiteral(
                    "INSERT INTO erisim_istegi (TARIH, BILGISAYARID, FIRMA, YETKILI, TELEFON, MAIL, MESAJ)"
                    " VALUES (?, ?, ?, ?, ?, ?, ?)"), {dates::nowText(), station, firm, contact, phone, mail, message});
            });
        } catch (const std::exception &e) {
            return htmlResponse(QStringLiteral("Hata"), text::htmlEscaped(QString::fromUtf8(e.what())), 500);
        }
        return htmlResponse(QStringLiteral("İsteğiniz Alındı"),
                            QStringLiteral("<p>Erişim isteğiniz kaydedildi. Satış temsilcimiz en kısa sürede"
                                           " sizinle iletişime geçecektir.</p>"));
    }
    // The one escaped id fills the form's action query, the hidden field and the visible cell, so
    // a POST brings it back in both the URL and the body.
    const QString form = QStringLiteral(
        "<p>Bu bilgisayar henüz tanımlı değil. Erişim için bilgilerinizi gönderiniz.</p>"
        "<form method=\"post\" action=\"/formmailgonder.aspx?id=%1\">"
        "<input type=\"hidden\" name=\"id\" value=\"%1\"><table>"
        "<tr><td>Bilgisayar ID:</td><td>%1</td></tr>"
        "<tr><td>Firma Adı:</td><td><input name=\"firma\"></td></tr>"
        "<tr><td>Yetkili:</td><td><input name=\"yetkili\"></td></tr>"
        "<tr><td>Telefon:</td><td><input name=\"telefon\"></td></tr>"
        "<tr><td>E-posta:</td><td><input name=\"mail\"></td></tr>"
        "<tr><td>Mesaj:</td><td><textarea name=\"mesaj\" rows=\"4\"></textarea></td></tr>"
        "</table><p><button type=\"submit\">Gönder</button></p></form>")
        .arg(text::htmlEscaped(id));
    return htmlResponse(QStringLiteral("Vorpa Otomotiv B2B İstek Formu"), form);
}

} // namespace vorpa
