#pragma once

#include "register/Journal.h"

#include <QString>
#include <QStringList>
#include <QVector>

class TDataBase;

// What the program reads of the register workbook, kept in memory: the buyers' rows, the orders'
// rows, the counter's text, and where the next rows go. The windows read
// it instead of asking the office; the office's worker keeps a second one in step with the open
// workbook. Both change only through Apply, so the two never tell a different story.
class TRegisterCopy {
public:
    static constexpr int kBuyerColumns = 20;
    static constexpr int kOrderColumns = 13;

    // Reads the workbook in a few block calls.
    static TRegisterCopy Load(TDataBase& DataBase);

    // What applying a record does to the workbook: the order rows to delete (first row and count,
    // from the bottom up) and the row where rows are written.
    struct Change {
        QVector<QPair<qint32, qint32>> deleted;
        qint32 writtenAt = 0;
    };
    // Applies one record: a buyer goes to its recorded row, an order's rows after the last row.
    // Replaying a journal after a death, an order's rows first go wherever they stand, so that a
    // record applied twice gives what applying it once gives.
    Change Apply(const TJournal::Record& Record, bool Replaying);

    // Sheet 1's rows, 20 texts each, as far as the sheet is used.
    QVector<QStringList> buyers;
    // Sheet 2's rows, 13 texts each (column 1 the order's number, 13 its code), as far as the
    // sheet is used.
    QVector<QStringList> orders;
    // Cell A1 of sheet 3, as it reads.
    QString counter;
    // The first row from the top with an empty column 1, on sheets 1 and 2.
    qint32 nextBuyerRow = 1;
    qint32 nextOrderRow = 1;
    // The rows a sheet of the file can keep.
    qint32 rowLimit = 65536;

private:
    // Puts order rows at the next row; gives where (0 for none).
    qint32 Append(const QVector<QStringList>& Rows);
};
