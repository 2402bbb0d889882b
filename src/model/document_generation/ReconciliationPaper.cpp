/*
 * Fills a reconciliation statement into a spreadsheet template and names its archived PDF copy.
 * The turnover row is located first, the entries are inserted above it, and only then are the
 * placeholders replaced throughout the sheet, because that replacement also overwrites the marker
 * by which the row was found. Entries go in as numeric cells, while balances and totals go in as
 * formatted text.
 */
#include "document_generation/ReconciliationPaper.h"

#include "document_generation/TemplateRows.h"
#include "office/Office.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/uCompany.h"

#include <QRegularExpression>
#include <QVariant>

namespace {

// Serves both as the anchor of the table and as a placeholder, so the same text must stay in the
// list of ReconciliationReplacements.
const QString kTurnoverMarker = QStringLiteral("!обороты_дебет!");
const QString kMoneyFormat = QStringLiteral("# ##0,00");
constexpr int kColumns = 5;  // №, date, document, debit, credit

// A balance on the side it stands: the buyer's debt in the debit, the seller's in the credit.
QString debitOf(qint64 balance) { return balance > 0 ? KopecksMoney(balance) : QString(); }
// The sign is dropped because the column already tells the side: -150000 kopecks gives 1500
// roubles here and nothing in the debit. A zero balance leaves both sides empty.
QString creditOf(qint64 balance) { return balance < 0 ? KopecksMoney(-balance) : QString(); }

// A file name's part without the signs a file system refuses.
QString fileSafe(QString text) { return text.replace(QRegularExpression("[\\\\/:*?\"<>|]"), "_").trimmed(); }

}  // namespace

TReconciliationFields ReconciliationReplacements(const TReconciliation& r, const TCompany& seller, const TCompany& buyer)
{
    // Turnovers are written even when zero, unlike the balances, which fill one side at most.
    return {
        {"!период!", QString("с %1 по %2").arg(FormatShortDate(r.from), FormatShortDate(r.to))},
        {"!дата_начала!", FormatShortDate(r.from)},
        {"!дата_конца!", FormatShortDate(r.to)},
        {"!продавец!", seller.name},
        {"!покупатель!", buyer.name},
        {"!инн_продавца!", seller.inn},
        {"!кпп_продавца!", seller.kpp},
        {"!инн_покупателя!", buyer.inn},
        {"!кпп_покупателя!", buyer.kpp},
        {"!должность_продавца!", seller.post_representative},
        {"!руководитель_продавца!", seller.representative},
        {"!должность_покупателя!", buyer.post_representative},
        {"!руководитель_покупателя!", buyer.representative},
        {"!сальдо_начало_дебет!", debitOf(r.opening)},
        {"!сальдо_начало_кредит!", creditOf(r.opening)},
        {"!обороты_дебет!", KopecksMoney(r.debit)},
        {"!обороты_кредит!", KopecksMoney(r.credit)},
        {"!сальдо_конец_дебет!", debitOf(r.Closing())},
        {"!сальдо_конец_кредит!", creditOf(r.Closing())},
        {"!итог_сверки!", ClosingSentence(r, seller.name, buyer.name)},
    };
}

std::unique_ptr<office::Workbook> MakeReconciliationPaper(office::Office& office, const QString& path, bool visible,
                                                          const TReconciliation& r, const TCompany& seller,
                                                          const TCompany& buyer)
{
    TTemplateRows t = OpenTemplateRows(office, path, visible, "акта сверки", kTurnoverMarker, "строки оборотов");
    std::unique_ptr<office::Workbook> book = std::move(t.book);
    const int top = t.marked;
    const int count = int(r.rows.size());
    if (count > 0) {
        // With top 12 and three entries, rows 12 to 14 are new and the turnover row moves down to
        // 15. Without entries the template's table stays as it is.
        book->insertRows(0, top, count, 0, kColumns - 1);
        book->setAllBorders(0, 0, top, kColumns - 1, top + count - 1);
        book->setNumberFormat(0, 3, top, 4, top + count - 1, kMoneyFormat);
        QVector<QVariantList> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i) {
            const TReconciliation::Row& row = r.rows[i];
            // Kopecks become roubles, 123456 giving 1234.56; a zero side becomes an empty cell
            // rather than 0,00.
            values << QVariantList{double(i + 1), FormatShortDate(row.date), row.document,
                                   row.debit ? QVariant(double(row.debit) / 100) : QVariant(),
                                   row.credit ? QVariant(double(row.credit) / 100) : QVariant()};
        }
        book->setValues(0, 0, top, values);
    }
    for (const auto& [what, with] : ReconciliationReplacements(r, seller, buyer))
        book->replaceInCells(0, what, with);
    // Comes after the replacements, since the names and requisites put in above the entries decide
    // how far the text wraps.
    book->fitWrappedRows(0, 0, top - 1, kColumns - 1);
    return book;
}

QString ArchivedReconciliation(const QString& folder, const TReconciliation& r, const TCompany& buyer)
{
    // A blank INN falls back to the name, the part that may hold signs a path cannot take.
    const QString who = fileSafe(buyer.inn.trimmed().isEmpty() ? buyer.name : buyer.inn);
    // The year is that of the period's end, so December to January is filed under the new year.
    return QString("%1/documents/Архив/%2/Акт сверки %3 %4-%5.pdf")
        .arg(folder)
        .arg(r.to.year())
        .arg(who, FormatShortDate(r.from), FormatShortDate(r.to));
}
