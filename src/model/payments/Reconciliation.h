#pragma once

#include "payments/Balances.h"
#include "payments/Payment.h"

#include <QDate>
#include <QString>
#include <QVector>

// The reconciliation statement of one buyer for a period, as the seller's books have it: what the
// buyer owed when the period began, every invoice (his debit) and every payment (his credit) in it
// by date, the turnover, and what he owes at its end.
struct TReconciliation {
    struct Row {
        QDate date;
        QString document;  // "Счёт № 1171242 от 17.12.2026", "Оплата (п/п № 101 от 15.12.2026)"
        qint64 debit = 0;  // kopecks
        qint64 credit = 0;
    };
    QDate from, to;
    qint64 opening = 0;  // above 0: the buyer owes the seller; below: the seller owes the buyer
    QVector<Row> rows;
    qint64 debit = 0, credit = 0;
    qint64 Closing() const { return opening + debit - credit; }
};

// The buyer is the one whose invoices are Invoices (as the debts tell a buyer: his INN, or his
// name); his payments are those assigned to them and those from his INN assigned to none.
TReconciliation Reconcile(const QVector<TInvoice>& Invoices, const QVector<TPayment>& Payments, const QString& BuyerInn,
                          const QDate& From, const QDate& To);
// The invoices of the buyer a debt is of.
QVector<TInvoice> InvoicesOfBuyer(const QVector<TInvoice>& All, const QString& Inn, const QString& Name);

// Who owes whom at the period's end, in words for the statement's last line: "На 31.12.2026
// задолженность в пользу ООО «Тепло» составляет 48 500,00 руб. (Сорок восемь тысяч пятьсот рублей 00
// копеек)." or "На 31.12.2026 задолженности нет."
QString ClosingSentence(const TReconciliation& Statement, const QString& Seller, const QString& Buyer);
