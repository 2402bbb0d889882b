#include "office/Office.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>
#include <csignal>

using namespace testing_support;

namespace {

bool groupAlive(pid_t group) { return ::kill(-group, 0) == 0; }

TEST(Office, ShutdownEndsTheWholeProcessGroup)
{
    auto office = office::Office::start();
    const pid_t group = office->processGroup();
    ASSERT_TRUE(groupAlive(group));
    RegisterCopy copy;
    auto book = office->openWorkbook(copy.path);
    book->setCellText(0, 0, 0, "изменено");
    office->shutdown();
    EXPECT_FALSE(office->isRunning());
    EXPECT_FALSE(groupAlive(group));
    // Closing threw the change away; the workbook's owner saves before it ends the office.
    EXPECT_FALSE(QFile::exists(office::Office::lockFilePath(copy.path)));
    EXPECT_THROW(book->cellText(0, 0, 0), office::OfficeError);
}

TEST(Office, HungOfficeIsEndedAndTheCallFailsWithinItsBound)
{
    auto office = office::Office::start();
    RegisterCopy copy;
    auto book = office->openWorkbook(copy.path);
    const pid_t group = office->processGroup();
    office->setCallTimeout(1500);
    ::kill(-group, SIGSTOP);
    QElapsedTimer timer;
    timer.start();
    try {
        book->cellText(0, 0, 0);
        FAIL() << "a stopped office answered";
    } catch (const office::OfficeError& e) {
        EXPECT_TRUE(e.text().contains("не ответил")) << e.what();
        EXPECT_TRUE(e.text().contains(copy.path)) << e.what();
    }
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(office->isRunning());
    office->shutdown();
    EXPECT_FALSE(groupAlive(group));
    EXPECT_THROW(book->save(), office::OfficeError);
}

TEST(Office, OfficeKilledUnderneathGivesAnErrorNotACrash)
{
    auto office = office::Office::start();
    RegisterCopy copy;
    auto book = office->openWorkbook(copy.path);
    ::kill(-office->processGroup(), SIGKILL);
    EXPECT_THROW(book->cellText(0, 0, 0), office::OfficeError);
    EXPECT_THROW(book->save(), office::OfficeError);
    office->shutdown();
}

TEST(Office, OpeningErrorsNameTheFile)
{
    auto office = SharedOffice();
    RegisterCopy copy;
    const QString missing = copy.dir.filePath("нет такой.xls");
    const QString text = copy.dir.filePath("заметка.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("просто текст");
    f.close();
    for (const QString& path : {missing, text}) {
        try {
            office->openWorkbook(path);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const office::OfficeError& e) {
            EXPECT_TRUE(e.text().contains(path)) << e.what();
        }
    }
    EXPECT_TRUE(office->isRunning());
}

TEST(Office, EmptyRegisterHasThreeEmptySheets)
{
    RegisterCopy copy;
    auto book = SharedOffice()->openWorkbook(copy.path);
    ASSERT_EQ(book->sheetCount(), 3);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(book->usedExtent(s).rows, 0) << s;
    book->close();
}

TEST(Office, NumbersInALegacyWorkbookReadAsTheSheetShowsThem)
{
    // A workbook written by another program may hold numbers; convert one from flat XML.
    RegisterCopy copy;
    const QString source = copy.dir.filePath("числа.fods");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="a">
<table:table-row><table:table-cell office:value-type="float" office:value="12"><text:p>12</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>текст</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>)");
    f.close();
    const QString xls = copy.dir.filePath("числа.xls");
    SharedOffice()->convert(source, xls, "MS Excel 97");
    auto book = SharedOffice()->openWorkbook(xls);
    EXPECT_EQ(book->readBlock(0, 0, 0, 3, 1), (QVector<QStringList>{{"12", "текст", ""}}));
    book->close();
}

}  // namespace
