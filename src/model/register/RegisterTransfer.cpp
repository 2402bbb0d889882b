#include "register/RegisterTransfer.h"

#include "office/Office.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/OrderRow.h"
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

namespace {

enum class Kind { Text, Whole, Real, Date };

// The office's number for a date: days since 30 December 1899.
double dateSerial(const QDate& date) { return double(QDate(1899, 12, 30).daysTo(date)); }

// Rows of texts as cells: a text of a number or date column that reads as one becomes a number
// (a date the office's day number, shown as a date), so that the office sums and sorts them;
// any other text stays as it was.
QVector<QVariantList> typedCells(const QVector<QStringList>& rows, const QHash<int, Kind>& kinds)
{
    // Rows written before a column was added are shorter: every line as wide as the widest.
    qsizetype width = 0;
    for (const QStringList& row : rows)
        width = std::max(width, row.size());
    QVector<QVariantList> cells;
    cells.reserve(rows.size());
    for (const QStringList& row : rows) {
        QVariantList line;
        line.reserve(width);
        for (int c = 0; c < width; ++c) {
            const QString text = row.value(c);
            qint32 whole = 0;
            double real = 0;
            QDate date;
            const Kind kind = kinds.value(c, Kind::Text);
            if (text.isEmpty())
                line << QVariant();
            else if (kind == Kind::Whole && ParseWhole(text, whole))
                line << double(whole);
            else if (kind == Kind::Real && ParseReal(text, real))
                line << real;
            else if (kind == Kind::Date && ParseDate(text, date))
                line << dateSerial(date);
            else
                line << text;
        }
        cells << line;
    }
    return cells;
}

}  // namespace

void WriteWorkbookRegister(const TRegisterSheets& Sheets, const QString& Path, const QString& EmptyRegister)
{
    const QFileInfo target(Path);
    if (target.exists())
        throw AppError(QString("Файл «%1» уже есть. Укажите имя нового файла: существующий не заменяется.").arg(Path));
    if (!office::Workbook::CanSaveAs(Path))
        throw AppError(QString("Укажите файл .xls, .xlsx или .ods, а не «%1».").arg(Path));
    const qsizetype most =
        std::max({Sheets.buyers.size(), Sheets.orders.size(), Sheets.products.size() + 1, Sheets.payments.size() + 1});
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
        if (!Sheets.orders.isEmpty()) {
            const int sheet = TRegisterCopy::kOrdersSheet - 1;
            book->setValues(sheet, 0, 0,
                            typedCells(Sheets.orders, {{order_row::kNumber, Kind::Whole},
                                                       {order_row::kDate, Kind::Date},
                                                       {order_row::kAmount, Kind::Whole},
                                                       {order_row::kPrice, Kind::Real},
                                                       {order_row::kFirstIgnitionCost, Kind::Real}}));
            const int last = int(Sheets.orders.size()) - 1;
            book->setNumberFormat(sheet, order_row::kDate, 0, order_row::kDate, last, "DD.MM.YYYY");
        }
        book->setValues(TRegisterCopy::kCounterSheet - 1, 0, 0, typedCells({{Sheets.counter}}, {{0, Kind::Whole}}));
        if (book->sheetName(TRegisterCopy::kProductsSheet - 1) != TRegisterCopy::ProductsSheetName())
            book->insertSheet(TRegisterCopy::kProductsSheet - 1, TRegisterCopy::ProductsSheetName());
        book->setBlock(TRegisterCopy::kProductsSheet - 1, 0, 0, QVector<QStringList>{catalogue::Headings()});
        if (!Sheets.products.isEmpty())
            book->setValues(TRegisterCopy::kProductsSheet - 1, 0, 1,
                            typedCells(Sheets.products, {{catalogue::kPrice, Kind::Real}, {catalogue::kIgnition, Kind::Real}}));
        // The payments as the program writes them, texts: the sheet made only when there are any,
        // as a workbook register makes it at its first payment.
        if (!Sheets.payments.isEmpty()) {
            const int sheet = TRegisterCopy::kPaymentsSheet - 1;
            if (book->sheetName(sheet) != TRegisterCopy::PaymentsSheetName())
                book->insertSheet(sheet, TRegisterCopy::PaymentsSheetName());
            QVector<QStringList> rows{payment_row::Headings()};
            for (const TPayment& p : Sheets.payments)
                rows << payment_row::Cells(p);
            book->setBlock(sheet, 0, 0, rows);
        }
        if (!Sheets.shipments.isEmpty()) {
            // The sheets before the shipments' stand, as a workbook register makes them.
            if (book->sheetName(TRegisterCopy::kPaymentsSheet - 1) != TRegisterCopy::PaymentsSheetName()) {
                book->insertSheet(TRegisterCopy::kPaymentsSheet - 1, TRegisterCopy::PaymentsSheetName());
                book->setBlock(TRegisterCopy::kPaymentsSheet - 1, 0, 0, QVector<QStringList>{payment_row::Headings()});
            }
            const int sheet = TRegisterCopy::kShipmentsSheet - 1;
            if (book->sheetName(sheet) != TRegisterCopy::ShipmentsSheetName())
                book->insertSheet(sheet, TRegisterCopy::ShipmentsSheetName());
            QVector<QStringList> rows{shipment_row::Headings()};
            for (const TShipment& s : Sheets.shipments)
                rows += shipment_row::Rows(s);
            book->setBlock(sheet, 0, 0, rows);
        }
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
