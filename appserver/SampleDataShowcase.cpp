/*
 * Adjusts the generated catalogue and opening screens so the demo shows its campaign, new-item and
 * announcement cases, in two steps run by SampleDataShowcase::add. newAndCampaignItems first tops
 * the campaign items up to three by converting ordinary items. It then flags one campaign item and
 * one ordinary item as new, and puts a campaign item into the demo dealer's basket when none is
 * there. Each of these picks avoids items already in that basket. announcements then appends four
 * entries after the highest existing SIRANO, three of them with a generated picture.
 */
#include "SampleDataShowcase.h"

#include "DateText.h"
#include "GifEncoder.h"
#include "LineAmounts.h"
#include "PictureFactory.h"
#include "Store.h"
#include "TextRules.h"

#include <QBuffer>
#include <QImage>
#include <QSqlQuery>
#include <QVariant>

#include <array>

namespace vorpa {

namespace {

constexpr int DemoDealer = 1;
// The campaign list is only topped up to this many; existing campaign items are never removed.
constexpr int CampaignItemsWanted = 3;

// Collects the first column of every row as integers; no rows give an empty list.
QList<int> stockNumbers(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QList<int> numbers;
    QSqlQuery q = Store::run(db, sql, values);
    while (q.next())
        numbers << q.value(0).toInt();
    return numbers;
}

// Turns an ordinary item into a campaign item: 20 % off its list price and no further discount.
void makeCampaignItem(QSqlDatabase &db, int stokno)
{
    const double list = Store::scalar(db, QStringLiteral("SELECT LISTEFIYAT1 FROM stok WHERE STOKNO = ?"), {stokno})
                            .toDouble();
    // A list price of 100 gives a price of 80 and a tax-inclusive price of 96, taken at a flat 1.2
    // times. K = 1 marks the campaign and OZELKOD is set to KAMPANYA.
    const double price = text::roundMoney(list * 0.8);
    Store::run(db, QStringLiteral(
        "UPDATE stok SET K = 1, KAMPFIYAT = ?, FIYAT = ?, IND1 = 0, IND2 = 0, IND3 = 0, IND4 = 0, INDIRIMYAZI = ?,"
        " NETFIYAT = ?, KDVDAHIL = ?, OZELKOD = 'KAMPANYA' WHERE STOKNO = ?"),
        {price, price, text::discountText(0, 0, 0, 0), price, text::roundMoney(price * 1.2), stokno});
}

// Copies the item's price, discount rates and text, tax rate and campaign flag into a new selected
// basket line, with amounts from LineAmounts; an unknown STOKNO adds nothing.
void putIntoBasket(QSqlDatabase &db, int carino, int stokno, double quantity)
{
    QSqlQuery item = Store::run(db, QStringLiteral(
        "SELECT BARKOD, ADI, FIYAT, IND1, IND2, IND3, IND4, INDIRIMYAZI, KDV, K FROM stok WHERE STOKNO = ?"), {stokno});
    if (!item.next())
        return;
    const double price = item.value(2).toDouble();
    const std::array<double, 4> rates = {item.value(3).toDouble(), item.value(4).toDouble(), item.value(5).toDouble(),
                                         item.value(6).toDouble()};
    const double vat = item.value(8).toDouble();
    const LineAmounts a = LineAmounts::compute(quantity, price, rates, vat);
    // The dealer's lowest-numbered user is recorded as VERENIDNO, with 0 passed as the value for
    // no row.
    const QVariant user = Store::scalar(db, QStringLiteral("SELECT SIRANO FROM kullanici WHERE CARINO = ? ORDER BY SIRANO"),
                                        {carino}, 0);
    Store::run(db, QStringLiteral(
        "INSERT INTO sepet (CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, INDIRIMORANI1, INDIRIMORANI2,"
        " INDIRIMORANI3, INDIRIMORANI4, INDIRIMYAZI, KDV, TUTAR, INDIRIMTUTAR, VERGITUTARI, NETBIRIMFIYAT, NETTUTAR,"
        " SEC, K, VERENIDNO, TARIH) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {carino, stokno, item.value(0), item.value(1), quantity, price, rates[0], rates[1], rates[2], rates[3],
         item.value(7), vat, a.tutar, a.indirimTutar, a.vergiTutari, a.netBirimFiyat, a.netTutar, 1, item.value(9),
         user, dates::nowText()});
}

void newAndCampaignItems(QSqlDatabase &db)
{
    // Keeps every pick out of the demo basket; the dealer number is a constant, so it is formatted
    // into the SQL instead of bound.
    const QString notInDemoBasket =
        QStringLiteral(" AND STOKNO NOT IN (SELECT STOKNO FROM sepet WHERE CARINO = %1)").arg(DemoDealer);
    QList<int> campaign = stockNumbers(db, QStringLiteral("SELECT STOKNO FROM stok WHERE K > 0 ORDER BY STOKNO"));
    if (campaign.size() < CampaignItemsWanted) {
        // The highest-numbered ordinary items that are not new, only as many as are missing: with
        // one campaign item, two are converted.
        const QList<int> ordinary = stockNumbers(
            db, QStringLiteral("SELECT STOKNO FROM stok WHERE K = 0 AND Y = 0") + notInDemoBasket +
                    QStringLiteral(" ORDER BY STOKNO DESC LIMIT %1").arg(CampaignItemsWanted - campaign.size()));
        for (int stokno : ordinary)
            makeCampaignItem(db, stokno);
    }

    // A campaign item that is also new, and an ordinary new item, neither in the demo basket.
    const QList<int> newCampaign = stockNumbers(
        db, QStringLiteral("SELECT STOKNO FROM stok WHERE K > 0") + notInDemoBasket + QStringLiteral(" ORDER BY STOKNO LIMIT 1"));
    // Both picks run after the conversions, so a just-converted item can become the new campaign
    // item.
    const QList<int> newOrdinary = stockNumbers(
        db, QStringLiteral("SELECT STOKNO FROM stok WHERE K = 0") + notInDemoBasket + QStringLiteral(" ORDER BY STOKNO LIMIT 1"));
    // If either query finds nothing, the joined list is just shorter and fewer items are flagged.
    for (int stokno : newCampaign + newOrdinary)
        Store::run(db, QStringLiteral("UPDATE stok SET Y = 1 WHERE STOKNO = ?"), {stokno});

    // A campaign item already in the demo dealer's basket, so that choosing it opens its line.
    const bool campaignInBasket = Store::scalar(db, QStringLiteral(
        "SELECT 1 FROM sepet b JOIN stok s ON s.STOKNO = b.STOKNO WHERE b.CARINO = ? AND s.K > 0"), {DemoDealer}).isValid();
    // isValid is false when the query finds no row, and only then is a line added.
    if (!campaignInBasket) {
        // A campaign item that is not new is preferred, so the new campaign item stays out of the
        // basket; it goes in with quantity 2.
        const QList<int> other = stockNumbers(
            db, QStringLiteral("SELECT STOKNO FROM stok WHERE K > 0 AND Y = 0") + notInDemoBasket +
                    QStringLiteral(" ORDER BY STOKNO LIMIT 1"));
        for (int stokno : other)
            putIntoBasket(db, DemoDealer, stokno, 2);
    }
}

// Saves the image into an in-memory buffer in the named format and hands back those bytes.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void announcements(QSqlDatabase &db)
{
    enum class Format { Png, Gif, Bmp, None };
    struct Entry {
        const char *title;
        const char *subtitle;
        const char *target;
        Format format;
    };
    // A target with a leading blank is not the new items mark; blanks only lead nowhere.
    const Entry entries[] = {
        {"Yeni Sezon Filtreleri", "Hava, yağ ve polen filtrelerinde yeni kodlar", " #YENİ#", Format::Png},
        {"Bayram Tatili", "Depolarımız bayram süresince kapalıdır; siparişleriniz bayramdan sonra gönderilir.", "   ",
         Format::Gif},
        {"MANN-FILTER Ürünleri", "Orijinal kalitede filtreler uygun fiyatlarla", "MANN", Format::Bmp},
        {"NGK Bujilerde Stok Yenilendi", "", "NGK", Format::None},
    };
    // Numbers continue after the highest SIRANO; with 0 passed for an empty table, numbering
    // starts at 1.
    int no = Store::scalar(db, QStringLiteral("SELECT MAX(SIRANO) FROM acilis_ekran"), {}, 0).toInt() + 1;
    for (const Entry &e : entries) {
        const QString title = QString::fromUtf8(e.title);
        QByteArray picture;
        if (e.format != Format::None) {
            QImage image;
            // The factory's bytes are decoded here and re-encoded in the entry's own format; the
            // running number goes along with the texts.
            image.loadFromData(PictureFactory::announcementPicture(title, QString::fromUtf8(e.subtitle), no));
            switch (e.format) {
            case Format::Png:
                picture = encoded(image, "PNG");
                break;
            case Format::Gif:
                // A GIF of a single frame, built by GifEncoder.
                picture = GifEncoder::encode({image}, 100);
                break;
            case Format::Bmp:
                // 256 colours keep the uncompressed picture small enough to travel as text.
                picture = encoded(image.convertToFormat(QImage::Format_Indexed8), "BMP");
                break;
            case Format::None:
                break;
            }
        }
        // An entry with Format::None is stored with an empty RESIM.
        Store::run(db, QStringLiteral("INSERT INTO acilis_ekran (SIRANO, BASLIK, ARAMA, RESIM) VALUES (?, ?, ?, ?)"),
                   {no, title, QString::fromUtf8(e.target), picture});
        ++no;
    }
}

} // namespace

void SampleDataShowcase::add(QSqlDatabase &db)
{
    // The item flags come first; the announcements do not read them.
    newAndCampaignItems(db);
    announcements(db);
}

} // namespace vorpa
