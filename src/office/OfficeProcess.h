#pragma once

#include <QString>
#include <sys/types.h>

namespace office {

// One office process of our own: soffice.bin started directly (not through the oosplash
// launcher, so that it is our child), in a process group of its own, on a private profile and a
// private pipe. The kernel ends it if the program dies, so no crash leaves an office behind.
class OfficeProcess {
public:
    explicit OfficeProcess(bool headless);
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
    // Whether a process runs whose command line names the profile folder `profileName`.
    static bool runningOnProfile(const QString& profileName);

private:
    void writeLocaleSetting();

    bool headless_;
    QString profileDir_;
    QString pipe_;
    pid_t pid_ = -1;
    bool exited_ = true;
    int exitCode_ = 0;
};

}  // namespace office
