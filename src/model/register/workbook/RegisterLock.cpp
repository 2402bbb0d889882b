#include "register/workbook/RegisterLock.h"

#include "platform/FileLock.h"
#include "platform/Formats.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace {

// The third line of a holder's lock says it is closing (storing for the last time).
const QByteArray kClosing("closing");
// How long a start waits for a closing copy: its last store takes seconds, tens at 20,000 buyers.
constexpr int kClosingWaitMs = 180000;

QString lockPathOf(const QString& path)
{
    const QFileInfo fi(path);
    return fi.absoluteDir().filePath("." + fi.fileName() + ".orderdesk-lock");
}

// "менеджер «…», с 17.12.2026 10:15" from what the holding copy wrote into its lock.
QString copyHolder(const QString& lockPath)
{
    const QStringList lines = QString::fromUtf8(FileLock::readInfo(lockPath)).split('\n');
    const QString who = lines.value(0).trimmed();
    const QDateTime since = QDateTime::fromString(lines.value(1).trimmed(), Qt::ISODate);
    QStringList parts;
    if (!who.isEmpty())
        parts << QString("её держит «%1»").arg(who);
    if (since.isValid())
        parts << QString("с %1").arg(RussianFormats().toString(since, "dd.MM.yyyy HH:mm"));
    return parts.isEmpty() ? QString() : " (" + parts.join(", ") + ")";
}

QString closingNoteOf(const QString& lockPath) { return lockPath + ".closing"; }

// The holder wrote that it closes, into its lock or, at once, beside it (with its process number,
// alive).
bool holderClosing(const QString& lockPath)
{
    if (FileLock::readInfo(lockPath).split('\n').value(2).trimmed() == kClosing)
        return true;
    QFile note(closingNoteOf(lockPath));
    if (!note.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(note.readAll().trimmed().toLongLong());
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Waits, bounded, for a closing holder to let go of the lock.
bool waitForClosingHolder(FileLock& lock, const QString& lockPath)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kClosingWaitMs) {
        if (lock.tryLock())
            return true;
        if (!holderClosing(lockPath))
            return false;  // a holder that works on, not one that closes
        ::usleep(100 * 1000);
    }
    return lock.tryLock();
}

}  // namespace

TRegisterLock::TRegisterLock(const QString& Path, const QString& Holder, const Waiting& Waiting)
{
    const QString lockPath = lockPathOf(Path);
    lock_ = std::make_unique<FileLock>(lockPath);
    bool locked = lock_->tryLock();
    if (!locked && holderClosing(lockPath)) {
        if (Waiting)
            Waiting(QString("Другая копия программы закрывается и записывает базу данных «%1»%2. Жду, пока она "
                            "закончит…")
                        .arg(Path, copyHolder(lockPath)));
        locked = waitForClosingHolder(*lock_, lockPath);
    }
    if (!locked)
        throw RegisterCopyOpenError(
            QString("База данных «%1» уже открыта другой копией программы%2.").arg(Path, copyHolder(lockPath)));
    info_ = (Holder + "\n" + QDateTime::currentDateTime().toString(Qt::ISODate) + "\n").toUtf8();
    lock_->writeInfo(info_);
    QFile::remove(closingNoteOf(lockPath));  // a note of a copy that is gone
}

TRegisterLock::~TRegisterLock()
{
    const QString note = closingNoteOf(lock_->path());
    lock_.reset();
    QFile::remove(note);
}

void TRegisterLock::AnnounceClosing(const QString& WorkbookPath)
{
    QSaveFile note(closingNoteOf(lockPathOf(WorkbookPath)));
    if (note.open(QIODevice::WriteOnly) && note.write(QByteArray::number(qint64(::getpid()))) > 0)
        note.commit();
}

void TRegisterLock::MarkClosing()
{
    if (lock_->isLocked())
        lock_->writeInfo(info_ + kClosing + "\n");
}
