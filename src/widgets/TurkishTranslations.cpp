#include "TurkishTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vorpa {

bool InstallTurkishTranslations(QString *error)
{
    // One translator for the program's life; loading twice must not stack a second one.
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        if (error)
            *error = QStringLiteral("Qt'nin Türkçe metinleri yüklenemedi (%1/qtbase_tr.qm).").arg(folder);
        return false;
    }
    installed = translator;
    return true;
}

} // namespace vorpa
