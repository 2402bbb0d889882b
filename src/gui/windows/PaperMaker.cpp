/*
 * Leads the manager from an order to its papers, a letter or the folder of copies, asking and
 * telling him what is needed on the way. The three functions that make or send papers first settle
 * the buyer through buyerOf and stop when there is none. MakePaper then asks about a sample
 * through asSample, while SendPapers refuses to go on until the seller's requisites are ready. The
 * making itself is left to the session's functions, whose notes are passed to Session.Note before
 * the result is handed on.
 */
#include "windows/PaperMaker.h"

#include "orders/uOrder.h"
#include "register/BuyerChanges.h"
#include "register/Register.h"
#include "document_generation/PaperArchive.h"
#include "office/Office.h"
#include "session/PaperWork.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "windows/uError.h"
#include "session/uWorker.h"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The buyer the order was saved for; an older order under a name several buyers share asks which.
// Nothing, and said when the buyer is not in the register, when there is none.
std::optional<TCompany> buyerOf(TSession& session, TOrder& order)
{
    // AskChoice is handed over as the way to ask between namesakes. An empty Buyer without
    // NotFound is passed on with no message from here.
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
    // An empty reason means the requisites are ready.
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
        // Opening the settings ends this attempt; the manager starts the paper again once he has
        // entered his requisites.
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
    // This tests whether there is an answer, not what it is: a held false means a real paper and
    // must go on, while no answer means that nothing is to be made.
    if (!sample)
        return false;
    // Buyer is written after both questions are passed, so a false return leaves Buyer, Score and
    // Contract as the caller had them.
    Buyer = *known;
    TMadePaper made = MakeOrderPaper(Session, Order, Buyer, Paper, *sample);
    for (const QString& note : made.notes)
        Session.Note(note);
    // One of the two pointers is replaced; the other keeps whatever document it held.
    if (Paper == TPaper::Contract)
        Contract = std::move(made.contract);
    else
        Score = std::move(made.score);
    return true;
}

std::unique_ptr<office::Workbook> MakeUpd(TSession& Session, TOrder& Order, const TShipment& Shipment)
{
    const std::optional<TCompany> buyer = buyerOf(Session, Order);
    if (!buyer)
        return nullptr;
    TMadeUpd made = MakeShipmentPaper(Session, Order, *buyer, Shipment);
    for (const QString& note : made.notes)
        Session.Note(note);
    // The paper is a member of a local object, so it needs an explicit move: a unique_ptr cannot
    // be copied out.
    return std::move(made.paper);
}

bool SendPapers(TSession& Session, TOrder& Order)
{
    const std::optional<TCompany> buyer = buyerOf(Session, Order);
    if (!buyer)
        return false;
    const QString command = MailCommand();
    // Checked before the copies are made, so that no papers are produced for a letter that could
    // not be opened.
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
        // Sending stops here whichever answer was given, even when the settings have just been
        // opened.
        return false;
    }
    const TPaperCopies copies = CurrentCopies(Session, Order, *buyer);
    // The notes go out before the check below, because its message sends the manager to the
    // program's window for the reason.
    for (const QString& note : copies.notes)
        Session.Note(note);
    if (!copies.missing.isEmpty()) {
        ShowInfo(QString("Письмо не открыто: нет PDF-копии «%1» (причина — в окне программы).").arg(copies.missing));
        return false;
    }
    const TLetter letter =
        OpenLetter(command, Order, *buyer, Session.Manager() ? Session.Manager()->Name : QString(), copies.copies);
    if (!letter.opened) {
        if (AskYesNo(QString("Не удалось открыть новое письмо: «%1» ответил: %2.\n\nДокументы сохранены в PDF. "
                             "Открыть папку с ними, чтобы приложить их к письму вручную?")
                         .arg(command, letter.failure),
                     TAnswer::Yes) == TAnswer::Yes)
            OpenPapersFolder(Session, Order);
        // The result is false even when the folder is opened, since the letter itself was not.
        return false;
    }
    // Said where the manager pressed the button, not in the main window's memo behind it.
    if (letter.toNobody)
        ShowInfo(QString("У покупателя «%1» нет адреса e-mail в базе: письмо открыто без адресата. Впишите адрес в "
                         "письме.")
                     .arg(buyer->name));
    return true;
}

void OpenPapersFolder(TSession& Session, const TOrder& Order)
{
    const QString folder = ArchiveFolder(Session.Settings().ProgramFolder, Order);
    // Creates the folder, parents included, when no copy has been saved yet, so that there is
    // something to open; an existing one is left as it is.
    QDir().mkpath(folder);
    // fromLocalFile makes a file URL of the path, so a "#" or a space in a folder's name stays
    // part of the path.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        ShowInfo(QString("Не удалось открыть папку «%1».").arg(folder));
}
