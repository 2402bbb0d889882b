/*
 * Swaps a finished file into place in a fixed order: data sync, rename, folder sync. The first
 * errno stops the later steps.
 */
#include "platform/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void SyncFolderOf(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

int ReplaceFileSynced(const QString& staged, const QString& target)
{
    const QByteArray from = QFile::encodeName(staged);
    const QByteArray to = QFile::encodeName(target);
    int error = 0;
    const int fd = ::open(from.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
    } else {
        struct stat old {};
        // The mask drops the file type bits of st_mode; with no target, the staged file keeps its
        // own mode.
        if (::stat(to.constData(), &old) == 0)
            ::fchmod(fd, old.st_mode & 07777);
        if (::fsync(fd) != 0)
            error = errno;
        ::close(fd);
    }
    if (!error && ::rename(from.constData(), to.constData()) != 0)
        error = errno;
    // The errno was saved earlier because close and unlink may overwrite it.
    if (error) {
        ::unlink(from.constData());
        return error;
    }
    SyncFolderOf(target);
    return 0;
}
