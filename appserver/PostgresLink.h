#pragma once

#include "DataSet.h"
#include "EncodedTable.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace vorpa::pg {

/// True when a --database value names a PostgreSQL server (a libpq connection URI) rather than a
/// SQLite file.
bool isUri(const QString &database);

/// Sets up a QPSQL connection from a libpq URI: host (or socket folder), port, user and database,
/// the other URI parameters (sslmode, application_name...) as connection options. A password in
/// the URI is refused: it would be readable in the process list; libpq takes it from PGPASSFILE,
/// ~/.pgpass or PGPASSWORD instead. Raises StoreError with a Turkish text.
void configure(QSqlDatabase &db, const QString &uri);

/// True when the connection to the server is gone (a restarted or lost server, also one noticed
/// only now): the store opens a new one instead of failing calls on the old.
bool isBroken(const QSqlDatabase &db);

/// What the caller is told of a failed statement with this SQLSTATE, as Store::failureText does
/// for SQLite: the machine's failures in Turkish (logged once a minute per cause), the rest as
/// "Veritabanı hatası: " and detail.
QString failureText(const QString &sqlState, const QString &detail);

/// A serialization failure or a deadlock: the transaction lost to a concurrent one and may be
/// run again from the start.
bool isConflict(const QString &sqlState);

/// The rows of a statement (with ? placeholders, values bound as Store::bind does) written straight
/// from libpq's result into the wire form, to the bit what the SQLite path gives for the same
/// stored values.
EncodedTable queryToPacket(QSqlDatabase &db, const QString &sql, const QVariantList &values,
                           const QList<FieldDef> &fields);

/// The first row as firstRow() gives it for SQLite (integers as qlonglong, reals as double, texts
/// as QString, bytes as QByteArray, null as an invalid QVariant).
QVariantList firstRow(QSqlDatabase &db, const QString &sql, const QVariantList &values);

} // namespace vorpa::pg
