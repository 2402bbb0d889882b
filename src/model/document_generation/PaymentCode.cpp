#include "document_generation/PaymentCode.h"

#include "platform/Formats.h"
#include "register/uCompany.h"

namespace {

// A field's value as the format allows it: one line, no separator inside.
QString field(const QString& value) { return value.simplified().remove('|'); }

}  // namespace

TPaymentCode MakePaymentCode(const TCompany& Seller, const QString& InvoiceCode, const QDate& Date, qint64 ToPayKopecks,
                             const QString& VatSentence)
{
    TPaymentCode code;
    QStringList lacking;
    if (field(Seller.settlement_account).isEmpty())
        lacking << "расчётного счёта";
    if (field(Seller.bik).isEmpty())
        lacking << "БИК";
    if (!lacking.isEmpty()) {
        code.Missing = QString("Счёт № %1 без QR-кода для оплаты: в данных своей компании нет %2.")
                           .arg(InvoiceCode, lacking.join(" и "));
        return code;
    }
    QString purpose = QString("Оплата по счёту № %1 от %2").arg(InvoiceCode, FormatShortDate(Date));
    if (!VatSentence.isEmpty())
        purpose += "; " + VatSentence.left(1).toUpper() + VatSentence.mid(1);
    const QList<QPair<QString, QString>> fields = {
        {"Name", Seller.name},          {"PersonalAcc", Seller.settlement_account},
        {"BankName", Seller.bank_name}, {"BIC", Seller.bik},
        {"CorrespAcc", Seller.ks},      {"PayeeINN", Seller.inn},
        {"KPP", Seller.kpp},            {"Sum", ToPayKopecks > 0 ? QString::number(ToPayKopecks) : QString()},
        {"Purpose", purpose},
    };
    QStringList parts{"ST00012"};
    for (const auto& [name, value] : fields)
        if (!field(value).isEmpty())
            parts << name + "=" + field(value);
    code.Payload = parts.join('|');
    return code;
}
