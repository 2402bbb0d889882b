/*
 * Moves a whole register between a workbook and the server from the command line. Both directions
 * share the argument check, the loading of settings and the server connection, then pass one
 * TRegisterSheets from the reading side to the writing side. Results go to stdout and failures to
 * stderr.
 */
#include "session/RegisterCommands.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "platform/IniFile.h"
#include "register/RegisterTransfer.h"
#include "register/server/ServerRegister.h"
#include "session/uParam.h"

#include <QFileInfo>

#include <cstdio>

namespace {

const QString kImport = QStringLiteral("--import-register");
const QString kExport = QStringLiteral("--export-register");

void say(FILE* stream, const QString& text)
{
    // Flushed at once, so the text is out before the program goes on to exit.
    std::fputs((text + "\n").toUtf8().constData(), stream);
    std::fflush(stream);
}

QString summary(const TRegisterSheets& sheets)
{
    return QString("покупателей: %1, строк заказов: %2, счётчик заказов: «%3»")
        .arg(FormatWhole(sheets.buyers.size()), FormatWhole(sheets.orders.size()), sheets.counter);
}

}  // namespace

bool IsRegisterCommand(const QStringList& Arguments)
{
    return Arguments.contains(kImport) || Arguments.contains(kExport);
}

int RunRegisterCommand(const QStringList& Arguments, const QString& DataFolder, const QString& EmptyRegister)
{
    // Expects IsRegisterCommand to have been true. An absent command has index -1, so the maximum
    // picks the one given, or the later if both are. With the command at 1, the file is taken from
    // 2; past the end, value() gives an empty string.
    const qsizetype at = std::max(Arguments.indexOf(kImport), Arguments.indexOf(kExport));
    const QString command = Arguments.value(at);
    const QString file = Arguments.value(at + 1);
    // Another option in the file's place counts as a missing file, and nothing has been read or
    // connected yet.
    if (file.isEmpty() || file.startsWith("--")) {
        say(stderr, QString("Укажите файл: orderdesk %1 ФАЙЛ.xls").arg(command));
        return 2;
    }
    const QString path = QFileInfo(file).absoluteFilePath();
    try {
        TParam param(DataFolder);
        param.LoadSettings();
        if (!param.RegisterOnServer())
            throw AppError(QString("В файле настроек «%1» не указан сервер базы данных (раздел [register], ключ "
                                   "connection): загружать базу некуда и выгружать неоткуда.")
                               .arg(param.Options->FileName()));
        param.CheckRegisterSetting();
        TServerRegister server(param.RegisterConnection);
        if (command == kImport) {
            // The workbook is read completely before Fill, so one that cannot be read stops the
            // import with the server's data untouched.
            const TRegisterSheets sheets = ReadWorkbookRegister(path, param.RegisterHolder());
            server.Fill(sheets);
            say(stdout, QString("База «%1» загружена на сервер %2: %3.").arg(path, server.Describe(), summary(sheets)));
        } else {
            const TRegisterSheets sheets = server.Sheets();
            WriteWorkbookRegister(sheets, path, EmptyRegister);
            say(stdout, QString("База с сервера %1 записана в файл «%2»: %3.").arg(server.Describe(), path, summary(sheets)));
        }
        // Closed inside the try: an exception from it still gives status 1, even after the success
        // line was printed.
        server.Close();
        return 0;
    } catch (const AppError& e) {
        say(stderr, e.text());
    } catch (const std::exception& e) {
        say(stderr, QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
