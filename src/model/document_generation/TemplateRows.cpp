/*
 * Makes a workbook from a template and finds the row of its first sheet that holds the marker, the
 * place where a caller inserts its own rows.
 */
#include "document_generation/TemplateRows.h"

#include "office/Office.h"
#include "platform/AppError.h"

TTemplateRows OpenTemplateRows(office::Office& office, const QString& path, bool visible, const QString& kind,
                               const QString& marker, const QString& what)
{
    office::CheckTemplateExists(path, kind);
    TTemplateRows t;
    t.book = office.newWorkbookFromTemplate(path, !visible);
    const std::optional<int> row = t.book->rowOf(0, marker);
    if (!row) {
        // Closed here because the throw leaves no caller to receive the workbook.
        t.book->close();
        throw AppError(QString("В шаблоне %1 «%2» нет %3 (ячейки «%4»): строки документа некуда вписать. Верните её в "
                               "шаблон или возьмите шаблон программы.")
                           .arg(kind, path, what, marker));
    }
    t.marked = *row;
    return t;
}
