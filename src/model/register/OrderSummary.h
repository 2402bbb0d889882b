#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

// The saved orders as the orders sheet keeps them, one entry per order: what the "Заказы" window
// lists, filters and opens again.
struct TOrderSummary {
    QString Number;
    QString Date;
    QString Buyer;
    QString Code;
    int Lines = 0;
    double Total = 0;
    // Each line's quantity times price, which the VAT on top is reckoned from.
    QVector<double> LineSums;
    // Each line's quantity (0 where it does not read), which its shipments are counted against.
    QVector<quint32> LineAmounts;
    // False when a line's quantity or price cannot be read: Total then leaves it out.
    bool TotalKnown = true;
    // The buyer as the list's filter compares it (letter case and "ё" do not count), with the
    // buyer's INN and KPP.
    QString BuyerKey;
    // The buyer's INN and KPP as the order's rows keep them (empty for an older order).
    QString BuyerInn;
    QString BuyerKpp;
};

// The buyer of each order as a list shows it: the name, and the INN and KPP where orders of
// buyers with that one name are in the list.
QStringList BuyerLabelsOf(const QVector<TOrderSummary>& Orders);

// One entry per order (its code and number), the one saved last first.
QVector<TOrderSummary> SummarizeOrders(const QVector<QStringList>& Rows);

// The same entries kept up to date as orders are written and deleted, so that the list is not made
// again from every row of the register at each opening.
class TOrderSummaries {
public:
    // From the whole orders sheet.
    void Reset(const QVector<QStringList>& Rows);
    // An order's rows were put after the last row (rows of an order already there join it).
    void Written(const QVector<QStringList>& Rows);
    // The order's rows were deleted.
    void Deleted(const QString& Code, const QString& Number);
    // Saved last, first. The same list (shared) while nothing changed.
    QVector<TOrderSummary> Latest() const;
    // The rows the order has (0 for an order not there).
    int Lines(const QString& Code, const QString& Number) const;

private:
    using Key = std::pair<QString, QString>;  // code and number
    // Adds one row to its order's entry, the entry moved to the end when the row comes last.
    void Add(const QStringList& Row);

    qint64 next_ = 0;                  // the place the next entry takes
    QMap<qint64, TOrderSummary> byPlace_;  // entries by the place of their last row
    QHash<Key, qint64> placeOf_;
    mutable QVector<TOrderSummary> latest_;  // as last handed out
    mutable bool latestKnown_ = false;
};
