#pragma once

#include "payments/Balances.h"
#include "payments/Debts.h"
#include "payments/Reconciliation.h"
#include "payments/StatementMatch.h"
#include "register/uCompany.h"
#include "session/PaperWork.h"

#include <QString>
#include <QStringList>

#include <memory>

class TRegister;
class TSession;
namespace office {
class Workbook;
}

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
// The same for a payer (his INN, and the names of the buyers with it) against Balances.
QVector<TChoice> InvoicesOfPayer(const statement_match::TBook& Book, const QString& PayerInn,
                                 const QStringList& BuyerNames, const TBalances& Balances);

// Records what the plan (as the manager left it) pays, all or none, and says what was done:
// "проведено 12 на 1 234 567,89 руб., не разнесено 3, уже были 5". A document another manager
// recorded meanwhile counts as one that was there.
QString Record(TSession& Session, const statement_match::TPlan& Plan);

// The reconciliation statement of the buyer a debt is of, for a period: made in the papers' office
// as the settings show papers, its PDF copy kept in the archive. Notes: a copy that could not be
// kept. Raises AppError when the paper cannot be made.
struct TMadeReconciliation {
    TReconciliation statement;
    TCompany buyer;  // as the register has him (his name alone for a payer who is no buyer)
    std::unique_ptr<office::Workbook> paper;
    QString copy;  // the PDF copy; empty when it could not be kept
    QStringList notes;
};
TMadeReconciliation MakeReconciliation(TSession& Session, const TDebt& Debt, const QDate& From, const QDate& To);

// A new letter to the buyer with the statement's PDF copy.
TLetter SendReconciliation(const TMadeReconciliation& Made, const QString& ManagerName);

}  // namespace payment_work
