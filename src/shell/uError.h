#pragma once

#include <QString>
#include <functional>

enum class TMessageKind { Info, Error };

// Where ShowInfo and ShowError send their boxes. The default beeps and shows a modal box; tests
// put a recorder here so that no box ever blocks them.
using TMessageSink = std::function<void(TMessageKind kind, const QString& text)>;

// Beeps, then shows a modal information box with one OK button.
void ShowInfo(const QString& text);
// Beeps, then shows a modal error box with one OK button.
void ShowError(const QString& text);

// Replaces the sink and gives back the one it replaced; an empty sink restores the boxes.
TMessageSink SetMessageSink(TMessageSink sink);
