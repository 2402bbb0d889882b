#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

#include "register/workbook/RegisterLock.h"

namespace office {
class Office;
class Workbook;
}

// The register workbook: buyers on sheet 1, order lines on sheet 2, the order counter on sheet 3.
// Cells are texts in and out; sheets, rows and columns count from 1, and the column comes before
// the row. An empty text is an empty cell.
class TDataBase {
public:
    // Starts a private office and opens the workbook in it. When anything fails the office is
    // ended and the error, naming the file and the cause, reaches the caller. Holder names who
    // works with the register (the manager and the program): it is written into the locks, so
    // that a second copy or another office can say who holds the file.
    // A copy of the program that is closing holds the register until its last store is done: the
    // opening waits for it (up to a few minutes), and says so once through Waiting.
    using Waiting = TRegisterLock::Waiting;
    explicit TDataBase(const QString& Path, const QString& Holder = QString(), Waiting Waiting = {});
    // The same on an office that the caller keeps running (tests, benchmarks).
    TDataBase(const QString& Path, std::shared_ptr<office::Office> Office, Waiting Waiting = {});
    // The same for a register that already holds its lock.
    TDataBase(const QString& Path, std::shared_ptr<TRegisterLock> Lock, const QString& Holder);

    // Why the register's file cannot be used, seen without an office; empty when nothing is.
    static QString FileProblem(const QString& Path);
    // Saves, closes the workbook and ends the office it started. Never throws; a failed save is
    // lost here: call Close first to hear of it.
    virtual ~TDataBase();
    // Saves and closes the workbook and ends the office it started. When the save fails, raises
    // AppError with the cause (no other copy can hold the register while this one has it open, so
    // the old notice about an open copy would be untrue); the workbook is closed and the office
    // ended all the same.
    void Close();

    TDataBase(const TDataBase&) = delete;
    TDataBase& operator=(const TDataBase&) = delete;

    void SetVisible(bool Visible);
    // The workbook's file.
    QString Path() const;
    // The texts from StartRow down to the first empty cell (not included).
    QStringList GetColumn(quint16 Column, quint16 StartRow, quint8 Sheet);
    // Columns 1 to 20 of a row of sheet 1; entry i is column i + 1.
    QStringList GetRow(qint32 Row);
    QString GetCell(quint16 Column, quint16 Row, quint8 Sheet);
    void SetCell(quint16 Column, quint16 Row, quint8 Sheet, const QString& Value);
    // Writes whole rows of texts in one call, from (Column, Row) to the right and down.
    void SetRows(quint16 Column, qint32 Row, quint8 Sheet, const QVector<QStringList>& Rows);
    // The sheet's name; empty when the workbook has no such sheet.
    QString SheetName(quint8 Sheet);
    // Puts a new sheet named Name at place Sheet (those from there on move right), with Headings
    // in its first row.
    void MakeSheet(quint8 Sheet, const QString& Name, const QStringList& Headings);
    // The first row from the top whose column 1 is empty.
    qint32 FirstFreeRow(quint8 Sheet);
    // The first cell that contains Text, in any letter case, going row by row and left to right
    // from the cell after (1, 1), which comes last; 0 and 0 when there is none.
    void FindText(const QString& Text, quint8 Sheet, qint32& Column, qint32& Row);
    void DeleteRow(qint32 Row, quint8 Sheet);
    // Deletes Count rows from Row down in one call; the rows below move up.
    void DeleteRows(qint32 Row, qint32 Count, quint8 Sheet);
    // The number of rows from row 1 to the last used row of the sheet (0 for an empty sheet).
    qint32 UsedRows(quint8 Sheet);
    // The texts of Count cells of one column from Row down, empty ones included, in one call.
    QStringList GetBlockColumn(quint16 Column, qint32 Row, quint8 Sheet, qint32 Count);
    // The texts of Count rows of Columns cells from (Column, Row), empty ones included, in few
    // calls; entry [i][j] is cell (Column + j, Row + i).
    QVector<QStringList> GetBlock(quint16 Column, qint32 Row, quint8 Sheet, qint32 Columns, qint32 Count);
    // Writes the workbook to its file; the old file stays whole until the new one is complete,
    // and a file deleted meanwhile is written again. BeforeReplace runs with the written copy
    // just before it takes the file's place.
    void Save(const std::function<void(const QString& Staged)>& BeforeReplace = {});
    // A copy of the workbook as it is now, elsewhere (the register's own file is gone).
    void SaveCopyAs(const QString& Path);
    // The rows a sheet of the file can keep: 65,536 in an .xls file (more would be cut off when
    // it is stored), the office's own limit otherwise.
    qint32 RowLimit();

    // The office that holds the workbook still runs (it may have died or been stopped for a hang).
    bool OfficeAlive() const;

    // The rows a sheet of an .xls file keeps: more would be cut off when it is stored.
    static constexpr qint32 XlsRows = 65536;
    // The longest text a cell of the file keeps; a longer one would be cut when it is stored.
    static constexpr int MaxCellText = 32767;

    // Where the next buyer and order rows go, when set by hand: taken (and cleared) by the
    // register's copy when it next reads the workbook; 0: the first empty row.
    qint32 NextCompanyRow = 0;
    qint32 NextOrderRow = 0;

    // What was written since the last store is not stored when the workbook closes: its records
    // are in the journal, and the office that takes over applies them again.
    void DropUnstored() { unstored_ = false; }
    // The program is closing: what it still does is its last store. A copy started meanwhile
    // waits for it instead of being refused.
    void MarkClosing();

private:
    void Open(const QString& Path, const QString& Holder);
    // Saves, closes and ends the office; gives the reason when the save failed.
    QString TearDown();
    // Reads column Column of a sheet downwards from Row in blocks; gives the first empty row.
    qint32 ScanColumn(int Column, qint32 Row, quint8 Sheet, QStringList* Texts);

    std::shared_ptr<office::Office> office_;
    bool ownsOffice_ = false;
    std::shared_ptr<TRegisterLock> lock_;
    std::unique_ptr<office::Workbook> book_;
    // Something was written since the last store: closing stores only then.
    bool unstored_ = false;
};
