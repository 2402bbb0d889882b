#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program's commands for moving the register to and from the server the settings name:
//   --import-register FILE   loads a workbook register into the server (an empty one only)
//   --export-register FILE   writes the server's register into a new workbook
// They run without a window and answer on the terminal.

// Whether the arguments ask for one of them.
bool IsRegisterCommand(const QStringList& Arguments);

// Runs the command the arguments name with the settings of DataFolder; EmptyRegister is the
// workbook a new one is made from. Gives the exit status: 0 done, 1 failed (the reason said on
// the error stream), 2 the command was not understood.
int RunRegisterCommand(const QStringList& Arguments, const QString& DataFolder, const QString& EmptyRegister);
