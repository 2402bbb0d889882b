#include "session/PaymentWork.h"

#include "payments/BankStatement.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/Register.h"
#include "register/uCompany.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "session/uWorker.h"

#include <QDateTime>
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
    for (int i = 0; i < prepared.plan.items.size(); ++i)
        if (i != item)
            for (const statement_match::TPart& part : prepared.plan.items[i].parts)
                balances.Add(part.code, part.sum);
    QVector<TChoice> owing, paid;
    for (const TInvoice& invoice : prepared.book.invoices) {
        const bool payers = invoice.buyerInn.isEmpty() ? it.buyers.contains(invoice.buyer)
                                                       : invoice.buyerInn == it.document.payerInn;
        if (!payers || it.document.payerInn.isEmpty())
            continue;
        const qint64 owed = balances.Owed(invoice);
        TChoice choice{invoice.code, QString("№ %1 от %2: к оплате %3, осталось %4")
                                         .arg(invoice.code, FormatShortDate(invoice.date), KopecksMoney(invoice.toPay),
                                              KopecksMoney(owed))};
        (owed > 0 ? owing : paid) << choice;
    }
    return owing + paid;
}

QString Record(TSession& session, const statement_match::TPlan& plan)
{
    const int manager = session.Manager() ? int(session.Manager()->Number) : 0;
    const QVector<TPayment> recorded =
        session.Register()->RecordPayments(statement_match::ToRecord(plan, QDateTime::currentDateTime(), manager));
    QSet<QString> kept;
    for (const TPayment& p : recorded)
        kept.insert(p.Identity());
    return statement_match::Summary(plan, kept);
}

}  // namespace payment_work
