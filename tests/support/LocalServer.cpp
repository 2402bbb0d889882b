/*
 * Builds a throwaway PostgreSQL cluster by running the server's own command-line programs. The
 * constructor finds the programs, runs initdb in a temporary folder and starts the server; a
 * failed step puts its reason in error_ and ends the setup. Later calls go through the same Run
 * helper or through a connection to the cluster's "postgres" database.
 */
#include "support/LocalServer.h"

#include "server/ServerConnection.h"

#include <QDir>
#include <QProcess>

#include <unistd.h>

namespace {

// The newest installed server's programs.
QString serverPrograms()
{
    QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers: as text "10" sorts before "9", and the walk from the end would take 9
    // as the newest.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    // A version folder without initdb is passed over for the next older one.
    for (auto v = versions.crbegin(); v != versions.crend(); ++v) {
        const QString bin = "/usr/lib/postgresql/" + *v + "/bin";
        if (QFile::exists(bin + "/initdb"))
            return bin;
    }
    return QString();
}

}  // namespace

LocalServer::LocalServer(bool Durable) : durable_(Durable)
{
    bin_ = serverPrograms();
    // data_ is still empty on this return, which tells the destructor there is nothing to stop.
    if (bin_.isEmpty()) {
        error_ = "no PostgreSQL server is installed (/usr/lib/postgresql/*/bin/initdb): run "
                 "ORDERDESK_TEST_SERVER=1 bash scripts/deps.sh, or bash scripts/test.sh";
        return;
    }
    dir_.setAutoRemove(true);
    data_ = dir_.filePath("data");
    // QTemporaryDir gives the folder to its creator alone, so under root the postgres account
    // could not enter it without this.
    if (::geteuid() == 0 && !Run({"chown", "postgres:postgres", dir_.path()}))
        return;
    if (!Run({bin_ + "/initdb", "-D", data_, "-A", "trust", "-U", "orderdesk", "-E", "UTF8", "--locale=C.UTF-8",
              "--no-sync"}))
        return;
    Start();
}

LocalServer::~LocalServer()
{
    // Must finish before dir_ deletes the folder, hence -w. An immediate stop skips the final
    // checkpoint, whose data would be thrown away anyway.
    if (!data_.isEmpty())
        Run({bin_ + "/pg_ctl", "-D", data_, "-m", "immediate", "-w", "stop"});
}

bool LocalServer::Run(const QStringList& command, QString* output)
{
    QStringList line = command;
    // The server's own programs run as its account under root.
    if (::geteuid() == 0 && command.front().startsWith(bin_))
        line = QStringList{"runuser", "-u", "postgres", "--"} + command;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(line.front(), line.mid(1));
    // False also when the program could not be started or ran past two minutes.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QString("%1 failed: %2").arg(line.join(' '), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return true;
}

bool LocalServer::Start()
{
    // No TCP at all: the socket in the folder is the only way in. fsync off for tests: their data
    // need not outlive the machine.
    return Run({bin_ + "/pg_ctl", "-D", data_, "-l", dir_.filePath("server.log"), "-o",
                QString("-k %1 -c listen_addresses='' -c fsync=%2 -c max_connections=50")
                    .arg(dir_.path(), durable_ ? "on" : "off"),
                "-w", "start"});
}

// A fast stop writes a checkpoint before the server ends, so Restart finds the data again even
// with fsync off.
void LocalServer::Stop() { Run({bin_ + "/pg_ctl", "-D", data_, "-m", "fast", "-w", "stop"}); }

void LocalServer::Restart()
{
    Stop();
    Start();
}

void LocalServer::RequirePassword(const QString& Role, const QString& Password)
{
    server::Connection c(ConnInfo("postgres"));
    c.Execute(QString("CREATE ROLE %1 LOGIN").arg(Role));
    // Holds for this session alone, so ALTER ROLE must follow on the same connection for the
    // password to be stored in the form the new rule asks for.
    c.Execute("SELECT set_config('password_encryption', 'scram-sha-256', false)");
    c.Execute(QString("ALTER ROLE %1 PASSWORD '%2'").arg(Role, Password));
    QFile hba(data_ + "/pg_hba.conf");
    hba.open(QIODevice::ReadOnly);
    const QByteArray rest = hba.readAll();
    hba.close();
    hba.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The server takes the first line that matches, so this one goes above the trust lines written
    // by initdb.
    hba.write(QString("local all %1 scram-sha-256\n").arg(Role).toUtf8() + rest);
    hba.close();
    c.Execute("SELECT pg_reload_conf()");
}

qint64 LocalServer::Pid() const
{
    // The first line of this file is the process id; a server that stopped normally removes the
    // file, which gives 0.
    QFile file(data_ + "/postmaster.pid");
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
}

QString LocalServer::Log() const
{
    QFile file(dir_.filePath("server.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString LocalServer::ConnInfo(const QString& Database) const
{
    // A host that begins with a slash is taken by libpq as the folder of the Unix socket.
    return QString("host=%1 user=orderdesk dbname=%2").arg(dir_.path(), Database);
}

QString LocalServer::NewDatabase()
{
    const QString name = QString("register%1").arg(++databases_);
    server::Connection c(ConnInfo("postgres"));
    c.Execute("CREATE DATABASE " + name);
    return ConnInfo(name);
}
