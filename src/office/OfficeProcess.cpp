/*
 * Starts and ends office processes for the program. The constructor prepares a private profile
 * folder, its locale setting and a pipe name; launch then forks an office that uses them. From
 * there hasExited, waitForExit and kill share pid_, exited_ and exitCode_: whichever reaps the
 * child records it, so a finished child is not waited for twice. The destructor ends a child still
 * running before it removes the folder. launchDetached stands apart and keeps no state, because
 * that office is to outlive the program.
 */
#include "office/OfficeProcess.h"

#include "office/OfficeError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef LO_PROGRAM_DIR
#define LO_PROGRAM_DIR "/usr/lib/libreoffice/program"
#endif

extern char** environ;

namespace office {

namespace {

// Numbers the offices of one program run, so that they get different folder and pipe names;
// atomic, so constructors on different threads draw different numbers.
std::atomic<int> g_launchCounter{0};

// Profiles of offices whose program has died are left in the temporary folder: clear them.
void sweepDeadProfiles()
{
    static bool swept = false;
    if (swept)
        return;
    swept = true;
    QDir tmp(QDir::tempPath());
    const QString prefix = QString::fromLatin1(OfficeProcess::profilePrefix());
    for (const QFileInfo& fi : tmp.entryInfoList({prefix + "*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // After the prefix come the owner's pid, the launch number and six random characters:
        // orderdesk-office-4321-0-Ab12Cd leaves 4321-0-Ab12Cd here, and the owner is 4321.
        const QString rest = fi.fileName().mid(prefix.size());
        bool ok = false;
        const long owner = rest.section('-', 0, 0).toLong(&ok);
        // Zero and negative pids must not reach kill, where they stand for process groups.
        if (!ok || owner <= 0)
            continue;
        // Signal 0 only tests whether the process exists. A failure other than ESRCH, such as
        // EPERM, means that it is alive under another user, so its folder stays.
        if (::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH)
            QDir(fi.absoluteFilePath()).removeRecursively();
    }
}

}  // namespace

// sweepDeadProfiles reads the pid straight after this text, so the folder pattern in the
// constructor and the sweep must change together.
const char* OfficeProcess::profilePrefix() { return "orderdesk-office-"; }

bool OfficeProcess::runningOnProfile(const QString& profileName)
{
    // The leading slash makes the name match from the start of a path component, as it stands in
    // the profile URL that launch passes.
    const QByteArray needle = "/" + profileName.toUtf8();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.isEmpty() || !pid[0].isDigit())
            continue;
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            return true;
    }
    return false;
}

OfficeProcess::OfficeProcess(bool headless) : headless_(headless)
{
    sweepDeadProfiles();
    const int n = g_launchCounter.fetch_add(1);
    QByteArray templ = QDir(QDir::tempPath())
                           .filePath(QString("%1%2-%3-XXXXXX")
                                         .arg(QLatin1String(profilePrefix()))
                                         .arg(::getpid())
                                         .arg(n))
                           .toLocal8Bit();
    // mkdtemp fills in the X's in this buffer and creates the folder, so templ holds the real name
    // only after the call.
    if (!::mkdtemp(templ.data()))
        throw OfficeError(QString("Не удалось создать папку профиля офиса в %1: %2")
                              .arg(QDir::tempPath(), QString::fromLocal8Bit(std::strerror(errno))));
    profileDir_ = QString::fromLocal8Bit(templ);
    writeLocaleSetting();
    // Folder orderdesk-office-4321-0-Ab12Cd gives the pipe name orderdesk_4321_0_Ab12Cd.
    pipe_ = QString("orderdesk_%1_%2_%3").arg(::getpid()).arg(n).arg(QFileInfo(profileDir_).fileName().right(6));
}

void OfficeProcess::writeLocaleSetting()
{
    // The office shows numbers and dates in the regional settings the program uses (a cell
    // holding 3250,5 reads "3250,5" under Russian settings), as the manager's own office would.
    const QString tag = QLocale().name().replace('_', '-');
    // The profile is new, so its user folder has to be made first. The office reads the file as it
    // starts, which is why the constructor writes it ahead of launch.
    QDir(profileDir_).mkpath("user");
    QFile f(profileDir_ + "/user/registrymodifications.xcu");
    if (!f.open(QIODevice::WriteOnly))
        return;  // the office then takes its defaults
    f.write(QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>%1</value></prop></item>
</oor:items>
)").arg(tag).toUtf8());
}

OfficeProcess::~OfficeProcess()
{
    // An object that was not launched has exited_ set from the start, so nothing is killed. The
    // process must be gone before the folder is, or it could write there again.
    if (!hasExited())
        kill();
    if (!profileDir_.isEmpty())
        QDir(profileDir_).removeRecursively();
}

QString OfficeProcess::profileUrl() const
{
    return QUrl::fromLocalFile(profileDir_).toString(QUrl::FullyEncoded);
}

void OfficeProcess::launch()
{
    const QByteArray program = QByteArray(LO_PROGRAM_DIR) + "/soffice.bin";
    std::vector<QByteArray> args = {
        program,
        "-env:UserInstallation=" + profileUrl().toUtf8(),
        "--accept=pipe,name=" + pipe_.toUtf8() + ";urp;StarOffice.ComponentContext",
        "--norestore",
        "--nologo",
        "--nodefault",
        "--nolockcheck",
    };
    if (headless_) {
        args.push_back("--headless");
        args.push_back("--invisible");
    }
    std::vector<char*> argv;
    // The pointers lead into args, which must not change before execve; the same holds for envp
    // and envStore below.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The office's own start script sets this; without it the office writes no lock files and a
    // second office could open the register unawares.
    std::vector<QByteArray> envStore;
    // An inherited value is dropped, so the one added below is the single entry of that name.
    auto replaced = [](const char* entry) {
        for (const char* name : {"SAL_ENABLE_FILE_LOCKING="})
            if (std::strncmp(entry, name, std::strlen(name)) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e))
            envStore.emplace_back(*e);
    envStore.emplace_back("SAL_ENABLE_FILE_LOCKING=1");
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw OfficeError(QString("Не удалось запустить офис: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers a parent that dies after prctl. If it died between fork and
        // prctl, the child already has another parent and no signal would come, so the child
        // leaves by itself.
        if (::getppid() != parent)
            ::_exit(127);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // A failed execve does not show here: the child ends with 127, which hasExited finds later.
    // setsid makes the child the leader of its group, so pid_ also names the group.
    pid_ = pid;
    exited_ = false;
    exitCode_ = 0;
}

void OfficeProcess::launchDetached(const QString& pipeName)
{
    QByteArray program = QByteArray(LO_PROGRAM_DIR) + "/soffice";
    QByteArray accept = "--accept=pipe,name=" + pipeName.toUtf8() + ";urp;StarOffice.ComponentContext";
    QByteArray a2 = "--norestore", a3 = "--nologo", a4 = "--nodefault";
    char* argv[] = {program.data(), accept.data(), a2.data(), a3.data(), a4.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid < 0)
        throw OfficeError(QString("Не удалось запустить офис: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (pid == 0) {
        // Twice forked: the office is adopted by the system, never waits to be reaped by us.
        ::setsid();
        // The middle process leaves at once, even when this second fork fails, so the caller gets
        // an exception only for a failure of the first fork.
        if (::fork() != 0)
            ::_exit(0);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execve(argv[0], argv, environ);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool OfficeProcess::hasExited()
{
    if (exited_)
        return true;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    // ECHILD means that the child was reaped elsewhere: it is gone, but its status is unknown and
    // exitCode_ keeps the 0 from launch.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        exited_ = true;
        // An office ended by SIGKILL, signal 9, gives 137.
        if (r == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Whatever the office left in its group goes with it.
        ::kill(-pid_, SIGKILL);
    }
    return exited_;
}

bool OfficeProcess::waitForExit(int ms)
{
    // The steady clock ignores changes of the system time. The process is checked before the
    // deadline, so an ms of 0 still makes one check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!hasExited()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void OfficeProcess::kill()
{
    // A pid of -1 would signal far more than the office, and a reaped pid may already belong to
    // another process. Below, the pid is signalled as well as the group, because the group does
    // not exist until the child has run setsid.
    if (pid_ <= 0 || exited_)
        return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    // Blocks until the child is reaped, so no zombie is left and the destructor can remove the
    // profile.
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exited_ = true;
    exitCode_ = 128 + SIGKILL;
}

}  // namespace office
