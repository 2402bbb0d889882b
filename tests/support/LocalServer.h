#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of one test or benchmark program: a new cluster in a temporary folder,
// reached only through a Unix socket there, stopped and removed when it goes. Under root the
// cluster belongs to the system's postgres account (the server refuses to run as root).
class LocalServer {
public:
    // Durable: the server syncs its commits to the disk, as a real one does (benchmarks); tests
    // run without.
    explicit LocalServer(bool Durable = false);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Why there is no server (empty when it runs).
    const QString& error() const { return error_; }

    // A new empty database on it; gives its connection string.
    QString NewDatabase();
    // The connection string of a database on it.
    QString ConnInfo(const QString& Database) const;

    // What the server wrote to its log so far.
    QString Log() const;

    // A role that logs in only with Password (every other one is trusted, as before).
    void RequirePassword(const QString& Role, const QString& Password);

    // The server's main process, which takes every new connection.
    qint64 Pid() const;

    // The server stopped the quick way (every client cut off) and started again.
    void Restart();
    void Stop();
    bool Start();

private:
    bool Run(const QStringList& command, QString* output = nullptr);

    QTemporaryDir dir_;
    QString bin_;
    QString data_;
    QString error_;
    int databases_ = 0;
    bool durable_ = false;
};
