#include "windows/PaperMaker.h"

#include "document_generation/uDocuments.h"
#include "office/Office.h"
#include "orders/uOrder.h"
#include "register/Register.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "windows/uError.h"

bool MakePaper(TSession& Session, TOrder& Order, TCompany& Buyer, TPaper Paper, std::unique_ptr<office::Workbook>& Score,
               std::unique_ptr<office::TextDocument>& Contract)
{
    const std::optional<TCompany> known = Session.Register()->FindBuyer(Order.BuyerName);
    if (!known) {
        ShowInfo("Выбранная компания не найдена в базе данных");
        return false;
    }
    Buyer = *known;
    TDocument document(Order, *Session.Settings().Company, Buyer, Session.Papers());
    if (Paper == TPaper::Contract) {
        document.MakeContract();
        Contract = std::move(document.WordApp);
    } else {
        document.MakeScore();
        Score = std::move(document.ExcelApp);
    }
    for (const QString& note : document.Notes)
        Session.Note(note);
    return true;
}
