/*
 * Makes an order's invoice, contract and shipment papers, keeps a PDF copy of each in the archive,
 * and opens a letter with such copies attached. MakeOrderPaper and CurrentCopies both go through
 * makeAndKeep, which stores a fingerprint of the paper's inputs with the PDF; CurrentCopies later
 * compares it to decide whether the copy can still be sent. Failing to make a paper raises an
 * error, while failing to keep its PDF only adds a note. Settings, register and office are reached
 * through the session, and nothing is remembered here between calls.
 */
#include "session/PaperWork.h"

#include "document_generation/PaperArchive.h"
#include "document_generation/UpdPaper.h"
#include "document_generation/uDocuments.h"
#include "office/Office.h"
#include "orders/uOrder.h"
#include "platform/AppError.h"
#include "platform/DetachedStart.h"
#include "register/uCompany.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "session/uWorker.h"
#include "register/Register.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// How long a mail launcher is watched for a failure before its letter counts as opened.
constexpr int kMailWatchMs = 3000;

QString templateOf(const TPaperSources& sources, TPaper paper)
{
    return paper == TPaper::Contract ? sources.ContractTemplate : sources.ScoreTemplate;
}

// The paper made into Document, its PDF copy kept with Fingerprint beside it; what the paper left
// out and a copy that could not be written go to Notes.
void makeAndKeep(TDocument& document, const QString& pdf, TPaper paper, const QByteArray& fingerprint,
                 QStringList& notes)
{
    // Making the paper stays outside the try, so its errors reach the caller. Only the folder, the
    // export and the fingerprint, which the open paper can do without, end as a note.
    if (paper == TPaper::Contract)
        document.MakeContract();
    else
        document.MakeScore();
    notes += document.Notes;
    try {
        if (!QDir().mkpath(QFileInfo(pdf).path()))
            throw AppError(QString("папку «%1» не удалось создать").arg(QFileInfo(pdf).path()));
        if (paper == TPaper::Contract)
            document.WordApp->exportPdf(pdf);
        else
            document.ExcelApp->exportPdf(pdf);
        // Comes after the export, so a failed export does not put the new fingerprint beside an
        // older PDF, which would then pass as current.
        KeepFingerprint(pdf, fingerprint);
    } catch (const AppError& e) {
        notes << QString("PDF-копия «%1» не сохранена: %2").arg(pdf, e.text());
    }
}

}  // namespace

QString ArchivedPaper(const QString& ProgramFolder, const TOrder& Order, TPaper Paper)
{
    return Paper == TPaper::Contract ? ArchivedContract(ProgramFolder, Order) : ArchivedInvoice(ProgramFolder, Order);
}

TMadePaper MakeOrderPaper(TSession& Session, const TOrder& Order, const TCompany& Buyer, TPaper Paper, bool Sample)
{
    TPaperSources sources = Session.Papers();
    sources.Sample = Sample;
    TCompany& seller = *Session.Settings().Company;
    TCompany buyer = Buyer;
    TOrder order = Order;
    const QByteArray fingerprint = PaperFingerprint(order, seller, buyer, sources, templateOf(sources, Paper));
    TDocument document(order, seller, buyer, sources);
    TMadePaper made;
    makeAndKeep(document, ArchivedPaper(Session.Settings().ProgramFolder, Order, Paper), Paper, fingerprint,
                made.notes);
    // The open paper is moved out of the document, which ends with this function; from here the
    // caller holds it and decides when to close it.
    made.score = std::move(document.ExcelApp);
    made.contract = std::move(document.WordApp);
    return made;
}

QString KeepPdfCopy(office::Workbook& paper, const QString& pdf, QStringList& notes)
{
    try {
        if (!QDir().mkpath(QFileInfo(pdf).path()))
            throw AppError(QString("папку «%1» не удалось создать").arg(QFileInfo(pdf).path()));
        paper.exportPdf(pdf);
        return pdf;
    } catch (const AppError& e) {
        notes << QString("PDF-копия «%1» не сохранена: %2").arg(pdf, e.text());
        return QString();
    }
}

TMadeUpd MakeShipmentPaper(TSession& Session, const TOrder& Order, const TCompany& Buyer, const TShipment& Shipment)
{
    const TPaperSources sources = Session.Papers();
    TParam& settings = Session.Settings();
    TUpdSources upd;
    upd.vat = settings.Vat;
    upd.accountant = settings.Accountant;
    upd.manager = Session.Manager() ? Session.Manager()->Name : QString();
    upd.payments = Session.Register()->Payments();
    TMadeUpd made;
    made.paper = MakeUpdPaper(*sources.Office(), settings.UpdTemplatePath(), sources.Visible, Shipment, Order,
                              *settings.Company, Buyer, upd, &made.notes);
    const QString pdf = ArchivedUpd(settings.ProgramFolder, Order, Shipment);
    // No fingerprint is kept for this PDF, unlike the invoice's and the contract's; CurrentCopies
    // takes it as it finds it.
    made.copy = KeepPdfCopy(*made.paper, pdf, made.notes);
    return made;
}

TPaperCopies CurrentCopies(TSession& Session, const TOrder& Order, const TCompany& Buyer)
{
    TPaperCopies copies;
    for (TPaper paper : {TPaper::Score, TPaper::Contract}) {
        const QString pdf = ArchivedPaper(Session.Settings().ProgramFolder, Order, paper);
        TPaperSources hidden = Session.Papers();
        hidden.Visible = false;
        TCompany buyer = Buyer;
        TOrder order = Order;
        TCompany& seller = *Session.Settings().Company;
        const QByteArray fingerprint = PaperFingerprint(order, seller, buyer, hidden, templateOf(hidden, paper));
        // A copy made before the order, its buyer, the seller, the VAT or the template changed
        // would tell the buyer something else than the register: it is made again.
        if (!CopyIsCurrent(pdf, fingerprint)) {
            // The old copy goes first, so that a file found after the making is a newly written
            // one. Left in place, a stale PDF would pass the existence check below when the export
            // fails.
            QFile::remove(pdf);
            // Made hidden for the copy alone, and closed: the manager asked for a letter.
            TDocument document(order, seller, buyer, hidden);
            makeAndKeep(document, pdf, paper, fingerprint, copies.notes);
            if (document.ExcelApp)
                document.ExcelApp->close();
            if (document.WordApp)
                document.WordApp->close();
            if (!QFileInfo::exists(pdf)) {
                // All or nothing: with a current invoice but a contract that could not be
                // exported, copies is emptied, missing names the contract's PDF, and the УПД are
                // not looked for.
                copies.missing = pdf;
                copies.copies.clear();
                return copies;
            }
        }
        copies.copies << pdf;
    }
    // The УПД of its shipments, as they were made when the goods left.
    const QFileInfo invoice(ArchivedPaper(Session.Settings().ProgramFolder, Order, TPaper::Score));
    // The pattern must match the whole name: for code 15, «15 УПД 2.pdf» is taken and «115 УПД
    // 2.pdf» is not. Without such files the list is simply empty, and nothing is reported missing.
    for (const QFileInfo& upd :
         QDir(invoice.path()).entryInfoList({Order.Code + " УПД *.pdf"}, QDir::Files, QDir::Name))
        copies.copies << upd.filePath();
    return copies;
}

QString MailCommand() { return qEnvironmentVariable("ORDERDESK_MAIL_COMMAND", "xdg-email"); }

TLetter OpenLetter(const QString& Command, const TOrder& Order, const TCompany& Buyer, const QString& ManagerName,
                   const QStringList& Copies)
{
    return OpenMail(Command, MailOfPapers(Order, Buyer, ManagerName, Copies));
}

TLetter OpenMail(const QString& Command, const TPapersMail& mail)
{
    const TDetachedStart start = StartDetachedAndWatch(Command, mail.Arguments(), kMailWatchMs);
    TLetter letter;
    letter.opened = start.started;
    letter.failure = start.failure;
    // Set whether or not the launcher started: a letter can be opened and still have no addressee.
    letter.toNobody = mail.To.isEmpty();
    return letter;
}
