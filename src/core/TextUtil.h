#pragma once

// Small text conversions used when building messages and addresses for the server.

#include <QString>
#include <QStringList>

/// The lines joined by commas; a line with a blank, a control character, a comma or a
/// double quote is quoted with its quotes doubled. A single empty line gives "\"\"".
QString CommaText(const QStringList &lines);
/// The lines of a comma text again: CommaTextLines(CommaText(lines)) == lines. Forgiving with text
/// another writer made: an unquoted item keeps its blanks, a quote left open runs to the end, and
/// anything between a closing quote and the next comma is kept as written.
QStringList CommaTextLines(const QString &text);

/// The address with its path, query and fragment percent-encoded as UTF-8; scheme, host and port
/// are left as written. Existing escapes are kept, so encoding twice changes nothing.
QString UrlEncode(const QString &url);

namespace vorpa {

/// The name an exported workbook is written under. The workbook is Office Open XML, so the name
/// always ends in ".xlsx" (any case kept as ".xlsx"): "siparis" and "siparis.xls" become
/// "siparis.xlsx", any other ending is kept and ".xlsx" follows it. Excel then never warns that
/// content and extension differ.
QString ExcelFileName(const QString &chosen);

} // namespace vorpa
