#include "platform/AppError.h"
#include "platform/DataFolder.h"
#include "platform/ProcessSetup.h"
#include "platform/TerminationSignals.h"
#include "session/RegisterCommands.h"
#include "session/Session.h"
#include "windows/AppSetup.h"
#include "windows/ErrorBoundary.h"
#include "windows/Unit1.h"
#include "windows/uError.h"

#include <QApplication>
#include <QCoreApplication>

namespace {
QStringList CommandArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
}  // namespace

int main(int argc, char** argv)
{
    IgnoreBrokenPipe();
    GrowHeapInLargeSteps();
    // Moving the register to or from the server is a command without a window.
    if (IsRegisterCommand(CommandArguments(argc, argv))) {
        QCoreApplication core(argc, argv);
        UseRussianFormats();
        const QString data = DataFolderPath();
        return RunRegisterCommand(core.arguments(), data, ShippedDataPath() + "/documents/база_данных.xls");
    }
    TApplication app(argc, argv);
    SetupApplication(app);

    // The data folder lies apart from the program; a new one gets the shipped settings, register
    // and templates. If it cannot be made, one box says why and what to do, and the program ends:
    // nothing it could show would work.
    const QString data = DataFolderPath();
    try {
        PrepareDataFolder(data, ShippedDataPath());
    } catch (const AppError& e) {
        ShowError(e.text());
        return 1;
    }
    TSession session(data, PapersShownInWindows());
    session.StartNotes = RefreshShippedTemplates(data, ShippedDataPath());
    TfMain main(session);
    // A logout, a kill or Ctrl+C closes the window as the manager would: the register is stored.
    // With the session ended (the register stored, the offices gone), a box still waiting for its
    // answer would keep the program running for nobody; ending the box's loop instead would take
    // the unanswered question for a refusal (a draft of the last order deleted). The process ends
    // where it stands.
    OnTerminationSignal([&main] {
        main.EndSession();
        if (!main.isVisible() && QApplication::activeModalWidget())
            EndProcessNow();
    });
    main.show();
    return app.exec();
}
