/*
 * Tells whether an order's PDF copy still matches its data, names the place of each copy and
 * composes the mail that carries them. PaperFingerprint digests the inputs, KeepFingerprint stores
 * the digest in a file beside the copy, and CopyIsCurrent compares that file with a digest passed
 * in. Both must get the same copy path, since the fingerprint's file name is derived from it.
 */
#include "document_generation/PaperArchive.h"

#include "orders/uOrder.h"
#include "platform/Formats.h"
#include "register/uCompany.h"

#include "document_generation/uDocuments.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSaveFile>

namespace {
// Hidden beside the copy: the folder the manager opens to attach papers by hand shows the papers.
QString fingerprintFile(const QString& copy)
{
    const QFileInfo info(copy);
    return info.path() + "/." + info.fileName() + ".made-from";
}

void addCompany(QCryptographicHash& hash, const TCompany& company)
{
    // The mark after each value keeps neighbours apart: "ab", "c" and "a", "bc" hash differently.
    for (const TCompany::Field& field : TCompany::Fields)
        hash.addData((company.*field.member + '\x1f').toUtf8());
    hash.addData("\x1e");
}
}  // namespace

QByteArray PaperFingerprint(const TOrder& Order, const TCompany& Seller, const TCompany& Buyer,
                            const TPaperSources& Sources, const QString& Template)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QStringList& row : Order.Rows())
        hash.addData((row.join('\x1f') + '\x1e').toUtf8());
    addCompany(hash, Seller);
    addCompany(hash, Buyer);
    // No rate is written as "-", so it never hashes like a rate of 0.
    hash.addData(QString("vat %1 %2 %3\x1e")
                     .arg(Sources.Vat.Rate ? QString::number(*Sources.Vat.Rate) : QString("-"))
                     .arg(Sources.Vat.Included)
                     .arg(Sources.Vat.Basis)
                     .toUtf8());
    hash.addData((Sources.Accountant + (Sources.Sample ? "\x1fsample" : "\x1fown") + '\x1e').toUtf8());
    QFile file(Template);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result().toHex();
}

void KeepFingerprint(const QString& Copy, const QByteArray& Fingerprint)
{
    // QSaveFile replaces the old file only on commit, so a failed or short write leaves the
    // earlier fingerprint whole.
    QSaveFile file(fingerprintFile(Copy));
    if (file.open(QIODevice::WriteOnly) && file.write(Fingerprint) == Fingerprint.size())
        file.commit();
}

bool CopyIsCurrent(const QString& Copy, const QByteArray& Fingerprint)
{
    QFile file(fingerprintFile(Copy));
    // A missing or unreadable fingerprint counts as out of date.
    return QFileInfo::exists(Copy) && file.open(QIODevice::ReadOnly) && file.readAll() == Fingerprint;
}

QString ArchiveFolder(const QString& DataFolder, const TOrder& Order)
{
    // The year is the order's, not today's: a 2023 order's paper made again in 2024 still lands in
    // 2023.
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
    // One arg call fills both places in a single pass, so a "%2" inside the code stays as typed.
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
    // Without an address no empty argument is passed.
    if (!To.isEmpty())
        arguments << To;
    return arguments;
}
