#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <functional>

// Runs one user action. An error that the action lets through ends it with an error box showing
// the error's own text; the program runs on.
void Guarded(const std::function<void()>& action);

// One action at a time in a window. While an action of the window runs, its buttons start no
// other; and a click that the manager made while it ran (the second click of a double click on
// "Сформировать счёт", queued behind the first) is dropped when it arrives after the action,
// told by the time the window system stamped on it.
class TWindowActions : public QObject {
public:
    // The one instance of a window, made on first use as the window's child.
    static TWindowActions* For(QWidget* window);
    // Makes the button's clicks go through this window's actions.
    void Guard(QAbstractButton* button);
    // Runs the action inside the boundary unless another action of the window runs.
    void Run(const std::function<void()>& action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TWindowActions(QWidget* window);
    bool busy_ = false;
    // Window-system time of the last input that reached a guarded button, and when it was seen.
    unsigned long lastInputStamp_ = 0;
    qint64 lastInputSeenMs_ = 0;
    // Input stamped before this moment was made while an action ran.
    unsigned long busyUntilStamp_ = 0;
};

// Makes a button's click run a window's handler inside the boundary, one action at a time.
template <class Window>
void ConnectGuarded(QAbstractButton* button, Window* window, void (Window::*handler)())
{
    TWindowActions* actions = TWindowActions::For(window);
    actions->Guard(button);
    QObject::connect(button, &QAbstractButton::clicked, window,
                     [actions, window, handler] { actions->Run([window, handler] { (window->*handler)(); }); });
}

// The last net: an exception that escapes an event handler anyway is shown the same way instead
// of ending the program.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
