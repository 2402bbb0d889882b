#include "platform/ProcessSetup.h"

#include <csignal>

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

QLocale RegionalLocale(const QLocale& system)
{
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Russian, QLocale::Russia);
    return system;
}

void ApplyRegionalSettings() { QLocale::setDefault(RegionalLocale(QLocale::system())); }
