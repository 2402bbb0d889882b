// The register's file and journal as another hand may leave them: damaged, crafted, removed.
// Whatever the program cannot read exactly, it never writes over.
#include "platform/AppError.h"
#include "platform/XlsSheets.h"
#include "register/RegisterTransfer.h"
#include "register/workbook/GoodCopy.h"
#include "register/workbook/Journal.h"
#include "register/workbook/RegisterCopy.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/workbook/uDataBase.h"
#include "register/uCompany.h"
#include "support/TestSupport.h"
#include "support/XlsCraft.h"
#include "session/RegisterCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace testing_support;
using namespace xls_craft;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

xls::Reading readRegister(const QByteArray& file) { return xls::ReadSheets(file, {20, 13, 1, 9}, 3); }

// The sector of a compound file that holds byte `at` of its first stream (streams begin at
// sector 0 in the books made here).
qsizetype fileOffsetOfStream(qsizetype at) { return 512 + at; }

// Where the FAT sector of a book made here lies, and its entry for a sector.
qsizetype fatEntry(const QByteArray& file, quint32 sector)
{
    const auto* h = reinterpret_cast<const unsigned char*>(file.constData());
    const quint32 fatSector = quint32(h[0x4C]) | (quint32(h[0x4D]) << 8) | (quint32(h[0x4E]) << 16) |
                              (quint32(h[0x4F]) << 24);
    return (qsizetype(fatSector) + 1) * 512 + 4 * qsizetype(sector);
}

// Changes made to one book so that it is hostile in one way.
struct Hostile {
    const char* what;
    std::function<QByteArray()> make;
    xls::Refusal kind;
    const char* said;  // a part of what the manager is told
};

QVector<Hostile> hostileFiles()
{
    // A SETUP record whose length says 0, its 34 bytes left in place: read in step they are
    // records of their own, and a reader that follows them sees no rows at all.
    const auto setupOfLengthZero = [] {
        QVector<Sheet> sheets = RegisterSheets(40, "3469");
        QByteArray setup(34, '\0');
        Put16(setup, 0, 9);     // A4
        Put16(setup, 2, 100);   // the scale
        Put16(setup, 10, 0x44); // flags
        sheets[0].before = Record(0x00A1, {}) + setup;
        return Book(sheets);
    };
    const auto middleOfRandomBytes = [] {
        QByteArray file = Book(RegisterSheets(60, "3334"));
        QRandomGenerator random(20261217);
        for (qsizetype i = fileOffsetOfStream(200); i < fileOffsetOfStream(200 + 512); ++i)
            file[i] = char(random.bounded(256));
        return file;
    };
    const auto loopingFat = [] {
        QByteArray file = Book(RegisterSheets(60, "5"));
        Put32(file, fatEntry(file, 1), 0);  // the workbook's sectors: 0 → 1 → 0 → …
        return file;
    };
    const auto loopingDifat = [] {
        // A book with more sectors than the header's 109 FAT places cover, whose DIFAT chain
        // comes back to itself.
        const QByteArray stream = WorkbookStream(RegisterSheets(5, "5"));
        QByteArray file = CompoundFile(
            {{"Root Entry", 5, {}, {1, 2}}, {"Workbook", 2, stream, {}}, {"Pad", 2, QByteArray(320 * 512, 'x'), {}}});
        const quint32 sectors = quint32(file.size() / 512 - 1);
        Put32(file, 0x2C, sectors);
        Put32(file, 0x44, 3);
        Put32(file, 0x48, 1);
        Put32(file, 512 + 3 * 512 + 508, 3);
        return file;
    };
    const auto tinyWithAHugeFat = [] {
        QByteArray file = Book(RegisterSheets(2, "1")).left(1536);
        Put32(file, 0x2C, 0x00FFFFFF);
        return file;
    };
    const auto halfASurrogatePair = [] {
        QVector<Sheet> sheets = RegisterSheets(3, "3");
        sheets[0].rows[1][1] = QString("ООО ") + QChar(0xD83D) + "Ромашка";
        return Book(sheets);
    };
    const auto protectedByAPassword = [] {
        QByteArray filePass(54, '\x11');
        Put16(filePass, 0, 1);
        return Book(RegisterSheets(3, "3"), Record(0x002F, filePass));
    };
    const auto cutShort = [] {
        const QByteArray file = Book(RegisterSheets(60, "3"));
        return file.left(file.size() - 700);
    };
    const auto sheetRunningIntoTheNext = [] {
        const QVector<Sheet> sheets = RegisterSheets(3, "3");
        QByteArray stream = WorkbookStream(sheets);
        const qsizetype dimensions = FindRecord(stream, 0x0200);
        Put16(stream, dimensions + 2, 0xFFF0);
        return CompoundFile({{"Root Entry", 5, {}, {1}}, {"Workbook", 2, stream, {}}});
    };
    return {
        {"a SETUP record of length 0", setupOfLengthZero, xls::Refusal::Damaged, "повреждён лист 1"},
        {"a middle sector of random bytes", middleOfRandomBytes, xls::Refusal::Damaged, "повреж"},
        {"a FAT chain that loops", loopingFat, xls::Refusal::Damaged, "замкнута в кольцо"},
        {"a DIFAT chain that loops", loopingDifat, xls::Refusal::Damaged, "замкнута в кольцо"},
        {"1.5 KB claiming a FAT of gigabytes", tinyWithAHugeFat, xls::Refusal::Damaged, "таблица секторов"},
        {"half of a surrogate pair", halfASurrogatePair, xls::Refusal::Damaged, "суррогатной пары"},
        {"cut short", cutShort, xls::Refusal::Damaged, "обрезан"},
        {"a sheet's records running into the next sheet", sheetRunningIntoTheNext, xls::Refusal::Damaged,
         "обрезан или повреждён"},
        {"protected by a password", protectedByAPassword, xls::Refusal::Password, "паролем"},
    };
}

// A register that never reaches an office: what the program read of the file is all it has, and
// every action waits in the journal.
TWorkbookRegister::Options withoutOffice()
{
    TWorkbookRegister::Options options;
    options.reopen = []() -> std::unique_ptr<TDataBase> { throw AppError("офис не запускается в этом тесте"); };
    return options;
}

TCompany buyer(const QString& name)
{
    TCompany c;
    c.name = name;
    c.inn = "7707083893";
    return c;
}

}  // namespace

// Each hostile file is refused, in milliseconds, with what is wrong in words; the register is
// not opened on it, the office never asked, and the file's bytes stay as they were.
TEST(RegisterFile, HostileFilesAreRefusedQuicklyAndLeftAsTheyAre)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("база_данных.xls");
    for (const Hostile& h : hostileFiles()) {
        SCOPED_TRACE(h.what);
        const QByteArray file = h.make();
        QElapsedTimer timer;
        timer.start();
        const xls::Reading reading = readRegister(file);
        EXPECT_LT(timer.elapsed(), 2000);  // 3 to 40 s and gigabytes before
        EXPECT_EQ(int(reading.kind), int(h.kind));
        EXPECT_TRUE(reading.refused.contains(QString::fromUtf8(h.said))) << reading.refused.toStdString();

        write(path, file);
        TWorkbookRegister::Options options;
        options.reopen = []() -> std::unique_ptr<TDataBase> {
            ADD_FAILURE() << "the office was asked to open it";
            throw AppError("нет");
        };
        try {
            TWorkbookRegister::Open(path, "Тест", {}, options);
            ADD_FAILURE() << "opened";
        } catch (const AppError& e) {
            const bool damaged = dynamic_cast<const RegisterDamagedError*>(&e) != nullptr;
            EXPECT_EQ(damaged, h.kind == xls::Refusal::Damaged);
            EXPECT_TRUE(e.text().contains(h.kind == xls::Refusal::Damaged ? "повреждён: " : "защищён паролем"))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(path));
        }
        // Nor is it handed to the office for an export (a journal applied there would be stored).
        EXPECT_THROW(ReadWorkbookRegister(path, "Тест"), AppError);
        EXPECT_EQ(bytesOf(path), file);
        EXPECT_FALSE(QFileInfo::exists(TJournal(path).Path()));
    }
    EXPECT_EQ(OwnOfficeProcessCount(), 0);
}

// A book holding another book (an embedded object) whose stream of the same name the directory
// lists first: the register is the root's own stream.
// What the settings take for a register: a book of three sheets whose counter and row numbers are
// numbers; a book of one sheet or with words in the counter is refused, saying why.
TEST(RegisterFile, OnlyARegisterIsTakenForOne)
{
    using namespace xls_craft;
    QTemporaryDir dir;
    QVector<Sheet> wordsInIds = RegisterSheets(3, "3");
    wordsInIds[0].rows[1][0] = "Итого";
    const struct {
        const char* what;
        QByteArray file;
        const char* says;  // nullptr: taken
    } cases[] = {
        {"a register", Book(RegisterSheets(3, "3")), nullptr},
        {"an empty register", Book(RegisterSheets(0, "")), nullptr},
        {"one sheet", Book({Sheet{"Счёт", {{"Счёт на оплату"}}, {}}}), "листа"},
        {"words in the counter", Book(RegisterSheets(3, "Счётчик")), "счётчик заказов"},
        {"words for a buyer's number", Book(wordsInIds), "строке 2"},
        {"no book at all", QByteArray("Артикул;Цена\n"), "не база данных"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString("%1.xls").arg(c.what));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.file);
        f.close();
        const QString said = WorkbookRegisterRefusal(path);
        if (!c.says) {
            EXPECT_EQ(said, QString()) << c.what;
            continue;
        }
        EXPECT_TRUE(said.contains(c.says) && said.contains(path)) << c.what << ": " << said.toStdString();
    }
}

TEST(RegisterFile, TheBooksOwnStreamIsReadNotAnEmbeddedOnes)
{
    const QByteArray embedded = WorkbookStream(RegisterSheets(29, "2"));
    const QByteArray own = WorkbookStream(RegisterSheets(5, "3469"));
    const QByteArray file = CompoundFile({{"Root Entry", 5, {}, {2, 3}},
                                          {"Workbook", 2, embedded, {}},
                                          {"MBD0001A2B3", 1, {}, {1}},
                                          {"Workbook", 2, own, {}}});
    const xls::Reading reading = readRegister(file);
    ASSERT_TRUE(reading.refused.isEmpty()) << reading.refused.toStdString();
    EXPECT_EQ(reading.sheets[0].rows.size(), 5);
    EXPECT_EQ(reading.sheets[2].rows.value(0).value(0), "3469");
}

// The office must read the file as the program did before anything is written to it: here the
// file it opens is another (as a damaged file the two read differently would be). The action is
// done, kept in the journal, said; the file is never written.
TEST(RegisterFile, AnOfficeThatReadsTheFileOtherwiseWritesNothing)
{
    RegisterCopy copy;
    const QString other = copy.dir.filePath("другая.xls");
    ASSERT_TRUE(QFile::copy(copy.path, other));
    {
        TDataBase db(other, SharedOffice());
        db.SetCell(1, 1, 3, "7");
        db.Close();
    }
    const QByteArray otherBytes = bytesOf(other);
    TWorkbookRegister::Options options;
    options.reopen = [&] {
        QFile::remove(copy.path);
        QFile::copy(other, copy.path);
        return std::make_unique<TDataBase>(copy.path, SharedOffice());
    };
    Notices notices;
    auto reg = TWorkbookRegister::Open(copy.path, "Тест", {}, options);
    reg->SetNotice(notices.sink());
    reg->AppendBuyer(buyer("ООО \"Тепло\""));
    reg->Settle();
    EXPECT_TRUE(notices.said().join("\n").contains("Офис прочитал файл базы данных")) << notices.said().join("\n").toStdString();
    EXPECT_TRUE(notices.said().join("\n").contains("счётчик заказов")) << notices.said().join("\n").toStdString();
    EXPECT_THROW(reg->Save(), AppError);
    try {
        reg->Close();
        ADD_FAILURE() << "closed as if stored";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("сохранены в журнале")) << e.text().toStdString();
    }
    reg.reset();
    EXPECT_EQ(bytesOf(copy.path), otherBytes);
    TJournal journal(copy.path);
    const QVector<TJournal::Record> kept = journal.Read();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].cells.value(1), "ООО \"Тепло\"");
}

// Every store that reads back whole leaves the good copy; a damaged register names it, and
// restoring it is one step that keeps the damaged file beside it.
TEST(RegisterFile, TheGoodCopyNamedForADamagedRegisterIsRestoredInOneStep)
{
    RegisterCopy copy;
    const QString good = good_copy::PathFor(copy.path);
    TWorkbookRegister::Options options;
    options.reopen = [&] { return std::make_unique<TDataBase>(copy.path, SharedOffice()); };
    options.askReplay = [](const QString& question) {
        ADD_FAILURE() << "asked: " << question.toStdString();
        return true;
    };
    {
        auto reg = TWorkbookRegister::Open(copy.path, "Тест", {}, options);
        reg->AppendBuyer(buyer("ООО \"Первый\""));
        reg->Save();
        EXPECT_EQ(bytesOf(good), bytesOf(copy.path));
        reg->AppendBuyer(buyer("ООО \"Второй\""));
        reg->Close();
    }
    EXPECT_EQ(bytesOf(good), bytesOf(copy.path));
    ASSERT_TRUE(QFileInfo::exists(good));
    const QByteArray goodBytes = bytesOf(good);
    QByteArray damaged = goodBytes;
    QRandomGenerator random(37);
    for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 4096 && i < damaged.size(); ++i)
        damaged[i] = char(random.bounded(256));
    write(copy.path, damaged);
    try {
        TWorkbookRegister::Open(copy.path, "Тест", {}, options);
        ADD_FAILURE() << "opened";
    } catch (const RegisterDamagedError& e) {
        EXPECT_EQ(e.GoodCopy(), good);
        EXPECT_TRUE(e.text().contains(good)) << e.text().toStdString();
    }
    EXPECT_EQ(bytesOf(copy.path), damaged);
    const QString aside = good_copy::Restore(copy.path);
    EXPECT_EQ(bytesOf(copy.path), goodBytes);
    EXPECT_EQ(bytesOf(aside), damaged);
    auto reg = TWorkbookRegister::Open(copy.path, "Тест", {}, options);
    EXPECT_EQ(reg->BuyerNames(), (QStringList{"ООО \"Первый\"", "ООО \"Второй\""}));
    reg->Close();
}

// Opened only to be read (the manager's choice for a damaged file): every change is refused in
// words, and the journal left for the file stays byte for byte.
TEST(RegisterFile, ARegisterOpenedReadOnlyRefusesChangesAndLeavesItsJournal)
{
    RegisterCopy copy;
    const QByteArray journal = "ODJ1 не тронуть";
    write(TJournal(copy.path).Path(), journal);
    // Cut short: the program's reader refuses it, the office reads what it can.
    write(copy.path, bytesOf(copy.path).chopped(600));
    const QByteArray before = bytesOf(copy.path);
    TWorkbookRegister::Options options;
    options.readOnly = true;
    options.reopen = [&] { return std::make_unique<TDataBase>(copy.path, SharedOffice()); };
    auto reg = TWorkbookRegister::Open(copy.path, "Тест", {}, options);
    try {
        reg->AppendBuyer(buyer("ООО \"Тепло\""));
        ADD_FAILURE() << "added";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("только для чтения")) << e.text().toStdString();
    }
    EXPECT_THROW(reg->TakeOrderNumber(), AppError);
    reg->Close();
    EXPECT_EQ(bytesOf(TJournal(copy.path).Path()), journal);
    EXPECT_EQ(bytesOf(copy.path), before);
}

// What a cell of the file cannot keep is refused at the register itself, whoever calls it.
TEST(RegisterFile, TextsACellCannotKeepAreRefusedAtTheRegister)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("база_данных.xls");
    write(path, Book(RegisterSheets(2, "2")));
    auto reg = TWorkbookRegister::Open(path, "Тест", {}, withoutOffice());
    TCompany longAddress = buyer("ООО \"Адрес\"");
    longAddress.legal_address = QString(1048576, QChar(0x0410));
    TCompany halfPair = buyer(QString("ООО ") + QChar(0xDC00));
    for (const auto& [what, company, said] : {std::tuple{"an address of 1,048,576 characters", longAddress, "слишком длинный"},
                                              std::tuple{"half of a surrogate pair", halfPair, "суррогатной пары"}}) {
        SCOPED_TRACE(what);
        try {
            reg->AppendBuyer(company);
            ADD_FAILURE() << "answered";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(said)) << e.text().left(300).toStdString();
        }
    }
    EXPECT_EQ(reg->BuyerNames().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(TJournal(path).Path()));
}

namespace {

TJournal::Record buyerRecord(int row, const QString& name)
{
    TJournal::Record r;
    r.kind = TJournal::Record::Kind::BuyerAdded;
    r.row = row;
    r.cells = QStringList(20);
    r.cells[1] = name;
    return r;
}

// The journal's frames as written: where each begins.
QVector<qsizetype> frameStarts(const QByteArray& bytes)
{
    QVector<qsizetype> starts;
    for (qsizetype at = 4; at + 8 <= bytes.size();) {
        starts << at;
        const quint32 length = (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
                               (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
        at += 8 + length;
    }
    return starts;
}

}  // namespace

// Only a record the file ends inside is a torn write. A whole one with a wrong checksum, the last
// as any other, is damage: named, the journal as found kept aside; a damaged stamp loses no
// action and asks no question.
TEST(RegisterFile, JournalDamageIsToldFromATornWrite)
{
    QTemporaryDir dir;
    const QString workbook = dir.filePath("база.xls");
    write(workbook, "книга");
    const TJournal::Stamp stamp = TJournal::StampOf(workbook);
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> spoil;
        int records;        // read back
        const char* said;   // in the damage report; empty: none
        bool cut;           // the file is cut back to its whole part
    } cases[] = {
        {"the last record's payload hit", [](QByteArray& b) { b[frameStarts(b).back() + 12] ^= 0x20; }, 1,
         "после «покупатель «Первый» (строка 1)» (последнее в журнале)", false},
        {"the stamp hit", [](QByteArray& b) { b[frameStarts(b).front() + 9] ^= 0x01; }, 2, "повреждён в начале", false},
        {"the journal's first bytes hit", [](QByteArray& b) { b[1] ^= 0x40; }, 2, "повреждён в начале", false},
        {"actions written after the journal was removed, without its beginning",
         [](QByteArray& b) { b = b.mid(frameStarts(b)[1]); }, 2, "повреждён в начале", false},
        {"not a journal at all", [](QByteArray& b) { b = QByteArray("просто текст, а не журнал"); }, 0, "не читается",
         true},
        {"a torn last record", [](QByteArray& b) { b.chop(3); }, 1, "", true},
        {"zeros the system wrote past the end", [](QByteArray& b) { b += QByteArray(40, '\0'); }, 2, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = TJournal(workbook).Path();
        QFile::remove(path);
        for (const QFileInfo& bak : QDir(dir.path()).entryInfoList({"*.bak"}, QDir::Files | QDir::Hidden))
            QFile::remove(bak.absoluteFilePath());
        {
            TJournal j(workbook);
            j.Append(buyerRecord(1, "Первый"), stamp);
            j.Append(buyerRecord(2, "Второй"), stamp);
        }
        QByteArray bytes = bytesOf(path);
        c.spoil(bytes);
        write(path, bytes);
        TJournal j(workbook);
        const QVector<TJournal::Record> read = j.Read();
        EXPECT_EQ(read.size(), c.records);
        EXPECT_TRUE(j.Accepts(stamp));
        if (*c.said) {
            EXPECT_TRUE(j.DamageReport().contains(QString::fromUtf8(c.said))) << j.DamageReport().toStdString();
            EXPECT_EQ(QDir(dir.path()).entryList({"*.bak"}, QDir::Files | QDir::Hidden).size(), 1);
        } else {
            EXPECT_TRUE(j.DamageReport().isEmpty()) << j.DamageReport().toStdString();
        }
        EXPECT_EQ(QFileInfo(path).size() < bytes.size(), c.cut);
    }
}

// The journal removed by another hand while actions wait for the office: the next action writes
// it again whole (stamp, every action not stored), so that the next start applies them all.
TEST(RegisterFile, AJournalRemovedWhileActionsWaitIsWrittenAgainWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("база_данных.xls");
    write(path, Book(RegisterSheets(2, "2")));
    Notices notices;
    {
        auto reg = TWorkbookRegister::Open(path, "Тест", {}, withoutOffice());
        reg->SetNotice(notices.sink());
        reg->AppendBuyer(buyer("ООО \"Первый\""));
        ASSERT_TRUE(QFile::remove(TJournal(path).Path()));
        reg->AppendBuyer(buyer("ООО \"Второй\""));
        EXPECT_TRUE(notices.said().join("\n").contains("записала его заново")) << notices.said().join("\n").toStdString();
    }
    TJournal journal(path);
    const QVector<TJournal::Record> kept = journal.Read();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].cells.value(1), "ООО \"Первый\"");
    EXPECT_EQ(kept[1].cells.value(1), "ООО \"Второй\"");
    EXPECT_TRUE(journal.Accepts(TJournal::StampOf(path)));
}
