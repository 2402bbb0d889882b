#include "platform/SystemError.h"

#include <cerrno>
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
    case 0:
        return fallback.isEmpty() ? QStringLiteral("неизвестная ошибка") : fallback;
    default:
        return fallback.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : fallback;
    }
}
