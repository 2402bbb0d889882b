#pragma once

#include "register/server/ServerRegister.h"

#include <QString>

// Moving a register between a workbook and the server, sheet for sheet and text for text, so that
// a team can start from one manager's workbook and anyone can open the shared data in the office.


// The workbook register as it stands, with the journal of a killed run applied. Raises AppError.
TRegisterSheets ReadWorkbookRegister(const QString& Path, const QString& Holder);

// Writes the sheets into a new workbook made from the empty register. An existing file is never
// replaced; nothing is left at Path when writing fails. Raises AppError.
void WriteWorkbookRegister(const TRegisterSheets& Sheets, const QString& Path, const QString& EmptyRegister);
