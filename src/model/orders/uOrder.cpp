#include "orders/uOrder.h"

#include "orders/OrderCatalogue.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/OrderRow.h"
#include "register/Register.h"


int TOrder::AddProduct(const TProduct& Line)
{
    if (Products.size() >= MaxProducts)
        throw AppError(QString("В заказе не может быть больше %1 строк.").arg(MaxProducts));
    Products.push_back(Line);
    return Products.size() - 1;
}

void TOrder::SetProduct(int index, const TProduct& Line) { Products[index] = Line; }

int TOrder::AddProduct(const QString& Article, const QString& Name, const QString& Power, const QString& HopperSize,
                       quint32 Amount, const QString& Measure, double Price, double FirstIgnitionCost,
                       const QString& Maker)
{
    return AddProduct(TProduct{Article, Name, Power, HopperSize, Amount, Measure, Price, FirstIgnitionCost, Maker, false, {}});
}

void TOrder::SetProduct(int index, const QString& Article, const QString& Name, const QString& Power,
                        const QString& HopperSize, quint32 Amount, const QString& Measure, double Price,
                        double FirstIgnitionCost, const QString& Maker)
{
    SetProduct(index, TProduct{Article, Name, Power, HopperSize, Amount, Measure, Price, FirstIgnitionCost, Maker, false, {}});
}

void TOrder::ClearProduct(int index) { Products[index].Name.clear(); }

qint32 TOrder::ReadCounter(TRegister& Register) { return Register.LastOrderNumber(); }

void TOrder::TakeNumber(TRegister& Register) { Number = static_cast<quint32>(Register.TakeOrderNumber()); }

void TOrder::ReturnNumber(TRegister& Register) { Number = static_cast<quint32>(Register.GiveBackOrderNumber()); }

void TOrder::BuildCode() { Code = FormatWhole(ManagerNumber) + FormatDdmm(Date) + FormatWhole(Number); }

QStringList TOrder::RowOf(const TProduct& p) const
{
    using namespace order_row;
    QStringList row(kColumns);
    row[kNumber] = FormatWhole(Number);
    row[kDate] = FormatShortDate(Date);
    row[kBuyer] = BuyerName;
    row[kArticle] = p.Article;
    row[kName] = p.Name;
    row[kPower] = p.Power;
    row[kHopperSize] = p.HopperSize;
    row[kAmount] = FormatWhole(p.Amount);
    row[kMeasure] = p.Measure;
    row[kPrice] = FormatGeneral(p.Price);
    row[kFirstIgnitionCost] = FormatGeneral(p.FirstIgnitionCost);
    row[kMaker] = p.Maker;
    row[kCode] = Code;
    row[kBuyerInn] = BuyerInn;
    row[kBuyerKpp] = BuyerKpp;
    return row;
}

QVector<QStringList> TOrder::Rows() const
{
    QVector<QStringList> rows;
    for (const TProduct& p : Products)
        if (!p.Deleted())
            rows << RowOf(p);
    return rows;
}

void TOrder::SaveToDataBase(TRegister& Register)
{
    const quint32 before = Number;
    TakeNumber(Register);
    BuildCode();
    const QVector<QStringList> rows = Rows();
    try {
        Register.WriteOrderRows(rows);
    } catch (...) {
        // Not saved: the number goes back, and the order counts as never saved (its earlier rows,
        // if any, were deleted on the way).
        try {
            Register.GiveBackOrderNumber();
        } catch (...) {
        }
        Number = before;
        Code.clear();
        throw;
    }
}

void TOrder::DeleteFromDataBase(TRegister& Register, const QString& Code)
{
    // The rows go only when the counter can take the number back: otherwise a re-save would stop
    // after the order's rows were gone.
    ReadCounter(Register);
    Register.DeleteOrderRows(Code, FormatWhole(Number));
}

namespace {

QVector<QStringList> padded(QVector<QStringList> rows)
{
    for (QStringList& row : rows)
        while (row.size() < order_row::kColumns)
            row << QString();
    return rows;
}

}  // namespace

void TOrder::CheckUnchanged(const QVector<QStringList>& Held) const
{
    const QVector<QStringList> now = padded(Held);
    if (!StoredRows || now == padded(*StoredRows) || (MaybeStoredRows && now == padded(*MaybeStoredRows)))
        return;
    const TOrderSummary held = SummarizeOrders(now).value(0);
    const QString what = now.isEmpty() ? QString("его строк в базе больше нет")
                                       : QString("сейчас в нём строк: %1, сумма %2").arg(held.Lines).arg(FormatMoney(held.Total));
    throw OrderChangedError(QString("Заказ № %1 изменён в базе после того, как вы его открыли: %2. Ваш вариант не "
                                    "сохранён и остаётся в окне.")
                                .arg(Code, what),
                            now);
}

void TOrder::Save(TRegister& Register, const TBuyerRef& Buyer, const QDate& OrderDate, quint32 Manager)
{
    BuyerName = Buyer.Name;
    BuyerInn = Buyer.Inn;
    BuyerKpp = Buyer.Kpp;
    Date = OrderDate;
    ManagerNumber = Manager;
    const quint32 savedNumber = Number;
    const QString savedCode = Code;
    // The old rows deleted, the number given back and taken again, the new rows written: one
    // action of the register, so a failure or a death on the way leaves the order as it was
    // saved last.
    try {
        TRegister::OrderSave save;
        save.code = Code;
        save.number = qint32(Number);
        save.keepsNumber = KeepsNumber;
        save.checkUnchanged = [this](const QVector<QStringList>& Now) { CheckUnchanged(Now); };
        save.teach = Lesson();
        // The order takes the number as it is given: when the save's outcome is unknown, it
        // keeps the number and code its rows may be stored under.
        save.rowsUnder = [this](qint32 Given, bool Taken) {
            Number = quint32(Given);
            if (Taken)
                BuildCode();
            return Rows();
        };
        Register.SaveOrder(save);
        StoredRows = Rows();
        MaybeStoredRows.reset();
        // What the catalogue knows of each line now is what it was saved with.
        for (TProduct& p : Products)
            if (!p.Deleted())
                p.Origin = CatalogueRowOf(p, QString());
    } catch (const OutcomeUnknownError&) {
        // The rows may be in the register under this number and code, or not: the order keeps
        // them, so that saving again replaces what may be there instead of adding a second order.
        KeepsNumber = true;
        MaybeStoredRows = Rows();
        throw;
    } catch (...) {
        Number = savedNumber;
        Code = savedCode;
        throw;
    }
}

TRegister::CatalogueChanges TOrder::Lesson() const
{
    return [this, who = FormatWhole(ManagerNumber)](const catalogue::TRows& Now) {
        return CatalogueChanges(Now, Products, CatalogueNow(), who);
    };
}

bool TOrder::DiffersFrom(const std::optional<TBuyerRef>& Shown, const QDate& ShownDate) const
{
    if (Code.isEmpty())
        return false;  // never saved: its lines say whether it holds anything
    if (Date.isValid() && ShownDate.isValid() && ShownDate != Date)
        return true;
    if (!Shown)
        return false;
    // The company is its INN and KPP; a name corrected in the register since is still the same
    // buyer, and the register points the order's rows at the new name itself.
    const bool named = BuyerInn.isEmpty() && BuyerKpp.isEmpty();
    return named ? Shown->Name != BuyerName : Shown->Inn != BuyerInn || Shown->Kpp != BuyerKpp;
}

double TOrder::Total() const
{
    double total = 0;
    for (const TProduct& p : Products)
        if (!p.Deleted())
            total += p.Sum();
    return total;
}

QVector<double> TOrder::LineSums() const
{
    QVector<double> sums;
    for (const TProduct& p : Products)
        if (!p.Deleted())
            sums << p.Sum();
    return sums;
}
