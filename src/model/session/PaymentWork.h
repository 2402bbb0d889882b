#pragma once

#include "payments/Balances.h"
#include "payments/StatementMatch.h"

#include <QString>

class TRegister;
class TSession;

// The day's payments as the windows use them: a statement loaded, matched and recorded; what
// each order is paid.
namespace payment_work {

// What the matching needs of the register: every order as an invoice with the seller's VAT, the
// buyers by INN, the payments recorded.
statement_match::TBook BookOf(TRegister& Register, const TVatSettings& Vat);

// A statement matched against the register, for the manager to see before anything is recorded,
// with what it was matched against.
struct TPrepared {
    statement_match::TPlan plan;
    statement_match::TBook book;
};
// Reads the statement file at Path and matches it. Raises AppError naming the file and what is
// wrong.
TPrepared Prepare(TSession& Session, const QString& Path);

// The invoices a payment may go to, as the manager chooses among them: the payer's, each with
// what it still owes after the payments recorded and the plan's other items; unpaid ones first.
struct TChoice {
    QString code;
    QString text;  // "№ 1171242 от 17.12.2026: к оплате 148 500,50, осталось 48 500,50"
};
QVector<TChoice> InvoicesFor(const TPrepared& Prepared, int Item);

// Records what the plan (as the manager left it) pays, all or none, and says what was done:
// "проведено 12 на 1 234 567,89 руб., не разнесено 3, уже были 5". A document another manager
// recorded meanwhile counts as one that was there.
QString Record(TSession& Session, const statement_match::TPlan& Plan);

}  // namespace payment_work
