#pragma once

#include "orders/OrderJournal.h"
#include "orders/Vat.h"
#include "payments/Balances.h"
#include "shipments/Shipping.h"

#include <QDate>

#include <QAbstractTableModel>
#include <QVector>

// The "Заказы" list as a table the view reads row by row as it shows them: number, code, date,
// buyer, lines, total. Narrowing it by a filter keeps the entries and changes only which are
// shown, so neither the opening nor a key typed builds an item per order.
class TOrdersModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The entries, the one saved last first; every one shown. False when they are the list
    // shown already (the register handed out the same one: nothing changed).
    bool SetOrders(QVector<TOrderSummary> Orders);
    // The seller's VAT: the sum column shows what the buyer pays, and its heading says with which.
    void SetVat(const TVatSettings& Vat);
    // What each order is paid; an unpaid one waits DueDays from its date before it shows
    // overdue on Today.
    void SetPayments(TBalances Paid, const QDate& Today, int DueDays);
    // What each order shipped.
    void SetShipments(TShipped Shipped);
    // Shows the entries whose buyer, code or date holds Filter (letter case and "ё"/"е" do not
    // matter); all of them for an empty one. UnpaidOnly: only those not paid in full;
    // PaidNotShipped: only those paid in full and not shipped whole.
    void SetFilter(const QString& Filter, bool UnpaidOnly = false, bool PaidNotShipped = false);
    // The entry shown at `row`; null outside the rows shown.
    const TOrderSummary* At(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVector<TOrderSummary> orders_;
    QStringList buyers_;     // each entry's buyer, namesakes told apart
    QVector<int> shown_;     // entries shown, in order
    QString filter_;         // what they are narrowed by, as compared
    bool unpaidOnly_ = false;
    bool paidNotShipped_ = false;
    TShipped shipped_{{}};
    TVatSettings vat_;
    TBalances paid_{{}};
    QDate today_;
    int dueDays_ = 0;
    // Shows the entries filter_ and unpaidOnly_ let through.
    void Narrow();
    // What the buyer pays for the entry, in kopecks.
    qint64 ToPay(const TOrderSummary& Order) const;
    // The days since an unpaid entry's date (-1: paid in full, or no date to count from).
    int DaysUnpaid(const TOrderSummary& Order) const;
};
