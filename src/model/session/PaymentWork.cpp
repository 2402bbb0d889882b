/*
 * Turns a bank statement file into recorded payments, and makes and mails a buyer's reconciliation
 * statement. Prepare reads the file and matches it against a book of invoices, buyers and payments
 * taken from the register; the resulting plan is only a proposal, and InvoicesFor offers the
 * invoices one of its items could be put to. The plan's payments reach the register only through
 * Record. Reconciliation is a separate path: MakeReconciliation builds the paper and its PDF, and
 * SendReconciliation puts that PDF into a letter.
 */
#include "session/PaymentWork.h"

#include "document_generation/PaperArchive.h"
#include "document_generation/ReconciliationPaper.h"
#include "document_generation/uDocuments.h"
#include "office/Office.h"
#include "payments/BankStatement.h"
#include "session/PaperWork.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/Register.h"
#include "register/uCompany.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "session/uWorker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSet>

namespace payment_work {

statement_match::TBook BookOf(TRegister& reg, const TVatSettings& vat)
{
    statement_match::TBook book;
    book.invoices = InvoicesOf(reg.OrderSummaries(), vat);
    book.buyersByInn = statement_match::BuyersByInn(reg.BuyerRows());
    book.recorded = reg.Payments();
    return book;
}

TPrepared Prepare(TSession& session, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QString("Не удалось открыть выписку «%1»: %2.").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll has no way to report an error itself: a read that breaks off gives the bytes so far,
    // so the file's state is checked before they are parsed.
    if (file.error() != QFileDevice::NoError)
        throw AppError(QString("Не удалось прочитать выписку «%1»: %2.").arg(path, file.errorString()));
    bank_statement::TStatement statement;
    try {
        statement = bank_statement::Read(bytes);
    } catch (const AppError& e) {
        throw AppError(QString("Файл «%1». %2").arg(path, e.text()));
    }
    TParam& settings = session.Settings();
    TPrepared prepared;
    prepared.book = BookOf(*session.Register(), settings.Vat);
    prepared.plan = statement_match::Match(statement, settings.Company->settlement_account, prepared.book);
    return prepared;
}

QVector<TChoice> InvoicesFor(const TPrepared& prepared, int item)
{
    const statement_match::TItem& it = prepared.plan.items.value(item);
    TBalances balances(prepared.book.recorded);
    // The other items' parts count as paid and this item's own do not, so its money is free to be
    // put elsewhere. With 1000 to pay, 300 recorded, 200 from another item and 500 from this one,
    // the invoice shows 500 left, not 0.
    for (int i = 0; i < prepared.plan.items.size(); ++i)
        if (i != item)
            for (const statement_match::TPart& part : prepared.plan.items[i].parts)
                balances.Add(part.code, part.sum);
    return InvoicesOfPayer(prepared.book, it.document.payerInn, it.buyers, balances);
}

QVector<TChoice> InvoicesOfPayer(const statement_match::TBook& book, const QString& inn, const QStringList& names,
                                 const TBalances& balances)
{
    QVector<TChoice> owing, paid;
    if (inn.isEmpty())
        return {};
    for (const TInvoice& invoice : book.invoices) {
        // The name decides only when the invoice has no INN; an invoice with a different INN is
        // left out even if the buyer's name is the same.
        const bool payers = invoice.buyerInn.isEmpty() ? names.contains(invoice.buyer) : invoice.buyerInn == inn;
        if (!payers)
            continue;
        const qint64 owed = balances.Owed(invoice);
        TChoice choice{invoice.code, QString("№ %1 от %2: к оплате %3, осталось %4")
                                         .arg(invoice.code, FormatShortDate(invoice.date), KopecksMoney(invoice.toPay),
                                              KopecksMoney(owed))};
        (owed > 0 ? owing : paid) << choice;
    }
    // Invoices still owing come before those paid or overpaid, each group in the book's order:
    // balances of 0, 500 and -20 are listed as 500, 0, -20.
    return owing + paid;
}

QString Record(TSession& session, const statement_match::TPlan& plan)
{
    const int manager = session.Manager() ? int(session.Manager()->Number) : 0;
    const QVector<TPayment> recorded =
        session.Register()->RecordPayments(statement_match::ToRecord(plan, QDateTime::currentDateTime(), manager));
    QSet<QString> kept;
    // The summary is told which payments the register gave back, not which were handed to it, so
    // it can speak of what was really recorded.
    for (const TPayment& p : recorded)
        kept.insert(p.Identity());
    return statement_match::Summary(plan, kept);
}

TMadeReconciliation MakeReconciliation(TSession& session, const TDebt& debt, const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || from > to)
        throw AppError("Укажите период акта сверки: его начало не позже конца.");
    TRegister& reg = *session.Register();
    TParam& settings = session.Settings();
    TMadeReconciliation made;
    const QVector<TInvoice> invoices = InvoicesOfBuyer(InvoicesOf(reg.OrderSummaries(), settings.Vat), debt.inn, debt.buyer);
    made.statement = Reconcile(invoices, reg.Payments(), debt.inn, from, to);
    // His requisites from the register: the first buyer with his INN (or his name).
    made.buyer.name = debt.buyer;
    // The debt's name and INN stand when no row matches, so the paper, its archive path and the
    // letter still have a buyer; a matching row replaces them whole.
    made.buyer.inn = debt.inn;
    for (const QStringList& row : reg.BuyerRows()) {
        TCompany c;
        c.FromRegisterRow(row);
        if (debt.inn.isEmpty() ? c.name == debt.buyer : c.inn.trimmed() == debt.inn) {
            made.buyer = c;
            break;
        }
    }
    const TPaperSources sources = session.Papers();
    made.paper = MakeReconciliationPaper(*sources.Office(), settings.ReconciliationTemplatePath(), sources.Visible,
                                         made.statement, *settings.Company, made.buyer);
    const QString pdf = ArchivedReconciliation(settings.ProgramFolder, made.statement, made.buyer);
    made.copy = KeepPdfCopy(*made.paper, pdf, made.notes);
    return made;
}

TLetter SendReconciliation(const TMadeReconciliation& made, const QString& manager)
{
    TPapersMail mail;
    // An address of spaces only becomes empty here, which OpenMail reports as a letter to nobody.
    mail.To = made.buyer.email.trimmed();
    const QString period = QString("с %1 по %2").arg(FormatShortDate(made.statement.from), FormatShortDate(made.statement.to));
    mail.Subject = QString("Акт сверки за период %1").arg(period);
    mail.Body = QString("Здравствуйте!\n\nНаправляем акт сверки взаимных расчётов за период %1: он во вложении. "
                        "Просим подписать его и вернуть нам экземпляр.\n\nС уважением,\n%2")
                    .arg(period, manager);
    mail.Attachments = QStringList{made.copy};
    return OpenMail(MailCommand(), mail);
}

}  // namespace payment_work
