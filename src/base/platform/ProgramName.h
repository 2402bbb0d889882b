#pragma once

#include <QString>

// The program's name as the manager sees it: the task bar, the titles of message boxes, and the
// locks by which another copy or another office learns who holds the register.
inline QString ProgramDisplayName() { return QStringLiteral("Order Desk"); }
