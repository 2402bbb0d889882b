#include "platform/DataFolder.h"

#include "platform/AppError.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QMultiMap>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

namespace {

// Why nothing can be made in `path`: the nearest folder of it that exists, and what stops a write
// there (no rights, a read-only disk, no room).
QString whyNotMade(const QString& path)
{
    QString existing = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    if (!QFileInfo(existing).isDir())
        return QString("«%1» — файл, а не папка").arg(existing);
    // Asked of a name inside it: what stops a file being written in the folder.
    const QString cause = WriteFailureCause(QDir(existing).filePath("OrderDesk"));
    return cause.isEmpty() ? QString("причина неизвестна (папка «%1»)").arg(existing) : cause;
}

[[noreturn]] void cannotMake(const QString& what, const QString& path)
{
    throw AppError(QString("%1: %2.\n\nПрограмма не может работать без папки данных. Освободите место или дайте "
                           "права на запись, или укажите другую папку в переменной окружения ORDERDESK_HOME "
                           "(например, ORDERDESK_HOME=/путь/к/папке orderdesk) и запустите программу заново.")
                       .arg(what, whyNotMade(path)));
}

}  // namespace

namespace {

const QString kShippedList = QStringLiteral("shipped-templates.sha256");
// Hidden in the data folder's documents: the templates of the manager's own the start has told of.
const QString kToldList = QStringLiteral(".kept-templates-told");
// Hidden in the data folder's documents: the templates laid into it, so that one a later version
// brings is laid once and one the manager removed since is not brought back.
const QString kLaidList = QStringLiteral(".laid-templates");

QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return QByteArray();
    return hash.result().toHex();
}

}  // namespace

QStringList RefreshShippedTemplates(const QString& folder, const QString& shipped)
{
    QFile list(shipped + "/documents/" + kShippedList);
    if (!list.open(QIODevice::ReadOnly))
        return {};
    QMultiMap<QString, QByteArray> earlier;  // file name → checksums of every version shipped
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() == 2)
            earlier.insert(QString::fromUtf8(parts[1]), parts[0]);
    }
    QStringList said;
    // The templates kept as the manager changed them that the memo has told of already.
    QFile toldFile(folder + "/documents/" + kToldList);
    QList<QByteArray> told;
    if (toldFile.open(QIODevice::ReadOnly))
        told = toldFile.readAll().split('\n');
    toldFile.close();
    const qsizetype toldBefore = told.size();
    QFile laidFile(folder + "/documents/" + kLaidList);
    QStringList laid;
    if (laidFile.open(QIODevice::ReadOnly))
        laid = QString::fromUtf8(laidFile.readAll()).split('\n', Qt::SkipEmptyParts);
    laidFile.close();
    const qsizetype laidBefore = laid.size();
    for (const QString& name : earlier.uniqueKeys()) {
        const QString mine = folder + "/documents/" + name, now = shipped + "/documents/" + name;
        if (!QFileInfo::exists(now))
            continue;
        if (!QFileInfo::exists(mine)) {
            // A template this folder never had (a newer version brought it): laid once.
            if (laid.contains(name) || !QDir(folder + "/documents").exists())
                continue;
            laid << name;
            if (QFile::copy(now, mine)) {
                QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
                said << QString("Шаблон «%1» этой версии программы положен в папку данных.").arg(mine);
            }
            continue;
        }
        const QByteArray sum = sha256Of(mine);
        if (sum.isEmpty() || sum == sha256Of(now))
            continue;
        if (!earlier.values(name).contains(sum)) {
            // Said once for this template of the manager's against this version's: not at every start.
            const QByteArray seen = name.toUtf8() + ' ' + sum + ' ' + sha256Of(now);
            if (told.contains(seen))
                continue;
            told << seen;
            said << QString("Шаблон «%1» изменён вами и оставлен как есть; шаблоны этой версии программы (с НДС и "
                            "QR-кодом для оплаты) лежат в папке «%2».")
                        .arg(mine, QFileInfo(now).absolutePath());
            continue;
        }
        const QString kept = mine + ".bak";
        QFile::remove(kept);
        const QString fresh = mine + ".new";
        QFile::remove(fresh);
        if (!QFile::rename(mine, kept) || !QFile::copy(now, fresh) || !QFile::rename(fresh, mine)) {
            if (!QFileInfo::exists(mine))
                QFile::rename(kept, mine);  // never left without a template
            said << QString("Шаблон «%1» не удалось заменить новым: %2.").arg(mine, whyNotMade(mine));
            continue;
        }
        QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        said << QString("Шаблон «%1» заменён шаблоном этой версии программы; прежний сохранён как «%2».")
                    .arg(mine, QFileInfo(kept).fileName());
    }
    if (laid.size() > laidBefore) {
        QSaveFile out(laidFile.fileName());
        if (out.open(QIODevice::WriteOnly)) {
            out.write(laid.join('\n').toUtf8());
            out.commit();
        }
    }
    if (told.size() > toldBefore) {
        QSaveFile out(toldFile.fileName());
        if (out.open(QIODevice::WriteOnly)) {
            out.write(told.join('\n'));
            out.commit();
        }
    }
    return said;
}

void PrepareDataFolder(const QString& folder, const QString& shipped)
{
    // Only a new folder is laid out: in one the manager already uses, a file he removed (his
    // seller's file, say) is not brought back behind his back.
    if (QDir(folder).exists() && !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return;
    if (!QDir().mkpath(folder))
        cannotMake(QString("Не удалось создать папку данных программы «%1»").arg(folder), folder);
    const QDir from(shipped);
    QDirIterator files(shipped, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        if (source.endsWith(kShippedList))
            continue;  // the program's own list, not the manager's file
        const QString target = folder + "/" + from.relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(source, target))
            cannotMake(QString("Не удалось создать файл «%1» в папке данных программы").arg(target),
                       QFileInfo(target).absolutePath());
        // Installed files are read-only; the manager's copies are his to change.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // Every template laid now: none of them is laid again when the manager removes it.
    QFile list(shipped + "/documents/" + kShippedList);
    if (list.open(QIODevice::ReadOnly)) {
        QStringList names;
        for (const QByteArray& line : list.readAll().split('\n')) {
            const QString name = QString::fromUtf8(line.simplified().split(' ').value(1));
            if (!name.isEmpty() && !names.contains(name) && QFileInfo::exists(folder + "/documents/" + name))
                names << name;
        }
        QSaveFile out(folder + "/documents/" + kLaidList);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(names.join('\n').toUtf8());
            out.commit();
        }
    }
}
