#pragma once

#include <QString>
#include <QStringList>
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

// A plain question box: no icon, no sound, the standard buttons.
// `defaultAnswer` is the button that Enter presses: No where Yes would destroy something.
enum class TAnswer { Yes, No, Cancel };
TAnswer AskYesNo(const QString& text, TAnswer defaultAnswer = TAnswer::Yes);
TAnswer AskYesNoCancel(const QString& text);
// Where questions go: the text, whether Cancel is offered and the default answer in, the answer
// out.
using TQuestionSink = std::function<TAnswer(const QString& text, bool withCancel, TAnswer defaultAnswer)>;
TQuestionSink SetQuestionSink(TQuestionSink sink);

// A question with a list to choose from: the index of the item chosen, -1 when none was.
int AskChoice(const QString& text, const QStringList& items);
using TChoiceSink = std::function<int(const QString& text, const QStringList& items)>;
TChoiceSink SetChoiceSink(TChoiceSink sink);
