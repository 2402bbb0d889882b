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
    try {
        server::Connection c(Connection.trimmed());
        QStringList said{QString("Сервер %1 отвечает.").arg(c.Describe())};
        const QStringList account =
            c.Query("SELECT current_user, current_setting('default_transaction_read_only'), "
                    "to_regclass('orderdesk_schema') IS NOT NULL, to_regclass('order_lines') IS NOT NULL")
                .value(0);
        const bool tables = account.value(3) == "t";
        const bool writes =
            account.value(1) != "on" &&
            (!tables || c.Query("SELECT has_table_privilege('order_lines', 'INSERT')").value(0).value(0) == "t");
        said << QString("Учётная запись «%1»: %2.")
                    .arg(account.value(0), writes ? "чтение и запись" : "только чтение, изменения будут отклонены");
        if (account.value(2) != "t" || !tables) {
            said << "Таблиц программы на сервере ещё нет: они будут созданы при первом подключении.";
            return said.join('\n');
        }
        const int version = c.Query("SELECT coalesce(max(version), 0) FROM orderdesk_schema").value(0).value(0).toInt();
        said << (version > server_schema::kVersion
                     ? QString("Таблицы устроены для более новой версии программы (версия %1, эта знает до %2): "
                               "обновите программу.")
                           .arg(version)
                           .arg(server_schema::kVersion)
                     : QString("Версия таблиц программы: %1%2.")
                           .arg(version)
                           .arg(version < server_schema::kVersion ? " (будет обновлена при подключении)" : ""));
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

QString CheckWorkbookRegister(const QString& Path)
{
    const QString problem = TDataBase::FileProblem(Path);
    if (!problem.isEmpty())
        return problem;
    const std::optional<TRegisterCopy> read = TRegisterCopy::Read(Path);
    if (!read)
        return QString("Файл «%1» на месте и доступен для записи; что в нём, прочитает офис при запуске.").arg(Path);
    int buyers = 0;
    for (const QStringList& row : read->buyers)
        if (!row.value(TRegisterCopy::kNameColumn - 1).isEmpty())
            ++buyers;
    return QString("Файл «%1» на месте и доступен для записи.\nПокупателей: %2, заказов: %3.")
        .arg(Path, FormatWhole(buyers), FormatWhole(SummarizeOrders(read->orders).size()));
}
