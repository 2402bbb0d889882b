/*
 * Moves the manager to a field that needs correcting and checks a window's texts before they go to
 * the register. The check stops at the first unfit field, says why and hands it to FocusField.
 */
#include "windows/FieldFocus.h"

#include "platform/WholeText.h"
#include "register/workbook/uDataBase.h"
#include "windows/uError.h"

#include <QComboBox>
#include <QLineEdit>

void FocusField(QWidget* field)
{
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    // A combo box has a line edit only when it is editable; any other widget just gets the focus.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void AllowLongTexts(QWidget& window)
{
    // Covers the fields that exist at the time of the call, nested ones included, so call it after
    // the window is built.
    for (QLineEdit* f : window.findChildren<QLineEdit*>())
        f->setMaxLength(16 * 1024 * 1024);
}

bool TextsFitACell(QWidget& window)
{
    for (QLineEdit* f : window.findChildren<QLineEdit*>())
        if (f->text().size() > TDataBase::MaxCellText) {
            ShowInfo(QString("Текст в поле слишком длинный: в ячейку базы данных помещается не больше %1 знаков. "
                             "Сократите его.")
                         .arg(TDataBase::MaxCellText));
            FocusField(f);
            return false;
        } else if (!IsWholeText(f->text())) {
            ShowInfo("В поле недопустимый знак (половина суррогатной пары): такой текст нельзя записать в базу "
                     "данных. Наберите его заново.");
            FocusField(f);
            return false;
        }
    return true;
}
