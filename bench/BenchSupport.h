#pragma once

// Shared pieces of the benchmarks: timing, a register copy filled with many rows, the report line.
#include "office/Office.h"
#include "orders/uOrder.h"
#include "register/uCompany.h"
#include "register/uDataBase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <functional>

namespace bench {

inline double millis(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// A copy of the empty register in a temporary folder.
struct RegisterFile {
    RegisterFile() : path(dir.filePath("база_данных.xls"))
    {
        QFile::copy(QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/база_данных.xls", path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    QTemporaryDir dir;
    QString path;
};

inline void fill(TDataBase& db, quint8 sheet, int rows, int columns, const std::function<QString(int, int)>& cell)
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

inline QString companyName(int row) { return QString("ООО \"Компания %1\"").arg(row); }

// 5,000 companies on sheet 1 and 20,000 order rows on sheet 2, three rows an order.
inline void fillRegister(TDataBase& db, int companies, int orderRows)
{
    fill(db, 1, companies, 20, [](int r, int c) {
        return c == 1 ? QString::number(r) : c == 2 ? companyName(r) : QString("поле %1-%2").arg(r).arg(c);
    });
    fill(db, 2, orderRows, 13, [](int r, int c) {
        return c == 1 ? QString::number(r / 3 + 1) : c == 13 ? QString("1%1").arg(r / 3 + 1) : QString("строка %1-%2").arg(r).arg(c);
    });
    db.SetCell(1, 1, 3, QString::number(orderRows / 3 + 1));
}

// An order of `lines` lines for company 17, as the benchmarks save it.
inline TOrder benchOrder(int lines)
{
    TOrder o;
    o.ManagerNumber = 9;
    o.Date = QDate(2026, 12, 17);
    o.BuyerName = companyName(17);
    for (int i = 1; i <= lines; ++i)
        o.AddProduct(QString("А-%1").arg(i), QString("Котёл %1").arg(i), "45", "средний", i, "шт.", 1500.5, 300, "Россия");
    return o;
}

// Times of one action repeated.
struct Times {
    std::vector<double> ms;
    double worst() const { return *std::max_element(ms.begin(), ms.end()); }
    double mean() const
    {
        double sum = 0;
        for (double m : ms)
            sum += m;
        return sum / ms.size();
    }
};

// A new buyer, the n-th of a run.
inline TCompany makeBuyer(int n)
{
    TCompany c;
    c.name = QString("ООО \"Новая %1\"").arg(n);
    c.inn = "7707083893";
    c.legal_address = "г. Москва, ул. Вавилова, д. 19";
    return c;
}

inline void header()
{
    std::printf("%-34s %13s %17s %10s\n", "operation", "block", "cell by cell", "ratio");
}

inline void report(const char* what, double block, double cellByCell)
{
    std::printf("%-34s %10.1f ms %14.1f ms %9.1fx\n", what, block, cellByCell, cellByCell / block);
}

}  // namespace bench
