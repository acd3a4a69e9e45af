#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>

// The text of a PDF as a reader sees it, through poppler's pdftotext (layout kept, so a table's
// row reads as one line). Empty, with the reason in *error, when it cannot be read.
inline QString pdfText(const QByteArray &pdf, QString *error = nullptr)
{
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("cannot write the PDF to a temporary file");
        return {};
    }
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                file.fileName(), QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pdftotext failed (is poppler-utils installed?): ") + process.errorString()
                     + QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}
