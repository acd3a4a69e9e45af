#include "WorkstationIdRule.h"

namespace {

QString trimmedOrEmpty(const std::function<QString()> &source)
{
    if (!source)
        return {};
    try {
        return source().trimmed();
    } catch (...) {
        // An identity source that fails only means this source gives nothing.
        return {};
    }
}

} // namespace

QString WorkstationIdFrom(const std::function<QString()> &diskSerial,
                          const std::function<QString()> &adapterAddress,
                          const QHash<QString, QString> &aliases)
{
    QString id = trimmedOrEmpty(diskSerial);
    if (id.isEmpty())
        id = trimmedOrEmpty(adapterAddress);
    id.remove(QLatin1Char(' '));
    return aliases.value(id, id);
}
