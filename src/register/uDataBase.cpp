/*
 * Keeps a workbook open as the register and gives the program cell, row and column access to it.
 * Opening takes the program's lock file, then an office, then the workbook; TearDown lets them go
 * in the reverse order. Callers count sheets, columns and rows from 1, while the book counts from
 * 0, so the methods subtract 1 on the way in and add it back to positions they return. ScanColumn
 * serves both GetColumn and FirstFreeRow.
 */
#include "register/uDataBase.h"

#include "office/Office.h"
#include "platform/FileLock.h"
#include "shell/uError.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const char* const kCopyOpenNotice =
    "Вероятно копия базы данных уже открыта. Закройте все копии и откройте программу заново";

// Rows read per call when scanning a column: small first (short lists are the usual case), then
// larger so that a long sheet takes few calls.
constexpr int kFirstBlock = 256;
constexpr int kLargestBlock = 8192;
// Rows of the used area read per call by FindText.
constexpr int kFindBlock = 4096;

// The lock file sits beside the workbook under a hidden name: "data/reg.xls" gives
// "data/.reg.xls.orderdesk-lock", with the folder made absolute.
QString programLockPath(const QString& path)
{
    const QFileInfo fi(path);
    return fi.absoluteDir().filePath("." + fi.fileName() + ".orderdesk-lock");
}

}  // namespace

TDataBase::TDataBase(const QString& Path) : ownsOffice_(true) { Open(Path); }

// An office handed in belongs to the caller: TearDown drops the reference but does not shut it
// down.
TDataBase::TDataBase(const QString& Path, std::shared_ptr<office::Office> Office)
    : office_(std::move(Office)), ownsOffice_(false)
{
    Open(Path);
}

void TDataBase::Open(const QString& Path)
{
    NextCompanyRow = 0;
    NextOrderRow = 0;
    try {
        if (!QFileInfo(Path).isFile())
            throw office::OfficeError(QString("Файл базы данных не найден: «%1».").arg(Path));
        // A second copy of the program would work on its own copy of the workbook and one of
        // the two would lose its changes: refuse to open instead.
        lock_ = std::make_unique<FileLock>(programLockPath(Path));
        if (!lock_->tryLock())
            throw office::DocumentInUseError(
                QString("База данных «%1» уже открыта другой копией программы.").arg(Path));
        // Reached only with the program's own lock held, so a second copy stops before it can
        // touch the office's lock on a workbook in use.
        office::Office::removeStaleLock(Path);
        if (!office_)
            office_ = office::Office::start();
        book_ = office_->openWorkbook(Path, true);
    } catch (...) {
        // A constructor that throws gets no destructor call, so an office started above has to be
        // ended here.
        TearDown();
        throw;
    }
}

TDataBase::~TDataBase() { TearDown(); }

void TDataBase::TearDown()
{
    try {
        Save();
        book_->close();
    } catch (...) {
        ShowInfo(kCopyOpenNotice);
    }
    book_.reset();
    // The office goes on every road: a failed save must not leave it running with the workbook.
    if (office_ && ownsOffice_)
        office_->shutdown();
    office_.reset();
    // Released last, so that the lock object outlives the workbook and the office.
    lock_.reset();
}

void TDataBase::Save()
{
    if (!book_)
        throw office::OfficeError("База данных не открыта.");
    book_->save();
}

void TDataBase::SetVisible(bool Visible) { book_->setVisible(Visible); }

// Walks down from Row to the first empty cell and returns that cell's row, adding the texts passed
// on the way to Texts when it is given. Without an empty cell the result is maxRows() + 1; a Row
// already past the end comes back unchanged.
qint32 TDataBase::ScanColumn(int Column, qint32 Row, quint8 Sheet, QStringList* Texts)
{
    const qint32 last = book_->maxRows();
    int block = kFirstBlock;
    while (Row <= last) {
        // The last block is cut to the rows left, so that no read runs past the sheet.
        const int rows = static_cast<int>(std::min<qint64>(block, qint64(last) - Row + 1));
        const auto cells = book_->readBlock(Sheet - 1, Column - 1, Row - 1, 1, rows);
        for (int i = 0; i < rows; ++i) {
            const QString& text = cells[i][0];
            if (text.isEmpty())
                return Row + i;
            if (Texts)
                Texts->append(text);
        }
        Row += rows;
        // From row 1 the reads cover rows 1–256, 257–1280, 1281–5376 and then 8192 rows at a time.
        block = std::min(block * 4, kLargestBlock);
    }
    return Row;
}

// Ends at the first empty cell, so texts below a gap are not returned; GetBlockColumn keeps gaps.
QStringList TDataBase::GetColumn(quint16 Column, quint16 StartRow, quint8 Sheet)
{
    QStringList texts;
    ScanColumn(Column, StartRow, Sheet, &texts);
    return texts;
}

// The first 20 cells of a row on the first sheet; an empty list if the read gives no row.
QStringList TDataBase::GetRow(qint32 Row) { return book_->readBlock(0, 0, Row - 1, 20, 1).value(0); }

QString TDataBase::GetCell(quint16 Column, quint16 Row, quint8 Sheet)
{
    return book_->cellText(Sheet - 1, Column - 1, Row - 1);
}

void TDataBase::SetCell(quint16 Column, quint16 Row, quint8 Sheet, const QString& Value)
{
    book_->setCellText(Sheet - 1, Column - 1, Row - 1, Value);
}

void TDataBase::SetRows(quint16 Column, qint32 Row, quint8 Sheet, const QVector<QStringList>& Rows)
{
    book_->setBlock(Sheet - 1, Column - 1, Row - 1, Rows);
}

// Judged by column 1 alone: with rows 1 to 5 filled the answer is 6, but an empty cell in row 3
// makes it 3.
qint32 TDataBase::FirstFreeRow(quint8 Sheet) { return ScanColumn(1, 1, Sheet, nullptr); }

// Finds the first cell, row by row and left to right, that contains Text in either letter case;
// "12" also matches "A-312". Column and Row stay 0 when nothing matches.
void TDataBase::FindText(const QString& Text, quint8 Sheet, qint32& Column, qint32& Row)
{
    Column = 0;
    Row = 0;
    const auto extent = book_->usedExtent(Sheet - 1);
    // An empty text would match every cell: it names nothing to find.
    if (Text.isEmpty() || extent.rows == 0)
        return;
    bool firstCellMatches = false;
    for (int top = 0; top < extent.rows; top += kFindBlock) {
        const int rows = std::min(kFindBlock, extent.rows - top);
        const auto cells = book_->readBlock(Sheet - 1, 0, top, extent.columns, rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < extent.columns; ++c) {
                if (!cells[r][c].contains(Text, Qt::CaseInsensitive))
                    continue;
                if (top + r == 0 && c == 0) {
                    firstCellMatches = true;  // cell (1, 1) is visited last
                    continue;
                }
                // Back to counting from 1: top 4096, r 3, c 1 is column 2, row 4100.
                Column = c + 1;
                Row = top + r + 1;
                return;
            }
        }
    }
    if (firstCellMatches) {
        Column = 1;
        Row = 1;
    }
}

void TDataBase::DeleteRow(qint32 Row, quint8 Sheet) { DeleteRows(Row, 1, Sheet); }

void TDataBase::DeleteRows(qint32 Row, qint32 Count, quint8 Sheet) { book_->deleteRows(Sheet - 1, Row - 1, Count); }

qint32 TDataBase::UsedRows(quint8 Sheet) { return book_->usedExtent(Sheet - 1).rows; }

// Reads a fixed run of Count rows and keeps empty cells as empty strings, so an index in the list
// still tells the row: Row + index.
QStringList TDataBase::GetBlockColumn(quint16 Column, qint32 Row, quint8 Sheet, qint32 Count)
{
    QStringList texts;
    texts.reserve(Count);
    for (const QStringList& line : book_->readBlock(Sheet - 1, Column - 1, Row - 1, 1, Count))
        texts << line.value(0);
    return texts;
}
