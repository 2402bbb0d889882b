#include "document_generation/PaymentCode.h"

#include "platform/Formats.h"
#include "register/uCompany.h"

namespace {

// The separators a reader takes after the header, in the order they are tried.
const QString kSeparators = QStringLiteral("|#;^~");

struct Field {
    const char* name;
    QString value;
    int limit;            // characters the format takes
    const char* caption;  // how the memo names it when it had to be shortened
};

}  // namespace

TPaymentCode MakePaymentCode(const TCompany& Seller, const QString& InvoiceCode, const QDate& Date, qint64 ToPayKopecks,
                             const QString& VatSentence)
{
    TPaymentCode code;
    QStringList lacking;
    if (Seller.settlement_account.simplified().isEmpty())
        lacking << "расчётного счёта";
    if (Seller.bik.simplified().isEmpty())
        lacking << "БИК";
    if (!lacking.isEmpty()) {
        code.Missing = QString("Счёт № %1 без QR-кода для оплаты: в данных своей компании нет %2.")
                           .arg(InvoiceCode, lacking.join(" и "));
        return code;
    }
    QString purpose = QString("Оплата по счёту № %1 от %2").arg(InvoiceCode, FormatShortDate(Date));
    const QString vat = VatSentence.simplified();
    if (!vat.isEmpty())
        purpose += "; " + vat.left(1).toUpper() + vat.mid(1);
    QList<Field> fields = {
        {"Name", Seller.name, 160, "название продавца"},
        {"PersonalAcc", Seller.settlement_account, 20, "расчётный счёт"},
        {"BankName", Seller.bank_name, 45, "название банка"},
        {"BIC", Seller.bik, 9, "БИК"},
        {"CorrespAcc", Seller.ks, 20, "корреспондентский счёт"},
        {"PayeeINN", Seller.inn, 12, "ИНН"},
        {"KPP", Seller.kpp, 9, "КПП"},
        {"Sum", ToPayKopecks > 0 ? QString::number(ToPayKopecks) : QString(), 18, "сумма"},
        {"Purpose", purpose, 210, "назначение платежа"},
    };
    QString all;
    for (Field& f : fields) {
        f.value = f.value.simplified();  // one line
        if (f.value.size() > f.limit) {
            code.Notes << QString("В QR-коде счёта № %1 %2 сокращено до %3 знаков: так велит формат кода.")
                              .arg(InvoiceCode, f.caption)
                              .arg(f.limit);
            f.value.truncate(f.limit);
        }
        all += f.value;
    }
    // A value may hold the usual "|": the format lets the code name another separator instead of
    // losing the character.
    QChar separator = kSeparators[0];
    for (QChar c : kSeparators)
        if (!all.contains(c)) {
            separator = c;
            break;
        }
    QStringList parts{"ST00012"};
    for (const Field& f : fields)
        if (!f.value.isEmpty())
            parts << QString(f.name) + "=" + QString(f.value).remove(separator);
    code.Payload = parts.join(separator);
    return code;
}
