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

// Why a file was not read. Only OfficeOnly leaves the file to the office: a file refused for
// damage is one that the office may open all the same, silently reading something else, and a
// store would then write that over the register.
enum class Refusal {
    None,
    OfficeOnly,  // a formula, a date, a formatted number, an older format: the office reads it
    Password,    // the book is protected by a password
    Damaged,     // the file is not whole or not what it says it is
    NotABook,    // a compound file of another kind (a text document)
};

struct Reading {
    QVector<Sheet> sheets;  // as many as asked for and the book has, in the workbook's order
    QString refused;        // why the file was not read; empty when it was
    Refusal kind = Refusal::None;
};

// Columns[i]: how many columns of sheet i + 1 to give. A book with fewer than Required sheets is
// refused (all those asked for, when negative); sheets asked for beyond those it has are left out.
// Whatever the bytes, the reading ends in time and memory bounded by the file's size.
Reading ReadSheets(const QString& Path, const QVector<int>& Columns, int Required = -1);
// The same on a file's bytes.
Reading ReadSheets(const QByteArray& File, const QVector<int>& Columns, int Required = -1);

}  // namespace xls
