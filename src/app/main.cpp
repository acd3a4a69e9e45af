/*
 * Program entry: reads the options without needing a display and handles errors, help and the
 * workstation-ID action, then builds the GUI application, applies translations, the endpoint and
 * the style, and runs the main window.
 */
#include "app/ClientOptions.h"
#include "MorvaneStyle.h"
#include "NumberFormat.h"
#include "TurkishTranslations.h"
#include "mainwindow/Unit1.h"
#include "utils.h"

#include <QApplication>

#ifdef VORPA_HAVE_WEBENGINE
#include "WebEngineBrowser.h"
#endif

#include <cstdio>

int main(int argc, char *argv[])
{
    // The probe supplies QCoreApplication::arguments() and is destroyed at the end of the block,
    // before QApplication is created, since only one application object may exist at a time.
    vorpa::ClientOptions options;
    {
        // The one-shot actions must work without a display.
        const QCoreApplication probe(argc, argv);
        options = vorpa::ClientOptions::parse(QCoreApplication::arguments());
        if (!options.error.isEmpty()) {
            // Exit code 2 marks an unusable command line; the error and the help text go to
            // standard error.
            std::fprintf(stderr, "%s\n\n%s", qUtf8Printable(options.error), qUtf8Printable(options.helpText));
            return 2;
        }
        if (options.showHelp) {
            std::fputs(qUtf8Printable(options.helpText), stdout);
            return 0;
        }
        if (options.printWorkstationId) {
            std::printf("%s\n", qUtf8Printable(WorkstationId()));
            return 0;
        }
    }

#ifdef VORPA_HAVE_WEBENGINE
    // Called before QApplication is constructed; InstallWebEngineBrowser follows once it exists.
    vorpa::PrepareWebEngine();
#endif
    QApplication app(argc, argv);
    vorpa::useTurkishWhenNoLocale();
#ifdef VORPA_HAVE_WEBENGINE
    vorpa::InstallWebEngineBrowser();
#endif
    QString translationError;
    if (!vorpa::InstallTurkishTranslations(&translationError))
        std::fprintf(stderr, "%s\n", qUtf8Printable(translationError));
    // The parsed endpoint becomes the shared one before any window is created, so the login and
    // the downloads read it.
    vorpa::ServerEndpoint::setCurrent(options.endpoint);
    vorpa::InstallDesktopHandlers();
    QString styleError;
    if (!vorpa::ApplyNamedStyle(app, QStringLiteral("morvane"), &styleError))
        vorpa::ShowPlatformMessage(styleError, vorpa::MessageKind::Error);

    TForm1 form;
    // When FormCreate fails the program ends with 0 without showing the main window.
    if (!form.FormCreate())
        return 0;
    form.showMaximized();
    return app.exec();
}
