/*
 * Sends information and error messages to a replaceable sink or, when none is set, to a modal box.
 * Without a QApplication the box gives way to stderr.
 */
#include "shell/uError.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

void showBox(TMessageKind kind, const QString& text)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A tool without windows: the text still has to reach someone.
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QApplication::beep();
    const bool info = kind == TMessageKind::Info;
    QMessageBox box(info ? QMessageBox::Information : QMessageBox::Critical,
                    info ? QStringLiteral("Информация") : QStringLiteral("Ошибка"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

// Made on first use, so a message sent during static initialisation still finds a constructed
// sink.
TMessageSink& sink()
{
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

}  // namespace

void ShowInfo(const QString& text) { show(TMessageKind::Info, text); }

void ShowError(const QString& text) { show(TMessageKind::Error, text); }

TMessageSink SetMessageSink(TMessageSink next)
{
    // A moved-from std::function is left in an unspecified state, so the new sink must be assigned
    // straight after.
    TMessageSink previous = std::move(sink());
    sink() = std::move(next);
    return previous;
}
