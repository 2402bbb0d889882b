#include "platform/FileLock.h"

#include "platform/AppError.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FileLock::FileLock(const QString& path) : path_(path) {}

FileLock::~FileLock() { unlock(); }

bool FileLock::tryLock()
{
    if (fd_ >= 0)
        return true;
    // The holder removes the file as it lets go: a lock taken on a file no longer at the path is
    // no lock, and the path's new file is tried instead.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Close-on-exec: an office started by this process must not inherit the lock and keep it
        // after the program has ended.
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            throw AppError(QString("Не удалось создать файл блокировки «%1»: %2")
                               .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(path_).constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void FileLock::unlock()
{
    if (fd_ < 0)
        return;
    // No lock file stays beside the register once nobody holds it; removed while still held, so
    // that nobody takes the lock on it in between.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);  // closing the only descriptor drops the lock
    fd_ = -1;
}

void FileLock::writeInfo(const QByteArray& info)
{
    if (fd_ < 0)
        return;
    // Only a hint for the manager: a failure here changes nothing about the lock itself.
    if (::ftruncate(fd_, 0) == 0)
        [[maybe_unused]] auto n = ::pwrite(fd_, info.constData(), info.size(), 0);
}

QByteArray FileLock::readInfo(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
}
