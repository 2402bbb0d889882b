// What starting an office costs the program's next action: after a fork, every first write to a
// page of the program's memory page-faults (copy-on-write) until each page is its own again; the
// office is started without copying that memory. Measured on memory the size of the register's
// copy at 20,000 buyers and 65,000 order rows: faults and milliseconds of the first write to every
// row after an office start, the program's way against a fork, in one run.
#include "office/OfficeProcess.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QVector>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Touch {
    long faults;
    double ms;
};

// The first action after the start writes to the copy: here, one cell of every row.
Touch touchEveryRow(QVector<QStringList>& rows, int round)
{
    const long before = minorFaults();
    QElapsedTimer t;
    t.start();
    for (QStringList& row : rows)
        row[12] = QString::number(round);
    return {minorFaults() - before, t.nsecsElapsed() / 1e6};
}

}  // namespace

int main()
{
    QVector<QStringList> rows;
    rows.reserve(85000);
    for (int r = 0; r < 85000; ++r) {
        QStringList row;
        for (int c = 0; c < 13; ++c)
            row << QString("ячейка %1 строки %2").arg(c).arg(r);
        rows << row;
    }
    touchEveryRow(rows, 0);

    // The way offices were started: fork, then exec in the child.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const Touch forked = touchEveryRow(rows, 1);

    // The program's way, with a real office.
    office::OfficeProcess office(true);
    office.launch();
    const Touch spawned = touchEveryRow(rows, 2);
    office.kill();

    std::printf("first write to every row of an 85,000-row copy after an office start\n");
    std::printf("  after fork:           %8ld faults  %8.1f ms\n", forked.faults, forked.ms);
    std::printf("  after the program's:  %8ld faults  %8.1f ms\n", spawned.faults, spawned.ms);
    std::printf("  ratio (fork / program's): faults %.0f×, time %.1f×\n",
                double(forked.faults) / std::max(1L, spawned.faults), forked.ms / std::max(0.001, spawned.ms));
    return 0;
}
