#pragma once

#include "DataSet.h"

#include <QList>
#include <QStringList>

namespace vorpa::AlternateParts {

/// The OEM numbers of a stock row (OEMNO, OEM1 to OEM4) that are filled, as the stock search
/// field would send them, each once.
QStringList oemNumbers(const DataSet &rows, int row);

/// One list out of the stock searches for codes: every item whose OEMNO or OEM1 to OEM4 equals
/// one of the codes, each once. The original item (stokno) comes first, then the others, those in
/// stock first, then those on their way or to be ordered, then those not in stock; within each,
/// in the order the searches gave them.
DataSet merge(const QList<DataSet> &results, const QStringList &codes, int stokno);

/// The stock status rank behind that order: 0 in stock, 1 on its way or to ask, 2 not in stock.
int availabilityRank(int durum);

} // namespace vorpa::AlternateParts
