#pragma once

#include <QString>

// The reason a file operation failed, in words a manager reads: the usual causes in Russian,
// anything else as the system words it (`fallback` when there is no error number).
QString SystemErrorText(int error, const QString& fallback = QString());

// Why a file could not be written into its folder, as far as the system tells: no space left, no
// right to write, a read-only disk. Empty when none of these holds.
QString WriteFailureCause(const QString& path);
