#pragma once

class QApplication;

// What the program's application object needs before the first window: the Russian standard
// buttons, the regional settings, and the name and icon the window manager and the task bar show.
void SetupApplication(QApplication& app);

// Whether the papers can be shown in the manager's own office: there is a display to show them on
// (not the offscreen or minimal platform of tests and tools).
bool PapersShownInWindows();
