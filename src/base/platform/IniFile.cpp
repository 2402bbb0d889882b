#include "platform/IniFile.h"

#include "platform/AppError.h"
#include "platform/Cp1251.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <optional>

namespace {

struct Line {
    QByteArray raw;  // as in the file, line end included
    QString text;    // decoded, line end and surrounding blanks removed
};

// Whether the file's bytes are UTF-8 rather than Windows-1251. A file written by an editor that
// saves UTF-8 (with or without a byte-order mark) would otherwise read as garbage. Cyrillic text in
// Windows-1251 is a run of bytes 0xC0-0xFF, which is never valid UTF-8; text that happens to be
// valid UTF-8 by chance decodes to letters of other scripts. So: UTF-8 when the file is valid
// UTF-8 and starts with a byte-order mark or decodes to at least one Cyrillic letter. A mark before
// Windows-1251 text (an editor added it) is no evidence: the bytes decide.
bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return true;
    for (QChar ch : text)
        if (ch.unicode() >= 0x0400 && ch.unicode() <= 0x04FF)
            return true;
    return false;
}

// Lines end in CR LF, LF or a lone CR (old editors).
QList<Line> readLines(const QString& fileName)
{
    QList<Line> lines;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    QByteArray bytes = f.readAll();
    const bool utf8 = isUtf8(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    auto decode = [&](const QByteArray& b) { return utf8 ? QString::fromUtf8(b) : fromCp1251(b); };
    int start = 0;
    while (start < bytes.size()) {
        int end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArray body = bytes.mid(start, end - start);
        if (end < bytes.size())
            end += (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1;
        QByteArray raw = bytes.mid(start, end - start);
        if (utf8)  // written back in the code page the program keeps its files in
            raw = toCp1251(QString::fromUtf8(raw));
        lines.append({raw, decode(body).trimmed()});
        start = end;
    }
    return lines;
}

bool endsLine(const QByteArray& raw) { return raw.endsWith('\n') || raw.endsWith('\r'); }

std::optional<QString> sectionName(const QString& text)
{
    if (text.startsWith('[')) {
        const int close = text.indexOf(']');
        if (close > 0)
            return text.mid(1, close - 1).trimmed();
    }
    return std::nullopt;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The key of a key=value line, or nothing.
std::optional<QString> keyName(const QString& text)
{
    const int eq = text.indexOf('=');
    if (eq <= 0 || text.startsWith(';'))
        return std::nullopt;
    return text.left(eq).trimmed();
}

struct Found {
    int section = -1;  // index of the section's header line
    int lastKey = -1;  // index of the section's last key line
    int key = -1;      // index of the key's line
};

// The first section of that name and, in it, the first key of that name.
Found find(const QList<Line>& lines, const QString& section, const QString& key)
{
    Found f;
    bool inside = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (auto s = sectionName(lines[i].text)) {
            if (inside)
                break;
            if (sameName(*s, section)) {
                inside = true;
                f.section = i;
                f.lastKey = i;
            }
            continue;
        }
        if (!inside)
            continue;
        if (auto k = keyName(lines[i].text)) {
            f.lastKey = i;
            if (f.key < 0 && sameName(*k, key))
                f.key = i;
        }
    }
    return f;
}

}  // namespace

void WriteWhole(const QString& fileName, const QByteArray& content)
{
    // QSaveFile buffers: a write that fails for want of space only shows at the flush, and
    // commit() alone would rename the short temporary file over the old one. Flush and check
    // before committing, so a failed write leaves the old file as it was.
    QSaveFile out(fileName);
    errno = 0;
    bool ok = out.open(QIODevice::WriteOnly) && out.write(content) == content.size() && out.flush() &&
              out.error() == QFileDevice::NoError;
    int err = errno;
    if (ok) {
        ok = out.commit();
        err = errno;
    } else {
        out.cancelWriting();
    }
    if (!ok)
        throw AppError(QString("Не удалось записать файл «%1»: %2.").arg(fileName, SystemErrorText(err, out.errorString())));
}

TIniFile::TIniFile(const QString& FileName) : fileName_(FileName) {}

QString TIniFile::ReadString(const QString& Section, const QString& Key, const QString& Default) const
{
    const QList<Line> lines = readLines(fileName_);
    const Found f = find(lines, Section, Key);
    if (f.key < 0)
        return Default;
    const QString& text = lines[f.key].text;
    return text.mid(text.indexOf('=') + 1).trimmed();
}

qint32 TIniFile::ReadInteger(const QString& Section, const QString& Key, qint32 Default) const
{
    const QString text = ReadString(Section, Key, QString());
    for (int i = 0; i < text.size(); ++i)
        if (!(text[i].isDigit() && text[i].unicode() < 128) && !(i == 0 && (text[i] == '-' || text[i] == '+')))
            return Default;
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    return ok ? value : Default;
}

void TIniFile::WriteString(const QString& Section, const QString& Key, const QString& Value)
{
    // A sign the code page does not have would be saved as "?" and read back as something else.
    if (fromCp1251(toCp1251(Value)) != Value)
        throw AppError(QString("Значение «%1» параметра %2 в разделе [%3] файла «%4» нельзя сохранить: в нём есть "
                               "знаки, которых нет в кодировке Windows-1251. Замените их.")
                           .arg(Value.left(80), Key, Section, fileName_));
    QList<Line> lines = readLines(fileName_);
    const Found f = find(lines, Section, Key);
    const QByteArray crlf("\r\n");
    auto keyLine = [&](const QString& key) { return toCp1251(key + "=" + Value) + crlf; };
    if (f.key >= 0) {
        // Keep the key as the file spells it and the line's own ending.
        Line& line = lines[f.key];
        const QByteArray ending = line.raw.endsWith("\r\n") ? crlf
                                  : line.raw.endsWith('\n') ? QByteArray("\n")
                                  : line.raw.endsWith('\r') ? QByteArray("\r")
                                                             : crlf;
        const int eq = line.raw.indexOf('=');
        line.raw = line.raw.left(eq + 1) + toCp1251(Value) + ending;
    } else if (f.section >= 0) {
        Line& last = lines[f.lastKey];
        if (!endsLine(last.raw))
            last.raw += crlf;
        lines.insert(f.lastKey + 1, {keyLine(Key), QString()});
    } else {
        if (!lines.isEmpty() && !endsLine(lines.last().raw))
            lines.last().raw += crlf;
        lines.append({toCp1251("[" + Section + "]") + crlf, QString()});
        lines.append({keyLine(Key), QString()});
    }

    QByteArray content;
    for (const Line& line : lines)
        content += line.raw;
    WriteWhole(fileName_, content);
}

void TIniFile::DeleteKey(const QString& Section, const QString& Key)
{
    QList<Line> lines = readLines(fileName_);
    const Found f = find(lines, Section, Key);
    if (f.key < 0)
        return;
    lines.removeAt(f.key);
    QByteArray content;
    for (const Line& line : lines)
        content += line.raw;
    WriteWhole(fileName_, content);
}

void TIniFile::WriteInteger(const QString& Section, const QString& Key, qint32 Value)
{
    WriteString(Section, Key, QString::number(Value));
}
