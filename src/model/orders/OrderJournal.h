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
};

// One entry per order (its code and number), the one saved last first.
QVector<TOrderSummary> SummarizeOrders(const QVector<QStringList>& Rows);

// The entries whose buyer, code or date holds Filter (letter case and "ё"/"е" do not matter).
QVector<TOrderSummary> FilterOrders(const QVector<TOrderSummary>& Orders, const QString& Filter);

// The order as saved: its buyer, date, number, code and lines, from its rows on the sheet.
TOrder OrderFromRows(const QVector<QStringList>& Rows, const QString& Code, const QString& Number);
