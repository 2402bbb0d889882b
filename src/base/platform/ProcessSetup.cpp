#include "platform/ProcessSetup.h"

#include "platform/Formats.h"

#include <csignal>
#include <malloc.h>

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

void GrowHeapInLargeSteps() { ::mallopt(M_TOP_PAD, 64 << 20); }

void UseRussianFormats() { QLocale::setDefault(RussianFormats()); }
