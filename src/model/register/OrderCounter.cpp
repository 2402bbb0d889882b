/*
 * Reads the order counter's text as a number and steps such a number by one, keeping no state
 * between calls. Both functions raise AppError instead of giving a doubtful number, and Where only
 * goes into its text.
 */
#include "register/OrderCounter.h"

#include "platform/AppError.h"
#include "platform/Formats.h"

#include <limits>

qint32 CounterValue(const QString& Text, qint32 EmptyValue, const QString& Where)
{
    if (Text.isEmpty())
        return EmptyValue;
    qint32 value = 0;
    // A negative number would come back as some four billion in the order's code.
    if (!ParseWhole(Text, value) || value < 0)
        throw AppError(QString("Счётчик заказов в базе данных (%1) не является числом: «%2». "
                               "Исправьте его и сохраните заказ снова.")
                           .arg(Where, Text));
    return value;
}

qint32 NextOrderNumber(qint32 Last, const QString& Where)
{
    // Tested before the addition, because adding 1 to the largest qint32 would overflow, which is
    // undefined in C++.
    if (Last == std::numeric_limits<qint32>::max())
        throw AppError(QString("Счётчик заказов в базе данных (%1) дошёл до наибольшего номера. Начните "
                               "нумерацию заново: впишите туда меньшее число.")
                           .arg(Where));
    return Last + 1;
}
