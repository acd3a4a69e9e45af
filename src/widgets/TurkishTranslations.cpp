#include "TurkishTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vorpa {

namespace {

// Texts Qt shows that its Turkish translation (6.4) does not carry yet: the kind of a folder or
// drive in the file dialogs' lists.
class MissingTurkishTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0) {
            if (qstrcmp(sourceText, "Folder") == 0)
                return QStringLiteral("Klasör");
            if (qstrcmp(sourceText, "Drive") == 0)
                return QStringLiteral("Sürücü");
        }
        return {};
    }
};

} // namespace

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
    QCoreApplication::installTranslator(new MissingTurkishTexts(QCoreApplication::instance()));
    return true;
}

} // namespace vorpa
