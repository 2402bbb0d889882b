#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <functional>

// Runs one user action. An error that the action lets through ends it with an error box showing
// the error's own text; the program runs on.
void Guarded(const std::function<void()>& action);

// Makes a button's click run a window's handler inside the boundary.
template <class Window>
void ConnectGuarded(QAbstractButton* button, Window* window, void (Window::*handler)())
{
    QObject::connect(button, &QAbstractButton::clicked, window,
                     [window, handler] { Guarded([window, handler] { (window->*handler)(); }); });
}

// The last net: an exception that escapes an event handler anyway is shown the same way instead
// of ending the program.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
