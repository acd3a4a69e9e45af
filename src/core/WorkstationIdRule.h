#pragma once

// How a workstation's identifier is derived from its hardware, kept free of the hardware itself.

#include <QHash>
#include <QString>

#include <functional>

/// The disk serial trimmed, or else the adapter address trimmed (a source that throws counts as
/// empty), with every blank removed, then looked up in the alias table (empty table: no aliases).
QString WorkstationIdFrom(const std::function<QString()> &diskSerial,
                          const std::function<QString()> &adapterAddress,
                          const QHash<QString, QString> &aliases);
