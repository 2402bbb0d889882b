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
