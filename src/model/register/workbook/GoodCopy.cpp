/*
 * Keeps a second copy of the register file beside it and puts that copy back when the register is
 * damaged. Keep compares the stored file with the expected contents before copying, KeepAsIs
 * copies unchecked, and Restore moves the damaged file away first. Copying in both directions goes
 * through one staged routine that preserves the modification time. The error class at the end
 * looks up the copy to tell the user what can be restored.
 */
#include "register/workbook/GoodCopy.h"

#include "platform/FileReplace.h"
#include "platform/SystemError.h"
#include "register/workbook/RegisterCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

// Copies a file to target through a staged file beside it, keeping its time of change, so that
// the target is the old file or the new one whole. Gives the errno of a failure, 0 when done.
int copyKeepingTime(const QString& source, const QString& target)
{
    const QString staged = target + ".new";
    // QFile::copy does not overwrite, so a staged file left by an interrupted run would make each
    // later copy fail.
    QFile::remove(staged);
    QFile file(source);
    // TJournal::StampOf identifies a workbook by its size and modification time, so a restored
    // file with a fresh time would no longer match the journal's stamp.
    const QDateTime changed = QFileInfo(source).lastModified();
    // Cleared so that a stale errno is not reported; a failure that sets none is given as EIO,
    // since 0 would mean success.
    errno = 0;
    if (!file.copy(staged)) {
        QFile::remove(staged);
        return errno ? errno : EIO;
    }
    QFile copy(staged);
    // setFileTime needs an open file, and ReadWrite opens it without truncating what was just
    // copied.
    if (!copy.open(QIODevice::ReadWrite) || !copy.setFileTime(changed, QFileDevice::FileModificationTime)) {
        QFile::remove(staged);
        return errno ? errno : EIO;
    }
    copy.close();
    return ReplaceFileSynced(staged, target);
}

}  // namespace

namespace good_copy {

QString PathFor(const QString& Register)
{
    const QFileInfo info(Register);
    // The whole file name goes in, so orders.xls gives .orders.xls.orderdesk-good.xls, and
    // registers sharing a folder keep separate copies.
    return info.absoluteDir().filePath("." + info.fileName() + ".orderdesk-good.xls");
}

QString Existing(const QString& Register)
{
    const QString path = PathFor(Register);
    return QFileInfo::exists(path) ? path : QString();
}

QString Keep(const QString& Register, const TRegisterCopy& Expected)
{
    xls::Reading refusal;
    const std::optional<TRegisterCopy> stored = TRegisterCopy::Read(Register, &refusal);
    // A register with cells only the office shows (a formula typed in by hand) cannot be checked
    // by the program: it has no good copy, and nothing is wrong with that.
    if (!stored && refusal.kind == xls::Refusal::OfficeOnly)
        return QString();
    if (!stored)
        return QString("записанный файл не читается: %1").arg(refusal.refused);
    // On a mismatch the previous good copy stays untouched, because copying starts only after this
    // check.
    const QString difference = stored->DifferenceFrom(Expected, "программы", "файла");
    if (!difference.isEmpty())
        return QString("записанный файл читается иначе: %1").arg(difference);
    return KeepAsIs(Register);
}

QString KeepAsIs(const QString& Register)
{
    if (const int error = copyKeepingTime(Register, PathFor(Register)))
        return SystemErrorText(error);
    return QString();
}

QString Restore(const QString& Register)
{
    const QString good = PathFor(Register);
    if (!QFileInfo::exists(good))
        throw AppError(QString("Исправной копии базы данных «%1» нет.").arg(good));
    const QFileInfo info(Register);
    // Only the last suffix is split off: orders.v2.xls becomes orders.v2.повреждён-, the time to
    // the second, then .xls.
    const QString damaged = info.absoluteDir().filePath(
        info.completeBaseName() + ".повреждён-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + "." +
        info.suffix());
    if (QFileInfo::exists(Register) &&
        ::rename(QFile::encodeName(Register).constData(), QFile::encodeName(damaged).constData()) != 0)
        throw AppError(QString("Не удалось переименовать повреждённый файл базы данных «%1» в «%2»: %3.")
                           .arg(Register, damaged, SystemErrorText(errno)));
    // The good copy is copied, not renamed, so it survives for another restore. If this fails, the
    // register's own name may be left without a file, hence the message gives the damaged file's
    // new name.
    if (const int error = copyKeepingTime(good, Register))
        throw AppError(QString("Не удалось восстановить базу данных «%1» из копии «%2»: %3. Повреждённый файл "
                               "сохранён как «%4».")
                           .arg(Register, good, SystemErrorText(error), damaged));
    return damaged;
}

}  // namespace good_copy

namespace {

QString damagedText(const QString& path, const QString& why, const QString& good)
{
    QString text = QString("Файл базы данных «%1» повреждён: %2. Программа не будет в него записывать, чтобы не "
                           "испортить заказы и покупателей.")
                       .arg(path, why);
    if (good.isEmpty())
        return text + "\n\nИсправной копии, записанной программой, нет: восстановите файл из резервной копии или "
                      "откройте базу только для чтения.";
    const QString when = QFileInfo(good).lastModified().toString("dd.MM.yyyy HH:mm");
    return text + QString("\n\nПоследняя исправная копия базы, записанная программой %1: «%2». Её можно "
                          "восстановить (повреждённый файл останется рядом) или открыть базу только для чтения.")
                      .arg(when, good);
}

}  // namespace

RegisterDamagedError::RegisterDamagedError(const QString& Register, const QString& Why)
    : RegisterDamagedError(Register, Why, good_copy::Existing(Register))
{
}

// Takes the path already looked up, so the message and GoodCopy() agree even if the copy appears
// or vanishes meanwhile.
RegisterDamagedError::RegisterDamagedError(const QString& Register, const QString& Why, const QString& GoodCopy)
    : AppError(damagedText(Register, Why, GoodCopy)), goodCopy_(GoodCopy)
{
}
