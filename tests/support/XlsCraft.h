#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Workbooks made byte by byte, to give the program's reader exactly the file a test means: an
// .xls book's records, and the compound file around them. Nothing here needs an office.
namespace xls_craft {

QByteArray Record(quint16 Type, const QByteArray& Body);

struct Sheet {
    QString name;
    QVector<QStringList> rows;  // texts; an empty text is no cell
    QByteArray before;          // records put between the sheet's BOF and its DIMENSIONS
};

// A BIFF8 workbook stream: the globals (the sheets' list, the shared texts, ExtraGlobals before
// their end), then each sheet's records.
QByteArray WorkbookStream(const QVector<Sheet>& Sheets, const QByteArray& ExtraGlobals = {});

// An entry of a compound file's directory: a storage (type 1) or a stream (type 2) with its
// bytes; Children are the indexes of the entries under it. Entry 0 is the root (type 5).
struct Entry {
    QString name;
    quint8 type = 2;
    QByteArray data;
    QVector<int> children;
};
// A compound file of 512-byte sectors with the entries in the directory in the order given;
// every stream is kept in regular sectors (padded to the mini-stream cutoff).
QByteArray CompoundFile(const QVector<Entry>& Entries);

// A register of three sheets (buyers, order rows, the counter) as one compound file.
QVector<Sheet> RegisterSheets(int Buyers, const QString& Counter);
QByteArray Book(const QVector<Sheet>& Sheets, const QByteArray& ExtraGlobals = {});

// Where the first record of this type begins in the stream, from `from`; -1 when there is none.
qsizetype FindRecord(const QByteArray& Stream, quint16 Type, qsizetype From = 0);

void Put16(QByteArray& Bytes, qsizetype At, quint16 Value);
void Put32(QByteArray& Bytes, qsizetype At, quint32 Value);

}  // namespace xls_craft
