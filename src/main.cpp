#include "platform/ProcessSetup.h"
#include "platform/TerminationSignals.h"
#include "shell/ErrorBoundary.h"
#include "shell/Unit1.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
    IgnoreBrokenPipe();
    TApplication app(argc, argv);
    ApplyRegionalSettings();
    // The standard buttons of the message boxes in Russian.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);

    OnTerminationSignal([] { QApplication::closeAllWindows(); });

    TfMain main;
    fMain = &main;
    main.show();
    const int code = app.exec();
    fMain = nullptr;
    return code;
}
