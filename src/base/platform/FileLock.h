#pragma once

#include <QString>

// An exclusive advisory lock on a file of its own. The kernel drops it when the process ends,
// however it ends, so a crashed copy of the program never leaves a lock that blocks the next start.
// Let go of, the file is removed: nothing is left beside the file it guarded.
class FileLock {
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when another holder has it. Raises AppError when the lock file cannot be made.
    bool tryLock();
    void unlock();
    // While locked: puts a few words about the holder into the lock file (who, since when), for
    // a second copy to tell the manager who keeps it.
    void writeInfo(const QByteArray& info);
    // What the holder wrote; empty when nothing was written or there is no file.
    static QByteArray readInfo(const QString& path);
    bool isLocked() const { return fd_ >= 0; }
    const QString& path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};
