#include "LoginCase.h"

#include <QTest>

class TestLoginCase : public QObject
{
    Q_OBJECT

private slots:
    void upperCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("upper");
        QTest::newRow("dotted i") << "karadeniz" << "KARADENIZ";
        QTest::newRow("dotless ı") << "ılgaz" << "ILGAZ";
        QTest::newRow("capital İ") << "İZMİR" << "IZMIR";
        QTest::newRow("other Turkish letters") << "şoğuçöü" << "ŞOĞUÇÖÜ";
        QTest::newRow("already upper") << "ŞĞÜÇÖI" << "ŞĞÜÇÖI";
        QTest::newRow("digits, blanks, signs kept") << " ab-1.2 " << " AB-1.2 ";
        QTest::newRow("sharp s keeps its length") << "ßa" << "ßA";
        QTest::newRow("empty") << "" << "";
    }

    void upperCase()
    {
        QFETCH(QString, typed);
        QFETCH(QString, upper);
        QCOMPARE(vorpa::loginUpperCase(typed), upper);
        // Upper-casing an already upper result must change nothing.
        QCOMPARE(vorpa::loginUpperCase(upper), upper);
    }
};

QTEST_GUILESS_MAIN(TestLoginCase)
#include "tst_logincase.moc"
