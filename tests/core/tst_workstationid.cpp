/*
 * Tests WorkstationIdFrom, which builds an identifier from a disk query, an adapter query and an
 * alias table. Table rows cover blank removal, falling back to the adapter when the disk answer is
 * empty, blank or throws, an empty result when both sources fail or are absent, and alias mapping
 * applied after blanks are removed. Each row is checked with the aliases and, unless it expects
 * the alias target, again with an empty table.
 */
#include "WorkstationIdRule.h"

#include <QTest>

#include <stdexcept>

namespace {

// Wraps a fixed answer as a query callable, so a row can supply a source that succeeds.
std::function<QString()> gives(const QString &value)
{
    return [value] { return value; };
}

std::function<QString()> fails()
{
    // Throws to act as a failing query; the rows expect a fallback to the other source, or an
    // empty result, rather than an escaping exception.
    return []() -> QString { throw std::runtime_error("query failed"); };
}

// Two different serials map to one value, so one row per key shows that each resolves. The second
// key contains no blanks, so it matches only after blanks are removed from the disk answer.
const QHash<QString, QString> aliases = {
    {QStringLiteral("WD-WCC6Y1234567"), QStringLiteral("100000000001")},
    {QStringLiteral("S3Z9NB0K123456A"), QStringLiteral("100000000001")},
};

} // namespace

class TestWorkstationId : public QObject {
    Q_OBJECT

private slots:
    void identifier_data();
    void identifier();
};

void TestWorkstationId::identifier_data()
{
    QTest::addColumn<std::function<QString()>>("disk");
    QTest::addColumn<std::function<QString()>>("adapter");
    QTest::addColumn<QString>("expected");

    QTest::newRow("disk serial") << gives("WD-ABC123") << gives("00-11-22-33-44-55") << "WD-ABC123";
    QTest::newRow("blanks around and inside") << gives("  WD A B C 1  ") << gives("x") << "WDABC1";
    QTest::newRow("empty disk uses adapter") << gives("") << gives("00-11-22-33-44-55") << "00-11-22-33-44-55";
    // The adapter answer loses its outer blanks as well, so the fallback result carries no
    // padding.
    QTest::newRow("blank-only disk uses adapter") << gives("   ") << gives(" 0A-0B-0C-0D-0E-0F ") << "0A-0B-0C-0D-0E-0F";
    QTest::newRow("failing disk uses adapter") << fails() << gives("00-11-22-33-44-55") << "00-11-22-33-44-55";
    QTest::newRow("both fail") << fails() << fails() << "";
    // Default-constructed std::function objects are empty, and they give an empty identifier just
    // as failing sources do.
    QTest::newRow("no sources") << std::function<QString()>() << std::function<QString()>() << "";
    QTest::newRow("alias one") << gives("WD-WCC6Y1234567") << gives("x") << "100000000001";
    QTest::newRow("alias two, after removing blanks") << gives(" S3Z9NB0K 123456A") << gives("x") << "100000000001";
    QTest::newRow("not an alias") << gives("WD-WCC6Y1234568") << gives("x") << "WD-WCC6Y1234568";
}

void TestWorkstationId::identifier()
{
    QFETCH(std::function<QString()>, disk);
    QFETCH(std::function<QString()>, adapter);
    QFETCH(QString, expected);
    QCOMPARE(WorkstationIdFrom(disk, adapter, aliases), expected);
    // Without aliases an aliased serial is its own identifier.
    if (expected != "100000000001")
        QCOMPARE(WorkstationIdFrom(disk, adapter, {}), expected);
}

QTEST_GUILESS_MAIN(TestWorkstationId)
#include "tst_workstationid.moc"
