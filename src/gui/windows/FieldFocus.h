#pragma once

class QWidget;

// Puts the cursor into the field the manager has to correct, with its text selected, so that the
// next key typed replaces it.
void FocusField(QWidget* field);
