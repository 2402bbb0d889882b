#include "office/DocumentsOffice.h"
#include "office/Office.h"
#include "office/OfficeProcess.h"
#include "platform/ProcessSetup.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>
#include <csignal>
#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <algorithm>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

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
    // The call is made once every thread of the office has stopped, not in the moment before.
    ASSERT_TRUE(WaitStopped(-group)) << "the office did not stop";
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

// The office cannot open or store a file with a Cyrillic name unless its character type is UTF-8.
TEST(OfficeProcess, OfficesStartWithAUtf8CharacterType)
{
    using Env = std::vector<QByteArray>;
    const auto installed = [](const QByteArray& name) {
        return name == "C.UTF-8" || name == "ru_RU.UTF-8" || name == "de_DE.utf8";
    };
    struct Case {
        const char* name;
        Env before;
        Env after;
    } cases[] = {
        {"LANG unset", {"HOME=/h"}, {"HOME=/h", "LC_CTYPE=C.UTF-8"}},
        {"LANG=C", {"LANG=C"}, {"LANG=C", "LC_CTYPE=C.UTF-8"}},
        {"LANG=POSIX", {"LANG=POSIX"}, {"LANG=POSIX", "LC_CTYPE=C.UTF-8"}},
        {"installed UTF-8 kept", {"LANG=ru_RU.UTF-8"}, {"LANG=ru_RU.UTF-8"}},
        {"other spelling kept", {"LANG=de_DE.utf8"}, {"LANG=de_DE.utf8"}},
        {"named but not installed", {"LANG=en_GB.UTF-8"}, {"LANG=en_GB.UTF-8", "LC_CTYPE=C.UTF-8"}},
        {"a single-byte locale gets its UTF-8 form", {"LANG=ru_RU.CP1251"}, {"LANG=ru_RU.CP1251", "LC_CTYPE=ru_RU.UTF-8"}},
        {"LC_ALL decides", {"LANG=ru_RU.UTF-8", "LC_ALL=C"}, {"LANG=ru_RU.UTF-8", "LC_ALL=C.UTF-8"}},
        {"LC_CTYPE decides", {"LC_CTYPE=POSIX", "LANG=ru_RU.UTF-8"}, {"LC_CTYPE=C.UTF-8", "LANG=ru_RU.UTF-8"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(office::OfficeProcess::environment(c.before, installed), c.after) << c.name;
    EXPECT_TRUE(office::OfficeProcess::localeInstalled("C.UTF-8"));
    EXPECT_FALSE(office::OfficeProcess::localeInstalled("xx_XX.UTF-8"));
}

// Writing to a connection whose office died raises SIGPIPE; the program must live on to report
// the failed call. A child process shows it without risking this one.
TEST(OfficeProcess, ABrokenConnectionDoesNotEndTheProgram)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        IgnoreBrokenPipe();
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
            ::_exit(2);
        ::close(pair[1]);
        const bool failed = ::write(pair[0], "x", 1) < 0 && errno == EPIPE;
        ::_exit(failed ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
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

// The manager's own office, closed by hand or crashed, is seen as ended without a call: the next
// paper starts another instead of failing once on the dead connection. (An office we connect to
// without having started it through Office, as the manager's own.)
TEST(Office, AttachedOfficeThatEndsIsSeenAsEnded)
{
    office::OfficeProcess process(true);
    process.launch();
    // Attached only once it listens: an office that does not answer at once would be started.
    const QString pipe = QString("/tmp/OSL_PIPE_%1_%2").arg(::getuid()).arg(process.pipeName());
    QElapsedTimer timer;
    timer.start();
    for (int restarts = 0; !QFile::exists(pipe) && timer.elapsed() < 60000;) {
        // A new profile's first start ends at once asking to be started again.
        if (process.hasExited() && restarts++ < 3)
            process.launch();
        QThread::msleep(50);
    }
    ASSERT_TRUE(QFile::exists(pipe));
    auto attached = office::Office::attachShared(process.pipeName(), office::Office::Options{});
    EXPECT_EQ(attached->documentCount(), 0);
    ASSERT_TRUE(attached->isRunning());
    process.kill();
    WaitUntil([&] { return !attached->isRunning(); }, 10000, 50);
    EXPECT_FALSE(attached->isRunning());
}

namespace {
// A Unix socket file at `path` with nobody listening, as a killed office leaves its pipe.
bool leaveSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof address.sun_path - 1));
    const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return made;
}
}  // namespace

// A killed office's pipe file is cleared at the next start, as its profile is; a live program's
// pipe stays.
// The manager's own office is found per account, display and session: a second session of the
// account on another display does not get its papers on the first one's screen.
TEST(OfficeProcess, TheManagersOfficeIsFoundPerDisplayAndSession)
{
    EXPECT_EQ(office::DocumentsOfficePipe(1000, ":0", "3"), "orderdesk_documents_1000_-0_3");
    EXPECT_NE(office::DocumentsOfficePipe(1000, ":0", "3"), office::DocumentsOfficePipe(1000, ":1", "3"));
    EXPECT_NE(office::DocumentsOfficePipe(1000, ":0", "3"), office::DocumentsOfficePipe(1000, ":0", "4"));
    EXPECT_EQ(office::DocumentsOfficePipe(1000, "", ""), "orderdesk_documents_1000");
    EXPECT_EQ(office::DocumentsOfficePipe(1000, "wayland-0; rm", ""), "orderdesk_documents_1000_wayland-0--rm");
}

TEST(OfficeProcess, PipesOfDeadProgramsAreCleared)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);  // its number now names no process
    const QString dead = QString("/tmp/OSL_PIPE_%1_orderdesk_%2_0_test").arg(::getuid()).arg(child);
    const QString alive = QString("/tmp/OSL_PIPE_%1_orderdesk_%2_99_test").arg(::getuid()).arg(::getpid());
    ASSERT_TRUE(leaveSocket(dead) && leaveSocket(alive));
    office::OfficeProcess::sweepLeftovers();
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(alive));
    QFile::remove(alive);
}
