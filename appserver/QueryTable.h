#pragma once

#include "DataSet.h"
#include "EncodedTable.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>

namespace vorpa {

/// Copies the rows of an executed query into a client dataset whose columns are declared by the
/// caller in the query's select order; stored date texts become date numbers.
DataSet queryToDataSet(QSqlQuery &query, const QList<FieldDef> &fields);

/// The same copy for a SQLite connection, run on the connection's own handle: the cells go
/// straight from the statement into the dataset, without a QVariant and a UTF-16 copy each, which
/// is most of the cost of a large result. values are bound by position as Store::bind does;
/// raises StoreError on failure.
DataSet sqliteQueryToDataSet(QSqlDatabase &db, const QString &sql, const QVariantList &values,
                             const QList<FieldDef> &fields);

/// The same rows written straight into their wire form, for an answer that is only sent: no
/// dataset and no UTF-16 copy of every text in between. The cells are the ones
/// sqliteQueryToDataSet gives, to the bit.
EncodedTable sqliteQueryToPacket(QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                 const QList<FieldDef> &fields);

/// The rows of a query in their wire form by the fastest way the connection's engine has: straight
/// from SQLite's statement or from libpq's result, the generic copy otherwise.
EncodedTable queryToPacket(QSqlDatabase &db, const QString &sql, const QVariantList &values,
                           const QList<FieldDef> &fields);

/// The first row of a query as values (integers as qlonglong, reals as double, texts as QString,
/// blobs as QByteArray, null as an invalid QVariant), or an empty list when there is none: for
/// the lookups every call makes (the session, the customer), through the connection's kept
/// statement on SQLite, through libpq on PostgreSQL.
QVariantList firstRow(QSqlDatabase &db, const QString &sql, const QVariantList &values);

/// Shorthands for column declarations.
inline FieldDef intField(const char *name) { return {QString::fromLatin1(name), FieldType::Int32}; }
inline FieldDef doubleField(const char *name) { return {QString::fromLatin1(name), FieldType::Double}; }
inline FieldDef textField(const char *name) { return {QString::fromLatin1(name), FieldType::String}; }
inline FieldDef dateField(const char *name) { return {QString::fromLatin1(name), FieldType::DateTime}; }

} // namespace vorpa
