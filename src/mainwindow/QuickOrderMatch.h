#pragma once

#include "DataSet.h"

#include <QList>
#include <QString>

namespace vorpa::QuickOrderMatch {

/// A code as the stock search field would send it: Turkish letters as their plain capitals,
/// upper case, blanks at the ends dropped.
QString searchText(const QString &code);

/// Rows of a stock search result whose BARKOD, FINISHKOD, OEMNO or OEM1 to OEM4 equal the code
/// (compared as searchText gives them), in the result's order.
QList<int> exactMatches(const DataSet &result, const QString &code);

/// A dataset with result's fields holding the given rows, in that order.
DataSet rowsOf(const DataSet &result, const QList<int> &rows);

} // namespace vorpa::QuickOrderMatch
