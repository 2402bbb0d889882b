#include "document_generation/PaperArchive.h"

#include "orders/uOrder.h"
#include "platform/Formats.h"
#include "register/uCompany.h"

#include <QDir>

QString ArchiveFolder(const QString& DataFolder, const TOrder& Order)
{
    return QDir(DataFolder).filePath(QString("documents/Архив/%1").arg(Order.Date.year()));
}

QString ArchivedInvoice(const QString& DataFolder, const TOrder& Order)
{
    return ArchiveFolder(DataFolder, Order) + "/" + Order.Code + " Счёт.pdf";
}

QString ArchivedContract(const QString& DataFolder, const TOrder& Order)
{
    return ArchiveFolder(DataFolder, Order) + "/" + Order.Code + " Договор.pdf";
}

TPapersMail MailOfPapers(const TOrder& Order, const TCompany& Buyer, const QString& ManagerName,
                         const QStringList& Attachments)
{
    TPapersMail mail;
    mail.To = Buyer.email.trimmed();
    mail.Subject = QString("Счёт и договор № %1 от %2").arg(Order.Code, FormatShortDate(Order.Date));
    mail.Body = QString("Здравствуйте!\n\nНаправляем счёт на оплату и договор купли-продажи № %1 от %2: оба "
                        "документа — во вложении.\n\nС уважением,\n%3")
                    .arg(Order.Code, FormatShortDate(Order.Date), ManagerName);
    mail.Attachments = Attachments;
    return mail;
}

QStringList TPapersMail::Arguments() const
{
    QStringList arguments{"--utf8", "--subject", Subject, "--body", Body};
    for (const QString& file : Attachments)
        arguments << "--attach" << file;
    if (!To.isEmpty())
        arguments << To;
    return arguments;
}
