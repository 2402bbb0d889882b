#pragma once

#include "payments/Balances.h"
#include "payments/Payment.h"

#include <QDate>
#include <QString>
#include <QVector>

// What each buyer owes: every invoice against every payment from him, whether assigned to one of
// his invoices or not yet. A buyer is his INN (a company's branches owe as one), or his name for
// orders saved before orders kept the INN.
struct TDebt {
    QString buyer;
    QString inn;
    qint64 invoiced = 0;  // kopecks
    qint64 paid = 0;
    qint64 Owed() const { return invoiced - paid; }  // below 0: he paid ahead
    // His oldest invoice not paid in full, and its age in days; none when every one is.
    QString oldestCode;
    QDate oldestDate;
    int oldestAge = -1;
    int unpaidInvoices = 0;
};

// Every buyer with an invoice or a payment, the one who owes most first.
QVector<TDebt> DebtsOf(const QVector<TInvoice>& Invoices, const QVector<TPayment>& Payments, const QDate& Today);

// What is owed as the windows say it: "48 500,00", "переплата 1 000,00", "—".
QString OwedText(qint64 Owed);
