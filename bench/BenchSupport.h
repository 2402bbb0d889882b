#pragma once

// Shared pieces of the benchmarks: timing, a register copy filled with many rows, the report line.
#include "office/Office.h"
#include "orders/uOrder.h"
#include "register/Register.h"
#include "register/uCompany.h"
#include "register/workbook/uDataBase.h"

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

inline QString companyName(int row) { return QString("ООО \"Компания %1\"").arg(row); }

// The benchmarks' register: `companies` buyers, `orderRows` order rows (three rows an order, lines
// of 2,000 products), and the counter past the last order.
inline TRegisterSheets benchSheets(int companies, int orderRows)
{
    auto rows = [](int count, int columns, const std::function<QString(int, int)>& cell) {
        QVector<QStringList> all;
        all.reserve(count);
        for (int r = 1; r <= count; ++r) {
            QStringList line;
            for (int c = 1; c <= columns; ++c)
                line << cell(r, c);
            all << line;
        }
        return all;
    };
    TRegisterSheets sheets;
    sheets.buyers = rows(companies, 20, [](int r, int c) {
        return c == 1 ? QString::number(r) : c == 2 ? companyName(r) : QString("поле %1-%2").arg(r).arg(c);
    });
    // Order rows as the program writes them: number, date, buyer, quantity, price and ignition cost
    // in their stored forms, so that what reads them parses real values.
    sheets.orders = rows(orderRows, 13, [](int r, int c) {
        switch (c) {
        case 1:
            return QString::number(r / 3 + 1);
        case 2:
            return QString("%1.12.2026").arg(r % 28 + 1, 2, 10, QChar('0'));
        case 3:
            return companyName(r / 3 % 5000 + 1);
        case 8:
            return QString::number(r % 4 + 1);
        case 10:
            return QString("%1,5").arg(1000 + r % 50000);
        // A dealer's range: 2,000 products over all the orders.
        case 4:
            return QString("А-%1").arg(r * 7919 % 2000);
        case 5:
            return QString("Котёл %1").arg(r * 7919 % 2000);
        case 11:
            return QString("300");
        case 13:
            return QString("1%1").arg(r / 3 + 1);
        default:
            return QString("строка %1-%2").arg(r).arg(c);
        }
    });
    sheets.counter = QString::number(orderRows / 3 + 1);
    return sheets;
}

// Sheets written into a workbook, a thousand rows a call.
inline void fillRegister(TDataBase& db, const TRegisterSheets& sheets)
{
    for (quint8 sheet : {quint8(1), quint8(2)}) {
        const QVector<QStringList>& rows = sheet == 1 ? sheets.buyers : sheets.orders;
        for (qsizetype top = 0; top < rows.size(); top += 1000)
            db.SetRows(1, qint32(top + 1), sheet, rows.mid(top, 1000));
    }
    db.SetCell(1, 1, 3, sheets.counter);
}

// The benchmarks' register written into a workbook.
inline void fillRegister(TDataBase& db, int companies, int orderRows)
{
    fillRegister(db, benchSheets(companies, orderRows));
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

// The middle of a few runs' figures (0 for none).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A register's size as the benchmarks fill it.
struct Size {
    int buyers;
    int orderRows;
};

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
