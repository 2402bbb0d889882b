#include "platform/DataFolder.h"

#include "platform/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QString DataFolderPath()
{
    const QString home = qEnvironmentVariable("ORDERDESK_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QDir::homePath() + "/OrderDesk";
}

QString ShippedDataPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/orderdesk");
}

void PrepareDataFolder(const QString& folder, const QString& shipped)
{
    // Only a new folder is laid out: in one the manager already uses, a file he removed (his
    // seller's file, say) is not brought back behind his back.
    if (QDir(folder).exists() && !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return;
    if (!QDir().mkpath(folder))
        throw AppError(QString("Не удалось создать папку данных программы «%1».").arg(folder));
    const QDir from(shipped);
    QDirIterator files(shipped, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = folder + "/" + from.relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(source, target))
            throw AppError(QString("Не удалось создать файл «%1» в папке данных программы.").arg(target));
        // Installed files are read-only; the manager's copies are his to change.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}
