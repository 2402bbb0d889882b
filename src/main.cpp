#include "platform/AppError.h"
#include "platform/DataFolder.h"
#include "platform/ProcessSetup.h"
#include "platform/TerminationSignals.h"
#include "session/Session.h"
#include "windows/AppSetup.h"
#include "windows/ErrorBoundary.h"
#include "windows/Unit1.h"
#include "windows/uError.h"

int main(int argc, char** argv)
{
    IgnoreBrokenPipe();
    TApplication app(argc, argv);
    SetupApplication(app);

    // The data folder lies apart from the program; a new one gets the shipped settings, register
    // and templates. If it cannot be made, the start says what is missing.
    const QString data = DataFolderPath();
    try {
        PrepareDataFolder(data, ShippedDataPath());
    } catch (const AppError& e) {
        ShowError(e.text());
    }
    TSession session(data, PapersShownInWindows());
    TfMain main(session);
    // A logout, a kill or Ctrl+C closes the window as the manager would: the register is stored.
    OnTerminationSignal([&main] { main.close(); });
    main.show();
    return app.exec();
}
