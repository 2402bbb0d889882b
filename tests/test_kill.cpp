// The program and its office killed at random moments during bursts of actions: every action that
// answered is in the register at the next start, no office is left behind, and the next start is
// never blocked. bench/kill_rounds.sh runs many more rounds of the same.
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace testing_support;

namespace {

struct Round {
    const char* name;
    bool killOffice;  // the office dies under a running program, which must go on; else the program dies
};

class KillTest : public ::testing::TestWithParam<Round> {
protected:
    RegisterCopy copy;
    QString log = copy.dir.filePath("actions.log");

    // Runs the actions until stopped, or for `count` actions.
    void start(QProcess& p, int round, int count)
    {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(REGISTER_ACTIONS, {"act", copy.path, log, QString::number(round), QString::number(count)});
        ASSERT_TRUE(p.waitForStarted());
    }
    int answered()
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("done ")) : 0;
    }
    // Waits until the program has answered `n` more actions than now (it has opened the register).
    bool waitForActions(int n, int ms)
    {
        const int target = answered() + n;
        return WaitUntil([&] { return answered() >= target; }, ms);
    }
    void verify()
    {
        QProcess v;
        v.setProcessChannelMode(QProcess::MergedChannels);
        v.start(REGISTER_ACTIONS, {"verify", copy.path, log});
        ASSERT_TRUE(v.waitForFinished(120000));
        const QByteArray said = v.readAll();
        EXPECT_EQ(v.exitCode(), 0) << said.toStdString();
        std::printf("%s", said.constData());
        EXPECT_TRUE(OfficeProcessesOf(v.processId()).isEmpty());
    }
};

TEST_P(KillTest, EveryActionThatAnsweredIsThereAtTheNextStart)
{
    QRandomGenerator random(QRandomGenerator::global()->generate());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        QProcess p;
        if (GetParam().killOffice) {
            start(p, round, 40);
            ASSERT_TRUE(waitForActions(1 + random.bounded(12), 60000));
            // The actions answer before the register's office has started: it is waited for.
            QList<qint64> offices;
            WaitUntil([&] { return !(offices = OfficeProcessesOf(p.processId())).isEmpty(); }, 60000);
            ASSERT_FALSE(offices.isEmpty());
            for (qint64 pid : offices)
                ::kill(pid_t(pid), SIGKILL);
            // The program goes on with a new office and ends by itself.
            ASSERT_TRUE(p.waitForFinished(180000));
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 0);
        } else {
            start(p, round, 0);
            ASSERT_TRUE(waitForActions(1 + random.bounded(20), 60000));
            const qint64 pid = p.processId();
            ::kill(pid_t(pid), SIGKILL);
            ASSERT_TRUE(p.waitForFinished(10000));
            // The office ends with the program that started it.
            WaitUntil([&] { return OfficeProcessesOf(pid).isEmpty(); }, 10000, 50);
            EXPECT_TRUE(OfficeProcessesOf(pid).isEmpty()) << "an office outlived its program";
        }
        verify();
    }
}

INSTANTIATE_TEST_SUITE_P(Rounds, KillTest,
                         ::testing::Values(Round{"program", false}, Round{"office", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
