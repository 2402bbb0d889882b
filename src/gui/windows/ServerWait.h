#pragma once

class QWidget;

// While the register's server keeps a call of the window's thread waiting, the windows stay
// painted (what the manager types meanwhile is not taken) and, after a second, a small window on
// top says that the server does not answer and how long the program has waited; it goes when the
// answer comes or the wait is given up.
// The same while the disk keeps the register's journal from being written.
void ShowServerWaits();

// The notice's window while it is shown (tests); null otherwise.
QWidget* ServerWaitNotice();
