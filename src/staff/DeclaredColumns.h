#pragma once

#include "DataSet.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vorpa {

/// A result that does not fit the columns a window declared; the text is Turkish and meant for
/// the user.
class DeclaredColumnsError : public std::runtime_error {
public:
    explicit DeclaredColumnsError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

/// The columns a window declares for a dataset before anything is loaded, and the check every
/// result must pass before it replaces the rows: each declared column present under its name with
/// a compatible type, and, after the first load, the result's columns in the first load's order.
/// Columns the window did not declare are kept but have no say.
class DeclaredColumns {
public:
    struct Column {
        QString name;
        FieldType type = FieldType::String;
        int size = 0; // text columns: the declared length (informative)
    };

    explicit DeclaredColumns(QList<Column> columns) : m_columns(std::move(columns)) {}

    const QList<Column> &columns() const { return m_columns; }
    /// The declared columns without rows: what a grid shows before the first load.
    DataSet emptyDataSet() const;
    /// The result as the window holds it: declared columns converted to their declared types,
    /// the others as they came. Raises DeclaredColumnsError and leaves nothing changed when the
    /// result does not fit; the first result that fits fixes the column order for later ones.
    DataSet adopt(const DataSet &result);

private:
    QList<Column> m_columns;
    QStringList m_firstOrder;
};

} // namespace vorpa
