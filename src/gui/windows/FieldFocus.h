#pragma once

#include <QList>

class QLineEdit;
class QWidget;

// Puts the cursor into the field the manager has to correct, with its text selected, so that the
// next key typed replaces it.
void FocusField(QWidget* field);

// Entry fields cut a pasted text at 32,767 characters without a word: lift that, so that a text
// too long for a register cell is refused with a message instead (see FirstTooLong).
void AllowLongTexts(const QList<QLineEdit*>& fields);
// The first field whose text is longer than `limit` characters; null when none is.
QLineEdit* FirstTooLong(const QList<QLineEdit*>& fields, int limit);
// The message for such a field.
QString TooLongMessage(int limit);
