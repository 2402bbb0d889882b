#pragma once

#include <QString>

// What the settings dialog's "Проверить соединение" says of a register before it is used, in
// words for the manager: for a server, whether it answers, what the account may do, the version of
// the program's tables and how many buyers and orders it holds; for a workbook, whether the file
// is there and may be written, and what it holds.
QString CheckServerRegister(const QString& Connection);
QString CheckWorkbookRegister(const QString& Path);

// Why the existing workbook at Path cannot be this program's register, in words naming the file
// (not a book, too few sheets, a counter or an id that is no number); empty when it can be, or
// when only the office can tell (a book of Excel 2007 or later).
QString WorkbookRegisterRefusal(const QString& Path);
