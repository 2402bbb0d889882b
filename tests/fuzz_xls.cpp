// The register file's reader against damage: thousands of mutations of real and crafted books,
// from a fixed seed, each of which must end in a reading or a refusal, in bounded time and
// memory, with nothing the sanitizers object to. The same target serves libFuzzer
// (LLVMFuzzerTestOneInput) for a longer search.
#include "platform/XlsSheets.h"
#include "support/XlsCraft.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const xls::Reading reading = xls::ReadSheets(file, {20, 13, 1, 9}, 3);
    // A refusal gives no sheets and says why; a reading gives what was asked for.
    if (reading.refused.isEmpty() == (reading.kind != xls::Refusal::None))
        __builtin_trap();
    if (!reading.refused.isEmpty() && !reading.sheets.isEmpty())
        __builtin_trap();
    for (const xls::Sheet& sheet : reading.sheets)
        if (sheet.rows.size() > 65536)
            __builtin_trap();
    return 0;
}

#ifndef ORDERDESK_LIBFUZZER
namespace {

// Values that sit on the edges a compound file and a record stream have.
constexpr quint32 kEdges[] = {0,          1,          2,          0x7F,       0x80,       0xFF,       0x100,
                              0x1FF,      0x200,      0x1000,     0x7FFF,     0x8000,     0xFFFF,     0x10000,
                              0x7FFFFFFF, 0xFFFFFFFA, 0xFFFFFFFB, 0xFFFFFFFC, 0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFF};

QByteArray mutate(QByteArray file, std::mt19937& random)
{
    const auto at = [&](qsizetype room) {
        return file.size() > room ? qsizetype(random() % quint32(file.size() - room)) : qsizetype(0);
    };
    const int changes = 1 + int(random() % 4);
    for (int i = 0; i < changes && !file.isEmpty(); ++i) {
        switch (random() % 7) {
        case 0:  // a bit
            file[at(1)] ^= char(1u << (random() % 8));
            break;
        case 1:  // a byte
            file[at(1)] = char(random());
            break;
        case 2:  // a field set to an edge value
            if (file.size() >= 4)
                xls_craft::Put32(file, at(4), kEdges[random() % std::size(kEdges)]);
            break;
        case 3:  // a short field
            if (file.size() >= 2)
                xls_craft::Put16(file, at(2), quint16(kEdges[random() % std::size(kEdges)]));
            break;
        case 4: {  // a run of random bytes, as a bad sector leaves
            const qsizetype from = at(1), length = std::min<qsizetype>(file.size() - from, 1 + random() % 600);
            for (qsizetype k = 0; k < length; ++k)
                file[from + k] = char(random());
            break;
        }
        case 5:  // cut short
            file.truncate(at(0));
            break;
        default: {  // a piece copied over another place
            const qsizetype from = at(1), length = std::min<qsizetype>(file.size() - from, 1 + random() % 512);
            const QByteArray piece = file.mid(from, length);
            const qsizetype to = at(piece.size());
            file.replace(to, piece.size(), piece);
            break;
        }
        }
    }
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 4000;
    QVector<QByteArray> seeds;
    QFile empty(QStringLiteral(ORDERDESK_EMPTY_REGISTER));
    if (empty.open(QIODevice::ReadOnly))
        seeds << empty.readAll();
    seeds << xls_craft::Book(xls_craft::RegisterSheets(30, "3469"));
    QVector<xls_craft::Sheet> withCatalogue = xls_craft::RegisterSheets(8, "12");
    withCatalogue << xls_craft::Sheet{"Товары", {{"Артикул", "Наименование"}, {"A-1", "Котёл"}}, {}};
    seeds << xls_craft::Book(withCatalogue);
    std::mt19937 random(20261217);
    int read = 0, refused = 0;
    qint64 slowest = 0;
    for (int i = 0; i < rounds; ++i) {
        const QByteArray file = mutate(seeds[i % seeds.size()], random);
        QElapsedTimer timer;
        timer.start();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()));
        slowest = std::max(slowest, timer.elapsed());
        const xls::Reading again = xls::ReadSheets(file, {20, 13, 1, 9}, 3);
        (again.refused.isEmpty() ? read : refused)++;
    }
    std::printf("%d mutations of %d books: %d read, %d refused, the slowest %lld ms\n", rounds, int(seeds.size()), read,
                refused, static_cast<long long>(slowest));
    // A file of a few kilobytes took seconds before its chains were bounded.
    if (slowest > 2000) {
        std::printf("too slow\n");
        return 1;
    }
    std::printf("%d passed, 0 failed\n", rounds);
    return 0;
}
#endif
