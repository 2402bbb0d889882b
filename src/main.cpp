#include "platform/ProcessSetup.h"
#include "platform/TerminationSignals.h"
#include "shell/AppSetup.h"
#include "shell/ErrorBoundary.h"
#include "shell/Unit1.h"


int main(int argc, char** argv)
{
    IgnoreBrokenPipe();
    TApplication app(argc, argv);
    SetupApplication(app);

    OnTerminationSignal([] { QApplication::closeAllWindows(); });

    TfMain main;
    fMain = &main;
    main.show();
    const int code = app.exec();
    fMain = nullptr;
    return code;
}
