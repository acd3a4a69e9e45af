#include "DetailWindowColumns.h"

#include <QStringList>

namespace vorpa::DetailColumns {

GridColumn text(const QString &caption, const QString &field, int weight, ColumnVisibility shown, ColumnOffer offered,
                ColumnKind kind)
{
    return GridColumn(caption.isEmpty() ? field : caption, field, weight, shown, offered, kind);
}

GridColumn number(const QString &caption, const QString &field, int weight, ColumnVisibility shown, ColumnOffer offered)
{
    return text(caption, field, weight, shown, offered, ColumnKind::Number);
}

QList<GridColumn> neverShown(const QStringList &fields)
{
    QList<GridColumn> columns;
    for (const QString &field : fields)
        columns << text(QString(), field, 0, Hidden, NotOffered);
    return columns;
}

} // namespace vorpa::DetailColumns
