#include "platform/ProcessSetup.h"
#include "platform/TerminationSignals.h"
#include "session/Session.h"
#include "windows/AppSetup.h"
#include "windows/ErrorBoundary.h"
#include "windows/Unit1.h"

int main(int argc, char** argv)
{
    IgnoreBrokenPipe();
    TApplication app(argc, argv);
    SetupApplication(app);

    TSession session(QString(), PapersShownInWindows());
    TfMain main(session);
    // A logout, a kill or Ctrl+C closes the window as the manager would: the register is stored.
    OnTerminationSignal([&main] { main.close(); });
    main.show();
    return app.exec();
}
