#include "register/WorkbookRegister.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/uDataBase.h"

#include <algorithm>

namespace {
constexpr quint8 kBuyersSheet = 1;
constexpr quint8 kOrdersSheet = 2;
constexpr quint8 kCounterSheet = 3;
constexpr quint16 kNameColumn = 2;
constexpr quint16 kNumberColumn = 1;
constexpr quint16 kCodeColumn = 13;
}  // namespace

TWorkbookRegister::TWorkbookRegister(std::unique_ptr<TDataBase> DataBase) : db_(std::move(DataBase)) {}

TWorkbookRegister::~TWorkbookRegister() = default;

qint32 TWorkbookRegister::AppendBuyer(const TCompany& Buyer)
{
    if (db_->NextCompanyRow == 0)
        db_->NextCompanyRow = db_->FirstFreeRow(kBuyersSheet);
    const qint32 row = db_->NextCompanyRow;
    // One call writes the whole row: a failure leaves no half-written company behind.
    db_->SetRows(1, row, kBuyersSheet, {Buyer.ToRegisterRow(row)});
    ++db_->NextCompanyRow;
    db_->Save();
    return row;
}

QStringList TWorkbookRegister::BuyerNames() { return db_->GetColumn(kNameColumn, 1, kBuyersSheet); }

std::optional<TCompany> TWorkbookRegister::FindBuyer(const QString& Name)
{
    // The buyer's own row: the first whose name is exactly Name, never a row where the name only
    // stands inside a longer text.
    const int index = BuyerNames().indexOf(Name);
    if (index < 0)
        return std::nullopt;
    TCompany buyer;
    buyer.FromRegisterRow(db_->GetRow(index + 1));
    return buyer;
}

qint32 TWorkbookRegister::Counter(qint32 emptyValue)
{
    const QString text = db_->GetCell(1, 1, kCounterSheet);
    if (text.isEmpty())
        return emptyValue;
    qint32 value = 0;
    if (!ParseWhole(text, value))
        throw AppError(QString("Счётчик заказов в базе данных (лист 3, ячейка A1) не является числом: «%1». "
                               "Исправьте его и сохраните заказ снова.")
                           .arg(text));
    return value;
}

qint32 TWorkbookRegister::LastOrderNumber() { return Counter(0); }

qint32 TWorkbookRegister::TakeOrderNumber()
{
    const qint32 next = Counter(0) + 1;
    db_->SetCell(1, 1, kCounterSheet, FormatWhole(next));
    return next;
}

qint32 TWorkbookRegister::GiveBackOrderNumber()
{
    const qint32 previous = Counter(1) - 1;
    db_->SetCell(1, 1, kCounterSheet, FormatWhole(previous));
    return previous;
}

void TWorkbookRegister::WriteOrderRows(const QVector<QStringList>& Rows)
{
    if (db_->NextOrderRow == 0)
        db_->NextOrderRow = db_->FirstFreeRow(kOrdersSheet);
    // All lines in one call: the order is on the sheet whole or not at all.
    db_->SetRows(1, db_->NextOrderRow, kOrdersSheet, Rows);
    db_->NextOrderRow += Rows.size();
    db_->Save();
}

void TWorkbookRegister::DeleteOrderRows(const QString& Code, const QString& Number)
{
    const qint32 used = db_->UsedRows(kOrdersSheet);
    if (used == 0 || Code.isEmpty())
        return;
    const QStringList numbers = db_->GetBlockColumn(kNumberColumn, 1, kOrdersSheet, used);
    const QStringList codes = db_->GetBlockColumn(kCodeColumn, 1, kOrdersSheet, used);
    // Delete from the bottom so the rows still to delete keep their places; neighbouring rows go
    // in one call.
    for (qint32 r = used; r >= 1;) {
        if (codes[r - 1] != Code || numbers[r - 1] != Number) {
            --r;
            continue;
        }
        qint32 top = r;
        while (top > 1 && codes[top - 2] == Code && numbers[top - 2] == Number)
            --top;
        db_->DeleteRows(top, r - top + 1, kOrdersSheet);
        if (db_->NextOrderRow > 0)
            db_->NextOrderRow = std::max(1, db_->NextOrderRow - (r - top + 1));
        r = top - 1;
    }
}

void TWorkbookRegister::Save() { db_->Save(); }

void TWorkbookRegister::Close() { db_->Close(); }
