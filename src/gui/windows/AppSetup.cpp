#include "windows/AppSetup.h"

#include "windows/ServerWait.h"

#include "platform/ProcessSetup.h"
#include "platform/ProgramName.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void SetupApplication(QApplication& app)
{
    // The resources live in a static library: name them, or the linker leaves them out.
    Q_INIT_RESOURCE(resources);
    // The standard buttons of the message boxes in Russian.
    static QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    UseRussianFormats();
    QApplication::setApplicationName("orderdesk");
    // Window titles get this name appended; the main window, whose own caption is empty, shows it
    // alone.
    QApplication::setApplicationDisplayName(ProgramDisplayName());
    QApplication::setDesktopFileName("orderdesk");
    QApplication::setWindowIcon(QIcon(":/orderdesk.svg"));
    ShowServerWaits();
}

bool PapersShownInWindows()
{
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && platform != "offscreen" &&
           platform != "minimal";
}
