#pragma once

#include <QString>
#include <QStringList>

class TCompany;
class TOrder;
struct TPaperSources;

// The papers' PDF copies, kept in the data folder by year: documents/Архив/<year>/<code> Счёт.pdf
// and "<code> Договор.pdf". A paper made again replaces its copy.
QString ArchiveFolder(const QString& DataFolder, const TOrder& Order);
QString ArchivedInvoice(const QString& DataFolder, const TOrder& Order);
QString ArchivedContract(const QString& DataFolder, const TOrder& Order);

// What a paper is made from, as one fingerprint: the order's rows, both parties, the VAT, the
// accountant, whether it is a sample, and the bytes of the template. A PDF copy keeps the one it
// was made from beside it; a copy whose fingerprint differs is out of date.
QByteArray PaperFingerprint(const TOrder& Order, const TCompany& Seller, const TCompany& Buyer,
                            const TPaperSources& Sources, const QString& Template);
void KeepFingerprint(const QString& Copy, const QByteArray& Fingerprint);
// The copy exists and was made from exactly this.
bool CopyIsCurrent(const QString& Copy, const QByteArray& Fingerprint);

// A new message in the manager's mail program with an order's papers for its buyer.
struct TPapersMail {
    QString To;  // the buyer's e-mail from the register; may be empty
    QString Subject;
    QString Body;
    QStringList Attachments;
    // The arguments for xdg-email (or a command that takes the same).
    QStringList Arguments() const;
};
TPapersMail MailOfPapers(const TOrder& Order, const TCompany& Buyer, const QString& ManagerName,
                         const QStringList& Attachments);
