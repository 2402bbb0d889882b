#include "platform/DetachedStart.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

TDetachedStart StartDetachedAndWatch(const QString& Program, const QStringList& Arguments, int WatchMs)
{
    TDetachedStart result;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        result.started = QProcess::startDetached(Program, Arguments);
        return result;
    }
    const QString status = folder.filePath("status"), errors = folder.filePath("errors");
    // The shell outlives nothing it should not: it waits for the program and writes its exit
    // status, which is read while the watch lasts. Its own process group keeps it alive when this
    // program ends.
    const QString script = QStringLiteral("\"$0\" \"$@\" 2>\"$ORDERDESK_WATCH_ERRORS\"; echo $? >\"$ORDERDESK_WATCH_STATUS.part\" "
                                          "&& mv \"$ORDERDESK_WATCH_STATUS.part\" \"$ORDERDESK_WATCH_STATUS\"");
    QProcess process;
    process.setProgram("/bin/sh");
    process.setArguments(QStringList{"-c", script, Program} + Arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORDERDESK_WATCH_STATUS", status);
    environment.insert("ORDERDESK_WATCH_ERRORS", errors);
    process.setProcessEnvironment(environment);
    if (!process.startDetached()) {
        result.failure = QStringLiteral("программа не запускается");
        return result;
    }
    QElapsedTimer watch;
    watch.start();
    while (!QFile::exists(status) && watch.elapsed() < WatchMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(20);
    }
    QFile statusFile(status);
    if (!statusFile.open(QIODevice::ReadOnly)) {
        result.started = true;  // still running: a mail program with its new message
        return result;
    }
    const int code = statusFile.readAll().trimmed().toInt();
    if (code == 0) {
        result.started = true;
        return result;
    }
    QFile errorFile(errors);
    QString said = errorFile.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(errorFile.readAll()).trimmed() : QString();
    result.failure = said.isEmpty() ? QString("код завершения %1").arg(code) : said;
    return result;
}
