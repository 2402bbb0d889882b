// The register's scans against the same scans done one cell per office call, on a register of
// 5,000 companies and 20,000 order rows. Prints both times and their ratio, measured in one run.
#include "office/Office.h"
#include "register/uDataBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int kCompanies = 5000;
constexpr int kOrderRows = 20000;

double millis(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

void fill(TDataBase& db, quint8 sheet, int rows, int columns, const std::function<QString(int, int)>& cell)
{
    for (int top = 1; top <= rows; top += 1000) {
        QVector<QStringList> block;
        for (int r = top; r < top + 1000 && r <= rows; ++r) {
            QStringList line;
            for (int c = 1; c <= columns; ++c)
                line << cell(r, c);
            block << line;
        }
        db.SetRows(1, top, sheet, block);
    }
}

QString companyName(int row) { return QString("ООО \"Компания %1\"").arg(row); }

void report(const char* what, double block, double cellByCell)
{
    std::printf("%-28s %10.1f ms %14.1f ms %9.1fx\n", what, block, cellByCell, cellByCell / block);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("база_данных.xls");
    QFile::copy(QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/база_данных.xls", path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    auto office = office::Office::start();
    {
        TDataBase db(path, office);
        fill(db, 1, kCompanies, 20, [](int r, int c) {
            return c == 1 ? QString::number(r) : c == 2 ? companyName(r) : QString("поле %1-%2").arg(r).arg(c);
        });
        fill(db, 2, kOrderRows, 13, [](int r, int c) {
            return c == 1 ? QString::number(r / 3 + 1) : QString("строка %1-%2").arg(r).arg(c);
        });

        std::printf("register: %d companies, %d order rows\n", kCompanies, kOrderRows);
        std::printf("%-28s %13s %17s %10s\n", "operation", "block", "cell by cell", "ratio");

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
    office->shutdown();
    return 0;
}
