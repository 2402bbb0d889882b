/*
 * Keeps the lines of an order and stores them in the database book, one sheet row per line, under
 * a number drawn from a counter cell. Saving goes in a fixed order: TakeNumber sets Number,
 * BuildCode builds Code from it, and RowOf puts both into each row. DeleteFromDataBase finds the
 * rows by a number and a code, so Number must still be the one they were saved with. A line with
 * an empty name counts as removed and is passed over in saving and in the total.
 */
#include "orders/uOrder.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/uDataBase.h"
#include "shell/uParam.h"

#include <algorithm>

namespace {
// Sheets count from 1 here, as do rows and columns: the counter is cell A1 of the third sheet.
constexpr quint8 kOrdersSheet = 2;
constexpr quint8 kCounterSheet = 3;
}  // namespace

TDataBase& TOrder::DataBase()
{
    if (!Param || !Param->DataBase)
        throw AppError("База данных не открыта.");
    return *Param->DataBase;
}

int TOrder::AddProduct(const QString& Article, const QString& Name, const QString& Power, const QString& HopperSize,
                       quint32 Amount, const QString& Measure, double Price, double FirstIgnitionCost,
                       const QString& Maker)
{
    if (Products.size() >= MaxProducts)
        throw AppError(QString("В заказе не может быть больше %1 строк.").arg(MaxProducts));
    Products.push_back({Article, Name, Power, HopperSize, Amount, Measure, Price, FirstIgnitionCost, Maker});
    return Products.size() - 1;
}

void TOrder::SetProduct(int index, const QString& Article, const QString& Name, const QString& Power,
                        const QString& HopperSize, quint32 Amount, const QString& Measure, double Price,
                        double FirstIgnitionCost, const QString& Maker)
{
    Products[index] = {Article, Name, Power, HopperSize, Amount, Measure, Price, FirstIgnitionCost, Maker};
}

// Only the name is emptied: the line keeps its place, so the indexes AddProduct returned for the
// others still hold, and it goes on counting towards MaxProducts.
void TOrder::ClearProduct(int index) { Products[index].Name.clear(); }

// An empty cell yields emptyValue, so a new book needs no counter. Text that is no number throws,
// since going on from a default could give out numbers already in use.
qint32 TOrder::CounterValue(qint32 emptyValue)
{
    const QString text = DataBase().GetCell(1, 1, kCounterSheet);
    if (text.isEmpty())
        return emptyValue;
    qint32 value = 0;
    if (!ParseWhole(text, value))
        throw AppError(QString("Счётчик заказов в базе данных (лист 3, ячейка A1) не является числом: «%1». "
                               "Исправьте его и сохраните заказ снова.")
                           .arg(text));
    return value;
}

qint32 TOrder::ReadCounter() { return CounterValue(0); }

void TOrder::TakeNumber()
{
    // The cell holds the last number given out: 41 makes this order 42, and an empty cell makes it
    // 1.
    const qint32 next = CounterValue(0) + 1;
    Number = static_cast<quint32>(next);
    DataBase().SetCell(1, 1, kCounterSheet, FormatWhole(next));
}

void TOrder::ReturnNumber()
{
    // Undoes TakeNumber: 42 goes back to 41 in the cell and in Number, and the next order takes 42
    // again. An empty cell is read as 1, so the result is 0 and not -1.
    const qint32 previous = CounterValue(1) - 1;
    Number = static_cast<quint32>(previous);
    DataBase().SetCell(1, 1, kCounterSheet, FormatWhole(previous));
}

// Needs Number to be set. The parts are joined without separators: manager 7, a date part of 0503
// and number 42 give 7050342.
void TOrder::BuildCode() { Code = FormatWhole(ManagerNumber) + FormatDdmm(Date) + FormatWhole(Number); }

QStringList TOrder::RowOf(const TProduct& p) const
{
    // The positions are fixed: DeleteFromDataBase looks for the number in column 1 and the code in
    // column 13.
    return {FormatWhole(Number), FormatShortDate(Date), BuyerName,           p.Article,
            p.Name,              p.Power,                p.HopperSize,        FormatWhole(p.Amount),
            p.Measure,           FormatGeneral(p.Price), FormatGeneral(p.FirstIgnitionCost),
            p.Maker,             Code};
}

void TOrder::SaveToDataBase()
{
    TDataBase& db = DataBase();
    TakeNumber();
    BuildCode();
    // 0 means that the free row is not known yet; it is looked up once and then moved on by the
    // rows written.
    if (db.NextOrderRow == 0)
        db.NextOrderRow = db.FirstFreeRow(kOrdersSheet);
    QVector<QStringList> rows;
    for (const TProduct& p : Products)
        if (!p.Name.isEmpty())
            rows << RowOf(p);
    // All lines in one call: the order is on the sheet whole or not at all.
    db.SetRows(1, db.NextOrderRow, kOrdersSheet, rows);
    db.NextOrderRow += rows.size();
    db.Save();
}

void TOrder::DeleteFromDataBase(const QString& Code)
{
    TDataBase& db = DataBase();
    // The rows go only when the counter can take the number back: otherwise a re-save would stop
    // after the order's rows were gone.
    ReadCounter();
    const qint32 used = db.UsedRows(kOrdersSheet);
    // An empty code would match rows that have none.
    if (used == 0 || Code.isEmpty())
        return;
    // Both lists start at row 1, so row r is at index r - 1.
    const QStringList numbers = db.GetBlockColumn(1, 1, kOrdersSheet, used);
    const QStringList codes = db.GetBlockColumn(13, 1, kOrdersSheet, used);
    const QString number = FormatWhole(Number);
    // Delete from the bottom so the rows still to delete keep their places; neighbouring rows go
    // in one call.
    for (qint32 r = used; r >= 1;) {
        if (codes[r - 1] != Code || numbers[r - 1] != number) {
            --r;
            continue;
        }
        // With this order in rows 5 to 7 and r at 7, top climbs to 5, three rows go, and the
        // search resumes at row 4.
        qint32 top = r;
        while (top > 1 && codes[top - 2] == Code && numbers[top - 2] == number)
            --top;
        db.DeleteRows(top, r - top + 1, kOrdersSheet);
        // The free row moves up with the deletion but must not fall to 0, which means unknown.
        if (db.NextOrderRow > 0)
            db.NextOrderRow = std::max(1, db.NextOrderRow - (r - top + 1));
        r = top - 1;
    }
}

double TOrder::Total() const
{
    // FirstIgnitionCost is not part of the sum.
    double total = 0;
    for (const TProduct& p : Products)
        if (!p.Name.isEmpty())
            total += static_cast<double>(p.Amount) * p.Price;
    return total;
}
