#include "platform/IniFile.h"
#include "register/uDataBase.h"
#include "shell/ErrorBoundary.h"
#include "shell/Unit1.h"
#include "shell/uParam.h"
#include "shell/uWorker.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString kStartNotice = "Настройки программы не ицилизированны. Правильная работа программы не возможна";
const QString kCopyOpenNotice =
    "Вероятно копия базы данных уже открыта. Закройте все копии и откройте программу заново";

QString label(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }


// A program folder as the run command lays it out: default settings and the empty register.
void layOut(const QString& folder)
{
    TParam(folder).ResetToDefaults();
    QDir(folder).mkdir("documents");
    const QString target = folder + "/documents/база_данных.xls";
    QFile::copy(EmptyRegister(), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(MainWindow, FirstStartInAnEmptyFolder)
{
    QTemporaryDir dir;
    MessageRecorder boxes;
    {
        TfMain w(dir.path());
        ASSERT_EQ(boxes.boxes.size(), 2);
        EXPECT_EQ(boxes.boxes[0].second, kCopyOpenNotice);
        EXPECT_EQ(boxes.boxes[1].second, kStartNotice);
        EXPECT_EQ(label(w, "Label2"), "Компания");
        EXPECT_EQ(label(w, "Label1"), "Менеджер");
        EXPECT_EQ(Worker, nullptr);
        EXPECT_EQ(w.size(), QSize(471, 156));

        // Windows that need the register say why they do not open.
        boxes.boxes.clear();
        click(w, "addCompany");
        click(w, "Button2");
        ASSERT_EQ(boxes.boxes.size(), 2);
        EXPECT_EQ(boxes.boxes[0].first, TMessageKind::Info);
        EXPECT_TRUE(boxes.boxes[0].second.contains("не открыта"));
        w.close();
        EXPECT_EQ(Param, nullptr);
    }
    EXPECT_EQ(OwnOfficeProcessCount(), 0);
}

TEST(MainWindow, StartWithDefaultsShowsSellerAndManagerAndClosingSavesTheRegister)
{
    QTemporaryDir dir;
    layOut(dir.path());
    {
        TfMain w(dir.path());
        EXPECT_EQ(label(w, "Label2"), "Компания: ООО \"Норвелта\"");
        EXPECT_EQ(label(w, "Label1"), "Менеджер: Имя менеджера");
        ASSERT_NE(Worker, nullptr);
        EXPECT_EQ(Worker->Number, 1);
        EXPECT_GT(OwnOfficeProcessCount(), 0);
        Param->DataBase->SetCell(1, 1, 3, "41");
        w.close();
        EXPECT_EQ(Param, nullptr);
        EXPECT_EQ(Worker, nullptr);
        EXPECT_EQ(OwnOfficeProcessCount(), 0);
    }
    TDataBase reopened(dir.filePath("documents/база_данных.xls"), SharedOffice());
    EXPECT_EQ(reopened.GetCell(1, 1, 3), "41");
}

TEST(MainWindow, ManagerNumberKeepsItsLowSixteenBitsAsASignedValue)
{
    QTemporaryDir dir;
    layOut(dir.path());
    struct Case {
        const char* stored;
        qint32 number;
    } cases[] = {{"32768", -32768}, {"65536", 0}, {"-1", -1}};
    for (const auto& c : cases) {
        TIniFile(dir.filePath("options.ini")).WriteString("manager", "number", c.stored);
        TfMain w(dir.path());
        ASSERT_NE(Worker, nullptr);
        EXPECT_EQ(Worker->Number, c.number) << c.stored;
        w.close();
    }
}

TEST(ErrorBoundary, AnErrorEndsTheActionWithItsOwnText)
{
    MessageRecorder boxes;
    Guarded([] { throw AppError("Файл «x» не найден."); });
    Guarded([] { throw std::runtime_error("plain"); });
    bool ran = false;
    Guarded([&] { ran = true; });
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[0], std::make_pair(TMessageKind::Error, QString("Файл «x» не найден.")));
    EXPECT_EQ(boxes.boxes[1].second, "plain");
    EXPECT_TRUE(ran);
}

}  // namespace
