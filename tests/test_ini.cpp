/*
 * Drives TIniFile against real files and compares both what it reads and the exact text it leaves
 * behind. Most tests share a fixture with a temporary folder: they put bytes at its path, build a
 * TIniFile there, call it, then read the file back independently. Reading is checked for lenient
 * names, strict integers and mixed encodings; writing for keeping untouched lines and for failing
 * with an AppError. The full-disk test stands apart, since it needs a small filesystem of its own.
 */
#include "platform/Cp1251.h"
#include "platform/AppError.h"
#include "platform/IniFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Each test gets a new fixture, so it starts with an empty folder and no options.ini. The order of
// the members matters: path is computed from dir, which must be constructed first.
struct IniFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath("options.ini");

    // The text is stored in Windows-1251, so tests that need other bytes write the file
    // themselves. A failed ASSERT here leaves only this helper, and the calling test goes on. The
    // file is closed when f goes out of scope, before a TIniFile opens it.
    void put(const QString& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toCp1251(text));
    }
    QString content() const { return testing_support::FileText(path); }
};

TEST_F(IniFixture, Reads)
{
    // The section manager occurs twice, in different letter case, and only the first may answer: a
    // lookup of name has to give the value from the top.
    put("; заметка\r\n[Manager]\r\n  Name  =  Иванов И. И.  \r\nnumber=12abc\r\n[МЕРА]\r\nКЛЮЧ=значение\r\n"
        "[numbers]\r\na=1.5\r\nb=\r\nc=4294967296\r\nd=-7\r\ne=+8\r\nf=2147483647\r\ng= 42 \r\nh=0x10\r\n"
        "[manager]\r\nname=второй раздел не читается\r\n");
    const TIniFile ini(path);
    struct Case {
        const char *section, *key, *expected;
    } strings[] = {
        {"manager", "name", "Иванов И. И."},  // any letter case, blanks removed
        {"мера", "ключ", "значение"},         // Cyrillic names in any letter case
        {"manager", "missing", "умолчание"},
        {"missing", "name", "умолчание"},
    };
    for (const auto& c : strings)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "умолчание"), QString::fromUtf8(c.expected)) << c.section << c.key;
    // An integer counts only if the whole value is a decimal number that fits 32 bits. So c, which
    // is 2 to the power 32, gives the default 99, while f, the largest signed value, is read.
    // Blanks and a leading plus are accepted; a fraction, an empty value and the 0x form are not.
    struct IntCase {
        const char* key;
        int expected;
    } ints[] = {{"a", 99}, {"b", 99}, {"c", 99}, {"d", -7}, {"e", 8}, {"f", 2147483647}, {"g", 42}, {"h", 99}, {"none", 99}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger("numbers", c.key, 99), c.expected) << c.key;
    // 12abc gives the default 1, not 12: leading digits are not taken from a value that goes on
    // with letters.
    EXPECT_EQ(ini.ReadInteger("manager", "number", 1), 1);
}

TEST_F(IniFixture, MissingFileReadsAsDefaults)
{
    const TIniFile ini(dir.filePath("нет.ini"));
    EXPECT_EQ(ini.ReadString("a", "b", "x"), "x");
    EXPECT_EQ(ini.ReadInteger("a", "b", 5), 5);
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("нет.ini")));
}

TEST_F(IniFixture, Writes)
{
    // The expected texts include line ends. In the replacement case everything up to the equals
    // sign stays, the blank after it goes with the old value, and the last line keeps its bare LF.
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        const char *section, *key, *value;
        const char* after;
    } cases[] = {
        {"new file", nullptr, "manager", "name", "Имя", "[manager]\r\nname=Имя\r\n"},
        {"value replaced in place, other lines kept to the byte",
         "; шапка\r\n[manager]\r\nName = старое\r\nnumber=1\r\n\r\n[x]\r\ny=1\n", "MANAGER", "name", "новое",
         "; шапка\r\n[manager]\r\nName =новое\r\nnumber=1\r\n\r\n[x]\r\ny=1\n"},
        {"new key after the last key of its section, before blank lines",
         "[a]\r\nk=1\r\n\r\n[b]\r\nm=2\r\n", "a", "n", "3", "[a]\r\nk=1\r\nn=3\r\n\r\n[b]\r\nm=2\r\n"},
        {"new key in an empty section", "[a]\r\n[b]\r\n", "a", "n", "3", "[a]\r\nn=3\r\n[b]\r\n"},
        {"new section at the end of a file without a final line end", "[a]\r\nk=1", "b", "n", "2",
         "[a]\r\nk=1\r\n[b]\r\nn=2\r\n"},
        {"empty value", "[a]\r\nk=1\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
    };
    for (const auto& c : cases) {
        // Clears the previous case's file, so that a case without a before text really starts with
        // none.
        QFile::remove(path);
        if (c.before)
            put(QString::fromUtf8(c.before));
        TIniFile ini(path);
        ini.WriteString(c.section, c.key, QString::fromUtf8(c.value));
        EXPECT_EQ(content(), QString::fromUtf8(c.after)) << c.name;
    }
    // A sign the code page cannot hold would be saved as "?": refused in words, the file as it was.
    put("[a]\r\nk=1\r\n");
    try {
        // Windows-1251 has a place for the euro sign, so it is the Greek letter in front that
        // forces the refusal.
        TIniFile(path).WriteString("a", "k", QString::fromUtf8("Ζ€"));
        ADD_FAILURE() << "written";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("нет в кодировке Windows-1251")) << e.text().toStdString();
    }
    EXPECT_EQ(content(), "[a]\r\nk=1\r\n");
}

TEST_F(IniFixture, IntegersAreWrittenInDecimal)
{
    TIniFile ini(path);
    ini.WriteInteger("a", "n", -42);
    ini.WriteInteger("a", "m", 7);
    EXPECT_EQ(content(), "[a]\r\nn=-42\r\nm=7\r\n");
    // The object that wrote the values reads them back, so its own writes must be visible to it
    // without reopening.
    EXPECT_EQ(ini.ReadInteger("a", "n", 0), -42);
}

TEST_F(IniFixture, RefusedWriteNamesTheFileAndLeavesItWhole)
{
    put("[a]\r\nk=1\r\n");
    // A folder in the file's place cannot be written, even by root.
    const QString blocked = dir.filePath("папка.ini");
    ASSERT_TRUE(QDir().mkdir(blocked));
    TIniFile bad(blocked);
    try {
        bad.WriteString("a", "k", "2");
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains(blocked)) << e.what();
    }
    // The parent folder does not exist, and a write is expected to fail rather than create it.
    TIniFile missingFolder(dir.filePath("нет/options.ini"));
    EXPECT_THROW(missingFolder.WriteString("a", "k", "2"), AppError);
    EXPECT_EQ(content(), "[a]\r\nk=1\r\n");
}

TEST_F(IniFixture, FilesSavedInUtf8OrWithLoneCarriageReturnsReadAsMeant)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* expected;  // manager/name
    } cases[] = {
        {"Windows-1251", toCp1251("[manager]\r\nname=Пётр Иванов\r\n"), "Пётр Иванов"},
        {"UTF-8 without a mark", QByteArray("[manager]\r\nname=Пётр Иванов\r\n"), "Пётр Иванов"},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF[manager]\nname=Пётр\n"), "Пётр"},
        {"a mark before plain ASCII", QByteArray("\xEF\xBB\xBF[manager]\nname=Petr\n"), "Petr"},
        // An editor put the mark before text it did not convert: the bytes are Windows-1251.
        {"a mark before Windows-1251", "\xEF\xBB\xBF" + toCp1251("[manager]\r\nname=Пётр Иванов\r\n"), "Пётр Иванов"},
        // "Пё" in Windows-1251 is CF B8, which is also valid UTF-8 (a Greek letter): still 1251.
        {"Windows-1251 that happens to be valid UTF-8", toCp1251("[manager]\r\nname=Пё\r\n"), "Пё"},
        {"lines ended by a lone CR", toCp1251("[manager]\rnumber=7\rname=Анна\r"), "Анна"},
    };
    for (const auto& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // f lives until the end of the iteration, so without this close the bytes could still sit
        // in its buffer when TIniFile reads the path.
        f.close();
        // The default differs from every expected name, so a failed lookup cannot pass for a
        // correct one.
        EXPECT_EQ(TIniFile(path).ReadString("manager", "name", "нет"), QString::fromUtf8(c.expected)) << c.name;
    }
    // A write keeps every line and its ending, and the file is Windows-1251 again.
    TIniFile(path).WriteString("manager", "number", "8");
    // This relies on the file left by the last case in the table, the one with lone CR line ends.
    // A case added after it would change the text expected here.
    EXPECT_EQ(content(), "[manager]\rnumber=8\rname=Анна\r");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("\xEF\xBB\xBF[manager]\r\nname=Пётр\r\n");
    f.close();
    TIniFile(path).WriteString("manager", "number", "2");
    EXPECT_EQ(content(), "[manager]\r\nname=Пётр\r\nnumber=2\r\n");
    // Saving such a file keeps its Cyrillic values: no "?" written over them.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("\xEF\xBB\xBF" + toCp1251("[manager]\r\nname=Пётр\r\n[path]\r\nbd=\\documents\\база_данных.xls\r\n"));
    f.close();
    TIniFile(path).WriteString("manager", "number", "3");
    EXPECT_EQ(content(), "[manager]\r\nname=Пётр\r\nnumber=3\r\n[path]\r\nbd=\\documents\\база_данных.xls\r\n");
}

// A filesystem of a few kilobytes, full: the settings files on it must survive a failed write.
TEST(IniOnAFullDisk, AFailedWriteLeavesTheOldFileWholeAndNamesIt)
{
    testing_support::SmallDisk disk("16k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason.toStdString();
    const QString path = disk.path("options.ini");
    const QByteArray before = toCp1251("[manager]\r\nname=Иванов\r\nnumber=1\r\n");
    {
        // The block closes the file before the disk is filled; otherwise its buffered bytes would
        // have to be written when no space is left.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    disk.fill();
    TIniFile ini(path);
    try {
        // The repeated letter exists in Windows-1251 at one byte each, so the value can be encoded
        // and takes 200 bytes in place of 6. The failure therefore comes from the lack of space,
        // not from the code page.
        ini.WriteString("manager", "name", QString(200, QChar(0x0416)));
        FAIL() << "a write on a full disk reported success";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains(path)) << e.what();
        EXPECT_TRUE(e.text().contains("нет места")) << e.what();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares raw bytes, with no decoding between, so even a changed line end would show.
    EXPECT_EQ(f.readAll(), before);
}

}  // namespace
