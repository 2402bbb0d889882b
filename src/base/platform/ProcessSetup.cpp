#include "platform/ProcessSetup.h"

#include "platform/Formats.h"

#include <csignal>

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

void UseRussianFormats() { QLocale::setDefault(RussianFormats()); }
