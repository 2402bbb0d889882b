#pragma once

#include "orders/uOrder.h"
#include "register/OrderSummary.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The order as saved: its buyer, date, number, code and lines, from its rows on the sheet. A date,
// quantity or price that cannot be read raises AppError naming the order, the line and the text.
TOrder OrderFromRows(const QVector<QStringList>& Rows, const QString& Code, const QString& Number);
