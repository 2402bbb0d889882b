// Saving an order of 100 lines into a register that holds 20,000 order rows, twice (the second
// save deletes the order's rows and writes them anew), up to the workbook stored, against the same
// saves done one cell and one row per office call, with the rows to delete found by searching the
// sheet. bench_actions times the same saves to the moment they answer.
#include "BenchSupport.h"
#include "orders/uOrder.h"
#include "platform/Formats.h"
#include "register/workbook/WorkbookRegister.h"

#include <QCoreApplication>
#include <QLocale>

using namespace bench;

namespace {

constexpr int kLines = 100;
bool g_saveReported = false;


// The order saved one cell at a time, and deleted by searching the sheet row after row; the
// counter read and written in its cell.
void saveCellByCell(TOrder& o, TWorkbookRegister& reg)
{
    TDataBase& db = reg.DataBase();
    qint32 next = db.FirstFreeRow(2);
    if (!o.Code.isEmpty()) {
        qint32 c = 0, r = 0;
        for (db.FindText(o.Code, 2, c, r); r != 0; db.FindText(o.Code, 2, c, r)) {
            db.DeleteRow(r, 2);
            --next;
        }
        db.SetCell(1, 1, 3, FormatWhole(db.GetCell(1, 1, 3).toInt() - 1));
    }
    o.Number = db.GetCell(1, 1, 3).toUInt() + 1;
    db.SetCell(1, 1, 3, FormatWhole(o.Number));
    o.BuildCode();
    for (const TProduct& p : o.Products) {
        const QStringList row = o.RowOf(p);
        for (int c = 0; c < row.size(); ++c)
            db.SetCell(c + 1, next, 2, row[c]);
        ++next;
    }
    db.Save();
}

// The register's way: the order saved in one action, the workbook stored behind it; timed to the
// moment the store is through, so that both sides do the same work.
void saveBlock(TOrder& o, TWorkbookRegister& reg)
{
    o.Save(reg, o.BuyerName, o.Date, o.ManagerNumber);
    reg.Settle();
}

// Times two saves of a new order on a register of its own.
std::pair<double, double> twoSaves(const std::shared_ptr<office::Office>& office,
                                   const std::function<void(TOrder&, TWorkbookRegister&)>& save)
{
    RegisterFile file;
    TWorkbookRegister reg(std::make_unique<TDataBase>(file.path, office));
    fillRegister(reg.DataBase(), 10, 20000);
    TOrder o = benchOrder(kLines);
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
