#include "windows/FieldFocus.h"

#include <QComboBox>
#include <QLineEdit>

void FocusField(QWidget* field)
{
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void AllowLongTexts(const QList<QLineEdit*>& fields)
{
    for (QLineEdit* f : fields)
        f->setMaxLength(16 * 1024 * 1024);
}

QLineEdit* FirstTooLong(const QList<QLineEdit*>& fields, int limit)
{
    for (QLineEdit* f : fields)
        if (f->text().size() > limit)
            return f;
    return nullptr;
}

QString TooLongMessage(int limit)
{
    return QString("Текст в поле слишком длинный: в ячейку базы данных помещается не больше %1 знаков. Сократите его.")
        .arg(limit);
}
