/*
 * Sends modal dialogs and file choices through replaceable functions, falling back to the real Qt
 * dialogs while none is set. Each setter returns the function it replaced, so that a caller can
 * put it back.
 */
#include "windows/Modal.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
TModalRunner& runner()
{
    static TModalRunner current;
    return current;
}
}  // namespace

int ShowModal(QDialog& dialog) { return runner() ? runner()(dialog) : dialog.exec(); }

TModalRunner SetModalRunner(TModalRunner next)
{
    TModalRunner previous = std::move(runner());
    runner() = std::move(next);
    return previous;
}

namespace {
TFileChooser& chooser()
{
    static TFileChooser current;
    return current;
}
}  // namespace

QString ChooseFile(QWidget* parent, bool Save, const QString& Caption, const QString& Start, const QString& Filter)
{
    // A chooser set here sees only the direction and the caption; the start path and the filter
    // matter to the Qt dialogs alone.
    if (chooser())
        return chooser()(Save, Caption);
    return Save ? QFileDialog::getSaveFileName(parent, Caption, Start, Filter)
                : QFileDialog::getOpenFileName(parent, Caption, Start, Filter);
}

QString ChooseFileToWrite(QWidget* parent, const QString& Caption, const QString& Name, const QString& Filter)
{
    QString file = ChooseFile(parent, true, Caption, QDir::home().filePath(Name), Filter);
    // With Name "list.pdf", a typed "march" becomes "march.pdf", while "march.txt" stays as it is.
    // An empty path means cancelled and must stay empty.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += "." + QFileInfo(Name).suffix();
    return file;
}

TFileChooser SetFileChooser(TFileChooser next)
{
    TFileChooser previous = std::move(chooser());
    chooser() = std::move(next);
    return previous;
}
