#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TCompany;
class TOrder;
class TSession;
namespace office {
class TextDocument;
class Workbook;
}  // namespace office

// Making an order's papers and handing them to the buyer's letter, apart from the windows that
// ask the manager and show what came of it.

enum class TPaper { Contract, Score };

// The paper's PDF copy in the order's archive folder.
QString ArchivedPaper(const QString& ProgramFolder, const TOrder& Order, TPaper Paper);

// One paper made for Buyer, left open as the settings show papers (a sample when Sample), and its
// PDF copy kept in the archive with what it was made from beside it. Notes: what the paper left
// out, and a copy that could not be kept (the paper itself is made all the same). Raises AppError
// when the paper cannot be made.
struct TMadePaper {
    std::unique_ptr<office::Workbook> score;
    std::unique_ptr<office::TextDocument> contract;
    QStringList notes;
};
TMadePaper MakeOrderPaper(TSession& Session, const TOrder& Order, const TCompany& Buyer, TPaper Paper, bool Sample);

// A paper's PDF copy written to Pdf (its folder made); empty, and why in Notes, when it could not be.
QString KeepPdfCopy(office::Workbook& Paper, const QString& Pdf, QStringList& Notes);

// The УПД of one of the order's shipments, made for Buyer and left open as the settings show
// papers, its PDF copy kept in the archive. Notes: a unit printed without its code, a copy that
// could not be kept. Raises AppError when the paper cannot be made.
struct TShipment;
struct TMadeUpd {
    std::unique_ptr<office::Workbook> paper;
    QString copy;  // empty when it could not be kept
    QStringList notes;
};
TMadeUpd MakeShipmentPaper(TSession& Session, const TOrder& Order, const TCompany& Buyer, const TShipment& Shipment);

// The order's PDF copies for a letter: a copy made from what the order, its buyer, the seller, the
// VAT and the template are now is kept; any other is made again, hidden, and closed. Copies: the
// invoice's and the contract's when both are there, and the УПД of its shipments kept in the
// archive; else Missing names the first that could not be made, and Notes say why.
struct TPaperCopies {
    QStringList copies;
    QString missing;
    QStringList notes;
};
TPaperCopies CurrentCopies(TSession& Session, const TOrder& Order, const TCompany& Buyer);

// The program that opens a new letter: ORDERDESK_MAIL_COMMAND, else xdg-email.
QString MailCommand();

// A new letter to Buyer in the manager's mail program with Copies attached. Opened, or the
// launcher's own words of why not (watched for a moment: one without a mail program to hand the
// letter to fails at once).
struct TLetter {
    bool opened = false;
    QString failure;
    bool toNobody = false;  // the buyer has no e-mail in the register: the letter has no addressee
};
TLetter OpenLetter(const QString& Command, const TOrder& Order, const TCompany& Buyer, const QString& ManagerName,
                   const QStringList& Copies);
// The same for any letter.
struct TPapersMail;
TLetter OpenMail(const QString& Command, const TPapersMail& Mail);
