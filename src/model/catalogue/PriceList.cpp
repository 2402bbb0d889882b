/*
 * Turns a supplier's price list into catalogue entries ready to be put. ReadFile gives the file as
 * rows of texts, from ParseCsv for text files and from the office for workbooks. FindLayout looks
 * for the row of headings and notes which field each column holds, by FieldOfHeading. Prepare then
 * reads the rows below it against the known entries and returns the new and changed ones with a
 * summary for the manager; it writes nothing to the catalogue itself. While reading, a Progress
 * that returns false ends the work by an exception, Cancelled.
 */
#include "catalogue/PriceList.h"

#include "office/Office.h"
#include "office/OfficeError.h"
#include "platform/AppError.h"
#include "platform/Cp1251.h"
#include "platform/Formats.h"
#include "register/BuyerSearch.h"

#include <QFile>
#include <algorithm>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringDecoder>

namespace price_list {

namespace {

using namespace catalogue;

// Headings are looked for in this many rows from the top, past a title or an address block.
constexpr int kHeadingSearchRows = 30;
// How many rows pass between two calls of Progress, in text files and workbooks alike, and so how
// soon a cancel is noticed.
constexpr int kBlockRows = 2000;

// Without a Progress the work cannot be cancelled and runs to its end.
void report(const Progress& progress, qint64 done, qint64 total)
{
    if (progress && !progress(done, total))
        throw Cancelled{};
}

QString decoded(const QByteArray& bytes)
{
    QByteArray body = bytes;
    // Dropped before either decoding, so the mark cannot end up in the first cell.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when the result is turned into a QString, so hasError has an
    // answer only after this line. A single bad sequence sends the whole text to the code page,
    // not just the cell it is in.
    const QString text = utf8.decode(body);
    // Not UTF-8: the Russian Windows code page such files are written in.
    return utf8.hasError() ? fromCp1251(body) : text;
}

// The separator of the lines that hold the most fields: of ";", tab and ",", the one found most
// often outside quotes on one line among the first ones. A title above the headings ("Прайс-лист
// на 17.12.2026, цены в рублях") says nothing of the table's separator.
QChar separatorOf(const QString& text)
{
    constexpr int kLinesLooked = 50;
    const QChar candidates[] = {';', '\t', ','};  // on a tie, the first
    int most[3] = {0, 0, 0}, onLine[3] = {0, 0, 0};
    int lines = 0;
    bool quoted = false;
    // Goes one step past the end, where a line break is supplied, so a last line without one is
    // counted too.
    for (qsizetype i = 0; i <= text.size() && lines < kLinesLooked; ++i) {
        const QChar c = i < text.size() ? text[i] : QChar('\n');
        if (c == '"') {
            // A doubled quote inside a quoted cell flips this twice and so changes nothing.
            // Separators and line breaks between quotes are not counted.
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            for (int k = 0; k < 3; ++k) {
                most[k] = std::max(most[k], onLine[k]);
                onLine[k] = 0;
            }
            ++lines;
        } else if (!quoted) {
            for (int k = 0; k < 3; ++k)
                onLine[k] += c == candidates[k];
        }
    }
    // For a title with one comma above "Артикул;Наименование;Цена" the most are 2 for ";" and 1
    // for ",", so ";" is taken. Being strict, the comparison leaves a tie to the earlier
    // candidate.
    int best = 0;
    for (int k = 1; k < 3; ++k)
        if (most[k] > most[best])
            best = k;
    // A text with no separator at all is read as one cell per line.
    return most[best] > 0 ? candidates[best] : QChar(',');
}

// Cells with something in them.
int filled(const QStringList& row)
{
    int count = 0;
    for (const QString& cell : row)
        count += !cell.trimmed().isEmpty();
    return count;
}

// Why a money cell cannot be taken ("цена не число", "отрицательная цена"); empty when it is
// taken, and then written back in the register's form, in kopecks.
QString moneyField(QString& cell, const QString& what, const QString& inWhat, bool& rounded)
{
    // The cell is rewritten only when the sum is taken; a refused one keeps its text. The two
    // words are the same name in two grammatical cases, for "цена не число" and "в цене больше 15
    // цифр". Zero is accepted.
    double value = 0;
    bool cut = false;
    switch (ParseMoney(cell, value, &cut)) {
    case TMoneyRead::NotANumber:
        return what + " не число";
    case TMoneyRead::TooManyDigits:
        return "в " + inWhat + " больше 15 цифр";
    case TMoneyRead::Ok:
        break;
    }
    if (value < 0)
        return "отрицательная " + what;
    // Only ever raised, never lowered, so one flag passed for the price and then for the ignition
    // cost tells whether either was rounded.
    rounded = rounded || cut;
    cell = FormatGeneral(value);
    return {};
}

// The same fields, whenever and by whomever either was changed.
bool sameEntry(const QStringList& a, const QStringList& b)
{
    // Compares the texts before kChanged. Sums can be compared as texts because moneyField has
    // written them in the form the register keeps.
    for (int f = 0; f < kChanged; ++f)
        if (a.value(f) != b.value(f))
            return false;
    return true;
}

QString rowList(const QVector<int>& rows)
{
    QStringList numbers;
    for (int row : rows)
        numbers << QString::number(row);
    return (rows.size() == 1 ? "строка " : "строки ") + numbers.join(", ");
}

}  // namespace

// Goes through the text once, character by character, with quoted telling whether a separator or a
// line break is part of the cell. An empty line still gives a row, of one empty cell, so later
// rows keep their numbers in the messages to the manager.
QVector<QStringList> ParseCsv(const QByteArray& Bytes, const Progress& Progress)
{
    const QString text = decoded(Bytes);
    const QChar separator = separatorOf(text);
    QVector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"') {
                // Two quotes inside a quoted cell stand for one: "Котёл ""Бета""" is read as Котёл
                // "Бета". A single quote closes the quoted part.
                if (i + 1 < size && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted part only at the start of a cell. Further in, as in 5" труба, it
        // is a plain character.
        if (c == '"' && cell.isEmpty()) {
            quoted = true;
        } else if (c == separator) {
            row << cell;
            cell.clear();
        } else if (c == '\n' || c == '\r') {
            // Both characters of a Windows line end are taken together, or an empty row would
            // follow each line.
            if (c == '\r' && i + 1 < size && text[i + 1] == '\n')
                ++i;
            row << cell;
            cell.clear();
            rows << row;
            row.clear();
            if (rows.size() % kBlockRows == 0)
                report(Progress, i, size);
        } else {
            cell += c;
        }
    }
    // The last line when no line break ends it. A text that does end with one leaves both empty
    // here and adds no empty row.
    if (!cell.isEmpty() || !row.isEmpty()) {
        row << cell;
        rows << row;
    }
    report(Progress, size, size);
    return rows;
}

// The suffix alone decides how the file is read, whatever its letter case. Office is used only for
// workbooks, and of a workbook only the sheet at index 0 is read.
QVector<QStringList> ReadFile(const QString& Path, const std::shared_ptr<office::Office>& Office,
                              const Progress& Progress)
{
    const QFileInfo info(Path);
    const QString suffix = info.suffix().toLower();
    if (suffix == "csv" || suffix == "txt") {
        QFile file(Path);
        if (!file.open(QIODevice::ReadOnly))
            throw AppError(QString("Не удалось открыть прайс-лист «%1»: %2.").arg(Path, file.errorString()));
        return ParseCsv(file.readAll(), Progress);
    }
    if (suffix != "xls" && suffix != "xlsx" && suffix != "ods")
        throw AppError(QString("Прайс-лист «%1» не прочитать: нужен файл .xls, .xlsx, .ods или .csv.").arg(Path));
    try {
        // Lets the caller cancel before the workbook is opened; the total is 0 because the number
        // of rows is not known yet.
        report(Progress, 0, 0);
        std::unique_ptr<office::Workbook> book = Office->readWorkbook(Path);
        const office::Workbook::Extent extent = book->usedExtent(0);
        QVector<QStringList> rows;
        rows.reserve(extent.rows);
        // Read in blocks so that a large sheet can be cancelled midway: 4500 rows come as 2000,
        // 2000 and 500.
        for (int first = 0; first < extent.rows; first += kBlockRows) {
            report(Progress, first, extent.rows);
            rows += book->readValues(0, 0, first, extent.columns, std::min(kBlockRows, extent.rows - first));
        }
        book->close();
        report(Progress, extent.rows, extent.rows);
        return rows;
    } catch (const office::OfficeError& e) {
        // The caller gets the same kind of error for a workbook as for a text file that cannot be
        // opened, with the file named.
        throw AppError(QString("Не удалось прочитать прайс-лист «%1»: %2").arg(Path, e.text()));
    }
}

int FieldOfHeading(const QString& Heading)
{
    // The starts below are compared with this form, so they must be written in small letters, with
    // "е" for "ё" and without dots or colons.
    const QString h = SearchKey(Heading).remove('.').remove(':');
    if (h.isEmpty())
        return -1;
    // The first words of the heading decide: "Цена, руб.", "Ед. изм.", "Мощность, кВт".
    static const QVector<QPair<QString, int>> starts = {
        {"артикул", kArticle},      {"арт", kArticle},         {"код", kArticle},
        {"наименование", kName},    {"товар", kName},          {"название", kName},
        {"ед", kMeasure},           {"единиц", kMeasure},      {"цена", kPrice},
        {"стоимость розжига", kIgnition}, {"стоимость первого", kIgnition}, {"розжиг", kIgnition},
        {"первый розжиг", kIgnition},     {"мощность", kPower},  {"бункер", kHopper},
        {"размер бункера", kHopper}, {"производитель", kMaker}, {"изготовитель", kMaker},
    };
    int best = -1;
    qsizetype bestLength = 0;
    for (const auto& [start, field] : starts) {
        // A start shorter than 5 letters must be a whole word: "код" fits "код товара" but not
        // "кодировка", and "ед" does not fit "единица". Longer ones may run on, as "единиц" does
        // in "единица".
        const bool word = h.startsWith(start) &&
                          (h.size() == start.size() || !h[start.size()].isLetter() || start.size() >= 5);
        // Of several starts that fit, the longest decides, so the order of the list does not
        // matter.
        if (word && start.size() > bestLength) {
            best = field;
            bestLength = start.size();
        }
    }
    return best;
}

// Stricter than FindLayout, which also accepts an article in place of a name and does not ask for
// a price. A layout that was found may therefore still not be usable.
bool TLayout::Usable() const { return fieldOfColumn.contains(kName) && fieldOfColumn.contains(kPrice); }

// Takes the first row with at least two known headings, a name or an article among them. One known
// word is not enough, as a title or a section's line may hold one.
TLayout FindLayout(const QVector<QStringList>& Rows)
{
    for (int r = 0; r < Rows.size() && r < kHeadingSearchRows; ++r) {
        TLayout layout;
        layout.headingRow = r;
        int named = 0;
        for (const QString& cell : Rows[r]) {
            int field = FieldOfHeading(cell);
            // With "Цена" and "Цена со скидкой" side by side, the second gets -1 and Prepare
            // passes over it.
            if (field >= 0 && layout.fieldOfColumn.contains(field))
                field = -1;  // the first column of a field is taken
            layout.fieldOfColumn << field;
            named += field >= 0;
        }
        if (named >= 2 && (layout.fieldOfColumn.contains(kName) || layout.fieldOfColumn.contains(kArticle)))
            return layout;
    }
    // A layout without columns, for which Usable is false.
    return {};
}

TLoad Prepare(const QVector<QStringList>& Rows, const TLayout& Layout, const TRows& Known, const QString& When,
              const QString& Who)
{
    TLoad load;
    // Being TRows, it keeps one entry per key: a later row of the file that changes the entry
    // writes over an earlier one.
    TRows entries;
    QMap<QString, QVector<int>> skipped;  // reason → the file's row numbers
    QMap<QString, QVector<int>> seen;     // key → the rows that gave it
    QMap<QString, QString> shownKey;
    QSet<QString> unchanged;  // keys of known entries the file gives as they are
    QVector<int> roundedRows;
    const int width = static_cast<int>(Layout.fieldOfColumn.size());
    for (int r = Layout.headingRow + 1; r < Rows.size(); ++r) {
        const QStringList& cells = Rows[r];
        // An empty row, or a section's title ("Котлы твердотопливные") in one cell.
        if (filled(cells) <= 1)
            continue;
        QStringList row(kColumns);
        // Tells a field the file left blank or has no column for from one it gave; a cell beyond
        // the end of a short row counts as not given.
        QVector<bool> given(kColumns, false);
        for (int c = 0; c < width && c < cells.size(); ++c)
            if (const int field = Layout.fieldOfColumn[c]; field >= 0) {
                row[field] = cells[c].trimmed();
                given[field] = true;
            }
        // Counted from 1, as a spreadsheet numbers its rows: the row at index 4 is named 5.
        const int fileRow = r + 1;
        if (row[kName].isEmpty() && row[kArticle].isEmpty())
            continue;  // a section heading or a note, not a product
        // A price is required even for a known entry; the old price is not taken over in its
        // place.
        if (row[kPrice].isEmpty()) {
            skipped["нет цены"] << fileRow;
            continue;
        }
        // Money enters in kopecks: a price of 1234,567 would print 3 × 1 234,57 = 3 703,70.
        bool rounded = false;
        const QString priceWrong = moneyField(row[kPrice], "цена", "цене", rounded);
        if (!priceWrong.isEmpty()) {
            skipped[priceWrong] << fileRow;
            continue;
        }
        // The ignition cost may be blank, but one that cannot be read refuses the whole row and
        // not just the field.
        if (!row[kIgnition].isEmpty()) {
            const QString ignitionWrong = moneyField(row[kIgnition], "стоимость розжига", "стоимости розжига", rounded);
            if (!ignitionWrong.isEmpty()) {
                skipped[ignitionWrong] << fileRow;
                continue;
            }
        }
        const QString key = KeyOf(row);
        const int known = Known.IndexOf(key);
        if (known >= 0) {
            // What the file does not give is taken from the register: a list with only articles
            // and prices changes the prices and keeps names, power and maker. This must come
            // before the comparison below, which would otherwise see blanks as changes.
            const QStringList& before = Known.Rows()[known];
            for (int f = 0; f < kColumns; ++f)
                if (!given[f] || (row[f].isEmpty() && f != kArticle))
                    row[f] = before.value(f);
        } else if (row[kName].isEmpty()) {
            // Only a new entry needs a name of its own; a known one found by its article has just
            // received it from the register.
            skipped["нет наименования"] << fileRow;
            continue;
        }
        // Noted only after all refusals, so a skipped row is not reported as a repeat.
        seen[key] << fileRow;
        shownKey[key] = row[kArticle].isEmpty() ? row[kName] : row[kArticle];
        // An entry the row leaves as it was is no update: its date stays.
        if (known >= 0 && sameEntry(row, Known.Rows()[known])) {
            unchanged.insert(key);
            continue;
        }
        // An earlier row may have given this entry as it was; now that it changes, it is to be
        // counted as updated and not in both numbers.
        unchanged.remove(key);
        if (rounded)
            roundedRows << fileRow;
        row[kChanged] = When;
        row[kChangedBy] = Who;
        entries.Put({row});
    }
    load.entries = entries.Rows();
    load.unchanged = int(unchanged.size());
    // Counts entries, not rows: a new product given by two rows is added once. Skipped, below,
    // counts rows.
    for (const QStringList& entry : load.entries)
        ++(Known.IndexOf(KeyOf(entry)) >= 0 ? load.updated : load.added);
    QStringList reasons;
    // The map is ordered by the text of the reason, so the reasons come in the same order each
    // time. One part reads "строки 7, 12 — нет цены".
    for (auto it = skipped.cbegin(); it != skipped.cend(); ++it) {
        load.skipped += it.value().size();
        reasons << rowList(it.value()) + " — " + it.key();
    }
    // Put together from parts, with the optional ones left out when there is nothing to say:
    // "добавлено 3, обновлено 2, пропущено 1: строка 7 — нет цены".
    load.summary = QString("добавлено %1, обновлено %2").arg(load.added).arg(load.updated);
    if (load.unchanged > 0)
        load.summary += QString(", без изменений %1").arg(load.unchanged);
    load.summary += QString(", пропущено %1").arg(load.skipped);
    if (!reasons.isEmpty())
        load.summary += ": " + reasons.join("; ");
    // Keys that more than one accepted row gave, each shown by the article, or the name without
    // one, as its last row wrote it.
    QStringList twice;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value().size() > 1)
            twice << QString("«%1» (%2)").arg(shownKey[it.key()], rowList(it.value()));
    if (!twice.isEmpty())
        load.summary += ". Повторяются в файле, взята последняя строка: " + twice.join(", ");
    if (!roundedRows.isEmpty())
        load.summary += QString(". Округлено до копеек: %1").arg(rowList(roundedRows));
    return load;
}

}  // namespace price_list
