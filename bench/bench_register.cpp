// The register's scans against the same scans done one cell per office call, on a register of
// 5,000 companies and 20,000 order rows. Prints both times and their ratio, measured in one run.
#include "BenchSupport.h"
#include "register/workbook/WorkbookRegister.h"

#include <QCoreApplication>

using namespace bench;

namespace {
constexpr int kCompanies = 5000;
constexpr int kOrderRows = 20000;
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RegisterFile file;
    auto office = office::Office::start();
    {
        TDataBase db(file.path, office);
        fillRegister(db, kCompanies, kOrderRows);

        std::printf("register: %d companies, %d order rows\n", kCompanies, kOrderRows);
        header();

        QStringList names, namesByCell;
        const double a = millis([&] { names = db.GetColumn(2, 1, 1); });
        const double b = millis([&] {
            for (quint16 r = 1;; ++r) {
                const QString t = db.GetCell(2, r, 1);
                if (t.isEmpty())
                    break;
                namesByCell << t;
            }
        });
        report("GetColumn(2, 1, 1)", a, b);

        for (quint8 sheet : {1, 2}) {
            qint32 row = 0, rowByCell = 1;
            const double x = millis([&] { row = db.FirstFreeRow(sheet); });
            const double y = millis([&] {
                while (!db.GetCell(1, rowByCell, sheet).isEmpty())
                    ++rowByCell;
            });
            report(sheet == 1 ? "FirstFreeRow(1)" : "FirstFreeRow(2)", x, y);
            if (row != rowByCell)
                std::printf("  MISMATCH: %d against %d\n", row, rowByCell);
        }

        const QString last = companyName(kCompanies);
        qint32 col = 0, row = 0, colByCell = 0, rowByCell = 0;
        const double f = millis([&] { db.FindText(last, 1, col, row); });
        const double g = millis([&] {
            for (quint16 r = 1; r <= kCompanies && !rowByCell; ++r)
                for (quint16 c = (r == 1 ? 2 : 1); c <= 20; ++c)
                    if (db.GetCell(c, r, 1).contains(last, Qt::CaseInsensitive)) {
                        colByCell = c;
                        rowByCell = r;
                        break;
                    }
        });
        report("FindText(last company)", f, g);
        if (names != namesByCell || col != colByCell || row != rowByCell)
            std::printf("  MISMATCH between the block and the cell-by-cell results\n");
    }
    {
        // What the order window asks each time it opens (the buyers' names) and the papers ask
        // (the buyer's row): kept by the register after one read, against reading the office.
        TWorkbookRegister reg(std::make_unique<TDataBase>(file.path, office));
        const QString last = companyName(kCompanies);
        const double load = millis([&] { reg.BuyerNames(); });
        const double kept = millis([&] { reg.BuyerNames(); reg.FindBuyer(last); });
        const double read = millis([&] {
            const QStringList names = reg.DataBase().GetColumn(2, 1, 1);
            reg.DataBase().GetRow(names.indexOf(last) + 1);
        });
        std::printf("\nbuyer names and the last buyer's row: kept %.2f ms, read from the office %.1f ms "
                    "(%.0fx); the first read of all buyers %.1f ms\n",
                    kept, read, read / kept, load);
    }
    office->shutdown();
    return 0;
}
