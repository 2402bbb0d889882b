#include "windows/WindowStyle.h"

#include <QWidget>

namespace {
void setLook(QWidget* window, Qt::WindowFlags extra)
{
    const bool dialog = window->windowType() == Qt::Dialog;
    window->setWindowFlags((dialog ? Qt::Dialog : Qt::Window) | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | extra);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(8);
    window->setFont(font);
}
}  // namespace

void SetupFixedWindow(QWidget* window, QSize client)
{
    setLook(window, Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(client);
}

void SetupResizableWindow(QWidget* window, QSize start)
{
    setLook(window, Qt::WindowMaximizeButtonHint);
    window->setMinimumSize(window->minimumSizeHint());
    window->resize(start.expandedTo(window->minimumSizeHint()));
}

void CenterOver(QWidget* window, const QWidget* over)
{
    if (!over || !over->isVisible())
        return;
    const QRect frame = over->frameGeometry();
    window->move(frame.center() - QPoint(window->width() / 2, window->height() / 2));
}
