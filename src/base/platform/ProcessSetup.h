#pragma once

#include <QLocale>

// What the program sets up for its own process before any window or office exists.

// A write on a connection whose other end died (the office killed during a call) must come back
// as an error of that call, not end the program by SIGPIPE without a word.
void IgnoreBrokenPipe();

// The regional settings the program formats and parses with: the system's, unless the system
// has none at all (the C or POSIX locale, LANG unset), where a Russian manager expects Russian
// dates and a decimal comma.
QLocale RegionalLocale(const QLocale& system);
// Makes RegionalLocale(QLocale::system()) the default for this process.
void ApplyRegionalSettings();
