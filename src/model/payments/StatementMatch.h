#pragma once

#include "payments/Balances.h"
#include "payments/BankStatement.h"
#include "payments/Payment.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// What a bank statement's documents pay, worked out before anything is recorded, so that the
// manager sees it and may change it: each buyer's payment is matched only among that buyer's
// (payer's INN) invoices, first by the invoices its purpose names, else by the one unpaid invoice
// whose remaining sum it equals; what matches nothing is left for the manager.
namespace statement_match {

// Why a part goes where it does: named in the purpose, the sum equal to what the invoice owes, put
// there by the manager.
extern const QString kByPurpose;
extern const QString kBySum;
extern const QString kByHand;

// One part of a payment and why it went there.
struct TPart {
    QString code;
    qint64 sum = 0;
    QString why;  // "номер в назначении", "сумма совпала", "выбран вручную"
};

struct TItem {
    enum class State {
        New,       // to be recorded
        Recorded,  // the register has this document already
        Outgoing,  // money that went out of the account, or a document of no concern to it
    };
    bank_statement::TDocument document;
    State state = State::New;
    // The buyers' names with the payer's INN; empty: the payer is no buyer.
    QStringList buyers;
    QVector<TPart> parts;
    qint64 rest = 0;  // not assigned to an invoice
    // Why it is not (all) assigned, in the manager's words; empty when it is.
    QString note;
};

struct TPlan {
    QVector<TItem> items;
    QString account;  // the seller's account the statement is of
};

// The invoices' and buyers' side of the matching.
struct TBook {
    QVector<TInvoice> invoices;
    // The buyers' names by INN, from the register's buyer rows.
    QMultiHash<QString, QString> buyersByInn;
    // Payments recorded before.
    QVector<TPayment> recorded;
};
QMultiHash<QString, QString> BuyersByInn(const QVector<QStringList>& BuyerRows);

// The statement matched against the book. Raises AppError when the statement is not of the
// seller's account (OwnAccount, from the seller's requisites), naming both.
TPlan Match(const bank_statement::TStatement& Statement, const QString& OwnAccount, const TBook& Book);

// The invoices a payment's purpose names, in the order named: the digits after "счёт",
// "сч.", "счету", "счетам" and a "№" or "N" ("по счёту № 1171242", "сч. 1171242 от 17.12.2026",
// "счет N1171242", "счетам №№ 11, 12 и 13").
QStringList NamedInvoices(const QString& Purpose);

// The manager chose the invoice for an item (empty: none): the whole sum goes to it.
void Assign(TItem& Item, const QString& Code);

// The payments' parts to record: one per part, and one for the rest of each document.
QVector<TPayment> ToRecord(const TPlan& Plan, const QDateTime& At, int Manager);

// What recording the plan did, as the manager reads it: "проведено 12 на 1 234 567,89 руб., не
// разнесено 3, уже были 5". Recorded: the identities of the documents the register took; a new
// one it did not take (another manager's was there first) counts as one that was there.
QString Summary(const TPlan& Plan, const QSet<QString>& Recorded);
// The identity of an item's document, as its payments carry it.
QString IdentityOf(const TItem& Item);

}  // namespace statement_match
