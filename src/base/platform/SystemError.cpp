/*
 * Words errno values for the manager. After a failed write the cause is sought by testing the
 * folder and the disk afresh, not taken from the failed call.
 */
#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <unistd.h>
#include <algorithm>
#include <cstring>

QString SystemErrorText(int error, const QString& fallback)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("на диске нет места");
    case EDQUOT:
        return QStringLiteral("исчерпана дисковая квота");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на запись");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case ENOENT:
        return QStringLiteral("папка не найдена");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода на диске");
    // strerror would word 0 as a success, so it is not asked here.
    case 0:
        return fallback.isEmpty() ? QStringLiteral("неизвестная ошибка") : fallback;
    // The caller's wording, when given, wins over the system's.
    default:
        return fallback.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : fallback;
    }
}

QString WriteFailureCause(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    // A missing folder fails this test too, and ENOENT then gives it its own words.
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QString("%1 (папка «%2»)").arg(SystemErrorText(errno), folder);
    // The office writes the whole file anew beside the old one before it replaces it.
    const QStorageInfo disk(folder);
    // A book of 1,000,000 bytes needs 1,065,536 free; a file that does not exist yet counts as one
    // byte.
    if (disk.isValid() && disk.bytesAvailable() < std::max<qint64>(file.size(), 1) + 64 * 1024)
        return SystemErrorText(ENOSPC);
    return QString();
}
