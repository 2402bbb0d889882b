/*
 * Turns the state of a register into text for the manager, without changing a workbook's rows or
 * throwing AppError for a server that fails. The server check gathers its lines in order and stops
 * early where the later ones would make no sense. The workbook checks share one path:
 * TRegisterCopy reads the file, refusalOf turns the result into a refusal or an empty string, and
 * only then are buyers and orders counted.
 */
#include "session/RegisterCheck.h"

#include "platform/Formats.h"
#include "register/OrderSummary.h"
#include "register/server/ServerSchema.h"
#include "register/workbook/RegisterCopy.h"
#include "register/workbook/uDataBase.h"
#include "server/ServerConnection.h"

QString CheckServerRegister(const QString& Connection)
{
    const QString refusal = server::Connection::Refusal(Connection.trimmed());
    if (!refusal.isEmpty())
        return "Строка подключения не годится: " + refusal + ".";
    // Connecting and querying both report failure by AppError, whose text then becomes the whole
    // answer: lines already gathered in "said" are dropped with the block.
    try {
        server::Connection c(Connection.trimmed());
        QStringList said{QString("Сервер %1 отвечает.").arg(c.Describe())};
        // What the program itself will find when it connects, in the same words.
        const server_schema::TFound found = server_schema::Look(c);
        said << QString("Учётная запись «%1»: %2.")
                    .arg(found.account, found.mayWrite ? "чтение и запись" : "только чтение, изменения будут отклонены");
        if (!found.refusal.isEmpty()) {
            said << found.refusal;
            return said.join('\n');
        }
        // Version 0 means there are no tables yet, so the check ends before the count query, which
        // reads buyers and order_lines.
        if (found.version == 0) {
            said << "Таблиц программы на сервере ещё нет: они будут созданы при первом подключении.";
            return said.join('\n');
        }
        QString version = QString("Версия таблиц программы: %1").arg(found.version);
        if (found.version < server_schema::kVersion)
            version += found.mayWrite ? " (будет обновлена при подключении)"
                                      : QString(" (программа знает версию %1; эта учётная запись не может их обновить "
                                                "и прочитает их как есть)")
                                            .arg(server_schema::kVersion);
        said << version + ".";
        // One row with two columns comes back. DISTINCT over code and number makes an order of
        // three lines count as one, and lines with an empty code are left out.
        const QStringList counts =
            c.Query("SELECT (SELECT count(*) FROM buyers), (SELECT count(DISTINCT (code, number)) FROM order_lines "
                    "WHERE code <> '')")
                .value(0);
        said << QString("Покупателей: %1, заказов: %2.")
                    .arg(FormatWhole(counts.value(0).toInt()), FormatWhole(counts.value(1).toInt()));
        return said.join('\n');
    } catch (const AppError& e) {
        return e.text();
    }
}

namespace {

// What in a read workbook shows it is not a register: the counter and the rows' numbers are
// whole numbers wherever they are written.
QString shapeProblem(const TRegisterCopy& read)
{
    // Only receives the parsed number; what matters here is whether ParseWhole succeeds.
    qint32 whole = 0;
    if (!read.counter.trimmed().isEmpty() && !ParseWhole(read.counter, whole))
        return QString("на третьем листе в ячейке A1 должен быть счётчик заказов, а там «%1»").arg(read.counter.left(40));
    const struct {
        const QVector<QStringList>& rows;
        const char* sheet;
    } sheets[] = {{read.buyers, "первом"}, {read.orders, "втором"}};
    // Buyers are checked before orders, the first 1000 rows of each at most, and the first bad
    // cell ends the search. An empty or absent first cell is accepted. Index 0 is reported as row
    // 1, and the quoted text is cut to 40 characters.
    for (const auto& [rows, sheet] : sheets)
        for (int r = 0; r < rows.size() && r < 1000; ++r) {
            const QString first = rows[r].value(0).trimmed();
            if (!first.isEmpty() && !ParseWhole(first, whole))
                return QString("на %1 листе в строке %2 вместо номера «%3»").arg(sheet).arg(r + 1).arg(first.left(40));
        }
    return QString();
}

// The refusal of a workbook already read (or refused by the reader).
QString refusalOf(const QString& Path, const std::optional<TRegisterCopy>& read, const xls::Reading& refusal)
{
    // A workbook that was read is judged by its contents. One that was not is refused with the
    // reader's reason, except OfficeOnly, which yields no refusal because only the office can
    // tell.
    const QString why =
        read ? shapeProblem(*read) : refusal.kind == xls::Refusal::OfficeOnly ? QString() : refusal.refused;
    if (why.isEmpty())
        return why;
    return QString("Файл «%1» — не база данных программы: %2. Выберите файл базы данных (книгу с листами покупателей, "
                   "заказов и счётчика).")
        .arg(Path, why);
}

}  // namespace

QString WorkbookRegisterRefusal(const QString& Path)
{
    xls::Reading refusal;
    const std::optional<TRegisterCopy> read = TRegisterCopy::Read(Path, &refusal);
    return refusalOf(Path, read, refusal);
}

QString CheckWorkbookRegister(const QString& Path)
{
    // Problems with the file itself are reported first, so the later messages can say it is in
    // place and writable.
    const QString problem = TDataBase::FileProblem(Path);
    if (!problem.isEmpty())
        return problem;
    xls::Reading refusal;
    const std::optional<TRegisterCopy> read = TRegisterCopy::Read(Path, &refusal);
    if (const QString refused = refusalOf(Path, read, refusal); !refused.isEmpty())
        return refused;
    // No copy and yet no refusal: the contents could not be judged here, so no counts are given.
    if (!read)
        return QString("Файл «%1» на месте и доступен для записи; что в нём, прочитает офис при запуске.").arg(Path);
    int buyers = 0;
    // The column constant counts from one and the list from zero, hence the minus one; rows
    // without a name are not counted as buyers.
    for (const QStringList& row : read->buyers)
        if (!row.value(TRegisterCopy::kNameColumn - 1).isEmpty())
            ++buyers;
    return QString("Файл «%1» на месте и доступен для записи.\nПокупателей: %2, заказов: %3.")
        .arg(Path, FormatWhole(buyers), FormatWhole(SummarizeOrders(read->orders).size()));
}
