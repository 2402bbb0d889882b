/*
 * Wraps one workbook held open in an office process and turns the register's coordinates, counted
 * from 1, into the office's, counted from 0. The constructors settle the lock first and then go
 * through Open, which checks the file, clears leftovers, starts an office if none was given and
 * opens the workbook. Writing methods set unstored_ and Save clears it, so TearDown knows whether
 * closing needs a store. Close, the destructor and a failed Open all end in TearDown. Reads go
 * through the office in blocks, to keep the number of calls small.
 */
#include "register/workbook/uDataBase.h"

#include "office/Office.h"
#include "platform/Formats.h"
#include "platform/SystemError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

// Rows read per call when scanning a column: small first (short lists are the usual case), then
// larger so that a long sheet takes few calls.
constexpr int kFirstBlock = 256;
// ScanColumn multiplies its block by four up to this cap: 256, 1024, 4096, then 8192 from there
// on.
constexpr int kLargestBlock = 8192;
// Rows of the used area read per call by FindText.
constexpr int kFindBlock = 4096;

}  // namespace

// The lock is taken before Open touches the file. For an unusable file it is skipped: Open runs
// the same check again and raises the reason, so the caller hears of the file and not of a lock.
TDataBase::TDataBase(const QString& Path, const QString& Holder, Waiting Waiting) : ownsOffice_(true)
{
    if (FileProblem(Path).isEmpty())
        lock_ = std::make_shared<TRegisterLock>(Path, Holder, Waiting);
    Open(Path, Holder);
}

// With ownsOffice_ false, TearDown drops its share of the office but does not shut it down.
TDataBase::TDataBase(const QString& Path, std::shared_ptr<office::Office> Office, Waiting Waiting)
    : office_(std::move(Office)), ownsOffice_(false)
{
    if (FileProblem(Path).isEmpty())
        lock_ = std::make_shared<TRegisterLock>(Path, QString(), Waiting);
    Open(Path, QString());
}

// Takes no lock of its own: the caller's is shared, so the register stays held while one workbook
// is given up and another opened.
TDataBase::TDataBase(const QString& Path, std::shared_ptr<TRegisterLock> Lock, const QString& Holder)
    : ownsOffice_(true), lock_(std::move(Lock))
{
    Open(Path, Holder);
}

// The checks go from the plainest cause to the finer ones, and the first that applies is reported.
// The folder must be writable too, because a store puts a new file in the old one's place.
QString TDataBase::FileProblem(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isDir())
        return QString("«%1» — папка, а не файл базы данных.").arg(path);
    if (!fi.exists())
        return QString("Файл базы данных «%1» не найден.").arg(path);
    // The office would take an empty file for a new workbook and store it as one: the register's
    // data would be gone without a word.
    if (fi.size() == 0)
        return QString("Файл базы данных «%1» пуст (0 байт): он повреждён. Восстановите его из резервной копии.")
            .arg(path);
    const QString folder = fi.absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QString("Нет прав на запись в папку «%1», где лежит база данных: %2.")
            .arg(folder, SystemErrorText(errno));
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
        return QString("Нет прав на чтение и запись файла базы данных «%1»: %2.").arg(path, SystemErrorText(errno));
    return QString();
}

namespace {

// A store the office did not finish (it was killed) leaves its temporary copy, lu….tmp, beside the
// register. Only old ones go: another office may be storing a file of this folder right now.
void removeAbandonedTemporaryFiles(const QString& path)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    // A file changed within the last 60 seconds is left alone, as it may belong to a store still
    // running.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    for (const QFileInfo& f : folder.entryInfoList({"lu*.tmp"}, QDir::Files | QDir::Hidden))
        if (f.lastModified() < before)
            QFile::remove(f.absoluteFilePath());
}

}  // namespace

void TDataBase::MarkClosing()
{
    if (lock_)
        lock_->MarkClosing();
}

void TDataBase::Open(const QString& Path, const QString& Holder)
{
    NextCompanyRow = 0;
    NextOrderRow = 0;
    // When a constructor throws, the destructor does not run, so whatever was already started must
    // be taken down here before the error goes on. The book is not open at that point, so TearDown
    // stores nothing.
    try {
        const QString problem = FileProblem(Path);
        if (!problem.isEmpty())
            throw office::OfficeError(problem);
        office::Office::removeStaleLock(Path);
        removeAbandonedTemporaryFiles(Path);
        if (!office_) {
            office::Office::Options options;
            options.holder = Holder;
            office_ = office::Office::start(options);
        }
        book_ = office_->openWorkbook(Path, true);
    } catch (...) {
        TearDown();
        throw;
    }
}

TDataBase::~TDataBase() { TearDown(); }

void TDataBase::Close()
{
    const QString failure = TearDown();
    if (!failure.isEmpty())
        throw AppError(failure);
}

// Gives the failure as text instead of raising it, which lets the destructor share it with Close.
// Everything is reset on the way, so a second call, as when the destructor follows Close, finds
// nothing to do and gives an empty text.
QString TDataBase::TearDown()
{
    QString failure;
    if (book_) {
        try {
            if (unstored_)
                Save();
            book_->close();
        } catch (const AppError& e) {
            failure = e.text();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    }
    // The order matters: the workbook goes before its office, and the lock last, so that this
    // object keeps its hold on the register until its office has been dealt with.
    book_.reset();
    // The office goes on every road: a failed save must not leave it running with the workbook.
    if (office_ && ownsOffice_)
        office_->shutdown();
    office_.reset();
    lock_.reset();
    return failure;
}

void TDataBase::SaveCopyAs(const QString& Path)
{
    if (!book_)
        throw office::OfficeError("База данных не открыта.");
    book_->saveCopyAs(Path);
}

void TDataBase::Save(const std::function<void(const QString& Staged)>& BeforeReplace)
{
    if (!book_)
        throw office::OfficeError("База данных не открыта.");
    book_->save(BeforeReplace);
    // Reached only when the save did not throw; after a failure the changes still count as
    // unstored.
    unstored_ = false;
}

bool TDataBase::OfficeAlive() const { return office_ && office_->isRunning(); }

QString TDataBase::Path() const { return book_ ? book_->path() : QString(); }

void TDataBase::SetVisible(bool Visible) { book_->setVisible(Visible); }

// Row ends as the first empty row, or as maxRows + 1 when the column is full to the bottom.
// Starting at row 1, the blocks begin at rows 1, 257, 1281 and 5377. Texts may be null when only
// the row is wanted, as in FirstFreeRow.
qint32 TDataBase::ScanColumn(int Column, qint32 Row, quint8 Sheet, QStringList* Texts)
{
    const qint32 last = book_->maxRows();
    int block = kFirstBlock;
    while (Row <= last) {
        // The last block is cut to the rows left on the sheet; the sum is done in 64 bits so that
        // it cannot overflow.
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
        block = std::min(block * 4, kLargestBlock);
    }
    return Row;
}

QStringList TDataBase::GetColumn(quint16 Column, quint16 StartRow, quint8 Sheet)
{
    QStringList texts;
    ScanColumn(Column, StartRow, Sheet, &texts);
    return texts;
}

QStringList TDataBase::GetRow(qint32 Row) { return book_->readBlock(0, 0, Row - 1, 20, 1).value(0); }

QString TDataBase::SheetName(quint8 Sheet) { return book_->sheetName(Sheet - 1); }

void TDataBase::MakeSheet(quint8 Sheet, const QString& Name, const QStringList& Headings)
{
    // Set before the office is called, here and in the other writing methods: a write that fails
    // halfway may still have changed the workbook.
    unstored_ = true;
    book_->insertSheet(Sheet - 1, Name);
    book_->setBlock(Sheet - 1, 0, 0, {Headings});
}

QString TDataBase::GetCell(quint16 Column, quint16 Row, quint8 Sheet)
{
    return book_->cellText(Sheet - 1, Column - 1, Row - 1);
}

void TDataBase::SetCell(quint16 Column, quint16 Row, quint8 Sheet, const QString& Value)
{
    unstored_ = true;
    book_->setCellText(Sheet - 1, Column - 1, Row - 1, Value);
}

void TDataBase::SetRows(quint16 Column, qint32 Row, quint8 Sheet, const QVector<QStringList>& Rows)
{
    unstored_ = true;
    book_->setBlock(Sheet - 1, Column - 1, Row - 1, Rows);
}

qint32 TDataBase::FirstFreeRow(quint8 Sheet) { return ScanColumn(1, 1, Sheet, nullptr); }

// Only the used area is searched, so 10,000 used rows take blocks of 4096, 4096 and 1808. A match
// in cell (1, 1) is just remembered; if cell (2, 1) matches as well, the result is column 2, row
// 1.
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
                Column = c + 1;
                // top and r both count from 0, hence the added 1: r = 4 in the block at top = 4096
                // is row 4101.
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

void TDataBase::DeleteRows(qint32 Row, qint32 Count, quint8 Sheet)
{
    unstored_ = true;
    book_->deleteRows(Sheet - 1, Row - 1, Count);
}

// The ending .xls does not match .xlsx, which gets the office's own limit. With no workbook open
// the answer is the smaller, .xls figure.
qint32 TDataBase::RowLimit()
{
    if (book_ && book_->path().endsWith(".xls", Qt::CaseInsensitive))
        return std::min(XlsRows, book_->maxRows());
    return book_ ? book_->maxRows() : XlsRows;
}

qint32 TDataBase::UsedRows(quint8 Sheet) { return book_->usedExtent(Sheet - 1).rows; }

QStringList TDataBase::GetBlockColumn(quint16 Column, qint32 Row, quint8 Sheet, qint32 Count)
{
    QStringList texts;
    texts.reserve(Count);
    // value(0) gives an empty text for a line without cells, where an index would go out of range.
    for (const QStringList& line : book_->readBlock(Sheet - 1, Column - 1, Row - 1, 1, Count))
        texts << line.value(0);
    return texts;
}

QVector<QStringList> TDataBase::GetBlock(quint16 Column, qint32 Row, quint8 Sheet, qint32 Columns, qint32 Count)
{
    QVector<QStringList> rows;
    rows.reserve(Count);
    // For a Count of 5000 this makes two calls, of 4096 and 904 rows; for 0 it makes none.
    for (qint32 done = 0; done < Count; done += kFindBlock)
        rows += book_->readBlock(Sheet - 1, Column - 1, Row - 1 + done, Columns, std::min(kFindBlock, Count - done));
    return rows;
}
