#pragma once

#include <QSize>

class QWidget;

// The look every window of the program shares: the 8-point sans-serif font and a fixed client
// area, with the system menu and the minimise button, without maximising.
void SetupFixedWindow(QWidget* window, QSize client);
// Centres a window over another (the main window, usually) before it is shown.
void CenterOver(QWidget* window, const QWidget* over);
