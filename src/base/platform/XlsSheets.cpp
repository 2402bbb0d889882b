#include "platform/XlsSheets.h"

#include <QFile>
#include <QSet>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace xls {

namespace {

// Raised inside the reading; becomes Reading::refused and Reading::kind.
struct Refused {
    QString why;
    Refusal kind = Refusal::Damaged;
};

[[noreturn]] void refuse(const QString& why, Refusal kind = Refusal::Damaged) { throw Refused{why, kind}; }

quint16 u16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint16(b[0] | (b[1] << 8));
}

quint32 u32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

// ---- The compound file that holds the workbook stream ----

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kMaxRegularSector = 0xFFFFFFFA;
constexpr quint32 kNoEntry = 0xFFFFFFFF;
const QString kLooped = QStringLiteral("файл повреждён: цепочка его секторов замкнута в кольцо");

// Every chain of sectors is followed with a mark for each sector passed: a chain that comes back
// to a sector is damage, and no chain can be longer than the file. A crafted file of a few
// kilobytes once made the reading take a minute and gigabytes.
class CompoundFile {
public:
    explicit CompoundFile(const QByteArray& file) : file_(file)
    {
        static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (file_.startsWith("PK\x03\x04"))
            refuse("книга в формате Excel 2007 или новее", Refusal::OfficeOnly);
        if (file_.size() < 512 || std::memcmp(file_.constData(), kSignature, 8) != 0)
            refuse("файл не в формате книги Excel 97–2003");
        const char* h = file_.constData();
        sectorShift_ = u16(h + 0x1E);
        miniShift_ = u16(h + 0x20);
        if ((sectorShift_ != 9 && sectorShift_ != 12) || miniShift_ != 6)
            refuse("необычное устройство файла");
        // Whole sectors after the header, which takes the first sector's place.
        sectors_ = quint32(std::clamp<qint64>(file_.size() / sectorSize() - 1, 0, kMaxRegularSector));
        miniCutoff_ = u32(h + 0x38);
        readFat(h);
        readDirectory(h);
    }

    // The stream with this name (any letter case) among the root storage's own entries; those
    // of an object embedded in the book (a chart, another workbook) are not the book's.
    std::optional<QByteArray> stream(const QString& name)
    {
        const int found = rootEntry(name, 2);
        if (found < 0)
            return std::nullopt;
        const char* e = entry(found);
        const quint32 start = u32(e + 0x74);
        const qint64 size = entrySize(e);
        if (size > file_.size())
            refuse("файл обрезан или повреждён");
        if (size >= miniCutoff_)
            return chain(start, size);
        const char* root = entry(0);
        const QByteArray ministream = chain(u32(root + 0x74), std::min(entrySize(root), qint64(file_.size())));
        return miniChain(ministream, start, size);
    }

    // The root's own entry of this name and type; -1 when there is none.
    int rootEntry(const QString& name, quint8 type) const
    {
        int found = -1;
        // The root's entries form a tree of siblings under its child.
        QVector<bool> seen(entries_);
        QVector<quint32> pending{u32(entry(0) + 0x4C)};
        while (!pending.isEmpty()) {
            const quint32 id = pending.takeLast();
            if (id == kNoEntry)
                continue;
            if (id >= quint32(entries_) || seen[int(id)])
                refuse("повреждён каталог файла");
            seen[int(id)] = true;
            const char* e = entry(int(id));
            pending << u32(e + 0x44) << u32(e + 0x48);
            if (quint8(e[0x42]) != type || entryName(e).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (found >= 0)
                refuse("повреждён каталог файла: в нём два потока «" + name + "»");
            found = int(id);
        }
        return found;
    }

private:
    qint64 sectorSize() const { return qint64(1) << sectorShift_; }

    const char* sector(quint32 n) const
    {
        if (n >= sectors_)
            refuse("файл обрезан или повреждён");
        return file_.constData() + (qint64(n) + 1) * sectorSize();
    }

    // A sector of a chain: one never passed before in this chain.
    void pass(QVector<bool>& seen, quint32 n) const
    {
        if (n >= sectors_)
            refuse("файл обрезан или повреждён");
        if (seen[int(n)])
            refuse(kLooped);
        seen[int(n)] = true;
    }

    void readFat(const char* h)
    {
        const quint32 fatCount = u32(h + 0x2C);
        if (fatCount > sectors_)
            refuse("повреждена таблица секторов файла");
        QVector<quint32> fatSectors;
        for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors << u32(h + 0x4C + 4 * i);
        quint32 difat = u32(h + 0x44);
        const int perDifat = int(sectorSize() / 4) - 1;
        QVector<bool> seen(static_cast<qsizetype>(sectors_));
        while (difat <= kMaxRegularSector && quint32(fatSectors.size()) < fatCount) {
            pass(seen, difat);
            const char* s = sector(difat);
            for (int i = 0; i < perDifat && quint32(fatSectors.size()) < fatCount; ++i)
                fatSectors << u32(s + 4 * i);
            difat = u32(s + 4 * perDifat);
        }
        if (quint32(fatSectors.size()) < fatCount)
            refuse("повреждена таблица секторов файла");
        const int perSector = int(sectorSize() / 4);
        fat_.reserve(fatSectors.size() * perSector);
        for (quint32 n : fatSectors) {
            const char* s = sector(n);
            for (int i = 0; i < perSector; ++i)
                fat_ << u32(s + 4 * i);
        }
        const quint32 miniFatStart = u32(h + 0x3C);
        if (miniFatStart <= kMaxRegularSector) {
            const QByteArray bytes = chain(miniFatStart, -1);
            for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4)
                miniFat_ << u32(bytes.constData() + i);
        }
    }

    void readDirectory(const char* h)
    {
        directory_ = chain(u32(h + 0x30), -1);
        entries_ = int(directory_.size() / 128);
        if (entries_ < 1 || quint8(entry(0)[0x42]) != 5)
            refuse("повреждён каталог файла");
    }

    const char* entry(int id) const { return directory_.constData() + qint64(id) * 128; }

    qint64 entrySize(const char* e) const
    {
        // A file of 512-byte sectors keeps only the low half of the size.
        const qint64 low = u32(e + 0x78);
        return sectorShift_ == 9 ? low : low | (qint64(u32(e + 0x7C)) << 32);
    }

    static QString entryName(const char* e)
    {
        const int nameBytes = std::min<int>(u16(e + 0x40), 64);
        QString name;
        for (int i = 0; i + 1 < nameBytes; i += 2)
            if (const quint16 c = u16(e + i))
                name += QChar(c);
        return name;
    }

    // The sectors of a chain, in order, cut at size bytes; size < 0: the whole chain.
    QByteArray chain(quint32 start, qint64 size) const
    {
        QByteArray out;
        QVector<bool> seen(static_cast<qsizetype>(sectors_));
        for (quint32 n = start; n != kEndOfChain && (size < 0 || out.size() < size); n = fat_.value(n, kFreeSector)) {
            if (n >= quint32(fat_.size()))
                refuse("файл обрезан или повреждён");
            pass(seen, n);
            out.append(sector(n), sectorSize());
        }
        if (size >= 0) {
            if (out.size() < size)
                refuse("файл обрезан или повреждён");
            out.truncate(size);
        }
        return out;
    }

    QByteArray miniChain(const QByteArray& ministream, quint32 start, qint64 size) const
    {
        const qint64 miniSize = qint64(1) << miniShift_;
        QByteArray out;
        QVector<bool> seen(miniFat_.size());
        for (quint32 n = start; out.size() < size; n = miniFat_[int(n)]) {
            if (n >= quint32(miniFat_.size()) || (qint64(n) + 1) * miniSize > ministream.size())
                refuse("файл повреждён");
            if (seen[int(n)])
                refuse(kLooped);
            seen[int(n)] = true;
            out.append(ministream.constData() + qint64(n) * miniSize, miniSize);
        }
        out.truncate(size);
        return out;
    }

    const QByteArray& file_;
    int sectorShift_ = 9;
    int miniShift_ = 6;
    quint32 sectors_ = 0;  // whole sectors after the header
    qint64 miniCutoff_ = 4096;
    QVector<quint32> fat_;
    QVector<quint32> miniFat_;
    QByteArray directory_;
    int entries_ = 0;
};

// ---- The workbook stream: records of type, length and body ----

namespace rec {
constexpr quint16 kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C,
                  kDimensions = 0x0200,
                  kXf = 0x00E0, kFormat = 0x041E, kFilePass = 0x002F, kLabelSst = 0x00FD, kLabel = 0x0204, kRString = 0x00D6,
                  kNumber = 0x0203, kRk = 0x027E, kMulRk = 0x00BD, kFormula = 0x0006, kBoolErr = 0x0205;
}

struct Record {
    quint16 type = 0;
    const char* body = nullptr;
    int length = 0;
};

// The records from `at` up to `end`: one that would run past it is damage (a sheet's records
// never run into the next sheet's).
class Records {
public:
    Records(const QByteArray& stream, qint64 at, qint64 end = -1)
        : stream_(stream), at_(at), end_(end < 0 ? stream.size() : std::min<qint64>(end, stream.size()))
    {
    }
    bool next(Record& r)
    {
        if (at_ + 4 > end_)
            return false;
        const char* p = stream_.constData() + at_;
        r.type = u16(p);
        r.length = u16(p + 2);
        if (at_ + 4 + r.length > end_)
            refuse("файл обрезан или повреждён");
        r.body = p + 4;
        at_ += 4 + r.length;
        return true;
    }
    // The record that follows, without taking it.
    quint16 peekType() const { return at_ + 2 <= end_ ? u16(stream_.constData() + at_) : 0; }

private:
    const QByteArray& stream_;
    qint64 at_;
    qint64 end_;
};

// Reads across a record and its CONTINUE records as one run of bytes; the characters of a text
// split between two records go on after a byte that says how the rest is written.
class Segments {
public:
    void add(const char* body, int length) { parts_.push_back({body, length}); }

    QString text(int chars, bool wide)
    {
        QString out;
        out.reserve(chars);
        while (chars > 0) {
            if (at_ == parts_[part_].length) {
                nextPart();
                wide = (byte() & 0x01) != 0;
            }
            const int width = wide ? 2 : 1;
            const int here = std::min(chars, (parts_[part_].length - at_) / width);
            if (here == 0)
                refuse("повреждена таблица текстов книги");
            const char* p = parts_[part_].body + at_;
            if (wide) {
                for (int i = 0; i < here; ++i)
                    out += QChar(u16(p + 2 * i));
            } else {
                for (int i = 0; i < here; ++i)
                    out += QChar(quint8(p[i]));
            }
            at_ += here * width;
            chars -= here;
        }
        return out;
    }
    quint8 byte() { return quint8(take(1)[0]); }
    quint16 word() { return u16(take(2)); }
    quint32 dword() { return u32(take(4)); }
    void skip(qint64 bytes)
    {
        while (bytes > 0) {
            if (at_ == parts_[part_].length)
                nextPart();
            const qint64 here = std::min<qint64>(bytes, parts_[part_].length - at_);
            at_ += int(here);
            bytes -= here;
        }
    }

private:
    struct Part {
        const char* body;
        int length;
    };
    void nextPart()
    {
        if (++part_ >= parts_.size())
            refuse("повреждена таблица текстов книги");
        at_ = 0;
    }
    // A few bytes that the writer never splits between records.
    const char* take(int bytes)
    {
        if (at_ == parts_[part_].length)
            nextPart();
        if (at_ + bytes > parts_[part_].length)
            refuse("повреждена таблица текстов книги");
        const char* p = parts_[part_].body + at_;
        at_ += bytes;
        return p;
    }

    QVector<Part> parts_;
    int part_ = 0;
    int at_ = 0;
};

// A text whose length, flags and characters follow one another.
QString unicodeString(Segments& s)
{
    const int chars = s.word();
    const quint8 flags = s.byte();
    int runs = 0;
    quint32 extended = 0;
    if (flags & 0x08)
        runs = s.word();
    if (flags & 0x04)
        extended = s.dword();
    QString text = s.text(chars, (flags & 0x01) != 0);
    s.skip(qint64(runs) * 4 + extended);
    // The office cannot store half of a surrogate pair: every store of the book would fail.
    if (!QStringView(text).isValidUtf16())
        refuse("в книге текст с недопустимым знаком (половина суррогатной пары)");
    return text;
}

QString unicodeStringIn(const Record& r, int at)
{
    if (at > r.length)
        refuse("повреждена ячейка книги");
    Segments s;
    s.add(r.body + at, r.length - at);
    return unicodeString(s);
}

// The number an RK value holds.
double rkValue(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

// A sheet's name in its BOUNDSHEET record: a count of characters in one byte, then the flags
// (bit 0: two bytes a character) and the characters.
QString sheetName(const Record& r)
{
    if (r.length < 8)
        return QString();
    const int count = static_cast<unsigned char>(r.body[6]);
    const bool wide = r.body[7] & 0x01;
    const int bytes = count * (wide ? 2 : 1);
    if (8 + bytes > r.length)
        return QString();
    const char* at = r.body + 8;
    if (!wide)
        return QString::fromLatin1(at, count);
    QString name(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        name[i] = QChar(u16(at + 2 * i));
    return name;
}

struct Globals {
    QVector<qint64> sheetAt;  // where each sheet's records begin
    QStringList names;        // each sheet's name
    QVector<QString> strings; // the shared texts
    QVector<quint16> formatOfXf;
    QSet<quint16> generalFormats{0};  // the General format's number, and those the file defines as it
};

Globals readGlobals(const QByteArray& stream)
{
    Globals g;
    Records records(stream, 0);
    Record r;
    if (!records.next(r) || r.type != rec::kBof || r.length < 4)
        refuse("файл не в формате книги Excel 97–2003");
    if (u16(r.body) != 0x0600)
        refuse("книга старого формата Excel", Refusal::OfficeOnly);
    while (records.next(r) && r.type != rec::kEof) {
        switch (r.type) {
        case rec::kFilePass:
            refuse("книга защищена паролем", Refusal::Password);
        case rec::kBoundSheet:
            if (r.length < 6)
                refuse("повреждён список листов книги");
            g.sheetAt << u32(r.body);
            g.names << sheetName(r);
            break;
        case rec::kFormat:
            // The office writes the General format as a format of its own.
            if (r.length >= 5 && unicodeStringIn(r, 2).compare("General", Qt::CaseInsensitive) == 0)
                g.generalFormats << u16(r.body);
            break;
        case rec::kXf:
            if (r.length < 4)
                refuse("повреждены форматы ячеек книги");
            g.formatOfXf << u16(r.body + 2);
            break;
        case rec::kSst: {
            if (r.length < 8)
                refuse("повреждена таблица текстов книги");
            Segments s;
            s.add(r.body + 8, r.length - 8);
            while (records.peekType() == rec::kContinue) {
                Record c;
                records.next(c);
                s.add(c.body, c.length);
            }
            // Each text takes at least three bytes: a count beyond that is damage, not a reason
            // to reserve gigabytes.
            const quint32 unique = u32(r.body + 4);
            if (unique > quint32(stream.size() / 3))
                refuse("повреждена таблица текстов книги");
            g.strings.reserve(int(unique));
            for (quint32 i = 0; i < unique; ++i)
                g.strings << unicodeString(s);
            break;
        }
        default:
            break;
        }
    }
    return g;
}

// What one cell shows, or nothing when only the office could say.
struct Cell {
    bool shown = true;
    QString text;
};

Cell numberCell(const Globals& g, quint16 xf, double value)
{
    // A whole number in the General format reads as its digits whatever the locale; any other
    // number (a fraction, a date, a format of its own) would need the office's formatting.
    constexpr double kLargest = 1e9;
    if (xf >= g.formatOfXf.size() || !g.generalFormats.contains(g.formatOfXf[xf]) || !std::isfinite(value) || std::floor(value) != value ||
        std::fabs(value) >= kLargest)
        return {false, QString()};
    return {true, QString::number(qint64(value))};
}

Sheet readSheet(const QByteArray& stream, const Globals& g, qint64 at, qint64 end, int columns, int index)
{
    Sheet sheet;
    Records records(stream, at, end);
    Record r;
    if (!records.next(r) || r.type != rec::kBof || r.length < 4 || u16(r.body + 2) != 0x0010)
        refuse(QString("лист %1 — не таблица").arg(index + 1));
    const auto damaged = [index](const QString& what) {
        refuse(QString("повреждён лист %1 книги: %2").arg(index + 1).arg(what));
    };
    // The used area the sheet declares: a cell outside it means its records were read out of
    // step (a record whose length is wrong), and the rows seen are not the sheet's.
    bool sized = false;
    quint32 firstRow = 0, endRow = 0;
    quint16 firstColumn = 0, endColumn = 0;
    int lastRow = -1;
    auto place = [&](int row, int column, Cell cell) {
        if (!sized || quint32(row) < firstRow || quint32(row) >= endRow || column < firstColumn || column >= endColumn)
            damaged(QString("ячейка в строке %1, столбце %2 вне его границ").arg(row + 1).arg(column + 1));
        lastRow = std::max(lastRow, row);
        if (column >= columns || (cell.shown && cell.text.isEmpty()))
            return;
        if (!cell.shown)
            refuse(QString("на листе %1 в строке %2, столбце %3 формула, дата или число в особом формате")
                       .arg(index + 1)
                       .arg(row + 1)
                       .arg(column + 1),
                   Refusal::OfficeOnly);
        while (sheet.rows.size() <= row)
            sheet.rows << QStringList();
        QStringList& line = sheet.rows[row];
        while (line.size() < columns)
            line << QString();
        line[column] = cell.text;
    };
    int depth = 1;
    while (depth > 0 && records.next(r)) {
        if (r.type == rec::kBof) {
            ++depth;  // a chart or another object inside the sheet
            continue;
        }
        if (r.type == rec::kEof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        if (r.type == rec::kDimensions) {
            if (r.length < 12)
                damaged("неверная запись его границ");
            sized = true;
            firstRow = u32(r.body);
            endRow = u32(r.body + 4);
            firstColumn = u16(r.body + 8);
            endColumn = u16(r.body + 10);
            continue;
        }
        if (r.length < 6)
            continue;
        const int row = u16(r.body), column = u16(r.body + 2);
        const quint16 xf = u16(r.body + 4);
        switch (r.type) {
        case rec::kLabelSst: {
            if (r.length < 10)
                refuse("повреждена ячейка книги");
            const quint32 i = u32(r.body + 6);
            if (i >= quint32(g.strings.size()))
                refuse("повреждена таблица текстов книги");
            place(row, column, {true, g.strings[int(i)]});
            break;
        }
        case rec::kLabel:
        case rec::kRString:
            place(row, column, {true, unicodeStringIn(r, 6)});
            break;
        case rec::kNumber: {
            if (r.length < 14)
                refuse("повреждена ячейка книги");
            double value;
            std::memcpy(&value, r.body + 6, sizeof value);
            place(row, column, numberCell(g, xf, value));
            break;
        }
        case rec::kRk:
            if (r.length < 10)
                refuse("повреждена ячейка книги");
            place(row, column, numberCell(g, xf, rkValue(u32(r.body + 6))));
            break;
        case rec::kMulRk: {
            const int count = (r.length - 6) / 6;
            for (int i = 0; i < count; ++i)
                place(row, column + i, numberCell(g, u16(r.body + 4 + 6 * i), rkValue(u32(r.body + 6 + 6 * i))));
            break;
        }
        case rec::kFormula:
        case rec::kBoolErr:
            place(row, column, {false, QString()});
            break;
        default:
            break;
        }
    }
    if (depth > 0)
        damaged("его записи обрываются, не дойдя до конца листа");
    // Every writer gives a sheet its used area; a sheet read without one was read out of step.
    if (!sized)
        damaged("в нём нет записи его границ");
    // Rows that hold something only beyond the columns asked for, or only empty texts, count.
    while (sheet.rows.size() <= lastRow)
        sheet.rows << QStringList();
    for (QStringList& line : sheet.rows)
        while (line.size() < columns)
            line << QString();
    return sheet;
}

}  // namespace

Reading ReadSheets(const QString& Path, const QVector<int>& Columns, int Required)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly)) {
        Reading reading;
        reading.refused = f.errorString();
        reading.kind = Refusal::Damaged;
        return reading;
    }
    return ReadSheets(f.readAll(), Columns, Required);
}

Reading ReadSheets(const QByteArray& File, const QVector<int>& Columns, int Required)
{
    if (Required < 0)
        Required = static_cast<int>(Columns.size());
    Reading reading;
    try {
        CompoundFile compound(File);
        const std::optional<QByteArray> stream = compound.stream("Workbook");
        if (!stream) {
            if (compound.rootEntry("EncryptedPackage", 2) >= 0)
                refuse("книга защищена паролем", Refusal::Password);
            if (compound.rootEntry("Book", 2) >= 0)
                refuse("книга старого формата Excel", Refusal::OfficeOnly);
            refuse("в файле нет книги Excel 97–2003", Refusal::NotABook);
        }
        const Globals globals = readGlobals(*stream);
        if (globals.sheetAt.size() < Required)
            refuse(QString("в книге %1 листа, нужно %2").arg(globals.sheetAt.size()).arg(Required));
        // A sheet ends where the next one in the stream begins.
        QVector<qint64> starts = globals.sheetAt;
        std::sort(starts.begin(), starts.end());
        for (int i = 0; i < Columns.size() && i < globals.sheetAt.size(); ++i) {
            const qint64 at = globals.sheetAt[i];
            const auto next = std::upper_bound(starts.begin(), starts.end(), at);
            const qint64 end = next == starts.end() ? stream->size() : *next;
            reading.sheets << readSheet(*stream, globals, at, end, Columns[i], i);
            reading.sheets.back().name = globals.names.value(i);
        }
    } catch (const Refused& r) {
        reading.sheets.clear();
        reading.refused = r.why;
        reading.kind = r.kind;
    }
    return reading;
}

}  // namespace xls
