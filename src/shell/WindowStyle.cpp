/*
 * Gives windows their common font, flags and fixed size, and places one over another.
 */
#include "shell/WindowStyle.h"

#include <QWidget>

void SetupFixedWindow(QWidget* window, QSize client)
{
    const bool dialog = window->windowType() == Qt::Dialog;
    // Replaces the whole set of flags, and Qt hides a visible window when they change, so call
    // this before showing it.
    window->setWindowFlags((dialog ? Qt::Dialog : Qt::Window) | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(8);
    window->setFont(font);
    window->setFixedSize(client);
}

void CenterOver(QWidget* window, const QWidget* over)
{
    if (!over || !over->isVisible())
        return;
    const QRect frame = over->frameGeometry();
    window->move(frame.center() - QPoint(window->width() / 2, window->height() / 2));
}
