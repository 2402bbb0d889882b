#pragma once

#include <QString>

// The order counter holds, as text, the last number handed out; both registers read it alike.
// Where names the counter for the manager who has to mend it ("лист 3, ячейка A1").

// The counter's value; an empty counter counts as EmptyValue. Raises AppError naming Where when
// it holds anything but a whole number from 0 up.
qint32 CounterValue(const QString& Text, qint32 EmptyValue, const QString& Where);

// The number after Last; raises AppError when Last is the largest there is.
qint32 NextOrderNumber(qint32 Last, const QString& Where);
