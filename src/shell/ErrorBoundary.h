#pragma once

#include <QApplication>
#include <functional>

// Runs one user action. An error that the action lets through ends it with an error box showing
// the error's own text; the program runs on.
void Guarded(const std::function<void()>& action);

// The last net: an exception that escapes an event handler anyway is shown the same way instead
// of ending the program.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
