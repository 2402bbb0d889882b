#include "register/WorkbookRegister.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/uDataBase.h"

#include <algorithm>
#include <limits>

namespace {
constexpr quint8 kBuyersSheet = 1;
constexpr quint8 kOrdersSheet = 2;
constexpr quint8 kCounterSheet = 3;
constexpr quint16 kNameColumn = 2;
constexpr int kBuyerColumns = 20;
constexpr quint16 kNumberColumn = 1;
constexpr quint16 kCodeColumn = 13;
}  // namespace

TWorkbookRegister::TWorkbookRegister(std::unique_ptr<TDataBase> DataBase) : db_(std::move(DataBase)) {}

TWorkbookRegister::~TWorkbookRegister() = default;

void TWorkbookRegister::CheckRoom(qint32 lastRow, const char* what)
{
    const qint32 limit = db_->RowLimit();
    if (lastRow <= limit)
        return;
    throw AppError(QString("База данных «%1» заполнена: на листе %2 файла не может быть больше %3 строк, а запись "
                           "заняла бы строку %4. Заведите новый файл базы данных: сохраните этот под другим именем "
                           "и положите на его место пустую базу из папки share/orderdesk/documents программы.")
                       .arg(db_->Path(), what, FormatWhole(limit), FormatWhole(lastRow)));
}

qint32 TWorkbookRegister::AppendBuyer(const TCompany& Buyer)
{
    if (db_->NextCompanyRow == 0)
        db_->NextCompanyRow = db_->FirstFreeRow(kBuyersSheet);
    const qint32 row = db_->NextCompanyRow;
    CheckRoom(row, "покупателей");
    // One call writes the whole row: a failure leaves no half-written company behind.
    const QStringList cells = Buyer.ToRegisterRow(row);
    db_->SetRows(1, row, kBuyersSheet, {cells});
    try {
        db_->Save();
    } catch (...) {
        // Not stored, not added: a buyer the manager was told had failed must not reach the file
        // with the next store.
        db_->SetRows(1, row, kBuyersSheet, {QStringList(cells.size())});
        throw;
    }
    ++db_->NextCompanyRow;
    if (buyers_) {
        if (buyers_->size() < row)
            buyers_->resize(row, QStringList(kBuyerColumns));
        (*buyers_)[row - 1] = cells;
    }
    return row;
}

const QVector<QStringList>& TWorkbookRegister::Buyers()
{
    if (!buyers_)
        buyers_ = db_->GetBlock(1, 1, kBuyersSheet, kBuyerColumns, db_->UsedRows(kBuyersSheet));
    return *buyers_;
}

QStringList TWorkbookRegister::BuyerNames()
{
    // Down to the first buyer without a name, as the sheet's list always ended.
    QStringList names;
    for (const QStringList& row : Buyers()) {
        const QString name = row.value(kNameColumn - 1);
        if (name.isEmpty())
            break;
        names << name;
    }
    return names;
}

std::optional<TCompany> TWorkbookRegister::FindBuyer(const QString& Name)
{
    // The buyer's own row: the first whose name is exactly Name, never a row where the name only
    // stands inside a longer text.
    const int index = BuyerNames().indexOf(Name);
    if (index < 0)
        return std::nullopt;
    TCompany buyer;
    buyer.FromRegisterRow(Buyers()[index]);
    return buyer;
}

qint32 TWorkbookRegister::Counter(qint32 emptyValue)
{
    const QString text = db_->GetCell(1, 1, kCounterSheet);
    if (text.isEmpty())
        return emptyValue;
    qint32 value = 0;
    // A negative number would come back as some four billion in the order's code.
    if (!ParseWhole(text, value) || value < 0)
        throw AppError(QString("Счётчик заказов в базе данных (лист 3, ячейка A1) не является числом: «%1». "
                               "Исправьте его и сохраните заказ снова.")
                           .arg(text));
    return value;
}

qint32 TWorkbookRegister::LastOrderNumber() { return Counter(0); }

qint32 TWorkbookRegister::TakeOrderNumber()
{
    const qint32 last = Counter(0);
    if (last == std::numeric_limits<qint32>::max())
        throw AppError("Счётчик заказов в базе данных (лист 3, ячейка A1) дошёл до наибольшего номера. Начните "
                       "нумерацию заново: впишите в ячейку меньшее число.");
    const qint32 next = last + 1;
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
    const qint32 first = db_->NextOrderRow;
    CheckRoom(first + Rows.size() - 1, "заказов");
    // All lines in one call: the order is on the sheet whole or not at all.
    db_->SetRows(1, first, kOrdersSheet, Rows);
    try {
        db_->Save();
    } catch (...) {
        // Not stored, not written: the rows go again before anything else is stored.
        if (!Rows.isEmpty())
            db_->DeleteRows(first, Rows.size(), kOrdersSheet);
        throw;
    }
    db_->NextOrderRow += Rows.size();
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
