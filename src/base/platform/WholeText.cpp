/*
 * Tests texts for lone surrogates and throws on those that hold one.
 */
#include "platform/WholeText.h"

#include "platform/AppError.h"

#include <QStringView>

bool IsWholeText(const QString& Text) { return QStringView(Text).isValidUtf16(); }

void RequireWholeText(const QString& Text)
{
    // The message quotes at most the first 80 UTF-16 units.
    if (!IsWholeText(Text))
        throw AppError(QString("Текст «%1» содержит недопустимый знак (половину суррогатной пары) и не может быть "
                               "записан в базу данных. Наберите его заново.")
                           .arg(Text.left(80)));
}
