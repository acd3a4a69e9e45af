#pragma once

#include <QStringList>

namespace vorpa {

/// The DDL of the store, written once for SQLite and PostgreSQL alike: the key and blob column
/// types differ between the two, PostgreSQL's texts sort byte by byte as SQLite's do, and each
/// has its own trigram index for the stock search.
QStringList schemaStatements(bool sqlite);

/// SQLite only: the trigram index of the stock search text, its triggers and its filling from
/// the stock table (also run on a database made before the index existed).
QStringList searchIndexStatements();

/// PostgreSQL only: the trigram index of the stock search text (pg_trgm), made when missing.
QStringList postgresSearchIndexStatements();

/// The indexes the stock lists are read along (they exist already when run again).
QStringList stockOrderIndexStatements();
/// The name of the trigram index table.
inline constexpr const char *kSearchIndexTable = "stok_arama";

} // namespace vorpa
