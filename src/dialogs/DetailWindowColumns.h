#pragma once

#include "GridColumn.h"

#include <QList>

namespace vorpa {

/// Column declarations of the document detail windows, shared by their grids' set-up.
namespace DetailColumns {

/// A column; an empty caption shows the field's name.
GridColumn text(const QString &caption, const QString &field, int weight, ColumnVisibility shown,
                ColumnOffer offered = Offered, ColumnKind kind = ColumnKind::Text);
GridColumn number(const QString &caption, const QString &field, int weight, ColumnVisibility shown,
                  ColumnOffer offered = Offered);
/// Columns the user never sees: present only so that they are not offered either.
QList<GridColumn> neverShown(const QStringList &fields);

} // namespace DetailColumns

} // namespace vorpa
