#include "document_generation/TableFile.h"

#include "office/Office.h"
#include "platform/AppError.h"

#include <QFile>
#include <QFileInfo>

void WriteTableFile(const std::shared_ptr<office::Office>& Office, const QString& Path, const QStringList& Headings,
                    const QVector<QStringList>& Rows, const QVector<int>& NumberColumns, const QString& Title)
{
    if (!office::Workbook::CanSaveAs(Path))
        throw AppError(QString("Укажите файл .ods, .xlsx или .xls, а не «%1».").arg(Path));
    const QFileInfo target(Path);
    // Written beside the target under a passing name and renamed when whole.
    const QString part = target.absolutePath() + "/." + target.completeBaseName() + ".part." + target.suffix();
    try {
        std::unique_ptr<office::Workbook> book = Office->newWorkbook();
        // A title stands in a row of its own above the headings.
        const int top = Title.isEmpty() ? 0 : 1;
        QVector<QStringList> all;
        if (top > 0)
            all << QStringList{Title};
        all << Headings;
        all += Rows;
        for (QStringList& row : all)
            while (row.size() < Headings.size())
                row << QString();
        book->setBlock(0, 0, 0, all);
        if (!NumberColumns.isEmpty() && !Rows.isEmpty())
            for (int column : NumberColumns)
                book->textsToNumbers(0, column, top + 1, column, top + static_cast<int>(Rows.size()));
        // Merged over the headings, the title does not widen the first column to its length.
        if (top > 0 && Headings.size() > 1)
            book->merge(0, 0, 0, static_cast<int>(Headings.size()) - 1, 0);
        book->setBold(0, 0, 0, static_cast<int>(Headings.size()) - 1, top);
        book->saveCopyAs(part);
        book->close();
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    QFile::remove(Path);
    if (!QFile::rename(part, Path)) {
        QFile::remove(part);
        throw AppError(QString("Не удалось записать файл «%1»: нет прав на запись в папку или файл занят.").arg(Path));
    }
}
