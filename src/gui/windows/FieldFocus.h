#pragma once

#include <QList>

class QLineEdit;
class QWidget;

// Puts the cursor into the field the manager has to correct, with its text selected, so that the
// next key typed replaces it.
void FocusField(QWidget* field);

// Entry fields cut a pasted text at 32,767 characters without a word: lift that for a window's
// fields, so that a text too long for a register cell is refused with a message instead.
void AllowLongTexts(QWidget& window);
// False, said and the field in focus, when a field of the window holds more than a register cell
// keeps.
bool TextsFitACell(QWidget& window);
