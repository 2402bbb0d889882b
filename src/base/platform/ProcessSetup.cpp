/*
 * Settings that hold for the whole process, and an exit that skips cleanup.
 */
#include "platform/ProcessSetup.h"

#include "platform/Formats.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <malloc.h>

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

void EndProcessNow()
{
    // _exit leaves stdio buffers unwritten, so pending output goes out first.
    std::fflush(nullptr);
    ::_exit(0);
}

void GrowHeapInLargeSteps() { ::mallopt(M_TOP_PAD, 64 << 20); }

void UseRussianFormats() { QLocale::setDefault(RussianFormats()); }
