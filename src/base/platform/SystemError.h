#pragma once

#include <QString>

// The reason a file operation failed, in words a manager reads: the usual causes in Russian,
// anything else as the system words it (`fallback` when there is no error number).
QString SystemErrorText(int error, const QString& fallback = QString());
