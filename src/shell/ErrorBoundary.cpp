/*
 * Turns exceptions from user actions and event handlers into error boxes, through one shared
 * handler.
 */
#include "shell/ErrorBoundary.h"

#include "platform/AppError.h"
#include "shell/uError.h"

namespace {

// Call it only from a catch block: the bare throw raises the current exception again to sort it by
// type, and without one it would end the program.
void report()
{
    try {
        throw;
    } catch (const AppError& e) {
        ShowError(e.text());
    } catch (const std::exception& e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowError("Непредвиденная ошибка.");
    }
}

}  // namespace

void Guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        report();
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report();
        return false;
    }
}
