#include "office/OfficeProcess.h"

#include "office/OfficeError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <locale.h>
#include <mutex>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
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

std::atomic<int> g_launchCounter{0};

// Whether the process that a leftover's name holds is gone.
bool ownerDead(const QString& number)
{
    bool ok = false;
    const long owner = number.toLong(&ok);
    return ok && owner > 0 && ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
}

}  // namespace

void OfficeProcess::sweepLeftovers()
{
    QDir tmp(QDir::tempPath());
    const QString prefix = QString::fromLatin1(profilePrefix());
    for (const QFileInfo& fi : tmp.entryInfoList({prefix + "*"}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (ownerDead(fi.fileName().mid(prefix.size()).section('-', 0, 0)))
            QDir(fi.absoluteFilePath()).removeRecursively();
    // The office makes its pipe in /tmp whatever TMPDIR says.
    const QString pipes = QString("OSL_PIPE_%1_orderdesk_").arg(::getuid());
    for (const QFileInfo& fi : QDir("/tmp").entryInfoList({pipes + "*"}, QDir::System | QDir::Files | QDir::Hidden))
        if (ownerDead(fi.fileName().mid(pipes.size()).section('_', 0, 0)))
            QFile::remove(fi.absoluteFilePath());
}

namespace {

// This process's environment as an office of ours gets it, without the file-locking switch that
// the private offices set themselves.
std::vector<QByteArray> launchEnvironment()
{
    std::vector<QByteArray> current;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SAL_ENABLE_FILE_LOCKING=", 24) != 0)
            current.emplace_back(*e);
    return OfficeProcess::environment(current, &OfficeProcess::localeInstalled);
}

// The null-terminated pointer array exec wants, into strings that live as long as it is used.
std::vector<char*> pointers(std::vector<QByteArray>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// In a child about to exec: no terminal input or output for the office.
void detachStandardStreams()
{
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
    }
}

}  // namespace

const char* OfficeProcess::profilePrefix() { return "orderdesk-office-"; }

bool OfficeProcess::runningOnProfile(const QString& profileName)
{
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

OfficeProcess::OfficeProcess(bool headless, const QString& holder) : headless_(headless), holder_(holder)
{
    static std::once_flag swept;
    std::call_once(swept, &OfficeProcess::sweepLeftovers);
    const int n = g_launchCounter.fetch_add(1);
    QByteArray templ = QDir(QDir::tempPath())
                           .filePath(QString("%1%2-%3-XXXXXX")
                                         .arg(QLatin1String(profilePrefix()))
                                         .arg(::getpid())
                                         .arg(n))
                           .toLocal8Bit();
    if (!::mkdtemp(templ.data()))
        throw OfficeError(QString("Не удалось создать папку профиля офиса в %1: %2")
                              .arg(QDir::tempPath(), QString::fromLocal8Bit(std::strerror(errno))));
    profileDir_ = QString::fromLocal8Bit(templ);
    writeProfileSettings();
    pipe_ = QString("orderdesk_%1_%2_%3").arg(::getpid()).arg(n).arg(QFileInfo(profileDir_).fileName().right(6));
}

void OfficeProcess::writeProfileSettings()
{
    // The office reads and shows numbers and dates in the Russian formats the program uses,
    // whatever the machine's locale (a cell holding 3250,5 reads "3250,5").
    const QString tag = QStringLiteral("ru-RU");
    QString items = QString(R"(<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>%1</value></prop></item>
)").arg(tag.toHtmlEscaped());
    if (!holder_.isEmpty())
        items += QString(R"(<item oor:path="/org.openoffice.UserProfile/Data"><prop oor:name="givenname" oor:op="fuse"><value>%1</value></prop></item>
)").arg(holder_.toHtmlEscaped());
    QDir(profileDir_).mkpath("user");
    QFile f(profileDir_ + "/user/registrymodifications.xcu");
    if (!f.open(QIODevice::WriteOnly))
        return;  // the office then takes its defaults
    f.write(QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
%1</oor:items>
)").arg(items).toUtf8());
}

bool OfficeProcess::localeInstalled(const QByteArray& name)
{
    const locale_t l = ::newlocale(LC_CTYPE_MASK, name.constData(), static_cast<locale_t>(nullptr));
    if (!l)
        return false;
    ::freelocale(l);
    return true;
}

std::vector<QByteArray> OfficeProcess::environment(const std::vector<QByteArray>& current,
                                                   const std::function<bool(const QByteArray&)>& available)
{
    std::vector<QByteArray> env = current;
    auto value = [&](const char* name) {
        const QByteArray prefix = QByteArray(name) + "=";
        for (const QByteArray& e : env)
            if (e.startsWith(prefix))
                return e.mid(prefix.size());
        return QByteArray();
    };
    auto set = [&](const char* name, const QByteArray& v) {
        const QByteArray prefix = QByteArray(name) + "=";
        for (QByteArray& e : env)
            if (e.startsWith(prefix)) {
                e = prefix + v;
                return;
            }
        env.push_back(prefix + v);
    };
    // The variable that decides the character type, as the C library reads them.
    const char* decider = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (!value(name).isEmpty()) {
            decider = name;
            break;
        }
    const QByteArray named = decider ? value(decider) : QByteArray();
    const QByteArray withoutModifier = named.split('@').value(0);
    const int dot = withoutModifier.indexOf('.');
    const QByteArray language = dot < 0 ? withoutModifier : withoutModifier.left(dot);
    const QByteArray codeset = dot < 0 ? QByteArray() : withoutModifier.mid(dot + 1).toLower().replace("-", "");
    if (codeset == "utf8" && available(named))
        return env;
    QByteArray utf8 = "C.UTF-8";
    if (!language.isEmpty() && language != "C" && language != "POSIX" && available(language + ".UTF-8"))
        utf8 = language + ".UTF-8";
    set(decider && qstrcmp(decider, "LC_ALL") == 0 ? "LC_ALL" : "LC_CTYPE", utf8);
    return env;
}

OfficeProcess::~OfficeProcess()
{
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
    std::vector<char*> argv = pointers(args);

    // The office's own start script sets SAL_ENABLE_FILE_LOCKING; without it the office writes
    // no lock files and a second office could open the register unawares.
    std::vector<QByteArray> envStore = launchEnvironment();
    envStore.emplace_back("SAL_ENABLE_FILE_LOCKING=1");
    std::vector<char*> envp = pointers(envStore);

    const pid_t parent = ::getpid();
    // vfork: the child borrows this process's memory until exec instead of copying it. After a
    // fork, every first write of the program to a page of its register copy page-faulted (tens
    // of thousands of faults, a quarter of a second at 20,000 buyers, paid by the first action).
    const pid_t pid = ::vfork();
    if (pid < 0)
        throw OfficeError(QString("Не удалось запустить офис: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (pid == 0) {
        // Only system calls from here to exec: the memory is the parent's.
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        detachStandardStreams();
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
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
    std::vector<QByteArray> envStore = launchEnvironment();
    std::vector<char*> envp = pointers(envStore);
    // Not a child of ours: `setsid --fork` puts it in a session of its own and leaves it to the
    // system, and is itself reaped here at once. Spawned, not forked: a fork would make every
    // page of this program's memory copy-on-write.
    QByteArray setsid = "/usr/bin/setsid", fork = "--fork";
    std::vector<char*> spawned = {setsid.data(), fork.data()};
    for (char** a = argv; *a; ++a)
        spawned.push_back(*a);
    spawned.push_back(nullptr);
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&streams, fd, "/dev/null", O_RDWR, 0);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, spawned[0], &streams, nullptr, spawned.data(), envp.data());
    posix_spawn_file_actions_destroy(&streams);
    if (error != 0)
        throw OfficeError(QString("Не удалось запустить офис: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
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
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        exited_ = true;
        if (r == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Whatever the office left in its group goes with it.
        ::kill(-pid_, SIGKILL);
    }
    return exited_;
}

bool OfficeProcess::waitForExit(int ms)
{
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
    if (pid_ <= 0 || exited_)
        return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exited_ = true;
    exitCode_ = 128 + SIGKILL;
}

}  // namespace office
