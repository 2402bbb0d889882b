/*
 * Puts the program's notes and questions before the user, each through a replaceable function:
 * while one is set it receives the text, otherwise a Qt box is shown. The functions sit in
 * function-local statics shared by the whole process and are changed without a lock. Each setter
 * hands back the function it replaced, so a caller can restore it afterwards. The boxes run
 * modally, so a call returns only once its box is closed.
 */
#include "windows/uError.h"

#include "platform/ProgramName.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include <cstdio>

namespace {

void showBox(TMessageKind kind, const QString& text)
{
    // The cast gives null both when there is no application object and when it is a plain
    // QCoreApplication; a QMessageBox needs a QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A tool without windows: the text still has to reach someone.
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QApplication::beep();
    const bool info = kind == TMessageKind::Info;
    QMessageBox box(info ? QMessageBox::Information : QMessageBox::Critical,
                    ProgramDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

TMessageSink& sink()
{
    // Built on first use, so a message sent during another file's static initialisation still
    // finds it ready.
    static TMessageSink current;
    return current;
}

void show(TMessageKind kind, const QString& text)
{
    if (sink())
        sink()(kind, text);
    else
        showBox(kind, text);
}

TQuestionSink& questionSink()
{
    static TQuestionSink current;
    return current;
}

TAnswer askBox(const QString& text, bool withCancel, TAnswer defaultAnswer)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    // Old texts break their lines with a bare carriage return.
    QMessageBox box(QMessageBox::NoIcon, ProgramDisplayName(), QString(text).replace('\r', '\n'), buttons,
                    QApplication::activeWindow());
    // Escape and the window's close button count as the mildest answer on offer: Cancel when there
    // is one, otherwise No.
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    box.setDefaultButton(defaultAnswer == TAnswer::Yes      ? QMessageBox::Yes
                         : defaultAnswer == TAnswer::No     ? QMessageBox::No
                                                            : QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    default:
        // A question without Cancel never yields Cancel from here, so AskYesNo callers have two
        // answers to handle.
        return withCancel ? TAnswer::Cancel : TAnswer::No;
    }
}

TAnswer ask(const QString& text, bool withCancel, TAnswer defaultAnswer)
{
    return questionSink() ? questionSink()(text, withCancel, defaultAnswer) : askBox(text, withCancel, defaultAnswer);
}

}  // namespace

void ShowInfo(const QString& text) { show(TMessageKind::Info, text); }

void ShowError(const QString& text) { show(TMessageKind::Error, text); }

TAnswer AskYesNo(const QString& text, TAnswer defaultAnswer) { return ask(text, false, defaultAnswer); }

TAnswer AskYesNoCancel(const QString& text) { return ask(text, true, TAnswer::Yes); }

TQuestionSink SetQuestionSink(TQuestionSink next)
{
    // A moved-from function object has no defined content, so the slot is assigned again at once.
    TQuestionSink previous = std::move(questionSink());
    questionSink() = std::move(next);
    return previous;
}

TMessageSink SetMessageSink(TMessageSink next)
{
    TMessageSink previous = std::move(sink());
    sink() = std::move(next);
    return previous;
}

namespace {
TChoiceSink& choiceSink()
{
    static TChoiceSink s;
    return s;
}
}  // namespace

int AskChoice(const QString& text, const QStringList& items)
{
    if (choiceSink())
        return choiceSink()(text, items);
    bool ok = false;
    // An open modal window comes first as parent, so the list appears above the dialog that asked.
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    const QString chosen = QInputDialog::getItem(parent, QString(), text, items, 0, false, &ok);
    // The input dialog returns the text, not its position, so the index is looked up; the items
    // have to differ from one another.
    return ok ? int(items.indexOf(chosen)) : -1;
}

TChoiceSink SetChoiceSink(TChoiceSink next)
{
    TChoiceSink previous = std::move(choiceSink());
    choiceSink() = std::move(next);
    return previous;
}
