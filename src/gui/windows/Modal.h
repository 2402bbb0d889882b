#pragma once

#include <QDialog>
#include <functional>

// Shows a dialog modally and gives its result. Tests put a runner here that acts on the dialog as
// a person would and returns, so that no test waits on a window.
int ShowModal(QDialog& dialog);

using TModalRunner = std::function<int(QDialog& dialog)>;
TModalRunner SetModalRunner(TModalRunner runner);

// Asks the manager for a file to read (Save false) or to write (Save true); empty when he
// cancelled. Tests put a chooser here that answers at once.
QString ChooseFile(QWidget* parent, bool Save, const QString& Caption, const QString& Start, const QString& Filter);
// A file to write, offered as Name in the home folder; a name typed without an ending gets Name's.
QString ChooseFileToWrite(QWidget* parent, const QString& Caption, const QString& Name, const QString& Filter);
using TFileChooser = std::function<QString(bool Save, const QString& Caption)>;
TFileChooser SetFileChooser(TFileChooser chooser);
