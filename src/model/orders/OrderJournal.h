#pragma once

#include "orders/uOrder.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The saved orders as the orders sheet keeps them, one entry per order: what the "Заказы" window
// lists, filters and opens again.
struct TOrderSummary {
    QString Number;
    QString Date;
    QString Buyer;
    QString Code;
    int Lines = 0;
    double Total = 0;
    // False when a line's quantity or price cannot be read: Total then leaves it out.
    bool TotalKnown = true;
};


// One entry per order (its code and number), the one saved last first.
QVector<TOrderSummary> SummarizeOrders(const QVector<QStringList>& Rows);

// The order as saved: its buyer, date, number, code and lines, from its rows on the sheet. A date,
// quantity or price that cannot be read raises AppError naming the order, the line and the text.
TOrder OrderFromRows(const QVector<QStringList>& Rows, const QString& Code, const QString& Number);
