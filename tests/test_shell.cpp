#include "office/Office.h"
#include "platform/IniFile.h"
#include "register/workbook/uDataBase.h"
#include "windows/AppSetup.h"
#include "windows/ErrorBoundary.h"
#include "windows/Unit1.h"
#include "windows/WindowStyle.h"
#include "session/uParam.h"
#include "platform/DiskWait.h"
#include "register/workbook/GoodCopy.h"
#include "server/ServerConnection.h"
#include "windows/ServerWait.h"
#include "register/workbook/Journal.h"
#include "register/workbook/WorkbookRegister.h"
#include "session/Session.h"
#include "session/uWorker.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QScreen>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QThread>
#include <QIcon>
#include <QGuiApplication>
#include <QFileInfo>

#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {


QString label(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }



// A register whose file is damaged is never opened for writing: the manager is asked, and the
// good copy the program kept is put back in one answer, the damaged file left beside it; or the
// register is not opened at all, and the start says why in its one box.
TEST(MainWindow, ADamagedRegisterOffersItsGoodCopy)
{
    for (const TAnswer answer : {TAnswer::Yes, TAnswer::Cancel}) {
        SCOPED_TRACE(answer == TAnswer::Yes ? "restored" : "left alone");
        QTemporaryDir dir;
        LayOutProgramFolder(dir.path());
        const QString path = dir.filePath("documents/база_данных.xls");
        ASSERT_TRUE(QFile::copy(path, good_copy::PathFor(path)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray good = file.readAll();
        file.resize(good.size() - 600);
        file.close();
        MessageRecorder boxes;
        Answers answers{answer};
        TSession session(dir.path());
        TfMain w(session);
        ASSERT_TRUE(w.WaitForRegister());
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].contains("повреждён: файл обрезан или повреждён")) << answers.asked[0].toStdString();
        EXPECT_TRUE(answers.asked[0].contains(good_copy::PathFor(path)));
        const QStringList aside = QDir(dir.filePath("documents")).entryList({"база_данных.повреждён-*.xls"});
        const QString memo = w.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
        if (answer == TAnswer::Yes) {
            EXPECT_TRUE(boxes.boxes.isEmpty());
            ASSERT_NE(session.Register(), nullptr);
            EXPECT_EQ(aside.size(), 1);
            EXPECT_TRUE(memo.contains("восстановлена из исправной копии")) << memo.toStdString();
            w.close();
            EXPECT_EQ(QFile(path).size(), good.size());
        } else {
            EXPECT_EQ(session.Register(), nullptr);
            EXPECT_TRUE(aside.isEmpty());
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_TRUE(boxes.boxes[0].second.contains("повреждён")) << boxes.boxes[0].second.toStdString();
            EXPECT_EQ(QFile(path).size(), good.size() - 600);
        }
    }
}

// Every road on which the register cannot be opened ends in one box that names the file and the
// cause; the old notice about an open copy only where a copy holds it.
TEST(MainWindow, AFailedStartSaysWhyInOneBox)
{
    const QString registerName = "documents/база_данных.xls";
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> prepare;
        QStringList says;
        bool copyNotice = false;
    };
    std::shared_ptr<office::Office> other;
    std::unique_ptr<office::Workbook> otherBook;
    std::unique_ptr<TDataBase> firstCopy;
    const Case cases[] = {
        {"empty folder", [](const QString&) {}, {"options.ini", "не найден", "Сбросить по умолчанию"}},
        {"no path_database",
         [](const QString& f) { TIniFile(f + "/options.ini").WriteString("manager", "name", "Анна"); },
         {"options.ini", "path_database"}},
        {"register missing", [&](const QString& f) { LayOutProgramFolder(f); QFile::remove(f + "/" + registerName); },
         {"база_данных.xls", "не найден"}},
        {"register of 0 bytes",
         [&](const QString& f) {
             LayOutProgramFolder(f);
             QFile(f + "/" + registerName).resize(0);
         },
         {"база_данных.xls", "пуст (0 байт)"}},
        {"a text document in the register's place",
         [&](const QString& f) {
             LayOutProgramFolder(f);
             QFile::remove(f + "/" + registerName);
             QFile::copy(QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/шаблон_договора.doc", f + "/" + registerName);
         },
         {"база_данных.xls", "не является книгой"}},
        {"held by another copy of the program",
         [&](const QString& f) {
             LayOutProgramFolder(f);
             firstCopy = std::make_unique<TDataBase>(f + "/" + registerName, QString("Анна (Order Desk)"));
         },
         {"база_данных.xls", "другой копией программы", "Анна (Order Desk)"},
         true},
        {"held by another office",
         [&](const QString& f) {
             LayOutProgramFolder(f);
             office::Office::Options o;
             o.holder = "Пётр Сидоров";
             other = office::Office::start(o);
             otherBook = other->openWorkbook(f + "/" + registerName);
         },
         {"база_данных.xls", "Пётр Сидоров"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        c.prepare(dir.path());
        const int before = OwnOfficeProcessCount();
        MessageRecorder boxes;
        {
            TSession session(dir.path());
            TfMain w(session);
            ASSERT_TRUE(w.WaitForRegister()) << c.name;
            ASSERT_EQ(boxes.boxes.size(), 1) << c.name;
            const QString text = boxes.boxes[0].second;
            for (const QString& part : c.says)
                EXPECT_TRUE(text.contains(part)) << c.name << ": " << text.toStdString();
            EXPECT_FALSE(text.contains(kCopyOpenNotice)) << c.name << ": " << text.toStdString();
            // Beside another copy the cause alone: nothing is wrong with the settings.
            EXPECT_EQ(text.endsWith(kStartNotice), !c.copyNotice) << c.name;
            EXPECT_TRUE(w.findChild<QPlainTextEdit*>("Memo1")->toPlainText().contains(c.says.value(0))) << c.name;
            EXPECT_EQ(label(w, "Label2"), "Компания") << c.name;
            EXPECT_EQ(label(w, "Label1"), "Менеджер") << c.name;
            EXPECT_EQ(session.Manager(), nullptr);
            EXPECT_EQ(session.Settings().LastError.isEmpty(), false) << c.name;

            // Windows that need the register say why they do not open: the start's own cause, never
            // a false pointer to the settings. Beside another copy they are not offered at all.
            boxes.boxes.clear();
            click(w, "addCompany");
            click(w, "Button2");
            click(w, "bOrders");
            if (c.copyNotice) {
                EXPECT_TRUE(boxes.boxes.isEmpty());
                for (const char* button : {"addCompany", "Button2", "bOrders"})
                    EXPECT_FALSE(child<QPushButton>(w, button)->isEnabled()) << button;
                EXPECT_TRUE(child<QPushButton>(w, "Button3")->isEnabled());
            } else {
                ASSERT_EQ(boxes.boxes.size(), 3) << c.name;
                for (const auto& box : boxes.boxes)
                    EXPECT_TRUE(box.second.startsWith("База данных не открыта. ") && box.second.contains(c.says.value(0)))
                        << c.name << ": " << box.second.toStdString();
            }
            w.close();
        }
        EXPECT_EQ(OwnOfficeProcessCount(), before) << c.name;
        if (QString(c.name) == "register of 0 bytes")
            EXPECT_EQ(QFileInfo(dir.filePath(registerName)).size(), 0) << "an empty register was written over";
        firstCopy.reset();
        otherBook.reset();
        if (other)
            other->shutdown();
        other.reset();
    }
}

TEST(MainWindow, TheWindowIsUpAtOnceWhileTheRegisterOpensBehindIt)
{
    QTemporaryDir dir;
    LayOutProgramFolder(dir.path());
    QFile::remove(dir.filePath("company.ini"));
    MessageRecorder boxes;
    {
        TSession session(dir.path());
        QElapsedTimer timer;
        timer.start();
        TfMain w(session);
        EXPECT_LT(timer.elapsed(), 500);
        EXPECT_TRUE(w.RegisterOpening());
        EXPECT_EQ(w.findChild<QPlainTextEdit*>("Memo1")->toPlainText(), "Открываю базу данных…");
        click(w, "Button2");
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].second.contains("ещё открывается"));
        boxes.boxes.clear();

        ASSERT_TRUE(w.WaitForRegister());
        EXPECT_EQ(label(w, "Label1"), "Менеджер: Имя менеджера");
        // The papers' office starts behind the register, so the first paper does not wait for it.
        WaitUntil([] { return OwnOfficeProcessCount() >= 2; }, 60000, 100);
        EXPECT_EQ(OwnOfficeProcessCount(), 2);
        // The seller's file is missing: said once, and kept in view.
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].second.contains("company.ini")) << boxes.boxes[0].second.toStdString();
        EXPECT_TRUE(w.findChild<QPlainTextEdit*>("Memo1")->toPlainText().contains("company.ini"));
        // The office's lock names who holds the register, for anyone opening it by hand, once its
        // office has opened it behind the window.
        static_cast<TWorkbookRegister*>(session.Register())->Settle();
        QFile lock(office::Office::lockFilePath(dir.filePath("documents/база_данных.xls")));
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        const QString lockText = QString::fromUtf8(lock.readAll());
        EXPECT_EQ(lockText.section(',', 0, 0).trimmed(), "Имя менеджера (Order Desk)") << lockText.toStdString();
        w.close();
    }
    EXPECT_EQ(OwnOfficeProcessCount(), 0);
}

TEST(MainWindow, ClosingWhileTheRegisterOpensSavesItAndLeavesNoOffice)
{
    QTemporaryDir dir;
    LayOutProgramFolder(dir.path());
    {
        TSession session(dir.path());
        TfMain w(session);
        w.close();
        EXPECT_EQ(session.Register(), nullptr);
    }
    EXPECT_EQ(OwnOfficeProcessCount(), 0);
    EXPECT_FALSE(QFile::exists(office::Office::lockFilePath(dir.filePath("documents/база_данных.xls"))));
}

// How long after its making a window was hidden (-1: not yet).
struct HideClock : QObject {
    explicit HideClock(QWidget& w)
    {
        timer.start();
        w.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide && ms < 0)
            ms = timer.elapsed();
        return false;
    }
    QElapsedTimer timer;
    qint64 ms = -1;
};

// A run killed before its register was stored, and the register file replaced since (restored
// from a copy): the opening asks the manager from behind the window, and the actions come back.
TEST(MainWindow, AJournalForAChangedRegisterIsAppliedWhenTheManagerSaysYes)
{
    QTemporaryDir dir;
    LayOutProgramFolder(dir.path());
    const QString path = dir.filePath("documents/база_данных.xls");
    TJournal::Record buyer;
    buyer.kind = TJournal::Record::Kind::BuyerAdded;
    buyer.row = 1;
    buyer.cells = {"1", "ООО Из журнала"};
    TJournal(path).Append(buyer, TJournal::Stamp{1, 0});
    Answers answers{TAnswer::Yes};
    {
        TSession session(dir.path());
        TfMain w(session);
        ASSERT_TRUE(w.WaitForRegister());
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].contains(path)) << answers.asked[0].toStdString();
        EXPECT_EQ(answers.defaults.value(0), TAnswer::Yes);
        ASSERT_NE(session.Register(), nullptr);
        EXPECT_EQ(session.Register()->BuyerNames(), QStringList{"ООО Из журнала"});
        w.close();
    }
    EXPECT_TRUE(TJournal(path).Empty());
    EXPECT_EQ(OwnOfficeProcessCount(), 0);
}

// The disk fills up under the running program: the action answered (it is in the journal), the
// store behind it failed, and the manager hears of it once, in the memo and in a box.
TEST(MainWindow, AStoreThatFailsBehindTheWindowIsSaidOnce)
{
    SmallDisk disk("8m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason.toStdString();
    LayOutProgramFolder(disk.dir.path());
    MessageRecorder boxes;
    {
        TSession session(disk.dir.path());
        TfMain w(session);
        ASSERT_TRUE(w.WaitForRegister());
        boxes.boxes.clear();  // what the start had to say
        {
            QFile reserve(disk.path("запас"));
            ASSERT_TRUE(reserve.open(QIODevice::WriteOnly));
            reserve.write(QByteArray(8192, 'x'));
        }
        disk.fill();
        QFile::remove(disk.path("запас"));
        TCompany buyer;
        buyer.name = "ООО Первое";
        for (int i = 0; i < 2; ++i) {
            session.Register()->AppendBuyer(buyer);
            static_cast<TWorkbookRegister*>(session.Register())->Settle();
        }
        WaitUntil([&] { return !boxes.boxes.isEmpty(); }, 10000, 50, true);
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].second.contains("нет места")) << boxes.boxes[0].second.toStdString();
        EXPECT_TRUE(w.findChild<QPlainTextEdit*>("Memo1")->toPlainText().contains("нет места"));
        disk.free();
        w.close();
    }
    EXPECT_EQ(OwnOfficeProcessCount(), 0);
}

// A disk that holds the journal's write (a hung share): after a second the window says that it
// waits for the disk, and when the disk answers, that the action is done; what the write raised
// still reaches the action.
TEST(MainWindow, AJournalWriteTheDiskHoldsIsSaidAndSoIsItsEnd)
{
    ShowServerWaits();
    std::atomic<bool> release{false};
    QString said;
    int polls = 0;
    QTimer poll;
    poll.setInterval(100);
    // Runs inside the wait: the write is held until the notice was seen (or, failing that, ten
    // seconds have passed).
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* notice = ServerWaitNotice(); notice && notice->isVisible() && said.isEmpty())
            said = static_cast<QLabel*>(notice)->text();
        if (!said.isEmpty() || ++polls > 100)
            release = true;
    });
    poll.start();
    disk_wait::Run([&] {
        while (!release)
            QThread::msleep(10);
    });
    poll.stop();
    EXPECT_TRUE(said.startsWith("Диск не отвечает…")) << said.toStdString();
    ASSERT_NE(ServerWaitNotice(), nullptr);
    EXPECT_TRUE(static_cast<QLabel*>(ServerWaitNotice())->text().startsWith("Диск снова отвечает"));
    EXPECT_THROW(disk_wait::Run([] { throw AppError("Не удалось записать журнал"); }), AppError);
    server::Connection::SetWaitHook({});
    disk_wait::SetHook({});
    delete ServerWaitNotice();
}

// A call that reaches the workbook register from inside a wait for the disk (the wait handles the
// window's events: a timer, a queued call) is refused before it changes anything, instead of
// taking the writer's lock a second time on the same thread; the write waited for goes on, and
// the register answers as before once it ended.
TEST(MainWindow, ARegisterCallFromInsideADiskWaitIsRefusedAndTheWaitGoesOn)
{
    RegisterCopy copy;
    TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, QString("Тест")));
    TCompany nested;
    nested.name = "ООО «Вложенный»";
    const std::function<void()> calls[] = {
        [&] { reg.AppendBuyer(nested); },
        [&] { reg.Save(); },
        [&] { reg.BeginAction(); },
    };
    std::atomic<bool> called{false};
    QStringList said;
    disk_wait::SetHook([&](int waited, int) {
        if (waited < 0 || called)
            return;
        for (const auto& call : calls) {
            try {
                call();
                said << "done";
            } catch (const AppError& e) {
                said << e.text();
            }
        }
        called = true;
    });
    // The write ends only after the calls were made from inside its wait.
    bool written = false;
    disk_wait::Run([&] {
        while (!called)
            QThread::msleep(5);
        written = true;
    });
    disk_wait::SetHook({});
    EXPECT_TRUE(written);
    ASSERT_EQ(said.size(), 3);
    for (const QString& text : said)
        EXPECT_EQ(text, disk_wait::BusyRefusal());
    EXPECT_TRUE(reg.BuyerNames().isEmpty());
    TCompany after;
    after.name = "ООО «После»";
    reg.AppendBuyer(after);
    EXPECT_EQ(reg.BuyerNames(), QStringList{"ООО «После»"});
    reg.Close();
    EXPECT_EQ(OwnOfficeProcessCount(), 0);
}

// The manager's session ends while the register cannot be stored: no box waits for an answer
// that nobody will give; the reason is in the memo and the log, and the journal keeps the action.
TEST(MainWindow, TheSessionsEndWhileTheStoreFailsWaitsForNobody)
{
    SmallDisk disk("8m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason.toStdString();
    LayOutProgramFolder(disk.dir.path());
    const QString path = disk.path("documents/база_данных.xls");
    MessageRecorder boxes;
    {
        TSession session(disk.dir.path());
        TfMain w(session);
        ASSERT_TRUE(w.WaitForRegister());
        TCompany buyer;
        buyer.name = "ООО Первое";
        {
            QFile reserve(disk.path("запас"));
            ASSERT_TRUE(reserve.open(QIODevice::WriteOnly));
            reserve.write(QByteArray(8192, 'x'));
        }
        disk.fill();
        QFile::remove(disk.path("запас"));
        session.Register()->AppendBuyer(buyer);
        static_cast<TWorkbookRegister*>(session.Register())->Settle();
        QCoreApplication::processEvents();
        boxes.boxes.clear();
        w.show();
        w.EndSession();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(boxes.boxes.isEmpty());
        const QString memo = w.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
        EXPECT_TRUE(memo.contains("сохранены в журнале")) << memo.toStdString();
        EXPECT_FALSE(TJournal(path).Empty());
        disk.free();
    }
    EXPECT_EQ(OwnOfficeProcessCount(), 0);
}

TEST(MainWindow, StartWithDefaultsShowsSellerAndManagerAndClosingSavesTheRegister)
{
    QTemporaryDir dir;
    LayOutProgramFolder(dir.path());
    {
        TSession session(dir.path());
        TfMain w(session);
        ASSERT_TRUE(w.WaitForRegister());
        EXPECT_EQ(label(w, "Label2"), "Компания: ООО \"Норвелта\"");
        w.show();
        EXPECT_EQ(ClippedTexts(w), QStringList());
        EXPECT_EQ(label(w, "Label1"), "Менеджер: Имя менеджера");
        ASSERT_NE(session.Manager(), nullptr);
        EXPECT_EQ(session.Manager()->Number, 1);
        EXPECT_GT(OwnOfficeProcessCount(), 0);
        static_cast<TWorkbookRegister*>(session.Register())->DataBase().SetCell(1, 1, 3, "41");
        // The window goes first; storing the register and ending the office come after it.
        HideClock hidden(w);
        w.close();
        EXPECT_GE(hidden.ms, 0);
        EXPECT_LT(hidden.ms, 500);
        EXPECT_EQ(session.Register(), nullptr);
        EXPECT_EQ(session.Manager(), nullptr);
        EXPECT_EQ(OwnOfficeProcessCount(), 0);
    }
    TDataBase reopened(dir.filePath("documents/база_данных.xls"), SharedOffice());
    EXPECT_EQ(reopened.GetCell(1, 1, 3), "41");
}

TEST(MainWindow, ManagerNumberKeepsItsLowSixteenBitsAsASignedValue)
{
    QTemporaryDir dir;
    LayOutProgramFolder(dir.path());
    struct Case {
        const char* stored;
        qint32 number;
    } cases[] = {{"32768", -32768}, {"65536", 0}, {"-1", -1}};
    for (const auto& c : cases) {
        TIniFile(dir.filePath("options.ini")).WriteString("manager", "number", c.stored);
        TSession session(dir.path());
        TfMain w(session);
        ASSERT_TRUE(w.WaitForRegister());
        ASSERT_NE(session.Manager(), nullptr);
        EXPECT_EQ(session.Manager()->Number, c.number) << c.stored;
        w.close();
    }
}

TEST(MainWindow, TheManagerSavedInTheSettingsTakesEffectAtOnce)
{
    QTemporaryDir dir;
    LayOutProgramFolder(dir.path());
    TSession session(dir.path());
    TfMain w(session);
    ASSERT_TRUE(w.WaitForRegister());
    ModalScripts windows;
    windows.then([](QDialog& settings) {
        type(settings, "edit1", "Анна Петрова");
        type(settings, "Edit2", "7");
        click(settings, "Button1");
        click(settings, "Button2");
    });
    click(w, "Button3");
    EXPECT_EQ(label(w, "Label1"), "Менеджер: Анна Петрова");
    ASSERT_NE(session.Manager(), nullptr);
    EXPECT_EQ(session.Manager()->Number, 7);  // the number that begins the next order's code
    w.close();
}

// A window whose one button runs a slow action, as "Сформировать счёт" does.
struct SlowWindow : QDialog {
    QPushButton* button = new QPushButton("Сформировать счёт", this);
    int runs = 0;
    SlowWindow()
    {
        button->setGeometry(0, 0, 150, 25);
        ConnectGuarded(button, this, &SlowWindow::act);
    }
    void act()
    {
        ++runs;
        button->click();  // an action cannot start another of its window, even from inside
        QThread::msleep(200);
    }
    // A click as the window system delivers it: press and release, stamped with its time (ms).
    void clickAt(unsigned long stamp)
    {
        for (auto [type, t] : {std::pair{QEvent::MouseButtonPress, stamp}, std::pair{QEvent::MouseButtonRelease, stamp + 30}}) {
            auto* e = new QMouseEvent(type, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            e->setTimestamp(t);
            QCoreApplication::postEvent(button, e);
        }
    }
};

TEST(WindowActions, ADoubleClickOnASlowButtonRunsItsActionOnce)
{
    SlowWindow w;
    w.show();
    w.clickAt(100000);
    w.clickAt(100120);  // made while the first ran, delivered after it
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.runs, 1);
    w.clickAt(105000);  // a later click is a new action
    QCoreApplication::processEvents();
    EXPECT_EQ(w.runs, 2);
}

// The main window is small and often sits at the screen's corner: a dialog centred over it must
// not hang off the screen with its buttons out of reach.
TEST(WindowStyle, ADialogCentredOverAWindowAtTheScreensCornerStaysOnTheScreen)
{
    QWidget small;
    small.resize(471, 188);
    small.move(0, 0);
    small.show();
    QDialog big;
    big.resize(755, 440);
    CenterOver(&big, &small);
    const QRect room = small.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(QRect(big.pos(), big.size())))
        << big.pos().x() << "," << big.pos().y() << " on " << room.width() << "x" << room.height();
}

TEST(Application, HasANameAndAnIconForTheTaskBar)
{
    SetupApplication(*qApp);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Order Desk");
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(48, 48).isNull());
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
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
