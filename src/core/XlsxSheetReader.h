#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vorpa {

/// The cell texts of an Excel workbook's first worksheet, row by row as the sheet numbers them
/// (rows the sheet skips come back empty, so positions still name sheet rows).
struct XlsxSheet {
    QList<QStringList> rows;
    QString error; // a Turkish reason when the file could not be read

    bool ok() const { return error.isEmpty(); }
};

/// Reads the first worksheet of an .xlsx file: shared strings, inline strings, formula results
/// and numbers (whole numbers without a decimal part or exponent).
XlsxSheet readFirstXlsxSheet(const QString &path);

} // namespace vorpa
