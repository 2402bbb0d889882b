#include "register/RegisterTransfer.h"

#include "office/Office.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/workbook/RegisterCopy.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/workbook/uDataBase.h"

#include <QFile>
#include <QFileInfo>

TRegisterSheets ReadWorkbookRegister(const QString& Path, const QString& Holder)
{
    if (!QFileInfo(Path).isFile())
        throw AppError(QString("Файл базы данных «%1» не найден.").arg(Path));
    // A file the program finds damaged is not opened in the office: it would read something else,
    // and a journal applied to it would be stored over it.
    if (Path.endsWith(".xls", Qt::CaseInsensitive))
        TWorkbookRegister::ReadFile(Path);
    TWorkbookRegister reg(std::make_unique<TDataBase>(Path, Holder));
    TRegisterSheets sheets = reg.Sheets();
    reg.Close();
    return sheets;
}

void WriteWorkbookRegister(const TRegisterSheets& Sheets, const QString& Path, const QString& EmptyRegister)
{
    const QFileInfo target(Path);
    if (target.exists())
        throw AppError(QString("Файл «%1» уже есть. Укажите имя нового файла: существующий не заменяется.").arg(Path));
    if (!office::Workbook::CanSaveAs(Path))
        throw AppError(QString("Укажите файл .xls, .xlsx или .ods, а не «%1».").arg(Path));
    const qsizetype most = std::max({Sheets.buyers.size(), Sheets.orders.size(), Sheets.products.size() + 1});
    if (most > TDataBase::XlsRows && target.suffix().compare("xls", Qt::CaseInsensitive) == 0)
        throw AppError(QString("В базе %1 строк на одном листе, а лист файла .xls вмещает не больше %2. Укажите "
                               "файл .ods или .xlsx.")
                           .arg(FormatWhole(most), FormatWhole(TDataBase::XlsRows)));
    if (!QFileInfo(EmptyRegister).isFile())
        throw AppError(QString("Не найдена пустая база «%1», из которой делается новая книга.").arg(EmptyRegister));
    // Written beside the target under a passing name and renamed when whole: a failure leaves
    // no half-written file under the name the manager gave.
    const QString part = target.absolutePath() + "/." + target.completeBaseName() + ".part." + target.suffix();
    try {
        // A new workbook made from the empty register, as the office makes one from a template:
        // its sheets and their layout, then the register's texts.
        std::shared_ptr<office::Office> office = office::Office::start();
        std::unique_ptr<office::Workbook> book = office->newWorkbookFromTemplate(EmptyRegister, true);
        if (!Sheets.buyers.isEmpty())
            book->setBlock(TRegisterCopy::kBuyersSheet - 1, 0, 0, Sheets.buyers);
        if (!Sheets.orders.isEmpty())
            book->setBlock(TRegisterCopy::kOrdersSheet - 1, 0, 0, Sheets.orders);
        book->setCellText(TRegisterCopy::kCounterSheet - 1, 0, 0, Sheets.counter);
        if (book->sheetName(TRegisterCopy::kProductsSheet - 1) != TRegisterCopy::ProductsSheetName())
            book->insertSheet(TRegisterCopy::kProductsSheet - 1, TRegisterCopy::ProductsSheetName());
        book->setBlock(TRegisterCopy::kProductsSheet - 1, 0, 0, QVector<QStringList>{catalogue::Headings()} + Sheets.products);
        book->saveCopyAs(part);
        book->close();
        office->shutdown();
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (!QFile::rename(part, Path)) {
        QFile::remove(part);
        throw AppError(QString("Не удалось дать файлу имя «%1».").arg(Path));
    }
}
