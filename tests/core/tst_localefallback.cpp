#include "NumberFormat.h"

#include <QDate>
#include <QTest>

// Runs under the locale its test entry sets (LANG/LC_ALL); VORPA_EXPECTED_AMOUNT and
// VORPA_EXPECTED_DATE say what that locale must show.
class tst_LocaleFallback : public QObject {
    Q_OBJECT
private slots:
    void amountsAndDates()
    {
        vorpa::useTurkishWhenNoLocale();
        const QLocale locale;
        QCOMPARE(vorpa::formatFloat(1531.6, vorpa::AmountFormat, locale), qEnvironmentVariable("VORPA_EXPECTED_AMOUNT"));
        QCOMPARE(locale.toString(QDate(2026, 12, 13), QLocale::ShortFormat), qEnvironmentVariable("VORPA_EXPECTED_DATE"));
    }
};

QTEST_APPLESS_MAIN(tst_LocaleFallback)
#include "tst_localefallback.moc"
