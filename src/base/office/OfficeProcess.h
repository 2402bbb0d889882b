#pragma once

#include <QString>
#include <sys/types.h>

#include <functional>
#include <vector>
#include <QByteArray>

namespace office {

// One office process of our own: soffice.bin started directly (not through the oosplash
// launcher, so that it is our child), in a process group of its own, on a private profile and a
// private pipe. The kernel ends it if the program dies, so no crash leaves an office behind.
class OfficeProcess {
public:
    // `holder` names who works with the documents (the manager and the program): the office
    // writes it into the lock files of what it opens, so another office can tell who holds them.
    explicit OfficeProcess(bool headless, const QString& holder = QString());
    ~OfficeProcess();  // ends the process group if still running, removes the private profile
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    void launch();
    QString pipeName() const { return pipe_; }
    QString profileUrl() const;  // the -env:UserInstallation URL
    pid_t pid() const { return pid_; }

    // Not blocking. True once the process has ended; exitCode() is then its exit status
    // (or 128 + signal).
    bool hasExited();
    int exitCode() const { return exitCode_; }
    // Waits up to ms milliseconds for the process to end.
    bool waitForExit(int ms);
    // Ends the whole process group at once.
    void kill();

    // Folder names of private profiles start with this; a lock written by an office that ran
    // on such a profile belongs to a copy of this program.
    static const char* profilePrefix();
    // Starts the manager's own office (default profile, with windows) listening on `pipeName`,
    // apart from this program: it is not our child and outlives us. When an office already runs
    // on that profile, it takes the pipe over and the new process ends at once.
    static void launchDetached(const QString& pipeName);
    // Clears what offices of copies of this program that died left in the temporary folder: their
    // profiles, and the pipes they listened on (/tmp/OSL_PIPE_<uid>_orderdesk_<pid>_…). Done by
    // the first office a run starts; tests call it again.
    static void sweepLeftovers();
    // Whether a process runs whose command line names the profile folder `profileName`.
    static bool runningOnProfile(const QString& profileName);

    // The environment an office of ours starts with: `current` with a UTF-8 character type. Under
    // LANG unset, C, POSIX or a locale that is named but not installed, the office cannot open
    // or store a file whose name is Cyrillic; it gets the UTF-8 form of the named locale where
    // that is installed, C.UTF-8 otherwise. `available` tells whether a locale is installed.
    static std::vector<QByteArray> environment(const std::vector<QByteArray>& current,
                                               const std::function<bool(const QByteArray&)>& available);
    static bool localeInstalled(const QByteArray& name);

private:
    void writeProfileSettings();

    bool headless_;
    QString holder_;
    QString profileDir_;
    QString pipe_;
    pid_t pid_ = -1;
    bool exited_ = true;
    int exitCode_ = 0;
};

}  // namespace office
