#include "catalogue/PriceList.h"

#include "office/Office.h"
#include "office/OfficeError.h"
#include "platform/AppError.h"
#include "platform/Cp1251.h"
#include "platform/Formats.h"
#include "register/BuyerSearch.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>

namespace price_list {

namespace {

using namespace catalogue;

constexpr int kHeadingSearchRows = 30;
constexpr int kBlockRows = 2000;

void report(const Progress& progress, qint64 done, qint64 total)
{
    if (progress && !progress(done, total))
        throw Cancelled{};
}

QString decoded(const QByteArray& bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    // Not UTF-8: the Russian Windows code page such files are written in.
    return utf8.hasError() ? fromCp1251(body) : text;
}

// The separator of the first line: the one of ";", tab and "," found most outside quotes.
QChar separatorOf(const QString& text)
{
    int semicolons = 0, tabs = 0, commas = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted)
            semicolons += c == ';', tabs += c == '\t', commas += c == ',';
    }
    if (semicolons >= tabs && semicolons >= commas && semicolons > 0)
        return ';';
    return tabs >= commas && tabs > 0 ? QChar('\t') : QChar(',');
}

// Cells with something in them.
int filled(const QStringList& row)
{
    int count = 0;
    for (const QString& cell : row)
        count += !cell.trimmed().isEmpty();
    return count;
}

QString rowList(const QVector<int>& rows)
{
    QStringList numbers;
    for (int row : rows)
        numbers << QString::number(row);
    return (rows.size() == 1 ? "строка " : "строки ") + numbers.join(", ");
}

}  // namespace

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
        if (c == '"' && cell.isEmpty()) {
            quoted = true;
        } else if (c == separator) {
            row << cell;
            cell.clear();
        } else if (c == '\n' || c == '\r') {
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
    if (!cell.isEmpty() || !row.isEmpty()) {
        row << cell;
        rows << row;
    }
    report(Progress, size, size);
    return rows;
}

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
        report(Progress, 0, 0);
        std::unique_ptr<office::Workbook> book = Office->readWorkbook(Path);
        const office::Workbook::Extent extent = book->usedExtent(0);
        QVector<QStringList> rows;
        rows.reserve(extent.rows);
        for (int first = 0; first < extent.rows; first += kBlockRows) {
            report(Progress, first, extent.rows);
            rows += book->readValues(0, 0, first, extent.columns, std::min(kBlockRows, extent.rows - first));
        }
        book->close();
        report(Progress, extent.rows, extent.rows);
        return rows;
    } catch (const office::OfficeError& e) {
        throw AppError(QString("Не удалось прочитать прайс-лист «%1»: %2").arg(Path, e.text()));
    }
}

int FieldOfHeading(const QString& Heading)
{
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
        const bool word = h.startsWith(start) &&
                          (h.size() == start.size() || !h[start.size()].isLetter() || start.size() >= 5);
        if (word && start.size() > bestLength) {
            best = field;
            bestLength = start.size();
        }
    }
    return best;
}

bool TLayout::Usable() const { return fieldOfColumn.contains(kName) && fieldOfColumn.contains(kPrice); }

TLayout FindLayout(const QVector<QStringList>& Rows)
{
    for (int r = 0; r < Rows.size() && r < kHeadingSearchRows; ++r) {
        TLayout layout;
        layout.headingRow = r;
        int named = 0;
        for (const QString& cell : Rows[r]) {
            int field = FieldOfHeading(cell);
            if (field >= 0 && layout.fieldOfColumn.contains(field))
                field = -1;  // the first column of a field is taken
            layout.fieldOfColumn << field;
            named += field >= 0;
        }
        if (named >= 2 && (layout.fieldOfColumn.contains(kName) || layout.fieldOfColumn.contains(kArticle)))
            return layout;
    }
    return {};
}

TLoad Prepare(const QVector<QStringList>& Rows, const TLayout& Layout, const TRows& Known, const QString& When)
{
    TLoad load;
    TRows entries;
    QMap<QString, QVector<int>> skipped;  // reason → the file's row numbers
    QMap<QString, QVector<int>> seen;     // key → the rows that gave it
    QMap<QString, QString> shownKey;
    const int width = static_cast<int>(Layout.fieldOfColumn.size());
    for (int r = Layout.headingRow + 1; r < Rows.size(); ++r) {
        const QStringList& cells = Rows[r];
        // An empty row, or a section's title ("Котлы твердотопливные") in one cell.
        if (filled(cells) <= 1)
            continue;
        QStringList row(kColumns);
        QVector<bool> given(kColumns, false);
        for (int c = 0; c < width && c < cells.size(); ++c)
            if (const int field = Layout.fieldOfColumn[c]; field >= 0) {
                row[field] = cells[c].trimmed();
                given[field] = true;
            }
        const int fileRow = r + 1;
        if (row[kName].isEmpty() && row[kArticle].isEmpty())
            continue;  // a section heading or a note, not a product
        if (row[kPrice].isEmpty()) {
            skipped["нет цены"] << fileRow;
            continue;
        }
        double price = 0;
        if (!ParseReal(row[kPrice], price) || price < 0) {
            skipped["цена не число"] << fileRow;
            continue;
        }
        row[kPrice] = FormatGeneral(price);
        double ignition = 0;
        if (!row[kIgnition].isEmpty())
            row[kIgnition] = ParseReal(row[kIgnition], ignition) ? FormatGeneral(ignition) : QString();
        const QString key = KeyOf(row);
        const int known = Known.IndexOf(key);
        if (known >= 0) {
            const QStringList& before = Known.Rows()[known];
            for (int f = 0; f < kColumns; ++f)
                if (!given[f] || (row[f].isEmpty() && f != kArticle))
                    row[f] = before.value(f);
        } else if (row[kName].isEmpty()) {
            skipped["нет наименования"] << fileRow;
            continue;
        }
        row[kChanged] = When;
        seen[key] << fileRow;
        shownKey[key] = row[kArticle].isEmpty() ? row[kName] : row[kArticle];
        entries.Put({row});
    }
    load.entries = entries.Rows();
    for (const QStringList& entry : load.entries)
        ++(Known.IndexOf(KeyOf(entry)) >= 0 ? load.updated : load.added);
    QStringList reasons;
    for (auto it = skipped.cbegin(); it != skipped.cend(); ++it) {
        load.skipped += it.value().size();
        reasons << rowList(it.value()) + " — " + it.key();
    }
    load.summary = QString("добавлено %1, обновлено %2, пропущено %3").arg(load.added).arg(load.updated).arg(load.skipped);
    if (!reasons.isEmpty())
        load.summary += ": " + reasons.join("; ");
    QStringList twice;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value().size() > 1)
            twice << QString("«%1» (%2)").arg(shownKey[it.key()], rowList(it.value()));
    if (!twice.isEmpty())
        load.summary += ". Повторяются в файле, взята последняя строка: " + twice.join(", ");
    return load;
}

}  // namespace price_list
