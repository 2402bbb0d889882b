#include "register/RegisterTransfer.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/RegisterCopy.h"
#include "register/WorkbookRegister.h"
#include "register/uDataBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TRegisterSheets ReadWorkbookRegister(const QString& Path, const QString& Holder)
{
    if (!QFileInfo(Path).isFile())
        throw AppError(QString("Файл базы данных «%1» не найден.").arg(Path));
    TWorkbookRegister reg(std::make_unique<TDataBase>(Path, Holder));
    reg.Settle();
    const TRegisterCopy copy = TRegisterCopy::Load(reg.DataBase());
    reg.Close();
    return {copy.buyers, copy.orders, copy.counter};
}

void WriteWorkbookRegister(const TRegisterSheets& Sheets, const QString& Path, const QString& EmptyRegister)
{
    const QFileInfo target(Path);
    if (target.exists())
        throw AppError(QString("Файл «%1» уже есть. Укажите имя нового файла: существующий не заменяется.").arg(Path));
    constexpr qsizetype kXlsRows = 65536;
    const qsizetype most = std::max(Sheets.buyers.size(), Sheets.orders.size());
    if (most > kXlsRows && target.suffix().compare("xls", Qt::CaseInsensitive) == 0)
        throw AppError(QString("В базе %1 строк на одном листе, а лист файла .xls вмещает не больше %2. Укажите "
                               "файл .ods или .xlsx.")
                           .arg(FormatWhole(most), FormatWhole(kXlsRows)));
    // Written beside the target under a passing name and renamed when whole: a failure leaves
    // no half-written file under the name the manager gave.
    const QString part = target.absolutePath() + "/." + target.completeBaseName() + ".part." + target.suffix();
    QFile::remove(part);
    if (!QFile::copy(EmptyRegister, part))
        throw AppError(QString("Не удалось создать файл «%1» из пустой базы «%2»: проверьте, что папка есть и "
                               "открыта для записи.")
                           .arg(Path, EmptyRegister));
    QFile::setPermissions(part, QFile::permissions(part) | QFileDevice::WriteOwner);
    try {
        TDataBase db(part, QString());
        if (!Sheets.buyers.isEmpty())
            db.SetRows(1, 1, TRegisterCopy::kBuyersSheet, Sheets.buyers);
        if (!Sheets.orders.isEmpty())
            db.SetRows(1, 1, TRegisterCopy::kOrdersSheet, Sheets.orders);
        db.SetCell(1, 1, TRegisterCopy::kCounterSheet, Sheets.counter);
        db.Close();
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (!QFile::rename(part, Path)) {
        QFile::remove(part);
        throw AppError(QString("Не удалось дать файлу имя «%1».").arg(Path));
    }
}
