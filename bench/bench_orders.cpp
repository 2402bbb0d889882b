// Saving an order of 100 lines into a register that holds 20,000 order rows, twice (the second
// save deletes the order's rows and writes them anew), against the same saves done one cell and
// one row per office call, with the rows to delete found by searching the sheet.
#include "BenchSupport.h"
#include "orders/uOrder.h"
#include "platform/Formats.h"
#include "register/WorkbookRegister.h"

#include <QCoreApplication>
#include <QLocale>

using namespace bench;

namespace {

constexpr int kLines = 100;
bool g_saveReported = false;

TOrder makeOrder()
{
    TOrder o;
    o.ManagerNumber = 9;
    o.Date = QDate(2026, 12, 17);
    o.BuyerName = companyName(17);
    for (int i = 1; i <= kLines; ++i)
        o.AddProduct(QString("А-%1").arg(i), QString("Котёл %1").arg(i), "45", "средний", i, "шт.", 1500.5, 300, "Россия");
    return o;
}

// The order saved one cell at a time, and deleted by searching the sheet row after row.
void saveCellByCell(TOrder& o, TWorkbookRegister& reg)
{
    TDataBase& db = reg.DataBase();
    if (!o.Code.isEmpty()) {
        qint32 c = 0, r = 0;
        for (db.FindText(o.Code, 2, c, r); r != 0; db.FindText(o.Code, 2, c, r)) {
            db.DeleteRow(r, 2);
            --db.NextOrderRow;
        }
        o.ReturnNumber(reg);
    }
    o.TakeNumber(reg);
    o.BuildCode();
    if (db.NextOrderRow == 0)
        db.NextOrderRow = db.FirstFreeRow(2);
    for (const TProduct& p : o.Products) {
        const QStringList row = o.RowOf(p);
        for (int c = 0; c < row.size(); ++c)
            db.SetCell(c + 1, db.NextOrderRow, 2, row[c]);
        ++db.NextOrderRow;
    }
    db.Save();
}

void saveBlock(TOrder& o, TWorkbookRegister& reg) { o.Save(reg, o.BuyerName, o.Date, o.ManagerNumber); }

// Times two saves of a new order on a register of its own.
std::pair<double, double> twoSaves(const std::shared_ptr<office::Office>& office,
                                   const std::function<void(TOrder&, TWorkbookRegister&)>& save)
{
    RegisterFile file;
    TWorkbookRegister reg(std::make_unique<TDataBase>(file.path, office));
    fillRegister(reg.DataBase(), 10, 20000);
    TOrder o = makeOrder();
    const double first = millis([&] { save(o, reg); });
    const double second = millis([&] { save(o, reg); });
    if (!g_saveReported) {
        g_saveReported = true;
        const double store = millis([&] { reg.Save(); });
        std::printf("writing the register file alone (part of every save): %.1f ms\n", store);
    }
    return {first, second};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto office = office::Office::start();
    const auto block = twoSaves(office, saveBlock);
    const auto cells = twoSaves(office, saveCellByCell);
    std::printf("order of %d lines, register with 20000 order rows\n", kLines);
    header();
    report("first save", block.first, cells.first);
    report("second save (delete and rewrite)", block.second, cells.second);
    office->shutdown();
    return 0;
}
