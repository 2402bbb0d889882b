#include "windows/PaperMaker.h"

#include "document_generation/uDocuments.h"
#include "office/Office.h"
#include "orders/uOrder.h"
#include "register/BuyerChanges.h"
#include "register/Register.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "windows/uError.h"
#include "document_generation/PaperArchive.h"
#include "platform/AppError.h"
#include "platform/DetachedStart.h"
#include "session/uWorker.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// How long a mail launcher is watched for a failure before its letter counts as opened.
constexpr int kMailWatchMs = 3000;

QString ArchivedPaper(const QString& folder, const TOrder& order, TPaper paper)
{
    return paper == TPaper::Contract ? ArchivedContract(folder, order) : ArchivedInvoice(folder, order);
}

void Make(TDocument& document, TPaper paper)
{
    if (paper == TPaper::Contract)
        document.MakeContract();
    else
        document.MakeScore();
}

QString TemplateOf(const TPaperSources& sources, TPaper paper)
{
    return paper == TPaper::Contract ? sources.ContractTemplate : sources.ScoreTemplate;
}

// The paper's PDF copy in the archive with what it was made from beside it, and what the paper
// left out, in the memo. A copy that cannot be written is said there too: the paper itself is made
// all the same.
void Keep(TSession& session, TDocument& document, const TOrder& order, TPaper paper, const QByteArray& fingerprint)
{
    for (const QString& note : document.Notes)
        session.Note(note);
    const QString pdf = ArchivedPaper(session.Settings().ProgramFolder, order, paper);
    try {
        if (!QDir().mkpath(QFileInfo(pdf).path()))
            throw AppError(QString("папку «%1» не удалось создать").arg(QFileInfo(pdf).path()));
        if (paper == TPaper::Contract)
            document.WordApp->exportPdf(pdf);
        else
            document.ExcelApp->exportPdf(pdf);
        KeepFingerprint(pdf, fingerprint);
    } catch (const AppError& e) {
        session.Note(QString("PDF-копия «%1» не сохранена: %2").arg(pdf, e.text()));
    }
}

// The buyer the order was saved for; an older order under a name several buyers share asks which.
// Nothing, and said when the buyer is not in the register, when there is none.
std::optional<TCompany> buyerOf(TSession& session, TOrder& order)
{
    const TOrderBuyer found = BuyerOfOrder(*session.Register(), order, AskChoice);
    if (found.NotFound)
        ShowInfo("Выбранная компания не найдена в базе данных");
    return found.Buyer;
}

// Whether the papers are to be made, and as a sample: until the seller's requisites are the
// manager's own, a paper would ask a buyer to pay a made-up account.
std::optional<bool> asSample(TSession& session)
{
    const QString why = session.Settings().SellerNotReady();
    if (why.isEmpty())
        return false;
    switch (AskYesNoCancel(QString("Реквизиты продавца — ещё не реквизиты вашей компании: %1. Пока это так, счёт и "
                                   "договор выходят образцом: с надписью «ОБРАЗЕЦ» и без QR-кода для оплаты.\n\n"
                                   "Открыть настройки продавца, чтобы ввести свои реквизиты?\n\n"
                                   "«Да» — открыть настройки, «Нет» — сделать образец, «Отмена» — ничего не делать.")
                               .arg(why))) {
    case TAnswer::Yes:
        if (session.OpenSellerSettings)
            session.OpenSellerSettings();
        return std::nullopt;
    case TAnswer::No:
        return true;
    case TAnswer::Cancel:
        break;
    }
    return std::nullopt;
}

}  // namespace

bool MakePaper(TSession& Session, TOrder& Order, TCompany& Buyer, TPaper Paper, std::unique_ptr<office::Workbook>& Score,
               std::unique_ptr<office::TextDocument>& Contract)
{
    const std::optional<TCompany> known = buyerOf(Session, Order);
    if (!known)
        return false;
    const std::optional<bool> sample = asSample(Session);
    if (!sample)
        return false;
    Buyer = *known;
    TPaperSources sources = Session.Papers();
    sources.Sample = *sample;
    TCompany& seller = *Session.Settings().Company;
    const QByteArray fingerprint = PaperFingerprint(Order, seller, Buyer, sources, TemplateOf(sources, Paper));
    TDocument document(Order, seller, Buyer, sources);
    Make(document, Paper);
    Keep(Session, document, Order, Paper, fingerprint);
    if (Paper == TPaper::Contract)
        Contract = std::move(document.WordApp);
    else
        Score = std::move(document.ExcelApp);
    return true;
}

bool SendPapers(TSession& Session, TOrder& Order)
{
    const std::optional<TCompany> buyer = buyerOf(Session, Order);
    if (!buyer)
        return false;
    const QString command = qEnvironmentVariable("ORDERDESK_MAIL_COMMAND", "xdg-email");
    if (QStandardPaths::findExecutable(command).isEmpty()) {
        ShowInfo(QString("Не найдена программа «%1», которая открывает новое письмо в почтовой программе. "
                         "Установите пакет xdg-utils.")
                     .arg(command));
        return false;
    }
    // A letter asks the buyer to pay: a sample is never sent.
    if (const QString why = Session.Settings().SellerNotReady(); !why.isEmpty()) {
        if (AskYesNo(QString("Письмо не открыто: %1, а образец документов покупателю не отправляется.\n\nОткрыть "
                             "настройки продавца, чтобы ввести реквизиты своей компании?")
                         .arg(why),
                     TAnswer::Yes) == TAnswer::Yes &&
            Session.OpenSellerSettings)
            Session.OpenSellerSettings();
        return false;
    }
    const QString folder = Session.Settings().ProgramFolder;
    QStringList copies;
    for (TPaper paper : {TPaper::Score, TPaper::Contract}) {
        const QString pdf = ArchivedPaper(folder, Order, paper);
        TPaperSources hidden = Session.Papers();
        hidden.Visible = false;
        TCompany known = *buyer;
        TCompany& seller = *Session.Settings().Company;
        const QByteArray fingerprint = PaperFingerprint(Order, seller, known, hidden, TemplateOf(hidden, paper));
        // A copy made before the order, its buyer, the seller, the VAT or the template changed
        // would tell the buyer something else than the register: it is made again.
        if (!CopyIsCurrent(pdf, fingerprint)) {
            QFile::remove(pdf);
            // Made hidden for the copy alone, and closed: the manager asked for a letter.
            TDocument document(Order, seller, known, hidden);
            Make(document, paper);
            Keep(Session, document, Order, paper, fingerprint);
            if (document.ExcelApp)
                document.ExcelApp->close();
            if (document.WordApp)
                document.WordApp->close();
            if (!QFileInfo::exists(pdf)) {
                ShowInfo(QString("Письмо не открыто: нет PDF-копии «%1» (причина — в окне программы).").arg(pdf));
                return false;
            }
        }
        copies << pdf;
    }
    const TPapersMail mail = MailOfPapers(Order, *buyer, Session.Manager() ? Session.Manager()->Name : QString(), copies);
    // A launcher without a mail program to hand the letter to fails at once: watched for a moment,
    // it is heard instead of failing in silence.
    const TDetachedStart start = StartDetachedAndWatch(command, mail.Arguments(), kMailWatchMs);
    if (!start.started) {
        if (AskYesNo(QString("Не удалось открыть новое письмо: «%1» ответил: %2.\n\nДокументы сохранены в PDF. "
                             "Открыть папку с ними, чтобы приложить их к письму вручную?")
                         .arg(command, start.failure),
                     TAnswer::Yes) == TAnswer::Yes)
            OpenPapersFolder(Session, Order);
        return false;
    }
    // Said where the manager pressed the button, not in the main window's memo behind it.
    if (mail.To.isEmpty())
        ShowInfo(QString("У покупателя «%1» нет адреса e-mail в базе: письмо открыто без адресата. Впишите адрес в "
                         "письме.")
                     .arg(buyer->name));
    return true;
}

void OpenPapersFolder(TSession& Session, const TOrder& Order)
{
    const QString folder = ArchiveFolder(Session.Settings().ProgramFolder, Order);
    QDir().mkpath(folder);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        ShowInfo(QString("Не удалось открыть папку «%1».").arg(folder));
}
