#include "register/Register.h"

#include "platform/Formats.h"
#include "register/OrderRow.h"

#include <QDate>

void TRegister::ChangeCatalogue(const CatalogueChanges& Make)
{
    TRegisterAction action(*this);
    const catalogue::TRows now = Catalogue();
    const QVector<catalogue::TChange> changes = Make(now);
    if (const std::optional<catalogue::TConflict> conflict = catalogue::FirstConflict(now, changes))
        throw CatalogueConflictError(catalogue::ConflictText(*conflict, FormatShortDate(QDate::currentDate())),
                                     *conflict);
    RemoveProducts(catalogue::KeysRemovedBy(changes));
    PutProducts(catalogue::RowsPutBy(changes));
    action.Commit();
}

qint32 TRegister::SaveOrder(const OrderSave& Save)
{
    TRegisterAction action(*this);
    const QString number = FormatWhole(Save.number);
    if (!Save.code.isEmpty() && Save.checkUnchanged)
        Save.checkUnchanged(HoldOrder(Save.code, number));
    if (Save.teach)
        ChangeCatalogue(Save.teach);
    qint32 saved = 0;
    // The old rows go only when the counter can take the number back (reading it checks it):
    // otherwise a save again would stop after the order's rows were gone.
    const bool keeps = !Save.code.isEmpty() && (Save.keepsNumber || LastOrderNumber() != Save.number);
    if (keeps) {
        // Given back, the counter's last number would go to this order; another manager has taken
        // a number since, or the order's own save may not have taken it: the counter is brought up
        // to it, so that no later order gets the same number and code.
        while (LastOrderNumber() < Save.number)
            TakeOrderNumber();
        DeleteOrderRows(Save.code, number);
        saved = Save.number;
        WriteOrderRows(Save.rowsUnder(saved, false));
    } else {
        if (!Save.code.isEmpty()) {
            DeleteOrderRows(Save.code, number);
            GiveBackOrderNumber();
        }
        saved = TakeOrderNumber();
        WriteOrderRows(Save.rowsUnder(saved, true));
    }
    action.Commit();
    return saved;
}

QVector<QStringList> TRegister::HoldOrder(const QString& Code, const QString& Number)
{
    QVector<QStringList> rows;
    for (const QStringList& row : OrderRows())
        if (order_row::IsOf(row, Code, Number))
            rows << row;
    return rows;
}

// A buyer's record goes into the register through the register's door: the record itself knows
// no register.
void TCompany::AppendToDataBase(TRegister& Register) const { Register.AppendBuyer(*this); }
