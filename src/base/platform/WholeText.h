#pragma once

#include <QString>

// Half of a surrogate pair: a text no file or server can keep as it is (the office's every store
// failed on one; a server would get a replacement sign instead). Refused where texts enter.
bool IsWholeText(const QString& Text);
// Raises AppError, quoting the text, when it is not whole.
void RequireWholeText(const QString& Text);
