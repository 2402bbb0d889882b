/*
 * Builds small .xls books in memory from lists of texts, and finds records in them again. One
 * layer writes the cells as a stream of BIFF records; the next cuts that stream into 512-byte
 * sectors and adds the directory, the sector table (FAT) and the header. Both write zeros where a
 * position is not known yet and patch the number in later, so the order of appending and patching
 * matters. No state is kept between calls.
 */
#include "support/XlsCraft.h"

#include <QHash>

#include <cstring>

namespace xls_craft {

namespace {

// kNone has the value of kFree but another use: it fills directory links that lead nowhere, while
// the other three are FAT entries.
constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD, kNone = 0xFFFFFFFF;

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    Put16(b, 0, v);
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    Put32(b, 0, v);
    return b;
}

// One character above 0xFF, such as a Cyrillic letter, makes the whole text two bytes a character;
// an empty text counts as narrow.
bool narrow(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// A text as the shared-texts table keeps it: its length, a flag byte and its characters.
QByteArray unicodeString(const QString& text)
{
    // The length counts characters, not bytes: "Москва" gives length 6, flag 1 and 12 bytes, 15 in
    // all.
    QByteArray out = le16(quint16(text.size()));
    if (narrow(text)) {
        out += char(0);
        for (QChar c : text)
            out += char(c.unicode());
    } else {
        out += char(1);
        for (QChar c : text)
            out += le16(c.unicode());
    }
    return out;
}

}  // namespace

// Overwrites bytes that must already be there, low byte first: 0x0809 is stored as 09 08.
void Put16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void Put32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The length leaves out the four header bytes and has 16 bits, so a body must stay below 65536
// bytes.
QByteArray Record(quint16 type, const QByteArray& body) { return le16(type) + le16(quint16(body.size())) + body; }

QByteArray WorkbookStream(const QVector<Sheet>& sheets, const QByteArray& extraGlobals)
{
    const auto bof = [](quint16 kind) {
        return Record(0x0809, le16(0x0600) + le16(kind) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x0206));
    };
    // The shared texts, each once.
    QStringList texts;
    // Cells refer to a text by its place here. For two buyers and the counter "2", RegisterSheets
    // gives 13 filled cells but 7 different texts; the table's head holds both numbers.
    QHash<QString, int> index;
    int total = 0;
    for (const Sheet& sheet : sheets)
        for (const QStringList& row : sheet.rows)
            for (const QString& text : row)
                if (!text.isEmpty()) {
                    ++total;
                    if (!index.contains(text)) {
                        index.insert(text, int(texts.size()));
                        texts << text;
                    }
                }
    QByteArray sst = le32(quint32(total)) + le32(quint32(texts.size()));
    for (const QString& text : texts)
        sst += unicodeString(text);
    Q_ASSERT(sst.size() <= 8224);  // one record: the fixtures stay small
    // The General format: XF 0 with format 0.
    const QByteArray xf = Record(0x00E0, le16(0) + le16(0) + QByteArray(16, '\0'));

    QByteArray globals = bof(0x0005) + xf;
    QVector<qsizetype> offsetAt;  // where each BOUNDSHEET's offset is, to fill in
    for (const Sheet& sheet : sheets) {
        // Taken before the record is appended: 4 skips its header to the offset field that opens
        // its body. The first is at 20 (BOF) + 24 (XF) + 4 = 48.
        offsetAt << globals.size() + 4;
        QByteArray body = le32(0) + char(0) + char(0) + char(sheet.name.size());
        body += char(1);
        for (QChar c : sheet.name)
            body += le16(c.unicode());
        globals += Record(0x0085, body);
    }
    globals += Record(0x00FC, sst) + extraGlobals + Record(0x000A, {});

    QByteArray stream = globals;
    for (int s = 0; s < sheets.size(); ++s) {
        // The globals are the beginning of the stream, so places noted in them still hold; the
        // current size is where this sheet's BOF will start.
        Put32(stream, offsetAt[s], quint32(stream.size()));
        const Sheet& sheet = sheets[s];
        // One past the last filled row and column. A buyers row is 20 texts wide, but only the
        // first three are filled, so columns is 3.
        int rows = 0, columns = 0;
        for (int r = 0; r < sheet.rows.size(); ++r)
            for (int c = 0; c < sheet.rows[r].size(); ++c)
                if (!sheet.rows[r][c].isEmpty()) {
                    rows = std::max(rows, r + 1);
                    columns = std::max(columns, c + 1);
                }
        stream += bof(0x0010) + sheet.before +
                  Record(0x0200, le32(0) + le32(quint32(rows)) + le16(0) + le16(quint16(columns)) + le16(0));
        for (int r = 0; r < sheet.rows.size(); ++r)
            for (int c = 0; c < sheet.rows[r].size(); ++c)
                if (!sheet.rows[r][c].isEmpty())
                    stream += Record(0x00FD, le16(quint16(r)) + le16(quint16(c)) + le16(0) +
                                                 le32(quint32(index.value(sheet.rows[r][c]))));
        stream += Record(0x000A, {});
    }
    return stream;
}

QByteArray CompoundFile(const QVector<Entry>& entries)
{
    constexpr int kSector = 512;
    constexpr int kCutoff = 4096;
    // Streams first, each from a sector of its own; then the directory; the FAT last.
    QVector<QByteArray> data;
    QVector<quint32> start(entries.size(), kEnd);
    QVector<quint32> fat;
    QByteArray body;
    // Grows the FAT and the body together, so that a FAT index is also the sector's number. 4096
    // bytes as the first stream take sectors 0 to 7, each entry naming the next and the last
    // holding kEnd. Empty input takes no sector and gives kEnd.
    const auto chain = [&](const QByteArray& bytes) {
        const quint32 first = quint32(fat.size());
        const int sectors = int((bytes.size() + kSector - 1) / kSector);
        for (int i = 0; i < sectors; ++i)
            fat << (i + 1 < sectors ? first + i + 1 : kEnd);
        QByteArray padded = bytes;
        padded.append(QByteArray(sectors * kSector - bytes.size(), '\0'));
        body += padded;
        return sectors ? first : kEnd;
    };
    QVector<qint64> sizes(entries.size(), 0);
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].type != 2)
            continue;
        QByteArray bytes = entries[i].data;
        // A reader looks for streams below the cutoff in the mini stream, which this file does not
        // have. The padded size is the one recorded, so the zeros count as part of the stream.
        if (bytes.size() < kCutoff)
            bytes.append(QByteArray(kCutoff - bytes.size(), '\0'));
        sizes[i] = bytes.size();
        start[i] = chain(bytes);
    }
    QByteArray directory;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        QByteArray d(128, '\0');
        for (int c = 0; c < e.name.size() && c < 31; ++c)
            Put16(d, 2 * c, e.name[c].unicode());
        // The length is in bytes and includes the closing zero: "Workbook" gives 2 * (8 + 1) = 18.
        Put16(d, 0x40, quint16(2 * (std::min<int>(e.name.size(), 31) + 1)));
        d[0x42] = char(e.type);
        d[0x43] = char(1);
        Put32(d, 0x44, kNone);
        Put32(d, 0x48, kNone);
        Put32(d, 0x4C, e.children.isEmpty() ? kNone : quint32(e.children.front()));
        // Only streams have a first sector; the root's field would lead to the mini stream, hence
        // kEnd.
        Put32(d, 0x74, e.type == 2 ? start[i] : (i == 0 ? kEnd : 0));
        Put32(d, 0x78, quint32(sizes[i]));
        directory += d;
    }
    // Siblings under one parent: each the right sibling of the one before.
    for (const Entry& e : entries)
        for (int c = 0; c + 1 < e.children.size(); ++c)
            Put32(directory, qsizetype(e.children[c]) * 128 + 0x48, quint32(e.children[c + 1]));
    // Must follow the sibling links, because chain copies the bytes into the body.
    const quint32 directoryStart = chain(directory);
    // The FAT's own sectors, at the end, marked as such.
    int fatSectors = 1;
    // The FAT also lists its own sectors, 128 entries in each. With 9 sectors used one is enough;
    // with 128 used, 129 entries no longer fit and it takes two.
    while ((fat.size() + fatSectors) > fatSectors * (kSector / 4))
        ++fatSectors;
    const quint32 fatStart = quint32(fat.size());
    for (int i = 0; i < fatSectors; ++i)
        fat << kFatSector;
    while (fat.size() < fatSectors * (kSector / 4))
        fat << kFree;
    QByteArray fatBytes;
    for (quint32 v : fat)
        fatBytes += le32(v);
    body += fatBytes;

    QByteArray header(kSector, '\0');
    std::memcpy(header.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    Put16(header, 0x18, 0x003E);
    Put16(header, 0x1A, 0x0003);
    Put16(header, 0x1C, 0xFFFE);
    // Sector sizes as powers of two: 9 stands for 512 and must agree with kSector, 6 for mini
    // sectors of 64.
    Put16(header, 0x1E, 9);
    Put16(header, 0x20, 6);
    Put32(header, 0x2C, quint32(fatSectors));
    Put32(header, 0x30, directoryStart);
    Put32(header, 0x38, kCutoff);
    Put32(header, 0x3C, kEnd);
    Put32(header, 0x44, kEnd);
    // The header has room for 109 FAT sectors and no further list follows, so a file may have at
    // most 109 * 128 = 13952 sectors.
    for (int i = 0; i < 109; ++i)
        Put32(header, 0x4C + 4 * i, i < fatSectors ? fatStart + quint32(i) : kFree);
    return header + body;
}

// Buyer i has the same number and name on both sheets, from the first row on, without headings.
// The counter is written as given, not worked out from the buyers.
QVector<Sheet> RegisterSheets(int buyers, const QString& counter)
{
    Sheet companies{"Компании", {}, {}};
    for (int i = 0; i < buyers; ++i) {
        QStringList row(20);
        row[0] = QString::number(i + 1);
        row[1] = QString("ООО \"Покупатель %1\"").arg(i + 1);
        row[2] = "Москва";
        companies.rows << row;
    }
    Sheet orders{"Заказы", {}, {}};
    for (int i = 0; i < buyers; ++i) {
        QStringList row(13);
        row[0] = QString::number(i + 1);
        row[1] = QString("ООО \"Покупатель %1\"").arg(i + 1);
        row[12] = QString("100%1").arg(i + 1);
        orders.rows << row;
    }
    Sheet count{"Счётчик", {{counter}}, {}};
    return {companies, orders, count};
}

QByteArray Book(const QVector<Sheet>& sheets, const QByteArray& extraGlobals)
{
    return CompoundFile({{"Root Entry", 5, {}, {1}}, {"Workbook", 2, WorkbookStream(sheets, extraGlobals), {}}});
}

qsizetype FindRecord(const QByteArray& stream, quint16 type, qsizetype from)
{
    // `from` must be the start of a record, or body bytes would be read as a header. The result is
    // the header's place; the body begins 4 bytes later.
    for (qsizetype at = from; at + 4 <= stream.size();) {
        const quint16 t = quint16(quint8(stream[at]) | (quint8(stream[at + 1]) << 8));
        const quint16 length = quint16(quint8(stream[at + 2]) | (quint8(stream[at + 3]) << 8));
        if (t == type)
            return at;
        at += 4 + length;
    }
    return -1;
}

}  // namespace xls_craft
