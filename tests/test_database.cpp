#include "office/Office.h"
#include "orders/uOrder.h"
#include "catalogue/Catalogue.h"
#include "register/workbook/Journal.h"
#include "register/workbook/RegisterCopy.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/workbook/WorkbookWriter.h"
#include "register/workbook/uDataBase.h"
#include "register/workbook/RegisterLock.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDate>
#include <QFile>
#include <QProcess>

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>
#include <csignal>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace testing_support;

namespace {


class DataBaseTest : public ::testing::Test {
protected:
    RegisterCopy copy;
    std::unique_ptr<TDataBase> db = std::make_unique<TDataBase>(copy.path, SharedOffice());

    // Column 1 and column 2 of sheet 1, row after row.
    void fillCompanies(const QVector<std::pair<QString, QString>>& rows)
    {
        for (int i = 0; i < rows.size(); ++i) {
            db->SetCell(1, i + 1, 1, rows[i].first);
            db->SetCell(2, i + 1, 1, rows[i].second);
        }
    }
};

TEST_F(DataBaseTest, EmptyRegister)
{
    EXPECT_EQ(db->FirstFreeRow(1), 1);
    EXPECT_EQ(db->FirstFreeRow(2), 1);
    EXPECT_TRUE(db->GetColumn(2, 1, 1).isEmpty());
    EXPECT_EQ(db->GetCell(1, 1, 3), "");
    EXPECT_EQ(db->GetRow(1), QStringList(QVector<QString>(20)));
    EXPECT_EQ(db->NextCompanyRow, 0);
    EXPECT_EQ(db->NextOrderRow, 0);
}

TEST_F(DataBaseTest, ColumnEndsAtFirstEmptyCellButFreeRowLooksOnlyAtColumnOne)
{
    fillCompanies({{"1", "Альфа"}, {"2", ""}, {"3", "Гамма"}, {"", "Дельта"}, {"5", "Эпсилон"}});
    EXPECT_EQ(db->GetColumn(2, 1, 1), QStringList{"Альфа"});
    EXPECT_EQ(db->GetColumn(2, 3, 1), (QStringList{"Гамма", "Дельта", "Эпсилон"}));
    EXPECT_EQ(db->FirstFreeRow(1), 4);
}

TEST_F(DataBaseTest, BlockScansAgreeWithCellByCellAcrossBlockBoundaries)
{
    // 1400 rows cross the first two block sizes; the repeated texts must all come back.
    QVector<QStringList> rows;
    for (int i = 1; i <= 1400; ++i)
        rows.push_back({QString::number(i), i % 7 == 0 ? "повтор" : QString("Компания %1").arg(i)});
    db->SetRows(1, 1, 1, rows);
    const QStringList names = db->GetColumn(2, 1, 1);
    ASSERT_EQ(names.size(), 1400);
    for (int i : {0, 6, 255, 256, 1023, 1024, 1399})
        EXPECT_EQ(names[i], db->GetCell(2, i + 1, 1)) << i;
    EXPECT_EQ(db->FirstFreeRow(1), 1401);
    EXPECT_EQ(db->GetColumn(2, 1300, 1).size(), 101);
}

TEST_F(DataBaseTest, GetRowGivesTwentyTextsInColumnOrder)
{
    QStringList row;
    for (int c = 1; c <= 22; ++c)
        row << QString("к%1").arg(c);
    db->SetRows(1, 2, 1, {row});
    db->SetCell(5, 2, 1, "");
    QStringList expected = row.mid(0, 20);
    expected[4] = "";
    EXPECT_EQ(db->GetRow(2), expected);
    EXPECT_EQ(db->GetRow(3), QStringList(QVector<QString>(20)));
}

TEST_F(DataBaseTest, SetCellWithEmptyTextEmptiesTheCell)
{
    db->SetCell(3, 4, 2, "что-то");
    EXPECT_EQ(db->GetCell(3, 4, 2), "что-то");
    db->SetCell(3, 4, 2, "");
    EXPECT_EQ(db->GetCell(3, 4, 2), "");
    qint32 c, r;
    db->FindText("что-то", 2, c, r);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 0);
}

TEST_F(DataBaseTest, FindText)
{
    // Row 1: A1 holds "ключ", B1 "прочее"; row 2: A2 "Ключевой", C2 "ещё ключ"; row 3: B3 "Только тут".
    db->SetRows(1, 1, 1, {{"ключ", "прочее", ""}, {"Ключевой", "", "ещё ключ"}, {"", "Только тут", ""}});
    struct Case {
        const char* text;
        int column, row;
    } cases[] = {
        {"нигде", 0, 0},
        {"КЛЮЧ", 1, 2},        // any letter case; A1 comes last
        {"олько", 2, 3},       // part of a longer text
        {"чее", 2, 1},         // row 1 is searched first, after A1
        {"ещё ключ", 3, 2},
        {"", 0, 0},            // an empty text names nothing
    };
    for (const auto& k : cases) {
        qint32 c = -1, r = -1;
        db->FindText(QString::fromUtf8(k.text), 1, c, r);
        EXPECT_EQ(c, k.column) << k.text;
        EXPECT_EQ(r, k.row) << k.text;
    }
    db->SetCell(1, 2, 1, "");
    db->SetCell(3, 2, 1, "");
    qint32 c, r;
    db->FindText("ключ", 1, c, r);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 1);
}

TEST_F(DataBaseTest, FindTextGoesRowByRowAcrossReadBlocks)
{
    // A match far down in column 1 and a later row's match in column 2: row order wins.
    QVector<QStringList> rows(5000, QStringList{"x", "y"});
    rows[4500][1] = "искомое";
    rows[4700][0] = "искомое";
    db->SetRows(1, 1, 2, rows);
    qint32 c, r;
    db->FindText("ИСКОМОЕ", 2, c, r);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 4501);
}

TEST_F(DataBaseTest, DeleteRowMovesTheRowsBelowUp)
{
    db->SetRows(1, 1, 2, {{"1", "а"}, {"2", "б"}, {"3", "в"}});
    db->DeleteRow(2, 2);
    EXPECT_EQ(db->GetColumn(1, 1, 2), (QStringList{"1", "3"}));
    EXPECT_EQ(db->GetCell(2, 2, 2), "в");
    EXPECT_EQ(db->FirstFreeRow(2), 3);
}

TEST_F(DataBaseTest, TextsStayLiteralThroughASavedXls)
{
    const QStringList texts = {"=1+2", "007", "05.03.2013", "1500,5", "  пробелы  ", "ООО \"Норвелта\"", "1e5", "TRUE"};
    for (int i = 0; i < texts.size(); ++i)
        db->SetCell(1, i + 1, 3, texts[i]);
    db->SetRows(2, 1, 3, {texts});
    db->Save();
    db.reset();
    db = std::make_unique<TDataBase>(copy.path, SharedOffice());
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(db->GetCell(1, i + 1, 3), texts[i]);
        EXPECT_EQ(db->GetCell(2 + i, 1, 3), texts[i]);
    }
    EXPECT_EQ(db->GetColumn(1, 1, 3), texts);
}

TEST_F(DataBaseTest, DestructorSavesTheWorkbook)
{
    db->SetCell(2, 1, 1, "Сохранится");
    db.reset();
    db = std::make_unique<TDataBase>(copy.path, SharedOffice());
    EXPECT_EQ(db->GetCell(2, 1, 1), "Сохранится");
}

TEST_F(DataBaseTest, SheetBeyondTheWorkbookIsAnErrorNamingTheFile)
{
    try {
        db->GetCell(1, 1, 4);
        FAIL() << "no error";
    } catch (const office::OfficeError& e) {
        EXPECT_TRUE(e.text().contains("листа 4")) << e.what();
        EXPECT_TRUE(e.text().contains(copy.path)) << e.what();
    }
}

// The close says the true cause: no other copy can hold a register this one holds, so the old
// notice about an open copy stays out of it; the office's own terms stay out too.
TEST_F(DataBaseTest, ACloseWhoseSaveFailsSaysSoAndStillCloses)
{
    db->SetCell(1, 1, 1, "1");
    Unchangeable folder(copy.dir.path());
    if (!folder.set)
        GTEST_SKIP() << folder.skipReason.toStdString();
    MessageRecorder boxes;
    try {
        db->Close();
        ADD_FAILURE() << "a failed save was not reported";
    } catch (const AppError& e) {
        EXPECT_FALSE(e.text().contains(kCopyOpenNotice)) << e.what();
        EXPECT_TRUE(e.text().contains(copy.path)) << e.what();
        EXPECT_TRUE(e.text().contains("нет прав на запись")) << e.what();
        EXPECT_FALSE(e.text().contains("0x")) << e.what();
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());  // the window that closes the register says it
    db.reset();                          // and the destructor stays silent
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(DataBaseTest, SecondCopyIsRefusedAndTheFirstWorksOn)
{
    MessageRecorder boxes;
    EXPECT_THROW(TDataBase(copy.path, SharedOffice()), RegisterCopyOpenError);
    EXPECT_TRUE(boxes.boxes.isEmpty());  // the caller says it, with the cause
    db->SetCell(1, 1, 1, "жив");
    EXPECT_EQ(db->GetCell(1, 1, 1), "жив");
}

// Started again at once after a close: while the closing copy makes its last store, the new one
// waits, says so, and opens once the store is done, instead of being refused as a second copy.
// The closing copy says it in its lock when its worker gets there, and beside it at once (the
// worker may be busy for seconds first).
TEST_F(DataBaseTest, AStartWaitsForACopyThatIsClosing)
{
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "announced at once" : "marked in the lock");
        db->SetCell(2, 1, 1, atOnce ? "Второй" : "Последнее");
        if (atOnce)
            TRegisterLock::AnnounceClosing(copy.path);
        else
            db->MarkClosing();
        std::mutex mutex;
        std::condition_variable changed;
        QString said;
        std::unique_ptr<TDataBase> next;
        QString failure;
        std::thread starting([&] {
            try {
                next = std::make_unique<TDataBase>(copy.path, SharedOffice(), [&](const QString& text) {
                    std::lock_guard<std::mutex> lock(mutex);
                    said = text;
                    changed.notify_all();
                });
            } catch (const AppError& e) {
                failure = e.text();
            }
        });
        {
            // The closing copy ends its store only once the new start is waiting for it.
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return !said.isEmpty(); }));
        }
        EXPECT_TRUE(said.contains("закрывается") && said.contains(copy.path)) << said.toStdString();
        db->Close();
        db.reset();
        starting.join();
        ASSERT_TRUE(next) << failure.toStdString();
        EXPECT_EQ(next->GetCell(2, 1, 1), atOnce ? "Второй" : "Последнее");
        db = std::move(next);
    }
    // A note left by a copy that is gone (killed while closing) holds nobody back, and a copy that
    // works on is refused whatever such a note says.
    QProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForFinished(10000));
    QDir dir = QFileInfo(copy.path).absoluteDir();
    QFile note(dir.filePath("." + QFileInfo(copy.path).fileName() + ".orderdesk-lock.closing"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write(QByteArray::number(gone.processId()));
    note.close();
    EXPECT_THROW(TDataBase(copy.path, SharedOffice()), RegisterCopyOpenError);
}

// Tests that start offices of their own.
class DataBaseOfficeTest : public ::testing::Test {
protected:
    RegisterCopy copy;
};

TEST_F(DataBaseOfficeTest, MissingWorkbookFailsNamingTheFileAndLeavesNoOffice)
{
    const int before = OwnOfficeProcessCount();
    MessageRecorder boxes;
    struct Case {
        QString path;
        const char* says;
    } cases[] = {{copy.dir.filePath("нет.xls"), "не найден"}, {copy.dir.path(), "папка"}};
    for (const auto& c : cases) {
        try {
            TDataBase db(c.path);
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(c.path) && e.text().contains(c.says)) << e.what();
        }
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(OwnOfficeProcessCount(), before);
}

TEST_F(DataBaseOfficeTest, OwnOfficeEndsWithTheRegister)
{
    const int before = OwnOfficeProcessCount();
    {
        TDataBase db(copy.path);
        EXPECT_GT(OwnOfficeProcessCount(), before);
        db.SetCell(1, 1, 3, "7");
        db.SetVisible(false);
    }
    EXPECT_EQ(OwnOfficeProcessCount(), before);
    EXPECT_FALSE(QFile::exists(office::Office::lockFilePath(copy.path)));
    TDataBase again(copy.path, SharedOffice());
    EXPECT_EQ(again.GetCell(1, 1, 3), "7");
}

TEST_F(DataBaseOfficeTest, WorkbookOpenInAnotherOfficeIsRefusedWithoutStrayOffice)
{
    auto other = office::Office::start();
    auto book = other->openWorkbook(copy.path);
    const int before = OwnOfficeProcessCount();
    MessageRecorder boxes;
    EXPECT_THROW(TDataBase(copy.path), office::DocumentInUseError);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(OwnOfficeProcessCount(), before);
    book->close();
    other->shutdown();
}

TEST_F(DataBaseOfficeTest, LocksLeftByACrashedCopyDoNotBlockTheNextStart)
{
    // A copy that crashed leaves the office's lock beside the workbook and its own lock file.
    auto crashed = office::Office::start();
    auto book = crashed->openWorkbook(copy.path);
    ::kill(-crashed->processGroup(), SIGKILL);
    crashed->shutdown();
    ASSERT_TRUE(QFile::exists(office::Office::lockFilePath(copy.path)));
    {
        TDataBase first(copy.path, SharedOffice());
        first.SetCell(1, 1, 1, "после сбоя");
    }
    TDataBase next(copy.path, SharedOffice());  // the program's own lock file is there, unheld
    EXPECT_EQ(next.GetCell(1, 1, 1), "после сбоя");
}

// A register on a read-only disk would open and then lose every change at the first save: the
// start refuses it and says why.
TEST_F(DataBaseOfficeTest, ARegisterWhoseFolderCannotBeWrittenIsRefused)
{
    SmallDisk disk("1m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason.toStdString();
    const QString path = disk.putEmptyRegister();
    ASSERT_TRUE(disk.makeReadOnly());
    const int before = OwnOfficeProcessCount();
    try {
        TDataBase db(path);
        ADD_FAILURE() << "a register on a read-only disk was opened";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains(disk.dir.path()) && e.text().contains("только для чтения")) << e.what();
    }
    EXPECT_EQ(OwnOfficeProcessCount(), before);
}

// The register on a disk that fills up while the program runs: the action that met the full disk
// is said in words a manager reads and is not in the register; the next one, with room again, is.
TEST_F(DataBaseOfficeTest, AnActionThatCouldNotBeStoredIsNotStoredLater)
{
    SmallDisk disk("4m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason.toStdString();
    const QString path = disk.putEmptyRegister();
    {
        TWorkbookRegister reg(std::make_unique<TDataBase>(path, SharedOffice()));
        disk.fill();
        TCompany refused;
        refused.name = "ООО Не сохранённое";
        try {
            reg.AppendBuyer(refused);
            ADD_FAILURE() << "stored on a full disk";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains("нет места")) << e.what();
            EXPECT_TRUE(e.text().contains(disk.dir.path())) << e.what();
        }
        EXPECT_TRUE(reg.BuyerNames().isEmpty());
        TOrder order;
        order.Date = QDate(2026, 12, 17);
        order.AddProduct("", "Котёл", "", "", 1, "шт.", 100, 0, "");
        EXPECT_THROW(order.SaveToDataBase(reg), AppError);
        EXPECT_EQ(reg.LastOrderNumber(), 0);  // the number taken went back
        EXPECT_TRUE(order.Code.isEmpty());

        disk.free();
        TCompany stored;
        stored.name = "ООО Сохранённое";
        EXPECT_EQ(reg.AppendBuyer(stored), 1);
        order.SaveToDataBase(reg);
        EXPECT_EQ(order.Number, 1u);
        reg.Close();
    }
    TWorkbookRegister reopened(std::make_unique<TDataBase>(path, SharedOffice()));
    EXPECT_EQ(reopened.BuyerNames(), QStringList{"ООО Сохранённое"});
    EXPECT_EQ(reopened.LastOrderNumber(), 1);
    EXPECT_EQ(reopened.DataBase().GetColumn(5, 1, 2), QStringList{"Котёл"});
}

// An .xls sheet keeps 65,536 rows; a register with more came back cut, the order past the limit
// gone although it was reported saved.
TEST_F(DataBaseTest, AWriteBeyondTheRowsAnXlsSheetKeepsIsRefused)
{
    TWorkbookRegister reg(std::move(db));
    EXPECT_EQ(reg.DataBase().RowLimit(), 65536);
    reg.DataBase().NextOrderRow = 65530;
    const QVector<QStringList> rows(8, QStringList{"1", "", "", "", "", "", "", "", "", "", "", "", "17"});
    try {
        reg.WriteOrderRows(rows);
        ADD_FAILURE() << "written past the last row";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("заполнена")) << e.what();
        EXPECT_TRUE(e.text().contains("65536")) << e.what();
    }
    EXPECT_EQ(reg.DataBase().GetCell(1, 65530, 2), "");
    reg.DataBase().NextOrderRow = 65530;  // the register reads the workbook again after it was used directly
    reg.WriteOrderRows(QVector<QStringList>(rows.begin(), rows.begin() + 7));  // up to the last row: fine
    EXPECT_EQ(reg.DataBase().GetBlockColumn(13, 65536, 2, 1), QStringList{"17"});  // GetCell takes 16-bit rows
    reg.DataBase().NextCompanyRow = 65537;
    EXPECT_THROW(reg.AppendBuyer(TCompany()), AppError);
}

// A store the office did not finish leaves lu….tmp beside the register: the next start clears it,
// but not a fresh one that another office may be writing right now.
TEST_F(DataBaseOfficeTest, TemporaryFilesOfAKilledStoreAreClearedAtTheNextStart)
{
    const QString old = copy.dir.filePath("lu12345abc.tmp");
    const QString fresh = copy.dir.filePath("lu67890def.tmp");
    for (const QString& f : {old, fresh}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("половина книги");
    }
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    TDataBase db(copy.path, SharedOffice());
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(fresh));
}

// ---------------------------------------------------------------- journal

TJournal::Record buyerAdded(qint32 row, const QString& name)
{
    TJournal::Record r;
    r.kind = TJournal::Record::Kind::BuyerAdded;
    r.row = row;
    r.cells = {QString::number(row), name};
    return r;
}

TJournal::Record orderWritten(const QString& code)
{
    TJournal::Record r;
    r.kind = TJournal::Record::Kind::OrderRowsWritten;
    r.code = code;
    r.number = "5";
    r.rows = {{"5", "17.12.2026", "ООО Покупатель", "", "Котёл", "", "", "1", "шт.", "1500,5", "0", "", code}};
    return r;
}

TEST(Journal, RecordsComeBackAsWrittenAndATornTailIsNoAction)
{
    QTemporaryDir dir;
    const QString workbook = dir.filePath("база_данных.xls");
    QFile(workbook).open(QIODevice::WriteOnly);
    TJournal journal(workbook);
    EXPECT_TRUE(journal.Empty());
    EXPECT_EQ(journal.BeganOn(), std::nullopt);
    const TJournal::Stamp stamp = TJournal::StampOf(workbook);
    TJournal::Record counter;
    counter.kind = TJournal::Record::Kind::CounterSet;
    counter.value = 5;
    counter.manager = 7;  // whose action it was comes back with it
    const QVector<TJournal::Record> records{buyerAdded(1, "ООО «Тепло»"), counter, orderWritten("1171205")};
    QVector<qint64> ends;  // where each record's frame ends
    for (const auto& r : records) {
        journal.Append(r, stamp);
        ends << QFileInfo(journal.Path()).size();
    }
    EXPECT_FALSE(journal.Empty());
    EXPECT_EQ(TJournal(workbook).Read(), records);
    EXPECT_EQ(TJournal(workbook).BeganOn(), std::optional<TJournal::Stamp>(stamp));

    // The program died while writing the last record: the records before it stand, the torn one
    // goes from the file, and the next record follows the last whole one.
    const qint64 whole = QFileInfo(journal.Path()).size();
    journal.Append(orderWritten("1171206"), stamp);
    QFile::resize(journal.Path(), QFileInfo(journal.Path()).size() - 7);
    EXPECT_EQ(TJournal(workbook).Read(), records);
    EXPECT_EQ(QFileInfo(journal.Path()).size(), whole);
    journal.Append(orderWritten("1171207"), stamp);
    EXPECT_EQ(TJournal(workbook).Read().last(), orderWritten("1171207"));

    // A record damaged in the middle (a flipped byte) is left out and named by its neighbours;
    // the records after it are still applied, and the journal as found is kept aside.
    {
        QFile f(journal.Path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(whole - 3);
        f.write("X");
    }
    const qint64 damagedSize = QFileInfo(journal.Path()).size();
    TJournal damaged(workbook);
    EXPECT_EQ(damaged.Read(), (QVector<TJournal::Record>{records[0], records[1], orderWritten("1171207")}));
    EXPECT_TRUE(damaged.DamageReport().contains(
        "— действие после «счётчик заказов 5», перед «заказ № 1171207 сохранён»."))
        << damaged.DamageReport().toStdString();
    const QStringList aside = QDir(dir.path()).entryList({".*journal.*.bak"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(dir.filePath(aside[0])).size(), damagedSize);
    EXPECT_TRUE(damaged.DamageReport().contains(aside[0]));
    EXPECT_EQ(QFileInfo(journal.Path()).size(), damagedSize);  // nothing cut away
    // A damaged length: the frames after it are found again.
    {
        QFile f(journal.Path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(ends[1]);  // the length of the third record's frame
        f.write(QByteArray(4, '\x7f'));
    }
    EXPECT_EQ(TJournal(workbook).Read().last(), orderWritten("1171207"));

    journal.Clear();
    EXPECT_TRUE(journal.Empty());
    EXPECT_TRUE(TJournal(workbook).Read().isEmpty());
    // A new journal begins on the workbook as it is then.
    QFile::resize(workbook, 10);
    journal.Append(counter, TJournal::StampOf(workbook));
    EXPECT_EQ(journal.BeganOn()->size, 10);
}

TEST(Journal, ARecordThatCannotReachTheDiskLeavesTheJournalAsItWas)
{
    SmallDisk disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason.toStdString();
    const QString workbook = disk.path("база_данных.xls");
    TJournal journal(workbook);
    journal.Append(buyerAdded(1, "ООО Первое"), {});
    const qint64 before = QFileInfo(journal.Path()).size();
    disk.fill();
    TJournal::Record big = buyerAdded(2, QString(40000, QChar(0x0416)));
    try {
        journal.Append(big, {});
        ADD_FAILURE() << "a record was written on a full disk";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("нет места")) << e.what();
    }
    EXPECT_EQ(QFileInfo(journal.Path()).size(), before);
    disk.free();
    EXPECT_EQ(journal.Read(), QVector<TJournal::Record>{buyerAdded(1, "ООО Первое")});
}

}  // namespace

namespace {

TJournal::Record counterSet(qint32 value)
{
    TJournal::Record r;
    r.kind = TJournal::Record::Kind::CounterSet;
    r.value = value;
    return r;
}

// What a run killed after answering two actions leaves: a buyer, and order 1 with its number,
// then a third action torn in the middle of its write.
void leaveJournalOfAKilledRun(const QString& workbook, const TJournal::Stamp& stamp)
{
    TJournal journal(workbook);
    journal.Append(buyerAdded(1, "ООО Первое"), stamp);
    TJournal::Record order = orderWritten("7171201");
    order.number = "1";
    order.rows[0][0] = "1";
    journal.Append({counterSet(1), order}, stamp);
    journal.Append(buyerAdded(2, "ООО Недописанное"), stamp);
    QFile::resize(journal.Path(), QFileInfo(journal.Path()).size() - 5);
}

QStringList orderCodes(TWorkbookRegister& reg) { return reg.DataBase().GetColumn(13, 1, 2); }

}  // namespace

TEST_F(DataBaseOfficeTest, AJournalLeftByAKilledRunIsAppliedOnceAtTheNextStart)
{
    // Twice: the second time the workbook already holds what the journal says (a run killed
    // after its store, before the journal was emptied), and nothing may come twice.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        leaveJournalOfAKilledRun(copy.path, TJournal::StampOf(copy.path));
        TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
        EXPECT_EQ(reg.BuyerNames(), QStringList{"ООО Первое"});
        EXPECT_EQ(reg.LastOrderNumber(), 1);
        EXPECT_EQ(orderCodes(reg), QStringList{"7171201"});
        TCompany next;
        next.name = "ООО Следующее";
        if (start == 2)
            EXPECT_EQ(reg.AppendBuyer(next), 2);  // the torn buyer took no row
        reg.Close();
        EXPECT_TRUE(TJournal(copy.path).Empty());
    }
    TWorkbookRegister reopened(std::make_unique<TDataBase>(copy.path, SharedOffice()));
    EXPECT_EQ(reopened.BuyerNames(), (QStringList{"ООО Первое", "ООО Следующее"}));
    EXPECT_EQ(orderCodes(reopened), QStringList{"7171201"});
}

// The workbook was changed behind the journal's back (restored from a copy, edited by hand): the
// manager is asked, and "Нет" keeps the journal aside and the workbook as it is.
TEST_F(DataBaseOfficeTest, AJournalForAWorkbookChangedSinceIsAppliedOnlyWhenTheManagerSaysSo)
{
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply);
        RegisterCopy fresh;
        leaveJournalOfAKilledRun(fresh.path, TJournal::Stamp{1, 0});
        QStringList asked;
        TWorkbookRegister::Options options;
        options.askReplay = [&](const QString& question) {
            asked << question;
            return apply;
        };
        TWorkbookRegister reg(std::make_unique<TDataBase>(fresh.path, SharedOffice()), std::move(options));
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains(fresh.path) && asked[0].contains("изменился")) << asked[0].toStdString();
        EXPECT_EQ(reg.BuyerNames(), apply ? QStringList{"ООО Первое"} : QStringList());
        reg.Close();
        EXPECT_TRUE(TJournal(fresh.path).Empty());
        const QStringList aside = QDir(fresh.dir.path()).entryList({"*.orderdesk-journal.*.bak"}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(aside.size(), apply ? 0 : 1);
    }
}

// The disk fills up while the program runs: the journal still takes the actions, the workbook's
// store fails, is said once in words with the file named, and is done when there is room again;
// nothing is stored twice.
TEST_F(DataBaseOfficeTest, AStoreThatFailsIsSaidOnceAndDoneWhenThereIsRoomAgain)
{
    SmallDisk disk("4m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason.toStdString();
    const QString path = disk.putEmptyRegister();
    std::mutex mutex;
    QStringList notices;
    const auto said = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return notices;
    };
    {
        TWorkbookRegister reg(std::make_unique<TDataBase>(path, SharedOffice()));
        reg.SetNotice([&](const QString& text) {
            std::lock_guard<std::mutex> lock(mutex);
            notices << text;
        });
        TCompany buyer;
        buyer.name = "ООО Первое";
        reg.AppendBuyer(buyer);
        reg.Settle();
        // Room for the journal, none for a new copy of the workbook.
        {
            QFile reserve(disk.path("запас"));
            ASSERT_TRUE(reserve.open(QIODevice::WriteOnly));
            reserve.write(QByteArray(8192, 'x'));
        }
        disk.fill();
        QFile::remove(disk.path("запас"));
        buyer.name = "ООО Второе";
        EXPECT_EQ(reg.AppendBuyer(buyer), 2);
        TOrder order;
        order.Date = QDate(2026, 12, 17);
        order.AddProduct("", "Котёл", "", "", 1, "шт.", 100, 0, "");
        order.Save(reg, buyer.name, order.Date, 7);
        reg.Settle();
        ASSERT_EQ(said().size(), 1);
        EXPECT_TRUE(said()[0].contains(path) && said()[0].contains("нет места")) << said()[0].toStdString();
        EXPECT_FALSE(said()[0].contains("0x")) << said()[0].toStdString();
        order.Save(reg, buyer.name, order.Date, 7);  // saved again while the disk is still full
        reg.Settle();
        EXPECT_EQ(said().size(), 1);

        disk.free();
        reg.Save();
        EXPECT_EQ(said().size(), 2);
        EXPECT_TRUE(said().value(1).contains("снова записана")) << said().value(1).toStdString();
        reg.Close();
    }
    EXPECT_TRUE(TJournal(path).Empty());
    TWorkbookRegister reopened(std::make_unique<TDataBase>(path, SharedOffice()));
    EXPECT_EQ(reopened.BuyerNames(), (QStringList{"ООО Первое", "ООО Второе"}));
    EXPECT_EQ(orderCodes(reopened), QStringList{"717121"});
    EXPECT_EQ(reopened.LastOrderNumber(), 1);
}

// The disk turns read-only under the running program: the action is refused in words and is not
// in the register; once the disk takes writes again, the next action is, and the refused one
// never turns up.
TEST_F(DataBaseOfficeTest, AnActionOnAReadOnlyDiskIsRefusedAndTheNextOneAfterItIsKept)
{
    SmallDisk disk("4m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason.toStdString();
    const QString path = disk.putEmptyRegister();
    {
        TWorkbookRegister reg(std::make_unique<TDataBase>(path, SharedOffice()));
        TCompany buyer;
        buyer.name = "ООО Первое";
        reg.AppendBuyer(buyer);
        reg.Settle();
        if (!disk.makeReadOnly())
            GTEST_SKIP() << "the disk could not be made read-only under an open register";
        buyer.name = "ООО Отказанное";
        try {
            reg.AppendBuyer(buyer);
            ADD_FAILURE() << "an action was taken on a read-only disk";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(disk.dir.path()) && e.text().contains("только для чтения")) << e.what();
        }
        EXPECT_EQ(reg.BuyerNames(), QStringList{"ООО Первое"});
        ASSERT_TRUE(disk.makeWritable());
        buyer.name = "ООО Второе";
        EXPECT_EQ(reg.AppendBuyer(buyer), 2);
        reg.Close();
    }
    TWorkbookRegister reopened(std::make_unique<TDataBase>(path, SharedOffice()));
    EXPECT_EQ(reopened.BuyerNames(), (QStringList{"ООО Первое", "ООО Второе"}));
}

namespace {

// The buyers' names a fresh program reads from the file as it is now.
QStringList buyersInFile(const QString& path)
{
    const QString copy = path + ".прочесть.xls";
    QFile::remove(copy);
    QFile::copy(path, copy);
    TDataBase db(copy, SharedOffice());
    const QStringList names = db.GetColumn(2, 1, 1);
    db.Close();
    QFile::remove(copy);
    return names;
}

}  // namespace

// The register file made unchangeable while the program runs: the store fails in words, with no
// office internals; once the file may be changed again, the next retry stores it by itself (the
// office used to go on failing for good, and the journal grew).
TEST_F(DataBaseOfficeTest, AStoreRefusedByAnUnchangeableFileIsDoneByTheRetryOnceItMayBeChanged)
{
    Notices notices;
    TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
    reg.SetNotice(notices.sink());
    TCompany buyer;
    buyer.name = "ООО Первое";
    reg.AppendBuyer(buyer);
    reg.Settle();
    Unchangeable file(copy.path);
    if (!file.set)
        GTEST_SKIP() << file.skipReason.toStdString();
    buyer.name = "ООО Второе";
    reg.AppendBuyer(buyer);
    reg.Settle();
    ASSERT_EQ(notices.said().size(), 1);
    const QString failure = notices.said()[0];
    EXPECT_TRUE(failure.contains(copy.path) && failure.contains("защищён от изменения")) << failure.toStdString();
    for (const char* internal : {"0x", "sfx", ".cxx", "Error"})
        EXPECT_FALSE(failure.contains(internal)) << failure.toStdString();
    EXPECT_EQ(buyersInFile(copy.path), QStringList{"ООО Первое"});

    file.release();
    ASSERT_TRUE(notices.waitFor(2, 20000)) << "not stored again";
    EXPECT_TRUE(notices.said()[1].contains("снова записана")) << notices.said()[1].toStdString();
    EXPECT_TRUE(TJournal(copy.path).Empty());
    EXPECT_EQ(buyersInFile(copy.path), (QStringList{"ООО Первое", "ООО Второе"}));
    reg.Close();
}

// The register file deleted while the program runs, with no action after it: the close writes
// it again from what the program holds.
TEST_F(DataBaseOfficeTest, ARegisterFileDeletedWhileRunningIsWrittenAgainAtTheClose)
{
    {
        TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
        TCompany buyer;
        buyer.name = "ООО Первое";
        reg.AppendBuyer(buyer);
        reg.Settle();
        ASSERT_TRUE(QFile::remove(copy.path));
        reg.Close();
    }
    ASSERT_TRUE(QFile::exists(copy.path));
    EXPECT_EQ(buyersInFile(copy.path), QStringList{"ООО Первое"});
}

// The register's whole folder removed while the program runs (a share unmounted, a folder deleted):
// the next action is refused, saying so; no store makes the folder again where nobody looks; the
// close keeps all the workbook held in a file of its own and says where.
TEST_F(DataBaseOfficeTest, ARegisterFolderRemovedWhileRunningIsSaidAndItsWorkKeptElsewhere)
{
    QTemporaryDir data;
    qputenv("ORDERDESK_HOME", QFile::encodeName(data.path()));
    QTemporaryDir place;
    const QString folder = place.filePath("общая папка");
    QDir().mkpath(folder);
    const QString path = folder + "/база_данных.xls";
    ASSERT_TRUE(QFile::copy(copy.path, path));
    QString said;
    {
        TWorkbookRegister reg(std::make_unique<TDataBase>(path, SharedOffice()));
        TCompany buyer;
        buyer.name = "ООО Первое";
        reg.AppendBuyer(buyer);
        // Stored first: a store under way while the folder goes lets the office make the folder
        // again for its file, and whether one is under way would be the test's luck.
        reg.Settle();
        ASSERT_TRUE(QDir(folder).removeRecursively());
        buyer.name = "ООО Второе";
        try {
            reg.AppendBuyer(buyer);
            ADD_FAILURE() << "an action in a removed folder was taken";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(folder) && e.text().contains("не найдена")) << e.what();
        }
        reg.Settle();
        EXPECT_FALSE(QFileInfo::exists(folder));  // not made again by a store
        try {
            reg.Close();
            ADD_FAILURE() << "the close said nothing";
        } catch (const AppError& e) {
            said = e.text();
        }
    }
    qunsetenv("ORDERDESK_HOME");
    EXPECT_FALSE(QFileInfo::exists(folder));
    const QStringList rescued = QDir(data.path()).entryList({"база_данных спасённая*.xls"});
    ASSERT_EQ(rescued.size(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(data.filePath(rescued[0])) && said.contains(folder)) << said.toStdString();
    EXPECT_EQ(buyersInFile(data.filePath(rescued[0])), QStringList{"ООО Первое"});
}

// The program dies after a store put the new file in the workbook's place and before the journal
// got the new stamp. Made by construction: the journal may only grow (chattr +a), so the store
// notes what it is about to write and replaces the file, and the journal's rewrite fails, as it
// would if the program died then. The next start knows the file: it asks nothing, and nothing
// comes twice.
TEST_F(DataBaseOfficeTest, AStoreCutOffBeforeTheJournalsNewStampIsNoChangeByAnotherHand)
{
    leaveJournalOfAKilledRun(copy.path, TJournal::StampOf(copy.path));
    const QString journalPath = TJournal(copy.path).Path();
    {
        Unchangeable growOnly(journalPath, true);
        if (!growOnly.set)
            GTEST_SKIP() << growOnly.skipReason.toStdString();
        TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
        TCompany buyer;
        buyer.name = "ООО Следующее";
        reg.AppendBuyer(buyer);
        reg.Settle();
        ASSERT_EQ(buyersInFile(copy.path), (QStringList{"ООО Первое", "ООО Следующее"}));  // stored
        ASSERT_FALSE(TJournal(copy.path).Empty());
        // Killed here: the register goes without its close.
    }
    QStringList asked;
    TWorkbookRegister::Options options;
    options.askReplay = [&](const QString& question) {
        asked << question;
        return false;
    };
    TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()), std::move(options));
    EXPECT_TRUE(asked.isEmpty()) << asked.value(0).toStdString();
    EXPECT_EQ(reg.BuyerNames(), (QStringList{"ООО Первое", "ООО Следующее"}));
    EXPECT_EQ(orderCodes(reg), QStringList{"7171201"});
    EXPECT_EQ(reg.LastOrderNumber(), 1);
    reg.Close();
    EXPECT_TRUE(TJournal(copy.path).Empty());
}

// A journal damaged in the middle: the intact actions are applied, the manager hears which one
// is missing, and the journal as found stays aside.
TEST_F(DataBaseOfficeTest, ADamagedJournalRecordIsNamedAndTheRestApplied)
{
    const TJournal::Stamp stamp = TJournal::StampOf(copy.path);
    TJournal journal(copy.path);
    journal.Append(buyerAdded(1, "ООО Первое"), stamp);
    const qint64 damageAt = QFileInfo(journal.Path()).size() + 10;
    journal.Append(buyerAdded(2, "ООО Второе"), stamp);
    journal.Append(buyerAdded(3, "ООО Третье"), stamp);
    {
        QFile f(journal.Path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(damageAt);
        f.write("!");
    }
    Notices notices;
    TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
    reg.SetNotice(notices.sink());
    EXPECT_EQ(reg.DataBase().GetCell(2, 1, 1), "ООО Первое");
    EXPECT_EQ(reg.DataBase().GetCell(2, 2, 1), "");
    EXPECT_EQ(reg.DataBase().GetCell(2, 3, 1), "ООО Третье");
    ASSERT_EQ(notices.said().size(), 1);
    EXPECT_TRUE(notices.said()[0].contains("после «покупатель «ООО Первое» (строка 1)», перед «покупатель «ООО "
                                           "Третье» (строка 3)»"))
        << notices.said()[0].toStdString();
    EXPECT_EQ(QDir(copy.dir.path()).entryList({"*.orderdesk-journal.*.bak"}, QDir::Files | QDir::Hidden).size(), 1);
    reg.Close();
}

// Closing while the file cannot be stored: the close says the true cause (not the old notice
// about another copy) and that the journal keeps the actions, at once; after it no retry starts
// an office again behind the closing box, and the next start applies the journal.
TEST_F(DataBaseOfficeTest, ClosingWhileTheStoreFailsSaysTheCauseAndStartsNothingAfter)
{
    std::atomic<int> reopened{0};
    SharedOffice();  // running before and after, whatever ran first
    const int offices = OwnOfficeProcessCount();
    {
        TWorkbookRegister::Options options;
        options.reopen = [&] {
            ++reopened;
            return std::make_unique<TDataBase>(copy.path, QString("Проверка"));
        };
        TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, QString("Проверка")), std::move(options));
        Unchangeable file(copy.path);
        if (!file.set)
            GTEST_SKIP() << file.skipReason.toStdString();
        TCompany buyer;
        buyer.name = "ООО Первое";
        reg.AppendBuyer(buyer);
        reg.Settle();
        QElapsedTimer closing;
        closing.start();
        try {
            reg.Close();
            ADD_FAILURE() << "the failed store was not said";
        } catch (const AppError& e) {
            EXPECT_FALSE(e.text().contains(kCopyOpenNotice)) << e.what();
            EXPECT_TRUE(e.text().contains("защищён от изменения") && e.text().contains("журнале")) << e.what();
        }
        EXPECT_LT(closing.elapsed(), 10000);
        // Past the retry period: a retry that fell due finds the register closed.
        QThread::msleep(std::chrono::milliseconds(TWorkbookWriter::kRetryAfter).count() + 1500);
        file.release();
    }
    EXPECT_EQ(reopened.load(), 0);
    EXPECT_EQ(OwnOfficeProcessCount(), offices);
    EXPECT_FALSE(QFile::exists(office::Office::lockFilePath(copy.path)));
    TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
    EXPECT_EQ(reg.BuyerNames(), QStringList{"ООО Первое"});
    reg.Close();
}

// An office that fails to store again and again while nothing on the disk stops it (here a folder
// stands where its copy goes, which nothing the manager sees explains) is replaced once, and the
// register is stored as soon as a store can be.
TEST_F(DataBaseOfficeTest, AnOfficeThatKeepsFailingToStoreIsReplacedOnce)
{
    std::atomic<int> reopened{0};
    const QString staged = QFileInfo(copy.path).absoluteDir().filePath("." + QFileInfo(copy.path).fileName() +
                                                                       ".orderdesk-store");
    Notices notices;
    {
        TWorkbookRegister::Options options;
        options.reopen = [&] {
            ++reopened;
            return std::make_unique<TDataBase>(copy.path, QString("Проверка"));
        };
        TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, QString("Проверка")), std::move(options));
        reg.SetNotice(notices.sink());
        ASSERT_TRUE(QDir().mkpath(staged + "/занято"));
        TCompany buyer;
        buyer.name = "ООО Первое";
        reg.AppendBuyer(buyer);
        // Said once; then the retries fail too, and the third failure in a row replaces the office.
        ASSERT_TRUE(notices.waitFor(2, 30000));
        EXPECT_TRUE(notices.said()[1].contains("запустила его заново")) << notices.said()[1].toStdString();
        EXPECT_EQ(reopened.load(), 1);
        ASSERT_TRUE(QDir(staged).removeRecursively());
        ASSERT_TRUE(notices.waitFor(3, 20000));
        EXPECT_TRUE(notices.said()[2].contains("снова записана")) << notices.said()[2].toStdString();
        EXPECT_EQ(reopened.load(), 1);
        reg.Close();
    }
    EXPECT_EQ(buyersInFile(copy.path), QStringList{"ООО Первое"});
}

// A change made to the workbook directly (tools, tests, benches) is read again before the next
// action, also one that begins with BeginAction, as an order's save does.
TEST_F(DataBaseOfficeTest, AChangeMadeDirectlyIsSeenByTheNextActionThatBeginsAnAction)
{
    TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
    reg.DataBase().SetCell(1, 1, 3, "41");
    TOrder order;
    order.Date = QDate(2026, 12, 17);
    order.AddProduct("", "Котёл", "", "", 1, "шт.", 100, 0, "");
    order.Save(reg, "ООО Первое", order.Date, 7);
    EXPECT_EQ(order.Number, 42u);
    EXPECT_EQ(reg.LastOrderNumber(), 42);
    reg.Close();
}

// ---- The register read from its file, without an office ----

namespace {

void expectSameCopy(const TRegisterCopy& read, const TRegisterCopy& loaded)
{
    EXPECT_EQ(read.buyers, loaded.buyers);
    EXPECT_EQ(read.orders, loaded.orders);
    EXPECT_EQ(read.counter, loaded.counter);
    EXPECT_EQ(read.nextBuyerRow, loaded.nextBuyerRow);
    EXPECT_EQ(read.nextOrderRow, loaded.nextOrderRow);
    EXPECT_EQ(read.rowLimit, loaded.rowLimit);
}

}  // namespace

// What the program reads of the file itself is what the office reads: thousands of rows (the
// shared texts then span many records, a long Cyrillic text split between two of them), texts
// the office could take for numbers, formulas or dates, empty cells and an empty row in between.
TEST_F(DataBaseTest, TheRegistersFileReadsAsTheOfficeReadsIt)
{
    {
        const std::optional<TRegisterCopy> read = TRegisterCopy::Read(copy.path);
        ASSERT_TRUE(read.has_value());
        expectSameCopy(*read, TRegisterCopy::Load(*db));
    }
    const QStringList odd = {"007", "=1+1", "48500,50", "17.12.2026", "'в кавычке", " пробелы ", "строка\nвторая",
                             "TRUE", "1E5", "Latin only", "Ёлка ёж", QString(9000, QChar(0x0416)), "€ ™ ©"};
    QVector<QStringList> buyers;
    for (int i = 0; i < 4000; ++i) {
        QStringList row;
        for (int c = 0; c < 20; ++c)
            row << ((i + c) % 5 == 0 ? QString() : (i * 20 + c) % 97 == 0 ? odd[(i + c) % odd.size()]
                                                                            : QString("Покупатель %1 · %2").arg(i).arg(c));
        row[0] = QString::number(i + 1);
        buyers << row;
    }
    buyers[1500] = QStringList(20);  // an empty row between
    db->SetRows(1, 1, 1, buyers);
    QVector<QStringList> orders;
    for (int i = 0; i < 6000; ++i) {
        QStringList row;
        for (int c = 0; c < 13; ++c)
            row << (c % 4 == 3 ? QString() : QString("%1-%2").arg(i % 700).arg(c));
        row[12] = QString("1%1").arg(i / 3, 6, 10, QChar('0'));
        orders << row;
    }
    db->SetRows(1, 1, 2, orders);
    db->SetCell(1, 1, 3, "2000");
    db->Save();
    const std::optional<TRegisterCopy> read = TRegisterCopy::Read(copy.path);
    ASSERT_TRUE(read.has_value());
    expectSameCopy(*read, TRegisterCopy::Load(*db));
}

// A cell that only the office can show as it shows it (a fraction, a number or date in a format,
// a formula) makes the program leave the reading to the office; a whole number in the General
// format, or anything outside the register's columns, does not.
TEST(RegisterFileTest, CellsOnlyTheOfficeCanShowLeaveTheReadingToIt)
{
    const QString cellOfNumber = R"(<table:table-cell office:value-type="float" office:value="%1"/>)";
    struct Case {
        const char* what;
        QString cells;  // row 1 of the buyers' sheet, after its first cell
        bool read;
    } cases[] = {
        {"a whole number", cellOfNumber.arg(7), true},
        {"a negative whole number", cellOfNumber.arg(-12), true},
        {"a fraction", cellOfNumber.arg("48500.5"), false},
        {"a number formatted 0.00", R"(<table:table-cell table:style-name="ce1" office:value-type="float" office:value="3"/>)",
         false},
        {"a date", R"(<table:table-cell table:style-name="ce2" office:value-type="date" office:date-value="2026-12-17"/>)",
         false},
        {"a formula", R"(<table:table-cell table:formula="of:=1+1" office:value-type="float" office:value="2"/>)", false},
        {"a formula past the register's columns",
         R"(<table:table-cell table:number-columns-repeated="25"/><table:table-cell table:formula="of:=1+1" office:value-type="float" office:value="2"/>)",
         true},
    };
    const QString fods = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1"/></number:number-style>
  <number:date-style style:name="D1"><number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year/></number:date-style>
  <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N2"/>
  <style:style style:name="ce2" style:family="table-cell" style:data-style-name="D1"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Компании"><table:table-row><table:table-cell office:value-type="string"><text:p>1</text:p></table:table-cell>%1</table:table-row></table:table>
  <table:table table:name="Заказы"><table:table-row><table:table-cell/></table:table-row></table:table>
  <table:table table:name="Счётчик"><table:table-row><table:table-cell office:value-type="float" office:value="12"/></table:table-row></table:table>
 </office:spreadsheet></office:body>
</office:document>
)");
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = dir.filePath("база.fods"), path = dir.filePath("база.xls");
        QFile::remove(path);
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(fods.arg(c.cells).toUtf8());
        f.close();
        SharedOffice()->convert(source, path, "MS Excel 97");
        const std::optional<TRegisterCopy> read = TRegisterCopy::Read(path);
        EXPECT_EQ(read.has_value(), c.read);
        if (read) {
            TDataBase db(path, SharedOffice());
            expectSameCopy(*read, TRegisterCopy::Load(db));
        }
    }
    // Not an .xls workbook at all.
    EXPECT_FALSE(TRegisterCopy::Read(dir.filePath("база.fods")).has_value());
}

// The "Заказы" entries kept up to date with each change say what a summary of every row says:
// new orders, an order saved again (it moves first), one deleted, a cancelled action, an order
// whose rows are written again without its old ones deleted.
TEST_F(DataBaseTest, TheOrdersEntriesKeptUpToDateAgreeWithTheRows)
{
    TWorkbookRegister reg(std::move(db));
    const auto rowsOf = [](const QString& number, const QString& code, int lines, const QString& price) {
        QVector<QStringList> rows;
        for (int i = 0; i < lines; ++i)
            rows << QStringList{number, "17.12.2026", "ООО Покупатель " + number, "", "Котёл", "", "", "2", "шт.", price,
                                "0", "", code};
        return rows;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"three orders", [&] {
             reg.WriteOrderRows(rowsOf("1", "11", 2, "100,5"));
             reg.WriteOrderRows(rowsOf("2", "12", 1, "200"));
             reg.WriteOrderRows(rowsOf("3", "13", 3, "цена?"));
         }},
        {"the first saved again", [&] {
             TRegisterAction action(reg);
             reg.DeleteOrderRows("11", "1");
             reg.WriteOrderRows(rowsOf("1", "11", 4, "50"));
             action.Commit();
         }},
        {"the second deleted", [&] { reg.DeleteOrderRows("12", "2"); }},
        {"a cancelled action", [&] {
             TRegisterAction action(reg);
             reg.DeleteOrderRows("13", "3");
             reg.WriteOrderRows(rowsOf("4", "14", 1, "1"));
         }},
        {"rows of an order there already", [&] { reg.WriteOrderRows(rowsOf("3", "13", 1, "7")); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(SummaryTexts(reg.OrderSummaries()), SummaryTexts(SummarizeOrders(reg.OrderRows())));
    }
    EXPECT_EQ(reg.OrderSummaries().size(), 2);
}

// An action taken back leaves the register's copy as it found it, row for row: rows deleted from
// the middle and from the end, rows written over an empty row left between orders, a buyer, the
// counter.
TEST_F(DataBaseTest, AnActionTakenBackLeavesTheCopyAsItWas)
{
    const auto rowsOf = [](const QString& number, const QString& code, int lines) {
        QVector<QStringList> rows;
        for (int i = 0; i < lines; ++i)
            rows << QStringList{number, "17.12.2026", "ООО " + number, "", QString("Котёл %1").arg(i), "", "", "1",
                                "шт.", "10", "0", "", code};
        return rows;
    };
    QVector<QStringList> orders = rowsOf("1", "11", 2) + rowsOf("2", "12", 3) + rowsOf("1", "11", 1);
    orders << QStringList(13) << rowsOf("3", "13", 2);
    db->SetRows(1, 1, 2, orders);
    db->SetRows(1, 1, 1, {QStringList{"1", "ООО Первый"} + QStringList(18)});
    db->SetCell(1, 1, 3, "3");
    TWorkbookRegister reg(std::move(db));
    const auto state = [&] {
        const TRegisterSheets s = reg.Sheets();
        return std::make_tuple(s.buyers, s.orders, s.counter, s.products);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"an order saved again, its rows in two places", [&] {
             reg.DeleteOrderRows("11", "1");
             reg.WriteOrderRows(rowsOf("1", "11", 4));
         }},
        {"an order deleted at the end", [&] { reg.DeleteOrderRows("13", "3"); }},
        {"a new order with a number taken", [&] {
             reg.TakeOrderNumber();
             reg.WriteOrderRows(rowsOf("4", "14", 3));
         }},
        {"a buyer", [&] { reg.AppendBuyer(TCompany{}); }},
        // The register has no catalogue of its own yet: the first change makes it from the rows.
        {"a catalogue entry removed", [&] { reg.RemoveProducts({catalogue::KeyOf("", "Котёл 1")}); }},
        {"an order saved, its products taught", [&] {
             TOrder order;
             order.AddProduct("Н-1", "Новый котёл", "", "нет", 1, "шт.", 10, 0, "");
             order.Save(reg, "ООО Первый", QDate(2026, 12, 17), 1);
         }},
        {"all of it", [&] {
             reg.AppendBuyer(TCompany{});
             reg.DeleteOrderRows("12", "2");
             reg.DeleteOrderRows("11", "1");
             reg.GiveBackOrderNumber();
             reg.WriteOrderRows(rowsOf("5", "15", 2));
         }},
    };
    const auto before = state();
    const QStringList entries = [&] {
        QStringList out;
        for (const TOrderSummary& o : reg.OrderSummaries())
            out << o.Code + "/" + QString::number(o.Lines);
        return out;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TRegisterAction action(reg);
            c.change();
            EXPECT_NE(state(), before);
        }
        EXPECT_EQ(state(), before);
        QStringList now;
        for (const TOrderSummary& o : reg.OrderSummaries())
            now << o.Code + "/" + QString::number(o.Lines);
        EXPECT_EQ(now, entries);
    }
}
