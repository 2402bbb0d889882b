// A register of 2,000 buyers / 10,000 order rows with 4 KB of random bytes over one sector of its
// middle, 160 times (fixed seeds): what the program's reader makes of each (refused as damaged,
// left to the office, read) and how long it takes, against what the office makes of the same file
// (opened, and whether it reads what the reader read). Before the reader told damage apart, every
// file it refused went to the office, which opened most of them without a word; a file the two
// read differently is now stopped before the first write.
#include "BenchSupport.h"

#include <QCoreApplication>
#include "platform/AppError.h"
#include "platform/XlsSheets.h"
#include "register/workbook/RegisterCopy.h"

#include <QRandomGenerator>

using namespace bench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 160;
    RegisterFile file;
    std::shared_ptr<office::Office> office = office::Office::start();
    {
        TDataBase db(file.path, office);
        fillRegister(db, 2000, 10000);
        db.Save();
        db.Close();
    }
    QFile source(file.path);
    source.open(QIODevice::ReadOnly);
    const QByteArray whole = source.readAll();
    source.close();
    const qsizetype sectors = whole.size() / 512;
    int damaged = 0, officeOnly = 0, read = 0, officeOpenedRefused = 0, sameAsOffice = 0, otherThanOffice = 0,
        officeRefused = 0, officeCrashed = 0;
    double slowestReader = 0, readerTotal = 0, officeTotal = 0;
    const QString spoiled = file.dir.filePath("испорчена.xls");
    for (int i = 0; i < files; ++i) {
        QRandomGenerator random(quint32(1000 + i));
        QByteArray bytes = whole;
        // One sector of the middle half, and the seven after it.
        const qsizetype at = (sectors / 4 + random.bounded(int(sectors / 2))) * 512;
        for (qsizetype k = at; k < at + 4096 && k < bytes.size(); ++k)
            bytes[k] = char(random.bounded(256));
        QFile out(spoiled);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
        out.close();
        xls::Reading refusal;
        std::optional<TRegisterCopy> copy;
        const double ms = millis([&] { copy = TRegisterCopy::Read(spoiled, &refusal); });
        slowestReader = std::max(slowestReader, ms);
        readerTotal += ms;
        if (refusal.kind == xls::Refusal::Damaged)
            ++damaged;
        else if (refusal.kind != xls::Refusal::None)
            ++officeOnly;
        else
            ++read;
        // What the office makes of it; one that a file made crash is replaced for the next.
        if (!office->isRunning()) {
            ++officeCrashed;
            office->shutdown();
            office = office::Office::start();
        }
        try {
            officeTotal += millis([&] {
                TDataBase db(spoiled, office);
                const TRegisterCopy loaded = TRegisterCopy::Load(db);
                db.DropUnstored();
                if (copy)
                    (loaded.DifferenceFrom(*copy, "программы", "офиса").isEmpty() ? sameAsOffice : otherThanOffice)++;
                else if (refusal.kind == xls::Refusal::Damaged)
                    ++officeOpenedRefused;
            });
        } catch (const AppError& e) {
            ++officeRefused;
        }
    }
    officeCrashed += office->isRunning() ? 0 : 1;
    office->shutdown();
    std::printf("%d damaged copies of a 2,000-buyer / 10,000-row register (4 KB of random bytes each):\n", files);
    std::printf("  refused as damaged by the reader: %d (the office opened %d of them without a word)\n", damaged,
                officeOpenedRefused);
    std::printf("  the office refused %d of the %d files (its process died on %d of them)\n", officeRefused, files,
                officeCrashed);
    std::printf("  left to the office (a cell only it shows): %d\n", officeOnly);
    std::printf("  read: %d — the office read %d of them the same, %d otherwise (stopped before the first write)\n",
                read, sameAsOffice, otherThanOffice);
    std::printf("  the reader: %.1f ms on average, %.1f ms the slowest; the office's opening: %.0f ms on average "
                "(%.0fx)\n",
                readerTotal / files, slowestReader, officeTotal / files, officeTotal / std::max(readerTotal, 1e-9));
    return 0;
}
