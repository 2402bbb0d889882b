#pragma once

#include "orders/Vat.h"
#include "payments/Payment.h"
#include "register/OrderSummary.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

// An order as a bill the buyer pays: its code (the invoice's number), what it asks with VAT, and
// whose it is.
struct TInvoice {
    QString code;
    QString number;
    QDate date;
    QString buyer;
    QString buyerInn;
    QString buyerKpp;
    qint64 toPay = 0;  // kopecks, VAT on top included where the seller adds it
    bool known = true;  // false: a line's quantity or price does not read, toPay leaves it out
};
QVector<TInvoice> InvoicesOf(const QVector<TOrderSummary>& Orders, const TVatSettings& Vat);

// The money that came in from buyers between From and To (both included), in kopecks.
qint64 PaidBetween(const QVector<TPayment>& Payments, const QDate& From, const QDate& To);

// What each invoice has been paid, from the payments' parts assigned to it.
class TBalances {
public:
    explicit TBalances(const QVector<TPayment>& Payments);
    qint64 Paid(const QString& Code) const { return paid_.value(Code); }
    // What the invoice still asks (0 once paid in full, never below).
    qint64 Owed(const TInvoice& Invoice) const { return std::max<qint64>(0, Invoice.toPay - Paid(Invoice.code)); }
    // A part assigned to the invoice meanwhile (a statement's earlier payment).
    void Add(const QString& Code, qint64 Sum) { paid_[Code] += Sum; }
    // As the orders' list shows it: "не оплачен", "частично: 48 500,00 из 148 500,50", "оплачен",
    // "переплата 1 000,00".
    QString StatusOf(const TInvoice& Invoice) const;

private:
    QHash<QString, qint64> paid_;
};
