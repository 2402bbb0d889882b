#include "register/Journal.h"

#include "platform/AppError.h"
#include "platform/SystemError.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The file: the magic, then frames. A frame is the payload's length and the first four bytes of
// its SHA-1, then the payload. The first frame holds the workbook's stamp, every later one a record.
const QByteArray kMagic("ODJ1");
constexpr int kFrameHead = 8;

QByteArray checksum(const QByteArray& payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha1).left(4);
}

QByteArray frame(const QByteArray& payload)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << quint32(payload.size());
    out += checksum(payload);
    out += payload;
    return out;
}

// One action: its records in one frame, so that a torn write loses the whole action, never a
// part of it.
QByteArray encode(const QVector<TJournal::Record>& records)
{
    QByteArray payload;
    QDataStream s(&payload, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << quint32(records.size());
    for (const TJournal::Record& r : records)
        s << quint8(r.kind) << r.row << r.value << r.code << r.number << r.cells << r.rows;
    return payload;
}

bool decode(const QByteArray& payload, QVector<TJournal::Record>& records)
{
    QDataStream s(payload);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    s >> count;
    QVector<TJournal::Record> action;
    for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        TJournal::Record r;
        quint8 kind = 0;
        s >> kind >> r.row >> r.value >> r.code >> r.number >> r.cells >> r.rows;
        if (kind < 1 || kind > 4)
            return false;
        r.kind = static_cast<TJournal::Record::Kind>(kind);
        action << r;
    }
    if (s.status() != QDataStream::Ok)
        return false;
    records += action;
    return true;
}

QByteArray encodeStamp(const TJournal::Stamp& stamp)
{
    QByteArray payload;
    QDataStream s(&payload, QIODevice::WriteOnly);
    s << stamp.size << stamp.modifiedMs;
    return payload;
}

TJournal::Stamp decodeStamp(const QByteArray& payload)
{
    TJournal::Stamp stamp;
    QDataStream s(payload);
    s >> stamp.size >> stamp.modifiedMs;
    return stamp;
}

// The payloads of the whole frames at the start of the file, and where the whole part ends.
QVector<QByteArray> wholeFrames(const QByteArray& bytes, qsizetype& end)
{
    QVector<QByteArray> payloads;
    end = 0;
    if (!bytes.startsWith(kMagic))
        return payloads;
    qsizetype at = kMagic.size();
    end = at;
    while (at + kFrameHead <= bytes.size()) {
        QDataStream s(bytes.mid(at, 4));
        quint32 length = 0;
        s >> length;
        if (length > quint32(bytes.size() - at - kFrameHead))
            break;  // torn: the program died while writing it
        const QByteArray payload = bytes.mid(at + kFrameHead, length);
        if (bytes.mid(at + 4, 4) != checksum(payload))
            break;  // damaged
        payloads << payload;
        at += kFrameHead + length;
        end = at;
    }
    return payloads;
}

// Appends and syncs; gives the errno of the failure, 0 when all reached the disk.
int appendSynced(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    const off_t before = ::lseek(fd, 0, SEEK_END);
    qsizetype written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        written += n;
    }
    if (!error && ::fdatasync(fd) != 0)
        error = errno;
    // What did not reach the disk whole is taken back, so the journal stays as it was.
    if (error && before >= 0 && ::ftruncate(fd, before) == 0)
        [[maybe_unused]] const int synced = ::fdatasync(fd);
    ::close(fd);
    return error;
}

// A new file's name reaches the disk with its folder.
void syncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

QString journalFailure(const QString& path, int error)
{
    return QString("Не удалось записать журнал базы данных «%1»: %2.").arg(path, SystemErrorText(error));
}

}  // namespace

bool TJournal::Record::operator==(const Record& o) const
{
    return kind == o.kind && row == o.row && value == o.value && code == o.code && number == o.number &&
           cells == o.cells && rows == o.rows;
}

TJournal::Stamp TJournal::StampOf(const QString& workbookPath)
{
    const QFileInfo info(workbookPath);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

TJournal::TJournal(const QString& workbookPath)
{
    const QFileInfo info(workbookPath);
    path_ = info.absoluteDir().filePath("." + info.fileName() + ".orderdesk-journal");
}

QVector<TJournal::Record> TJournal::Read()
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        wholeEnd_ = 0;
        began_.reset();
        return {};
    }
    const QByteArray bytes = file.readAll();
    file.close();
    qsizetype end = 0;
    const QVector<QByteArray> payloads = wholeFrames(bytes, end);
    QVector<Record> records;
    for (int i = 1; i < payloads.size(); ++i)
        if (!decode(payloads[i], records))
            break;
    began_ = payloads.isEmpty() ? std::nullopt : std::optional<Stamp>(decodeStamp(payloads.front()));
    if (end < bytes.size())
        QFile::resize(path_, end);  // the torn tail never answered: it was never done
    wholeEnd_ = end;
    return records;
}

std::optional<TJournal::Stamp> TJournal::BeganOn()
{
    if (wholeEnd_ < 0)
        Read();
    return began_;
}

bool TJournal::Empty() const { return QFileInfo(path_).size() <= kMagic.size(); }

void TJournal::Append(const Record& record, const Stamp& workbook) { Append(QVector<Record>{record}, workbook); }

void TJournal::Append(const QVector<Record>& action, const Stamp& workbook)
{
    // A torn tail is cut first: a record written after it could never be read back. Once the
    // file has been read whole, only this program writes it, so it is not read again.
    if (wholeEnd_ < 0)
        Read();
    QByteArray bytes;
    const bool fresh = wholeEnd_ <= kMagic.size();
    if (fresh) {
        QFile::remove(path_);
        wholeEnd_ = 0;
        bytes = kMagic + frame(encodeStamp(workbook));
    }
    bytes += frame(encode(action));
    if (const int error = appendSynced(path_, bytes)) {
        if (fresh)
            QFile::remove(path_);
        throw AppError(journalFailure(path_, error));
    }
    if (fresh) {
        syncFolder(path_);
        began_ = workbook;
    }
    wholeEnd_ += bytes.size();
}

void TJournal::Rewrite(const QVector<Record>& records, const Stamp& workbook)
{
    if (records.isEmpty()) {
        Clear();
        return;
    }
    // The new journal is complete on disk before it takes the old one's name: a death in between
    // leaves one of the two whole.
    const QString fresh = path_ + ".new";
    QFile::remove(fresh);
    const QByteArray bytes = kMagic + frame(encodeStamp(workbook)) + frame(encode(records));
    int error = appendSynced(fresh, bytes);
    if (!error && ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path_).constData()) != 0)
        error = errno;
    if (error) {
        QFile::remove(fresh);
        throw AppError(journalFailure(path_, error));
    }
    syncFolder(path_);
    wholeEnd_ = bytes.size();
    began_ = workbook;
}

void TJournal::SetAside(const QString& asidePath)
{
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(asidePath).constData()) != 0)
        throw AppError(QString("Не удалось переименовать журнал базы данных «%1» в «%2»: %3.")
                           .arg(path_, asidePath, SystemErrorText(errno)));
    syncFolder(path_);
    wholeEnd_ = 0;
    began_.reset();
}

void TJournal::Clear()
{
    if (!QFileInfo::exists(path_)) {
        wholeEnd_ = 0;
        began_.reset();
        return;
    }
    const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::ftruncate(fd, 0) == 0 && ::fdatasync(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        throw AppError(QString("Не удалось очистить журнал базы данных «%1»: %2.").arg(path_, SystemErrorText(error)));
    wholeEnd_ = 0;
    began_.reset();
}
