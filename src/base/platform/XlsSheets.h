#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Reads the cells of the first sheets of an .xls workbook (Excel 97 and later) from the file
// itself, without an office: the register is usable as soon as its file is read, while the office
// that stores it is still starting.
//
// Only what reads exactly as the office would show it is given: texts, and whole numbers in the
// General format. Anything else in the cells asked for (a formula, a date, a number with a format
// of its own, an encrypted or older file) makes the reading give up with the reason, and the
// caller reads the workbook through the office instead.
namespace xls {

struct Sheet {
    // Every row from row 1 to the last row that holds something in any column; each row has the
    // number of texts asked for, an empty text for an empty cell.
    QVector<QStringList> rows;
    QString name;
};

struct Reading {
    QVector<Sheet> sheets;  // as many as asked for and the book has, in the workbook's order
    QString refused;        // why the file was not read; empty when it was
};

// Columns[i]: how many columns of sheet i + 1 to give. A book with fewer than Required sheets is
// refused (all those asked for, when negative); sheets asked for beyond those it has are left out.
Reading ReadSheets(const QString& Path, const QVector<int>& Columns, int Required = -1);

}  // namespace xls
