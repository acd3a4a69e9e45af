#include "SampleData.h"
#include "Store.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The sample business offers every case the item and announcement lists can show, whatever the
// size of its catalogue.
class TestAppServerShowcase : public QObject {
    Q_OBJECT

private slots:
    void everyCaseHasARow_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("catalogueSize");
        QTest::newRow("smallest catalogue") << 3u << 50;
        QTest::newRow("test catalogue") << 7u << 300;
        QTest::newRow("another seed") << 11u << 1000;
    }
    void everyCaseHasARow()
    {
        QFETCH(quint32, seed);
        QFETCH(int, catalogueSize);
        QTemporaryDir dir;
        vorpa::Store store(dir.filePath(QStringLiteral("vorpa.db")));
        store.createSchema();
        vorpa::SampleData::generate(store, {seed, catalogueSize});
        auto count = [&](const char *sql) { return store.scalar(QString::fromLatin1(sql), {}, 0).toInt(); };
        const int demo = store.scalar(QStringLiteral("SELECT CARINO FROM kullanici WHERE ADI = ?"),
                                      {QString::fromLatin1(vorpa::SampleData::DemoDealerUser)}).toInt();
        const QString notInDemoBasket = QStringLiteral(" AND STOKNO NOT IN (SELECT STOKNO FROM sepet WHERE CARINO = %1)").arg(demo);

        QVERIFY(store.scalar(QStringLiteral("SELECT COUNT(*) FROM stok WHERE Y = 1 AND K = 0") + notInDemoBasket).toInt() >= 1);
        QVERIFY(store.scalar(QStringLiteral("SELECT COUNT(*) FROM stok WHERE Y = 1 AND K = 1") + notInDemoBasket).toInt() >= 1);
        QVERIFY(store.scalar(QStringLiteral("SELECT COUNT(*) FROM stok WHERE K > 0") + notInDemoBasket).toInt() >= 1);
        QVERIFY(store.scalar(QStringLiteral(
            "SELECT COUNT(*) FROM sepet b JOIN stok s ON s.STOKNO = b.STOKNO WHERE b.CARINO = ? AND s.K > 0"), {demo}).toInt() >= 1);
        // A campaign item is offered at its campaign price without further discounts.
        QCOMPARE(count("SELECT COUNT(*) FROM stok WHERE K > 0 AND (FIYAT <> KAMPFIYAT OR KAMPFIYAT <= 0 OR IND1 <> 0)"), 0);

        QSqlQuery q = store.run(QStringLiteral("SELECT ARAMA, RESIM FROM acilis_ekran ORDER BY SIRANO"));
        QStringList targets;
        QSet<QByteArray> formats;
        int withoutPicture = 0;
        while (q.next()) {
            targets << q.value(0).toString();
            const QByteArray picture = q.value(1).toByteArray();
            if (picture.isEmpty()) {
                ++withoutPicture;
                continue;
            }
            QBuffer buffer;
            buffer.setData(picture);
            buffer.open(QIODevice::ReadOnly);
            formats << QImageReader::imageFormat(&buffer);
            QVERIFY(!QImage::fromData(picture).isNull());
        }
        for (const QString &target : {QStringLiteral("#KAMPANYA#"), QStringLiteral("#YENİ#"), QStringLiteral(" #YENİ#")})
            QVERIFY2(targets.contains(target), qPrintable(target));
        QVERIFY(std::any_of(targets.begin(), targets.end(),
                            [](const QString &t) { return !t.isEmpty() && t.trimmed().isEmpty(); }));
        QVERIFY(std::any_of(targets.begin(), targets.end(),
                            [](const QString &t) { return !t.trimmed().isEmpty() && !t.startsWith(u'#') && !t.startsWith(u' '); }));
        QCOMPARE(withoutPicture, 1);
        QVERIFY2(formats.size() >= 4, qPrintable(QStringList(formats.begin(), formats.end()).join(u',')));
    }
};

QTEST_MAIN(TestAppServerShowcase)
#include "tst_appserver_showcase.moc"
