#pragma once

#include <QDialog>
#include <functional>

// Shows a dialog modally and gives its result. Tests put a runner here that acts on the dialog as
// a person would and returns, so that no test waits on a window.
int ShowModal(QDialog& dialog);

using TModalRunner = std::function<int(QDialog& dialog)>;
TModalRunner SetModalRunner(TModalRunner runner);
