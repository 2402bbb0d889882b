#include "register/workbook/Journal.h"

#include "platform/AppError.h"
#include "platform/FileReplace.h"
#include "platform/SystemError.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The file: the magic, then frames. A frame is the payload's length and the first four bytes of
// its SHA-1, then the payload. The first frame holds the workbook's stamp, every later one an
// action's records, or the stamp of a store about to replace the workbook (marked by a count that
// no action has).
const QByteArray kMagic("ODJ1");
constexpr int kFrameHead = 8;
constexpr quint32 kStoreMark = 0xFFFFFFFF;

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
    // Who made the action, after its records: a journal of an older version has none there, and
    // an older version reading this one stops before it.
    for (const TJournal::Record& r : records)
        s << r.manager;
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
        if (kind < 1 || kind > quint8(TJournal::Record::Kind::ShipmentPut))
            return false;
        r.kind = static_cast<TJournal::Record::Kind>(kind);
        action << r;
    }
    for (TJournal::Record& r : action)
        if (!s.atEnd())
            s >> r.manager;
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

QByteArray encodeStoreMark(const TJournal::Stamp& stamp)
{
    QByteArray payload;
    QDataStream s(&payload, QIODevice::WriteOnly);
    s << kStoreMark;
    return payload + encodeStamp(stamp);
}

bool isStoreMark(const QByteArray& payload)
{
    QDataStream s(payload);
    quint32 count = 0;
    s >> count;
    return count == kStoreMark;
}

enum class FrameState { Whole, Damaged, Torn };

// The frame at `at`: whole (its payload, and where the next one begins), damaged (all its bytes
// are there, the checksum says they are not what was written; `next` is past it), or torn (the
// file ends before the length it declares: the program died while writing it).
FrameState frameAt(const QByteArray& bytes, qsizetype at, QByteArray& payload, qsizetype& next)
{
    if (at + kFrameHead > bytes.size())
        return FrameState::Torn;
    QDataStream s(bytes.mid(at, 4));
    quint32 length = 0;
    s >> length;
    if (length > quint32(bytes.size() - at - kFrameHead))
        return FrameState::Torn;
    payload = bytes.mid(at + kFrameHead, length);
    next = at + kFrameHead + length;
    if (bytes.mid(at + 4, 4) == checksum(payload))
        return FrameState::Whole;
    // A file the system lengthened but whose bytes never reached the disk reads as zeros: a torn
    // write too.
    if (std::all_of(payload.cbegin(), payload.cend(), [](char c) { return c == 0; }))
        return FrameState::Torn;
    return FrameState::Damaged;
}

// One frame as read: its payload, or damage in its place.
struct Frame {
    QByteArray payload;
    bool damaged = false;
};

// The frames of the file from `first`, in order, and where the whole part ends. A frame whose bytes are all
// there but do not check out is damage (a bad sector, a flipped bit), kept in its place in the
// list. A frame that runs past the end of the file with a whole one after it is damage too (its
// length was hit): the next whole frame is found byte by byte. One with nothing whole after it is
// a torn tail: the program died while writing it, and the whole part ends before it.
QVector<Frame> readFrames(const QByteArray& bytes, qsizetype first, qsizetype& end)
{
    QVector<Frame> frames;
    qsizetype at = first;
    end = at;
    while (at < bytes.size()) {
        QByteArray payload;
        qsizetype next = 0;
        const FrameState state = frameAt(bytes, at, payload, next);
        if (state != FrameState::Torn) {
            frames << Frame{state == FrameState::Whole ? payload : QByteArray(), state == FrameState::Damaged};
            at = end = next;
            continue;
        }
        qsizetype found = at + 1;
        while (found < bytes.size() && frameAt(bytes, found, payload, next) != FrameState::Whole)
            ++found;
        if (found >= bytes.size())
            break;  // a torn tail
        frames << Frame{QByteArray(), true};
        at = found;
    }
    return frames;
}

// One action as the manager knows it.
QString describe(const QVector<TJournal::Record>& action)
{
    using Kind = TJournal::Record::Kind;
    QStringList parts;
    for (const TJournal::Record& r : action) {
        switch (r.kind) {
        case Kind::BuyerAdded:
            parts << QString("покупатель «%1» (строка %2)").arg(r.cells.value(1)).arg(r.row);
            break;
        case Kind::CounterSet:
            parts << QString("счётчик заказов %1").arg(r.value);
            break;
        case Kind::OrderRowsWritten:
            parts << QString("заказ № %1 сохранён").arg(r.code);
            break;
        case Kind::OrderRowsDeleted:
            parts << QString("строки заказа № %1 удалены").arg(r.code);
            break;
        case Kind::ProductsPut:
            parts << QString("товары в каталоге: %1").arg(r.rows.size());
            break;
        case Kind::ProductsRemoved:
            parts << QString("товары удалены из каталога: %1").arg(r.cells.size());
            break;
        case Kind::BuyerRowSet:
            parts << (r.cells.isEmpty() ? QString("покупатель «%1» удалён").arg(r.rows.value(0).value(1))
                                        : QString("покупатель «%1» изменён (строка %2)").arg(r.cells.value(1)).arg(r.row));
            break;
        case Kind::OrdersPointed:
            parts << QString("заказов отнесено к покупателю «%1»: %2").arg(r.cells.value(0)).arg(r.rows.size());
            break;
        case Kind::PaymentPut:
            parts << (r.rows.isEmpty() ? QString("оплата по документу № %1 удалена").arg(r.code.section('|', 0, 0))
                                       : QString("оплат внесено: %1").arg(r.rows.size()));
            break;
        case Kind::ShipmentPut:
            parts << QString("отгрузка № %1 записана").arg(r.code.section('|', 0, 0));
            break;
        }
    }
    return parts.join(", ");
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

QString journalFailure(const QString& path, int error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QString("Папка базы данных «%1» не найдена: её удалили, переименовали или отключили. Действие не "
                       "сохранено. Верните папку на место; при закрытии программа сохранит всё, что есть в базе, в "
                       "отдельный файл и скажет где.")
            .arg(folder);
    return QString("Не удалось записать журнал базы данных «%1»: %2.").arg(path, SystemErrorText(error));
}

}  // namespace

bool TJournal::Record::operator==(const Record& o) const
{
    return kind == o.kind && row == o.row && value == o.value && code == o.code && number == o.number &&
           cells == o.cells && rows == o.rows && manager == o.manager;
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
    damage_.clear();
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        wholeEnd_ = 0;
        began_.reset();
        stampLost_ = false;
        stores_.clear();
        return {};
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // A file that does not begin as a journal had its first bytes hit, or lost its beginning
    // (an older version went on writing actions to a journal removed under it): its frames are
    // read all the same, none taken for the stamp.
    QByteArray first;
    qsizetype afterFirst = 0;
    // Only the mark hit: the stamp stands whole after it.
    const bool markHit = !bytes.startsWith(kMagic) &&
                         frameAt(bytes, kMagic.size(), first, afterFirst) == FrameState::Whole;
    const bool headed = bytes.startsWith(kMagic) || markHit;
    qsizetype end = 0;
    const QVector<Frame> frames = readFrames(bytes, headed ? kMagic.size() : 0, end);
    QVector<Record> records;
    // Each frame's action, to name the neighbours of a damaged one; the frames that are damaged.
    QVector<QVector<Record>> actions(frames.size());
    QVector<int> damaged;
    stores_.clear();
    began_.reset();
    stampLost_ = !headed && !bytes.isEmpty();
    const int firstAction = headed ? 1 : 0;
    for (int i = 0; i < frames.size(); ++i) {
        if (frames[i].damaged) {
            // A damaged first frame is the workbook's stamp, not an action: the journal cannot
            // tell whether the workbook changed since, and its actions are applied all the same
            // (applying one twice does no harm), rather than asking a question the damage made up.
            if (i < firstAction)
                stampLost_ = true;
            damaged << i;
            continue;
        }
        if (i < firstAction) {
            began_ = decodeStamp(frames[i].payload);
            continue;
        }
        if (isStoreMark(frames[i].payload)) {
            stores_ << decodeStamp(frames[i].payload.mid(4));
            continue;
        }
        if (!decode(frames[i].payload, actions[i])) {
            damaged << i;
            continue;
        }
        records += actions[i];
    }
    // A file that does not begin as a journal was hit there, or is not one: said, and kept aside.
    if (!damaged.isEmpty() || stampLost_ || markHit)
        ReportDamage(bytes, damaged, actions, firstAction, records.isEmpty() && !headed);
    if (end < bytes.size())
        QFile::resize(path_, end);  // the torn tail never answered: it was never done
    wholeEnd_ = end;
    return records;
}

void TJournal::ReportDamage(const QByteArray& bytes, const QVector<int>& damaged,
                            const QVector<QVector<Record>>& actions, int firstAction, bool unreadable)
{
    // The evidence stays: the journal as found, beside it.
    const QString aside = path_ + "." + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".bak";
    QFile copy(aside);
    const bool kept = copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.flush();
    copy.close();
    QStringList lost;
    for (int at : damaged) {
        if (at < firstAction)
            continue;  // the stamp: no action of the manager's
        // The action lost stood between the whole ones around it.
        QString after, then;
        for (int i = at - 1; i >= firstAction && after.isEmpty(); --i)
            after = describe(actions.value(i));
        for (int i = at + 1; i < actions.size() && then.isEmpty(); ++i)
            then = describe(actions.value(i));
        lost << (after.isEmpty() ? QString("действие в начале журнала") : QString("действие после «%1»").arg(after)) +
                    (then.isEmpty() ? QString(" (последнее в журнале)") : QString(", перед «%1»").arg(then));
    }
    const QString keptText = kept ? QString(" Журнал, каким он был, сохранён в файле «%1».").arg(aside) : QString();
    if (unreadable) {
        damage_ = QString("Журнал базы данных «%1» не читается: в нём нет ни одной целой записи, и действия, которые "
                          "в нём были, в базу не внесены. Проверьте последние заказы и покупателей.%2")
                      .arg(path_, keptText);
        return;
    }
    if (lost.isEmpty()) {
        damage_ = QString("Журнал базы данных «%1» повреждён в начале, где записано, каким был файл базы. Все его "
                          "действия внесены в базу.%2")
                      .arg(path_, keptText);
        return;
    }
    damage_ = QString("Журнал базы данных «%1» повреждён (повреждённых записей: %2). Все остальные действия внесены "
                      "в базу, а эти — нет:\n%3\nПроверьте эти заказы и покупателей и при необходимости введите их "
                      "снова.%4")
                  .arg(path_)
                  .arg(lost.size())
                  .arg("— " + lost.join(";\n— ") + ".")
                  .arg(keptText);
}

std::optional<TJournal::Stamp> TJournal::BeganOn()
{
    if (wholeEnd_ < 0)
        Read();
    return began_;
}

bool TJournal::Accepts(const Stamp& workbook)
{
    if (wholeEnd_ < 0)
        Read();
    return stampLost_ || (began_ && *began_ == workbook) || stores_.contains(workbook);
}

void TJournal::MarkStore(const Stamp& coming)
{
    if (wholeEnd_ < 0)
        Read();
    if (wholeEnd_ <= kMagic.size())
        return;  // nothing in it waits for the store
    const QByteArray bytes = frame(encodeStoreMark(coming));
    if (const int error = appendSynced(path_, bytes))
        throw AppError(journalFailure(path_, error));
    wholeEnd_ += bytes.size();
    stores_ << coming;
}

bool TJournal::Intact() const
{
    // Only this program writes the journal once it was read: a file shorter than what was
    // written, or gone, was removed or cut by another hand.
    return wholeEnd_ <= kMagic.size() || QFileInfo(path_).size() >= wholeEnd_;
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
        SyncFolderOf(path_);
        began_ = workbook;
        stampLost_ = false;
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
    if (!error)
        error = ReplaceFileSynced(fresh, path_);
    if (error) {
        QFile::remove(fresh);
        throw AppError(journalFailure(path_, error));
    }
    wholeEnd_ = bytes.size();
    began_ = workbook;
    stampLost_ = false;
    stores_.clear();
}

void TJournal::SetAside(const QString& asidePath)
{
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(asidePath).constData()) != 0)
        throw AppError(QString("Не удалось переименовать журнал базы данных «%1» в «%2»: %3.")
                           .arg(path_, asidePath, SystemErrorText(errno)));
    SyncFolderOf(path_);
    wholeEnd_ = 0;
    began_.reset();
    stampLost_ = false;
    stores_.clear();
}

void TJournal::Clear()
{
    if (!QFileInfo::exists(path_)) {
        wholeEnd_ = 0;
        began_.reset();
        stampLost_ = false;
        stores_.clear();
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
    stampLost_ = false;
    stores_.clear();
}
