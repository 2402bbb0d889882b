/*
 * Reads and writes settings in an ini file encoded in code page 1251. Nothing but the file name is
 * kept between calls: each read or write loads the file into lines and lets find locate the
 * section and key. A line carries its original bytes beside the decoded text, so a write touches
 * the lines it has to and puts the others back byte for byte. Section and key names are compared
 * without regard to case, and the first match counts.
 */
#include "platform/IniFile.h"

#include "platform/AppError.h"
#include "platform/Cp1251.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

#include <optional>

namespace {

struct Line {
    QByteArray raw;  // as in the file, line end included
    QString text;    // decoded, line end and surrounding blanks removed
};

QList<Line> readLines(const QString& fileName)
{
    QList<Line> lines;
    QFile f(fileName);
    // A file that cannot be opened reads as empty: readers get their defaults, and WriteString
    // starts from no lines.
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray bytes = f.readAll();
    int start = 0;
    while (start < bytes.size()) {
        int end = bytes.indexOf('\n', start);
        // The line break belongs to its line; a last line without one takes the rest of the bytes.
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray raw = bytes.mid(start, end - start);
        QByteArray body = raw;
        while (body.endsWith('\n') || body.endsWith('\r'))
            body.chop(1);
        lines.append({raw, fromCp1251(body).trimmed()});
        start = end;
    }
    return lines;
}

std::optional<QString> sectionName(const QString& text)
{
    if (text.startsWith('[')) {
        // Text after the bracket is ignored: [ Main ] x names the section Main.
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
    // The first equals sign divides, so a value may contain more of them. A line that starts with
    // one has no key, and a leading semicolon marks a comment.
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
            // The next header ends the search, so a second section of the same name is not looked
            // at.
            if (inside)
                break;
            if (sameName(*s, section)) {
                inside = true;
                f.section = i;
                // Starting at the header lets a section without keys take its first one right
                // below it.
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

TIniFile::TIniFile(const QString& FileName) : fileName_(FileName) {}

QString TIniFile::ReadString(const QString& Section, const QString& Key, const QString& Default) const
{
    const QList<Line> lines = readLines(fileName_);
    const Found f = find(lines, Section, Key);
    // Default is for a missing key; a key with nothing after its equals sign gives an empty
    // string.
    if (f.key < 0)
        return Default;
    const QString& text = lines[f.key].text;
    return text.mid(text.indexOf('=') + 1).trimmed();
}

qint32 TIniFile::ReadInteger(const QString& Section, const QString& Key, qint32 Default) const
{
    const QString text = ReadString(Section, Key, QString());
    // ASCII digits and a sign in front pass: 12px gives Default, +5 gives 5. An empty text or a
    // number too large for 32 bits gets through this loop but fails in toInt, which also leads to
    // Default.
    for (int i = 0; i < text.size(); ++i)
        if (!(text[i].isDigit() && text[i].unicode() < 128) && !(i == 0 && (text[i] == '-' || text[i] == '+')))
            return Default;
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    return ok ? value : Default;
}

void TIniFile::WriteString(const QString& Section, const QString& Key, const QString& Value)
{
    QList<Line> lines = readLines(fileName_);
    const Found f = find(lines, Section, Key);
    const QByteArray crlf("\r\n");
    auto keyLine = [&](const QString& key) { return toCp1251(key + "=" + Value) + crlf; };
    if (f.key >= 0) {
        // Keep the key as the file spells it and the line's own ending.
        Line& line = lines[f.key];
        const QByteArray ending = line.raw.endsWith("\r\n") ? crlf : line.raw.endsWith('\n') ? QByteArray("\n") : crlf;
        // Sought in raw, because text has lost its leading blanks and its positions may differ.
        // Code page 1251 uses one byte per character, so this byte cannot be part of another one.
        const int eq = line.raw.indexOf('=');
        line.raw = line.raw.left(eq + 1) + toCp1251(Value) + ending;
    } else if (f.section >= 0) {
        Line& last = lines[f.lastKey];
        // Without a break at its end this line would run together with the new one.
        if (!last.raw.endsWith('\n'))
            last.raw += crlf;
        // The new key goes below the last one, ahead of blank lines and comments that close the
        // section. Its text can stay empty, since the lines are not searched again.
        lines.insert(f.lastKey + 1, {keyLine(Key), QString()});
    } else {
        if (!lines.isEmpty() && !lines.last().raw.endsWith('\n'))
            lines.last().raw += crlf;
        lines.append({toCp1251("[" + Section + "]") + crlf, QString()});
        lines.append({keyLine(Key), QString()});
    }

    // QSaveFile collects the output in a temporary file and replaces the old one at commit, so a
    // failed write leaves the former settings in place.
    QSaveFile out(fileName_);
    bool ok = out.open(QIODevice::WriteOnly);
    for (int i = 0; ok && i < lines.size(); ++i)
        ok = out.write(lines[i].raw) == lines[i].raw.size();
    if (!ok || !out.commit())
        throw AppError(QString("Не удалось записать файл настроек «%1»: %2").arg(fileName_, out.errorString()));
}

void TIniFile::WriteInteger(const QString& Section, const QString& Key, qint32 Value)
{
    WriteString(Section, Key, QString::number(Value));
}
