/*
 * Fills an empty store with a repeatable demo dataset: settings, sellers, dealers and their users,
 * a generated parts catalogue, delivery choices, announcements, baskets, orders and account
 * statements. SampleData::generate runs it all inside one store write: a Generator first, then the
 * basket, balance and showcase helpers. Generator draws every random value from one
 * QRandomGenerator seeded from the options, so the same seed gives the same data only while the
 * order of draws stays the same. The steps in run must keep their order, because later steps read
 * members that earlier ones fill: people fills the customer-to-user map, and catalogue fills the
 * price list that baskets, orders and statements use.
 */
#include "SampleData.h"
#include "SampleDataBasket.h"

#include "DateText.h"
#include "LineAmounts.h"
#include "PasswordHash.h"
#include "PdfDocument.h"
#include "PictureFactory.h"
#include "SampleDataBalances.h"
#include "SampleDataShowcase.h"
#include "SampleDataHistory.h"
#include "OrderSql.h"
#include "Store.h"
#include "StoreError.h"
#include "TextRules.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>

#include <array>

namespace vorpa {

namespace {

// One fixed dealer row. Its position in kDealers plus one becomes its CARINO. seller must be one
// of the seller numbers 1 to 3 that people inserts. term is written as both VADE and
// VADEKONTROLGUN, and statements uses it to put each due date term days after its entry date.
struct Dealer {
    const char *code;
    const char *name;
    const char *district;
    const char *city;
    const char *contact;
    int seller;
    int term;
};

// The order of these rows matters: index plus one is the customer number that kUsers, the
// per-dealer basket counts and the special cases in statements (dealers 1, 2, 5 and 6) refer to.
const Dealer kDealers[] = {
    {"120.01.001", "Anadolu Oto Yedek Parça Ltd. Şti.", "Ostim", "Ankara", "Hasan Öztürk", 1, 30},
    {"120.01.002", "Ege Otomotiv San. ve Tic. A.Ş.", "Bornova", "İzmir", "Ayşe Çelik", 2, 45},
    {"120.01.003", "Marmara Oto Parça", "İkitelli", "İstanbul", "Mehmet Şahin", 1, 30},
    {"120.01.004", "Karadeniz Yedek Parça Ltd.", "İlkadım", "Samsun", "Fatma Aydın", 3, 60},
    {"120.01.005", "Akdeniz Otomotiv", "Kepez", "Antalya", "Ali Yıldız", 2, 30},
    {"120.01.006", "Çukurova Oto Market", "Seyhan", "Adana", "Zeynep Arslan", 3, 30},
    {"120.01.007", "Trakya Oto Yedek Parça", "Merkez", "Edirne", "Mustafa Doğan", 1, 30},
    {"120.01.008", "Doğu Anadolu Otomotiv", "Yakutiye", "Erzurum", "Emine Kılıç", 3, 90},
};

// customer is 0 for users tied to no dealer. role, active and seller are written unchanged to
// MUSTERITIPI, AKTIF and SATICINO.
struct User {
    const char *name;
    const char *password;
    int customer;
    int role;
    int active;
    int seller;
};

// Position plus one is the user number given to the station row and to m_userOfCustomer. Passwords
// are kept here in plain form: people stores only their hash, and samplePassword reads them back
// from this table.
const User kUsers[] = {
    {SampleData::DemoDealerUser, SampleData::DemoDealerPassword, 1, 0, 1, 0},
    {"EGE", "2222", 2, 0, 1, 0},
    {"MARMARA", "3333", 3, 3, 1, 0},
    {"KARADENIZ", "4444", 4, 4, 1, 0},
    {"AKDENIZ", "5555", 5, 0, 1, 0},
    {"CUKUROVA", "6666", 6, 3, 1, 0},
    {"TRAKYA", "7777", 7, 0, 0, 0},
    {"DOGU", "8888", 8, 4, 1, 0},
    {SampleData::DemoStaffUser, SampleData::DemoStaffPassword, 0, 1, 1, 1},
    {"MUDUR", "9999", 0, 2, 1, 0},
};

// Chosen in turn by stock number, (no - 1) % 40, so neighbouring items always carry different
// brands. The first three letters, upper-cased, prefix the stock code.
const char *const kBrands[] = {
    "BOSCH", "VALEO", "MANN-FILTER", "SACHS", "TRW", "FEBI", "LEMFÖRDER", "MAHLE", "NGK", "DELPHI",
    "BREMBO", "SKF", "GATES", "CONTINENTAL", "KNECHT", "HELLA", "MEYLE", "SWAG", "FILTRON", "DAYCO",
    "LUK", "INA", "FAG", "MONROE", "KYB", "DENSO", "MAGNETI MARELLI", "PIERBURG", "ELRING", "VICTOR REINZ",
    "CORTECO", "OSRAM", "PHILIPS", "BERU", "ATE", "TEXTAR", "FERODO", "MOOG", "NISSENS", "BEHR",
};

const char *const kModels[] = {
    "FIAT DOBLO 1.3 MJET", "FIAT EGEA 1.4", "RENAULT CLIO IV 1.5 DCI", "RENAULT MEGANE III 1.5 DCI",
    "FORD FOCUS III 1.6 TDCI", "FORD TRANSIT CONNECT 1.8", "VW PASSAT B7 2.0 TDI", "VW GOLF VII 1.6 TDI",
    "TOYOTA COROLLA 1.6", "HYUNDAI ACCENT BLUE 1.6", "OPEL ASTRA J 1.4", "PEUGEOT 301 1.6 HDI",
    "DACIA DUSTER 1.5 DCI", "CITROEN C-ELYSEE 1.6", "HONDA CIVIC 1.6", "SKODA OCTAVIA 1.6 TDI",
};

// A part group with the range its list prices are drawn from, plus the unit and main group copied
// into each stock row.
struct Group {
    const char *name;
    const char *mainGroup;
    const char *unit;
    double minPrice;
    double maxPrice;
};

const Group kGroups[] = {
    {"FREN BALATASI ÖN", "FREN SİSTEMİ", "TAKIM", 350, 1800},
    {"FREN BALATASI ARKA", "FREN SİSTEMİ", "TAKIM", 300, 1500},
    {"FREN DİSKİ ÖN", "FREN SİSTEMİ", "ADET", 600, 3200},
    {"YAĞ FİLTRESİ", "FİLTRE", "ADET", 90, 450},
    {"HAVA FİLTRESİ", "FİLTRE", "ADET", 120, 600},
    {"POLEN FİLTRESİ", "FİLTRE", "ADET", 100, 500},
    {"YAKIT FİLTRESİ", "FİLTRE", "ADET", 150, 900},
    {"DEBRİYAJ SETİ", "ŞANZIMAN", "TAKIM", 2500, 9000},
    {"AMORTİSÖR ÖN", "SÜSPANSİYON", "ADET", 900, 4200},
    {"ROTİL", "SÜSPANSİYON", "ADET", 200, 900},
    {"ROT BAŞI", "SÜSPANSİYON", "ADET", 180, 850},
    {"SALINCAK", "SÜSPANSİYON", "ADET", 700, 3000},
    {"TRİGER SETİ", "MOTOR", "TAKIM", 1800, 7000},
    {"DEVİRDAİM POMPASI", "SOĞUTMA", "ADET", 800, 3500},
    {"BUJİ", "ELEKTRİK", "ADET", 80, 400},
    {"ATEŞLEME BOBİNİ", "ELEKTRİK", "ADET", 600, 2500},
    {"RADYATÖR", "SOĞUTMA", "ADET", 1500, 6000},
    {"TERMOSTAT", "SOĞUTMA", "ADET", 250, 1100},
    {"V KAYIŞI", "MOTOR", "ADET", 120, 600},
    {"ŞARJ DİNAMOSU", "ELEKTRİK", "ADET", 3500, 12000},
    {"MARŞ MOTORU", "ELEKTRİK", "ADET", 3000, 11000},
    {"SİLECEK SÜPÜRGESİ", "ELEKTRİK", "TAKIM", 150, 700},
    {"AKS KÖRÜĞÜ", "ŞANZIMAN", "ADET", 90, 400},
    {"TEKER RULMANI", "SÜSPANSİYON", "ADET", 400, 1900},
    {"MOTOR TAKOZU", "MOTOR", "ADET", 350, 1600},
    {"SİLİNDİR KAPAK CONTASI", "MOTOR", "ADET", 300, 1400},
    {"KALORİFER MOTORU", "SOĞUTMA", "ADET", 900, 3800},
    {"TURBO HORTUMU", "MOTOR", "ADET", 400, 2100},
};

// One label for each order state number. orders only writes states 2 to 7, which are the non-empty
// entries; the first two slots are blank.
const char *const kOrderStates[] = {"", "", "Alındı", "Onaylandı", "Görüldü", "Parçalı Hazırlandı", "Hazırlandı", "Sevk Edildi"};

// Builds the core demo rows on one open connection. Each step inserts through statements it
// prepares itself and leaves data that later steps need in its members.
class Generator {
public:
    // The catalogue size is raised to at least 50. The seed fixes every later draw.
    Generator(QSqlDatabase &db, const SampleData::Options &options)
        : m_db(db), m_rng(options.seed), m_size(qMax(50, options.catalogueSize))
    {
    }

    // The steps must stay in this order. Dealers and users come before baskets, orders and
    // statements, which look up m_userOfCustomer. catalogue must fill m_prices before anything
    // calls item().
    void run()
    {
        settings();
        people();
        catalogue();
        deliveryChoices();
        announcements();
        baskets();
        orders();
        statements();
        // History cases come last and use the same m_today, so their dates line up with the
        // generated rows.
        addHistoryCases(m_db, m_today);
    }

private:
    // Inclusive on both ends, because bounded(n) returns 0 to n - 1. For example, between(1, 6)
    // gives one of 1 to 6. high must not be below low.
    int between(int low, int high) { return low + int(m_rng.bounded(high - low + 1)); }
    // Draws uniformly between low and high, then rounds with text::roundMoney so the amount fits
    // the money columns.
    double money(double low, double high)
    {
        return text::roundMoney(low + (high - low) * m_rng.generateDouble());
    }
    // Uniform pick over a fixed-size array. The size N comes from the array type, so adding
    // entries needs no other change.
    template <typename T, size_t N>
    const T &pick(const T (&items)[N]) { return items[m_rng.bounded(quint32(N))]; }
    // Date text daysAgo days before m_today at the given hour. The minutes come from daysAgo, so
    // entries on different days get different times. For example, daysAgo 22 gives 154 % 60 = 34,
    // so the time is 10:34.
    QString day(int daysAgo, int hour = 10) const
    {
        return dates::toText(QDateTime(m_today.addDays(-daysAgo), QTime(hour, (daysAgo * 7) % 60)));
    }

    // Writes key-value settings. Each row has a text, a binary value, or neither.
    void settings()
    {
        QSqlQuery put = Store::prepare(m_db, QStringLiteral("INSERT INTO ayar (ANAHTAR, METIN, VERI) VALUES (?, ?, ?)"));
        auto add = [&](const char *key, const QString &text, const QByteArray &data) {
            Store::bind(put, 0, QString::fromLatin1(key));
            Store::bind(put, 1, text);
            // A null QByteArray is bound as a null value of byte-array type, so text-only settings
            // store no blob in VERI.
            Store::bind(put, 2, data.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(data));
            Store::exec(put);
        };
        add("VERSION", QStringLiteral("5"), {});
        add("KAYANYAZI",
            QStringLiteral("<b>Vorpa Otomotiv</b> &nbsp; Fren ürünlerinde <font color=\"#E20A17\"><b>%15'e varan indirim</b></font>"
                           " &nbsp;&bull;&nbsp; 16:00'ya kadar verilen siparişler aynı gün kargoda"
                           " &nbsp;&bull;&nbsp; Yeni gelen triger setleri için <i>Yeni Stoklar</i> sekmesine bakınız."),
            {});
        // The banner rows carry only picture data, with an empty text.
        add("BANNER2", QString(), PictureFactory::upperBannerGif());
        add("BANNER3", QString(), PictureFactory::lowerBannerBmp());
    }

    // Inserts the three sellers, then one dealer (cari) row per kDealers entry, then one user per
    // kUsers entry together with a station row for that user.
    void people()
    {
        QSqlQuery seller = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO satici (SATICINO, ADI, TELEFON, MAIL) VALUES (?, ?, ?, ?)"));
        // Numbered 1 to 3 by position. Those are the values Dealer::seller refers to.
        const std::array<std::array<const char *, 3>, 3> sellers = {{
            {"Ahmet Yılmaz", "0532 411 20 01", "ahmet.yilmaz@vorpaotomotiv.com.tr"},
            {"Elif Demir", "0533 522 30 02", "elif.demir@vorpaotomotiv.com.tr"},
            {"Murat Kaya", "0535 633 40 03", "murat.kaya@vorpaotomotiv.com.tr"},
        }};
        for (int i = 0; i < 3; ++i) {
            Store::bind(seller, 0, i + 1);
            Store::bind(seller, 1, QString::fromUtf8(sellers[i][0]));
            Store::bind(seller, 2, QString::fromUtf8(sellers[i][1]));
            Store::bind(seller, 3, QString::fromUtf8(sellers[i][2]));
            Store::exec(seller);
        }

        QSqlQuery dealer = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO cari (CARINO, CARIKOD, CARIADI, OZELKOD, ANAGRUP, ALTGRUP, KOD1, ADRES1, ADRES2, ILCE, IL, ULKE,"
            " TEL1, TEL2, FAX1, GSM, EMAIL, YETKILI, VERGIDAIRESI, VERGINO, INDIRIM, VADE, VADEKONTROLGUN, SATICINO, ARAMA)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Dealer numbers follow kDealers order from 1. Every derived field below (address, phones,
        // tax number, discount) is built from this number.
        int no = 1;
        for (const Dealer &d : kDealers) {
            const QString name = QString::fromUtf8(d.name);
            const QString city = QString::fromUtf8(d.city);
            // The values must follow the 25-column order of the INSERT. INDIRIM is 5 * (no % 3),
            // so dealer 1 gets 5, dealer 2 gets 10 and dealer 3 gets 0. The phone area part is 200
            // + no * 11, which gives "0211" for dealer 1. ARAMA holds the search form of the code,
            // name and city.
            const QVariantList values = {
                no, QString::fromLatin1(d.code), name, QStringLiteral("BAYİ"), QStringLiteral("YETKİLİ SATICI"),
                city, QStringLiteral("B2B"),
                QStringLiteral("%1 Sanayi Sitesi %2. Blok No:%3").arg(QString::fromUtf8(d.district)).arg(no).arg(10 + no * 3),
                QStringLiteral("Oto Yedek Parça Çarşısı"), QString::fromUtf8(d.district), city, QStringLiteral("Türkiye"),
                QStringLiteral("0%1 555 %2 %3").arg(200 + no * 11).arg(10 + no, 2, 10, QLatin1Char('0')).arg(40 + no),
                QStringLiteral("0%1 555 %2 %3").arg(200 + no * 11).arg(20 + no, 2, 10, QLatin1Char('0')).arg(50 + no),
                QStringLiteral("0%1 555 %2 99").arg(200 + no * 11).arg(30 + no, 2, 10, QLatin1Char('0')),
                QStringLiteral("0532 %1 %2 %3").arg(300 + no).arg(10 + no).arg(20 + no),
                QStringLiteral("info@bayi%1.com.tr").arg(no), QString::fromUtf8(d.contact),
                QStringLiteral("%1 Vergi Dairesi").arg(city), QStringLiteral("%1").arg(1234567000 + no * 111),
                double(5 * (no % 3)), d.term, d.term, d.seller,
                text::searchForm(QString::fromLatin1(d.code) + u' ' + name + u' ' + city),
            };
            for (int i = 0; i < values.size(); ++i)
                Store::bind(dealer, i, values[i]);
            Store::exec(dealer);
            ++no;
        }

        QSqlQuery user = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO kullanici (ADI, SIFRE, CARINO, AKTIF, MAIL, MUSTERITIPI, SATICINO) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery station = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO istasyon (BILGISAYARID, KULLANICINO, KAYITTARIHI) VALUES (?, ?, ?)"));
        // Counts users in insert order. The same number is used for the station row and in
        // m_userOfCustomer.
        int userNo = 1;
        for (const User &u : kUsers) {
            const QString name = QString::fromLatin1(u.name);
            Store::bind(user, 0, name);
            Store::bind(user, 1, passwords::hash(QString::fromLatin1(u.password)));
            Store::bind(user, 2, u.customer);
            Store::bind(user, 3, u.active);
            Store::bind(user, 4, QStringLiteral("%1@vorpab2b.com.tr").arg(name.toLower()));
            Store::bind(user, 5, u.role);
            Store::bind(user, 6, u.seller);
            Store::exec(user);
            // Maps a dealer number to its user, for VERENIDNO in baskets and orders. Both users
            // with customer 0 write key 0, so the later one is kept.
            m_userOfCustomer[u.customer] = userNo;
            // The station id is the user name with a fixed prefix, so each user gets a distinct
            // station id.
            Store::bind(station, 0, QStringLiteral("VORPA-") + name);
            Store::bind(station, 1, userNo);
            Store::bind(station, 2, dates::nowText());
            Store::exec(station);
            ++userNo;
        }
    }

    // Inserts m_size stock items, a picture for some of them, and records each item's selling
    // price and discounts in m_prices for the later steps.
    void catalogue()
    {
        QSqlQuery item = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO stok (STOKNO, BARKOD, ADI, DIGERADI, MARKA, MODEL, FINISHKOD, URETICIKODU, OEM1, OEM2, OEM3, OEM4,"
            " OEMNO, BIRIM, ANAGRUP, OZELKOD, DPKOD, PKOD, BARKODNO, DURUM, DEPO2, KDV, LISTEFIYAT1, FIYAT, IND1, IND2, IND3,"
            " IND4, INDIRIMYAZI, NETFIYAT, KDVDAHIL, K, KAMPFIYAT, Y, RESIM, ELDEKI, VERILENSIPARIS, ARAMA)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery picture = Store::prepare(m_db, QStringLiteral("INSERT INTO stok_resim (STOKNO, RESIM) VALUES (?, ?)"));
        // About one item in twenty gets a picture, capped at 300 pictures and raised to at least
        // 10. For m_size 1000: 1000 / 20 = 50, which is within 10 to 300, so 1000 / 50 = 20 and
        // every 20th item has one. For m_size 50: 50 / 20 = 2 is raised to 10, so every 5th item
        // has one.
        const int pictureEvery = qMax(1, m_size / qMin(300, qMax(10, m_size / 20)));
        // The repeated zeros weight the draw toward no discount. The first rate is 0 with
        // probability 2/7.
        const double rates1[] = {0, 0, 10, 15, 20, 25, 30};
        const double rates2[] = {0, 0, 0, 5, 10};
        const double rates3[] = {0, 0, 0, 0, 2.5, 5};
        const double rates4[] = {0, 0, 0, 0, 0, 0, 2};
        // Stock states weighted by repetition: state 1 in 11 of 20 draws, state 0 in 3 of 20.
        // State 0 also forces the stock quantity to zero further down.
        const int states[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 2, 2, 3, 3, 4, 5};

        // Alternate groups: every twentieth item leads two to four neighbours (other brands, as the
        // brands go round) that sell the same part under its OEM number, at their own prices. The
        // leader is out of stock and its first alternate in stock, so the demo has a part to replace.
        // Overrides come after the draws, so every other item is generated as before.
        constexpr int AlternateCycle = 20;
        // The leader of the current alternate group. Its group, model, first OEM number and list
        // price are copied into the alternates that follow it.
        const Group *leaderGroup = nullptr;
        QString leaderModel;
        QString leaderOem;
        double leaderList = 0;
        // Price factor of each alternate by its place in the group. place never exceeds 3, because
        // groups hold at most four items. A leader listed at 1000 gives alternates at 860, 1140
        // and 930.
        const double alternatePrice[] = {1.0, 0.86, 1.14, 0.93};

        // One buffer reused for every row. Its 38 slots match the INSERT columns by index.
        QVariantList values(38);
        for (int no = 1; no <= m_size; ++no) {
            // groupSize cycles 2, 3, 4 over successive blocks of 20. Item 1 leads a group of 2
            // (item 2 is its alternate). Item 21 leads a group of 3 (items 22 and 23). Item 41
            // leads a group of 4 (items 42 to 44).
            const int place = (no - 1) % AlternateCycle;
            const int groupSize = 2 + ((no - 1) / AlternateCycle) % 3;
            const bool alternate = place > 0 && place < groupSize && leaderGroup;
            // The group index is (no * 7 + r) % 28 with r from 0 to 2, so neighbouring items land
            // in scattered groups.
            const Group &g = alternate ? *leaderGroup : kGroups[(no * 7 + m_rng.bounded(3u)) % std::size(kGroups)];
            // The group draw is still made for alternates and its result thrown away, so the
            // random sequence stays the same as for a non-alternate item.
            if (alternate)
                m_rng.bounded(3u);
            const QString brand = QString::fromUtf8(kBrands[(no - 1) % std::size(kBrands)]);
            // The model and the first OEM number below are drawn for every item, even when an
            // alternate replaces them with the leader's, for the same reason.
            const QString drawnModel = QString::fromLatin1(pick(kModels));
            const QString model = alternate ? leaderModel : drawnModel;
            const QString groupName = QString::fromUtf8(g.name);
            // The brand's first three letters plus 100000 + no, for example "BOS-100001" for item
            // 1. The number part keeps every code unique.
            const QString code = QStringLiteral("%1-%2").arg(brand.left(3).toUpper()).arg(100000 + no);
            const QString drawnOem1 = QStringLiteral("%1-%2%3").arg(between(10000, 99999)).arg(QChar(u'A' + between(0, 25)))
                                          .arg(between(100, 999));
            const QString oem1 = alternate ? leaderOem : drawnOem1;
            const QString oem2 = QStringLiteral("%1 %2 %3").arg(between(100, 999)).arg(between(100, 999)).arg(between(10, 99));
            // oem3 appears on about a third of the items and oem4 on about a fifth. The draw
            // inside each only happens when the first draw hits.
            const QString oem3 = m_rng.bounded(3u) == 0 ? QStringLiteral("%1%2").arg(between(1000, 9999)).arg(between(1000, 9999)) : QString();
            const QString oem4 = m_rng.bounded(5u) == 0 ? QStringLiteral("0 986 %1 %2").arg(between(100, 999)).arg(between(100, 999)) : QString();
            const int drawnState = states[m_rng.bounded(quint32(std::size(states)))];
            // Every leader is out of stock (0). The first alternate is always in state 1. All
            // other items keep their drawn state.
            const int state = place == 0 ? 0 : (alternate && place == 1 ? 1 : drawnState);
            const double drawnList = money(g.minPrice, g.maxPrice);
            const double list = alternate ? text::roundMoney(leaderList * alternatePrice[place]) : drawnList;
            // The leader's values are saved only after its own model, OEM number and list price
            // are settled, so its alternates copy exactly what was stored for it.
            if (place == 0) {
                leaderGroup = &g;
                leaderModel = model;
                leaderOem = oem1;
                leaderList = list;
            }
            // About one item in 25 is a campaign item. Its price is 80% of list with all discounts
            // zero: a list of 500 sells at 400.
            const bool campaign = m_rng.bounded(25u) == 0;
            const double campaignPrice = campaign ? text::roundMoney(list * 0.8) : 0.0;
            const std::array<double, 4> rates = campaign
                ? std::array<double, 4>{0, 0, 0, 0}
                : std::array<double, 4>{pick(rates1), pick(rates2), pick(rates3), pick(rates4)};
            const double price = campaign ? campaignPrice : list;
            // Net unit price of one piece at 20% VAT, computed the same way basket and order lines
            // compute their amounts.
            const LineAmounts unit = LineAmounts::compute(1, price, rates, 20);
            const bool hasPicture = no % pictureEvery == 0;
            const QString name = groupName + u' ' + model;
            const QString finish = QStringLiteral("FN%1").arg(between(10000, 99999));
            const QString producer = QStringLiteral("%1").arg(between(1000000, 9999999));
            const QStringList searchable = {code, name, brand, model, oem1, oem2, oem3, oem4, finish, producer};
            // ARAMA gets both the compact and the search form of each non-empty identifier, joined
            // by spaces, so a search can match either form.
            QStringList key;
            for (const QString &part : searchable) {
                if (!part.isEmpty())
                    key << text::compactForm(part) << text::searchForm(part);
            }

            values[0] = no;
            values[1] = code;
            values[2] = name;
            values[3] = brand + u' ' + groupName;
            values[4] = brand;
            values[5] = model;
            values[6] = finish;
            values[7] = producer;
            values[8] = oem1;
            values[9] = oem2;
            values[10] = oem3;
            values[11] = oem4;
            // OEMNO repeats the first OEM number.
            values[12] = oem1;
            values[13] = QString::fromUtf8(g.unit);
            values[14] = QString::fromUtf8(g.mainGroup);
            values[15] = campaign ? QStringLiteral("KAMPANYA") : QStringLiteral("STANDART");
            values[16] = QStringLiteral("DP%1").arg(no % 50);
            values[17] = QStringLiteral("P%1").arg(no % 20);
            values[18] = 800000 + no;
            values[19] = state;
            values[20] = m_rng.bounded(3u) == 0 ? QStringLiteral("VAR") : QStringLiteral("YOK");
            values[21] = 20.0;
            values[22] = list;
            values[23] = price;
            values[24] = rates[0];
            values[25] = rates[1];
            values[26] = rates[2];
            values[27] = rates[3];
            values[28] = text::discountText(rates[0], rates[1], rates[2], rates[3]);
            values[29] = unit.netBirimFiyat;
            // KDVDAHIL is the net unit price with the 20% VAT that KDV above holds.
            values[30] = text::roundMoney(unit.netBirimFiyat * 1.2);
            values[31] = campaign ? 1 : 0;
            values[32] = campaignPrice;
            values[33] = m_rng.bounded(30u) == 0 ? 1 : 0;
            values[34] = hasPicture ? 1 : 0;
            // The stock draw happens only when the drawn state is nonzero. An item forced into
            // stock whose drawn state was 0 gets 5 + no % 40 instead; item 22 gets 27. Forced
            // state 0 always gives zero stock.
            const double drawnStock = drawnState == 0 ? 0.0 : double(between(1, 400));
            values[35] = state == 0 ? 0.0 : (drawnStock > 0 ? drawnStock : double(5 + no % 40));
            // About one item in four shows ordered quantity from 5 to 100; the rest show 0.
            values[36] = double(m_rng.bounded(4u) == 0 ? between(5, 100) : 0);
            values[37] = key.join(u' ');
            for (int i = 0; i < values.size(); ++i)
                Store::bind(item, i, values[i]);
            Store::exec(item);

            if (hasPicture) {
                Store::bind(picture, 0, no);
                Store::bind(picture, 1, PictureFactory::stockPicture(no, brand, code, groupName));
                Store::exec(picture);
            }
            // Indexed by stock number minus one, which item() relies on. It holds the selling
            // price (the campaign price when there is one) so every later line matches the
            // catalogue.
            m_prices.push_back({price, rates, code, name});
        }
    }

    // Delivery ids run 1 to 3 and shipping kinds 1 to 4. orders picks TESLIMID 1 + n % 3 and kinds
    // 1 to 3 from these.
    void deliveryChoices()
    {
        const char *const deliveries[] = {"Kargo ile Gönderim", "Depodan Teslim Alınacak", "Servis Aracı ile Teslim"};
        int id = 1;
        for (const char *d : deliveries)
            Store::run(m_db, QStringLiteral("INSERT INTO teslim (ID, ADI) VALUES (?, ?)"), {id++, QString::fromUtf8(d)});
        const char *const kinds[] = {"Anlaşmalı Kargo", "Ambar", "Alıcı Ödemeli Kargo", "Kendi Aracımız"};
        id = 1;
        for (const char *k : kinds)
            Store::run(m_db, QStringLiteral("INSERT INTO kargo_turu (ID, ADI) VALUES (?, ?)"), {id++, QString::fromUtf8(k)});
        struct Company {
            int kind;
            const char *name;
            const char *warning;
        };
        // The ambar kind has exactly one company, our own vehicles none.
        const Company companies[] = {
            {1, "Yurtiçi Kargo", "16:00'dan sonra verilen siparişler ertesi gün kargoya verilir."},
            {1, "Aras Kargo", ""},
            {1, "MNG Kargo", "Desi hesabı kargo firmasınca yapılır."},
            {2, "Özgür Ambar", "Ambar teslimleri yalnızca hafta içi yapılır."},
            {3, "Yurtiçi Kargo", "Alıcı ödemeli gönderilerde kargo ücreti teslimde tahsil edilir."},
            {3, "Sürat Kargo", ""},
        };
        // SIRANO follows array order from 1. orders' companyOfKind refers to these numbers.
        id = 1;
        for (const Company &c : companies)
            Store::run(m_db, QStringLiteral("INSERT INTO kargo_firma (SIRANO, TURID, ADI, UYARI) VALUES (?, ?, ?, ?)"),
                       {id++, c.kind, QString::fromUtf8(c.name), QString::fromUtf8(c.warning)});
    }

    // Each announcement stores a search text in ARAMA next to its title and picture, numbered in
    // order from 1.
    void announcements()
    {
        struct Entry {
            const char *title;
            const char *subtitle;
            const char *target;
        };
        const Entry entries[] = {
            {"Fren Ürünlerinde Kampanya", "Seçili balata ve disklerde %15'e varan indirim", "#KAMPANYA#"},
            {"Yeni Gelen Ürünler", "Triger setleri ve filtrelerde yeni kodlar stoklarda", "#YENİ#"},
            {"BOSCH Ürünlerinde Fırsat", "Tüm BOSCH ürünlerini hemen inceleyin", "BOSCH"},
            {"Triger Setleri", "Binek ve hafif ticari araçlar için", "TRIGER SETI"},
        };
        int no = 1;
        for (const Entry &e : entries) {
            Store::run(m_db, QStringLiteral("INSERT INTO acilis_ekran (SIRANO, BASLIK, ARAMA, RESIM) VALUES (?, ?, ?, ?)"),
                       {no, QString::fromUtf8(e.title), QString::fromUtf8(e.target),
                        PictureFactory::announcementPicture(QString::fromUtf8(e.title), QString::fromUtf8(e.subtitle), no)});
            ++no;
        }
    }

    // A stock item's selling price, discount rates, code and name, as stored by catalogue.
    struct Price {
        double price;
        std::array<double, 4> rates;
        QString code;
        QString name;
    };

    // stockNo is 1-based and must be between 1 and m_size.
    const Price &item(int stockNo) const { return m_prices[size_t(stockNo - 1)]; }
    // A uniformly drawn stock number that item() accepts.
    int randomStock() { return between(1, m_size); }

    // Gives each dealer a basket of randomly chosen catalogue items, with amounts computed from
    // the item's price and rates.
    void baskets()
    {
        QSqlQuery line = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO sepet (CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, INDIRIMORANI1, INDIRIMORANI2,"
            " INDIRIMORANI3, INDIRIMORANI4, INDIRIMYAZI, KDV, TUTAR, INDIRIMTUTAR, VERGITUTARI, NETBIRIMFIYAT, NETTUTAR,"
            " SEC, K, VERENIDNO, TARIH) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Basket lines per dealer by position. Dealers 4 and 7 get an empty basket.
        const int lines[] = {3, 2, 4, 0, 1, 2, 0, 1};
        for (int customer = 1; customer <= int(std::size(kDealers)); ++customer) {
            for (int i = 0; i < lines[customer - 1]; ++i) {
                const int stock = randomStock();
                const Price &p = item(stock);
                const double quantity = between(1, 6);
                const LineAmounts a = LineAmounts::compute(quantity, p.price, p.rates, 20);
                // Values follow the 21-column INSERT order. SEC is 0 on the first line and 1 on
                // the others. The line date moves back one day and on one hour per line.
                const QVariantList values = {
                    customer, stock, p.code, p.name, quantity, p.price, p.rates[0], p.rates[1], p.rates[2], p.rates[3],
                    text::discountText(p.rates[0], p.rates[1], p.rates[2], p.rates[3]), 20.0, a.tutar, a.indirimTutar,
                    a.vergiTutari, a.netBirimFiyat, a.netTutar, i == 0 ? 0 : 1, 0, m_userOfCustomer.value(customer), day(i, 9 + i)};
                for (int v = 0; v < values.size(); ++v)
                    Store::bind(line, v, values[v]);
                Store::exec(line);
            }
        }
    }

    // Inserts seven orders per dealer with one to four lines each. Headers start with zero totals,
    // which storeOrderTotals fills from the lines once they are written.
    void orders()
    {
        QSqlQuery header = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO siparis (CARINO, TARIH, VERENIDNO, TESLIMID, KARGOID, KARGOFIRMANO, DURUM, ACIKLAMA, ALANNOTU,"
            " SATICINOTU, TUTAR, INDIRIMTUTAR, VERGI, NETTUTAR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0)"
            " RETURNING IDNO"));
        QSqlQuery line = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO siparis_satir (SIPARISNO, CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, ILKFIYAT,"
            " INDIRIMORANI1, INDIRIMORANI2, INDIRIMORANI3, INDIRIMORANI4, INDIRIMYAZI, KDV, TUTAR, INDIRIMTUTAR,"
            " VERGITUTARI, NETBIRIMFIYAT, NETTUTAR, TESLIMEDILEN, KALAN, VERENIDNO, VERILISTARIHI)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const char *const messages[] = {"", "Acil gönderim rica ederiz.", "Faturayı şirket adına kesiniz.", ""};
        const char *const notes[] = {"", "Siparişiniz hazırlanıyor.", "Bir kalem tedarik sürecindedir.", ""};
        // The kargo_firma number used for each shipping kind: kind 1 uses company 1, kind 2 uses 4
        // and kind 3 uses 5. kind only takes 1 to 3.
        const int companyOfKind[] = {0, 1, 4, 5, 0};
        for (int customer = 1; customer <= int(std::size(kDealers)); ++customer) {
            for (int n = 0; n < 7; ++n) {
                // Cycles through states 2 to 7. Dealer 1's first order (n 0) gets 2 + 1 % 6 = 3.
                const int state = 2 + (n + customer) % 6;
                const int kind = 1 + (n % 3);
                // Orders move back eight days apiece and are shifted by dealer. Dealer 1's seventh
                // order is 3 + 48 + 1 = 52 days old.
                const int daysAgo = 3 + n * 8 + customer;
                const QVariantList h = {customer, day(daysAgo, 11), m_userOfCustomer.value(customer), 1 + n % 3, kind,
                                        companyOfKind[kind], state, QString::fromUtf8(messages[n % 4]),
                                        QString::fromUtf8(notes[n % 4]),
                                        n % 3 == 1 ? QStringLiteral("Müşteri ile telefonda görüşüldü.") : QString()};
                for (int v = 0; v < h.size(); ++v)
                    Store::bind(header, v, h[v]);
                Store::exec(header);
                // The new order's number comes from the header's RETURNING clause, and the lines
                // are keyed by it.
                const int orderNo = Store::returnedId(header);
                const int count = between(1, 4);
                for (int i = 0; i < count; ++i) {
                    const int stock = randomStock();
                    const Price &p = item(stock);
                    const double quantity = between(1, 10);
                    double delivered = 0;
                    // In state 7 every line is fully delivered, except the first line of
                    // even-numbered orders, which falls short by 1 to 3 (never below zero).
                    // Quantity 5 with a draw of 2 delivers 3 and leaves 2 in KALAN. In state 5
                    // only the first line is short, by one.
                    if (state == 7)
                        delivered = (i == 0 && n % 2 == 0) ? qMax(0.0, quantity - between(1, 3)) : quantity;
                    else if (state == 5 && i == 0)
                        delivered = quantity > 1 ? quantity - 1 : 0;
                    const LineAmounts a = LineAmounts::compute(quantity, p.price, p.rates, 20);
                    const QVariantList values = {
                        orderNo, customer, stock, p.code, p.name, quantity, p.price, p.price, p.rates[0], p.rates[1],
                        p.rates[2], p.rates[3], text::discountText(p.rates[0], p.rates[1], p.rates[2], p.rates[3]), 20.0,
                        a.tutar, a.indirimTutar, a.vergiTutari, a.netBirimFiyat, a.netTutar, delivered, quantity - delivered,
                        m_userOfCustomer.value(customer), day(daysAgo, 11)};
                    for (int v = 0; v < values.size(); ++v)
                        Store::bind(line, v, values[v]);
                    Store::exec(line);
                }
                // Fills the header totals left at zero from the lines just inserted, so it must
                // run after the last line.
                vorpa::sql::storeOrderTotals(m_db, orderNo);
            }
        }
    }

    // Builds each dealer's account: an opening balance, six rounds of invoice and collection,
    // optional refund entries, a transfer and a last invoice. Each entry gets its detail rows.
    void statements()
    {
        QSqlQuery entry = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO cari_hareket (CARINO, TARIH, VADETARIHI, TURADI, EVRAK, BORC, ALACAK, GENELACIKLAMA, SATICINO)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING IDNO"));
        QSqlQuery invoiceLine = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO fatura_satir (FATURANO, STOKNO, MIKTAR, BIRIMFIYAT, INDIRIM1, INDIRIM2, KDV, TUTAR, TOPLAMINDIRIM,"
            " NETBIRIMFIYAT, NETTUTAR, VERGI, SATIRACIKLAMA, IRSALIYENO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery collectionLine = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO tahsilat_satir (TAHSILATNO, TARIH, TURU, CINS, VADE, TUTAR, ACIKLAMA, EVRAKNO, REF)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery card = Store::prepare(m_db, QStringLiteral(
            "INSERT INTO sanalpos (TAHSILATNO, TUTAR, KARTNO, ONAYKODU, TARIH, PDF) VALUES (?, ?, ?, ?, ?, ?)"));

        // The document counter is shared by all dealers, so no two entries get the same EVRAK.
        int document = 1;
        for (int customer = 1; customer <= int(std::size(kDealers)); ++customer) {
            const Dealer &d = kDealers[customer - 1];
            // Inserts one ledger entry and returns its IDNO. The due date is term days after the
            // entry date: 140 days ago with a 30-day term gives 110 days ago.
            auto add = [&](int daysAgo, const QString &kind, double debit, double credit, const QString &note) {
                Store::bind(entry, 0, customer);
                Store::bind(entry, 1, day(daysAgo, 14));
                Store::bind(entry, 2, day(daysAgo - d.term, 14));
                Store::bind(entry, 3, kind);
                Store::bind(entry, 4, QStringLiteral("VRP%1").arg(2024000 + document++, 7, 10, QLatin1Char('0')));
                Store::bind(entry, 5, debit);
                Store::bind(entry, 6, credit);
                Store::bind(entry, 7, note);
                Store::bind(entry, 8, d.seller);
                Store::exec(entry);
                return Store::returnedId(entry);
            };
            // The entry is first written with zero amounts to get its number for the lines, then
            // updated with the total. Only the first two discount rates carry over. A refund has
            // one line and books its total as credit instead of debit.
            auto invoice = [&](int daysAgo, const QString &kind, bool refund) {
                const int no = add(daysAgo, kind, 0, 0, QString());
                double total = 0;
                const int count = refund ? 1 : between(2, 6);
                for (int i = 0; i < count; ++i) {
                    const int stock = randomStock();
                    const Price &p = item(stock);
                    const double quantity = between(1, 8);
                    const std::array<double, 4> rates{p.rates[0], p.rates[1], 0, 0};
                    const LineAmounts a = LineAmounts::compute(quantity, p.price, rates, 20);
                    const QVariantList values = {no, stock, quantity, p.price, rates[0], rates[1], 20.0, a.tutar,
                                                 a.indirimTutar, a.netBirimFiyat, a.netTutar, a.vergiTutari, QString(),
                                                 QStringLiteral("IRS%1").arg(no)};
                    for (int v = 0; v < values.size(); ++v)
                        Store::bind(invoiceLine, v, values[v]);
                    Store::exec(invoiceLine);
                    // Each line adds its net amount plus tax, and the sum is rounded once after
                    // the loop.
                    total += a.netTutar + a.vergiTutari;
                }
                total = text::roundMoney(total);
                Store::run(m_db, QStringLiteral("UPDATE cari_hareket SET BORC = ?, ALACAK = ?, GENELACIKLAMA = ? WHERE IDNO = ?"),
                           {refund ? 0.0 : total, refund ? total : 0.0,
                            refund ? QStringLiteral("İade faturası") : QStringLiteral("%1 kalem parça").arg(count), no});
                return total;
            };
            // Writes a collection entry and its detail row. Card payments also store a PDF receipt
            // in sanalpos.
            auto collection = [&](int daysAgo, double amount, bool byCard) {
                const int no = add(daysAgo, QStringLiteral("Tahsilat"), 0, amount,
                                   byCard ? QStringLiteral("Sanal pos tahsilatı") : QStringLiteral("Nakit tahsilat"));
                const QVariantList values = {no, day(daysAgo, 14), byCard ? QStringLiteral("Kredi Kartı") : QStringLiteral("Nakit"),
                                             QStringLiteral("Tahsilat"), day(daysAgo, 14), amount,
                                             byCard ? QStringLiteral("Sanal pos ödemesi") : QStringLiteral("Kasa tahsilatı"),
                                             QStringLiteral("TH%1").arg(no), QStringLiteral("R%1").arg(no * 7)};
                for (int v = 0; v < values.size(); ++v)
                    Store::bind(collectionLine, v, values[v]);
                Store::exec(collectionLine);
                if (byCard) {
                    // Only the last four digits of the card number are drawn; the rest is masked.
                    const QString cardNo = QStringLiteral("5401 **** **** %1").arg(between(1000, 9999));
                    const QString approval = QStringLiteral("%1").arg(between(100000, 999999));
                    PdfDocument receipt(QStringLiteral("Sanal Pos Ödeme Dekontu"));
                    receipt.addHeader(QStringLiteral("Cari:"), QString::fromUtf8(d.name));
                    receipt.addHeader(QStringLiteral("Cari Kod:"), QString::fromLatin1(d.code));
                    receipt.addHeader(QStringLiteral("Tarih:"), m_today.addDays(-daysAgo).toString(QStringLiteral("dd.MM.yyyy")));
                    receipt.addHeader(QStringLiteral("Kart No:"), cardNo);
                    receipt.addHeader(QStringLiteral("Onay Kodu:"), approval);
                    receipt.addHeader(QStringLiteral("Tutar:"), text::formatMoney(amount) + QStringLiteral(" TL"));
                    receipt.addFooter(QStringLiteral("Ödemeniz için teşekkür ederiz."));
                    const QVariantList c = {no, amount, cardNo, approval, day(daysAgo, 14), receipt.toPdf()};
                    for (int v = 0; v < c.size(); ++v)
                        Store::bind(card, v, c[v]);
                    Store::exec(card);
                }
            };

            // An opening balance, then invoices and collections; dealers 1, 2 and 6 leave old
            // invoices unpaid so that their overdue warning shows, dealer 5 is in credit.
            double balance = money(5000, 20000);
            add(150, QStringLiteral("Devir"), balance, 0, QStringLiteral("Önceki dönemden devir"));
            for (int step = 0; step < 6; ++step) {
                // Invoices fall 140, 118, 96, 74, 52 and 30 days ago. Each is collected five days
                // later.
                const int daysAgo = 140 - step * 22;
                balance += invoice(daysAgo, QStringLiteral("Satış Faturası"), false);
                const bool overdue = customer == 1 || customer == 2 || customer == 6;
                const double share = overdue ? 0.35 : (customer == 5 ? 1.3 : 0.9);
                // Overdue dealers pay 0.35 / 2 = 17.5% of the running balance (1750 of 10000).
                // Dealer 5 pays 130% and ends in credit. The others pay 90%.
                const double paid = text::roundMoney(balance * share / (overdue ? 2.0 : 1.0));
                // Only dealers 1 to 4 pay by card, and only on even-numbered rounds.
                collection(daysAgo - 5, paid, step % 2 == 0 && customer <= 4);
                balance -= paid;
            }
            // Even-numbered dealers get an overpayment refund booked as debit, with its own detail
            // row.
            if (customer % 2 == 0) {
                const double refund = money(200, 900);
                const int no = add(30, QStringLiteral("Tediye"), refund, 0, QStringLiteral("Fazla ödeme iadesi"));
                Store::run(m_db, QStringLiteral(
                    "INSERT INTO tahsilat_satir (TAHSILATNO, TARIH, TURU, CINS, VADE, TUTAR, ACIKLAMA, EVRAKNO, REF)"
                    " VALUES (?, ?, 'Havale', 'Tediye', ?, ?, 'Fazla ödeme iadesi', ?, '')"),
                    {no, day(30, 14), day(30, 14), refund, QStringLiteral("TD%1").arg(no)});
            }
            // Dealers 3 and 6 get a one-line refund invoice.
            if (customer % 3 == 0)
                invoice(20, QStringLiteral("Satış İade Faturası"), true);
            add(10, QStringLiteral("Virman"), 0, money(100, 500), QStringLiteral("Hesaplar arası virman"));
            // The last invoice is only two days old, so it is not yet due for any dealer's term.
            invoice(2, QStringLiteral("Satış Faturası"), false);
        }
    }

    // A reference, so the Generator must not outlive the connection it was given.
    QSqlDatabase &m_db;
    QRandomGenerator m_rng;
    int m_size;
    // Read once at construction, so every date in one run counts back from the same day.
    QDate m_today = QDate::currentDate();
    // Dealer number to user number, filled by people.
    QHash<int, int> m_userOfCustomer;
    // One entry per stock item in stock number order, filled by catalogue.
    std::vector<Price> m_prices;
};

} // namespace

// Returns the plain sample password of a listed user. The name comparison is exact and
// case-sensitive, and any other name gives an empty string.
QString SampleData::samplePassword(const QString &user)
{
    for (const User &u : kUsers) {
        if (user == QLatin1String(u.name))
            return QString::fromLatin1(u.password);
    }
    return QString();
}

// All sample rows go in through one write call. The basket, balance and showcase helpers run on
// the same connection after the Generator has finished.
void SampleData::generate(Store &store, const Options &options)
{
    store.write([&](QSqlDatabase &db) {
        Generator(db, options).run();
        addBasketSampleData(db);
        addBalanceSamples(db);
        SampleDataShowcase::add(db);
    });
}

} // namespace vorpa
