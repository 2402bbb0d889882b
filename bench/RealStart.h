#pragma once

// Runs of the program from a real start, each a process of its own: the benchmark starts itself
// with the data folder as the program's, and reads back the figures the run prints ("what\tms").
#include "platform/DataFolder.h"
#include "register/Register.h"
#include "session/Session.h"
#include "windows/Unit1.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <ctime>

namespace bench {

inline qint64 monotonicNs()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The data folder's register as filled, kept beside it, so that every run starts from the same.
inline QString registerIn(const QString& data) { return data + "/documents/база_данных.xls"; }
inline void keepFilled(const QString& data) { QFile::copy(registerIn(data), data + "/filled.xls"); }
inline void restoreFilled(const QString& data)
{
    QFile::remove(registerIn(data));
    QFile::copy(data + "/filled.xls", registerIn(data));
    QFile::setPermissions(registerIn(data), QFile::ReadOwner | QFile::WriteOwner);
}

// Starts this benchmark again with Arguments, on the data folder, offscreen; gives what it printed,
// line by line, once it has ended.
inline QStringList runChild(const QString& self, const QString& data, const QStringList& arguments)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORDERDESK_HOME", data);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, arguments);
    child.waitForFinished(-1);
    if (child.exitCode() != 0)
        std::fprintf(stderr, "a run ended with %d\n", child.exitCode());
    return QString::fromUtf8(child.readAllStandardOutput()).split('\n');
}

// Inside a run: the program as it starts, with the data folder's settings and register, the main
// window shown (offscreen) and the register usable, its buyers listed.
struct StartedProgram {
    StartedProgram() : data(prepared()), session(data, false), main(session)
    {
        main.show();
        main.WaitForRegister();
        session.Register()->BuyerNames();
    }
    TRegister& reg() { return *session.Register(); }

    QString data;
    TSession session;
    TfMain main;

private:
    static QString prepared()
    {
        const QString data = DataFolderPath();
        PrepareDataFolder(data, ShippedDataPath());
        return data;
    }
};

}  // namespace bench
