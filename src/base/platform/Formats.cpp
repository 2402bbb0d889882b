#include "platform/Formats.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const QLocale& RussianFormats()
{
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    return russian;
}

QString FormatGeneral(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? QStringLiteral("0") : QString::number(value);
    // Round to 15 significant digits first: the exponent that decides the form is the rounded one.
    // The C library's decimal separator is the machine's: take the digits around it, not it.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));  // d?dddddddddddddde±XX
    const char* e = std::strchr(buf, 'e');
    QString digits = QString::fromLatin1(buf, 1) + QString::fromLatin1(e - 14, 14);
    const int exponent = std::atoi(e + 1);
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    const QChar point = ',';
    QString text;
    if (exponent >= 15 || exponent < -5) {
        text = digits.left(1);
        if (digits.size() > 1)
            text += point + digits.mid(1);
        text += "E" + QString::number(exponent);
    } else if (exponent < 0) {
        text = "0" + QString(point) + QString(-exponent - 1, '0') + digits;
    } else if (digits.size() <= exponent + 1) {
        text = digits + QString(exponent + 1 - digits.size(), '0');
    } else {
        text = digits.left(exponent + 1) + point + digits.mid(exponent + 1);
    }
    return value < 0 ? "-" + text : text;
}

QString FormatMoney(double value) { return RussianFormats().toString(value, 'f', 2); }

QString FormatWhole(qint64 value) { return QString::number(value); }

QString FormatShortDate(const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

QString FormatStamp(const QDateTime& moment) { return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }

QDateTime ParseStamp(const QString& text)
{
    // By hand: QDateTime's own reading of a format costs more than the rest of a register's row.
    if (text.size() != 19 || text[2] != '.' || text[5] != '.' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return QDateTime();
    const auto number = [&](int at, int length) { return QStringView(text).mid(at, length).toInt(); };
    const QDate date(number(6, 4), number(3, 2), number(0, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

QString FormatDdmm(const QDate& date) { return date.toString(QStringLiteral("ddMM")); }

bool ParseWhole(const QString& text, qint32& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (int i = 0; i < t.size(); ++i) {
        const bool digit = t[i] >= '0' && t[i] <= '9';
        const bool sign = i == 0 && t.size() > 1 && (t[i] == '-' || t[i] == '+');
        if (!digit && !sign)
            return false;
    }
    bool ok = false;
    const qint32 v = t.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

namespace {

// The form the register keeps, by far the most read (the "Заказы" list reads every price): an
// optional minus, digits and at most one decimal comma or point. False for anything else, which
// the full reading below then takes.
bool parsePlainReal(const QString& text, double& value)
{
    char plain[40];
    const int n = int(text.size());
    if (n == 0 || n >= int(sizeof plain))
        return false;
    int digits = 0;
    bool separator = false;
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c >= '0' && c <= '9') {
            plain[i] = char(c.unicode());
            ++digits;
        } else if ((c == ',' || c == '.') && !separator) {
            plain[i] = '.';
            separator = true;
        } else if (c == '-' && i == 0) {
            plain[i] = '-';
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    // Not strtod: it follows the C library's locale.
    double v = 0;
    const auto [end, error] = std::from_chars(plain, plain + n, v);
    if (error != std::errc() || end != plain + n || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

}  // namespace

bool ParseReal(const QString& text, double& value)
{
    if (parsePlainReal(text, value))
        return true;
    // Spaces of any kind group thousands only between digits: "48 500,00", not "4 8" nor "1 ,5".
    static const QRegularExpression form(QStringLiteral(
        "^[+-]?\\d{1,3}(?:[ \\x{00A0}\\x{202F}\\x{2009}]\\d{3})*(?:[.,]\\d+)?(?:[eE][+-]?\\d+)?$|"
        "^[+-]?(?:\\d+(?:[.,]\\d*)?|[.,]\\d+)(?:[eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return false;
    QString plain;
    plain.reserve(t.size());
    for (QChar c : t) {
        if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009))
            continue;
        plain += c == ',' ? QChar('.') : c;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParseDate(const QString& text, QDate& value)
{
    // dd.MM.yyyy, the form the register keeps, without the pattern below.
    if (text.size() == 10 && text[2] == '.' && text[5] == '.') {
        bool ok[3] = {false, false, false};
        const QDate date(text.mid(6, 4).toInt(&ok[0]), text.mid(3, 2).toInt(&ok[1]), text.left(2).toInt(&ok[2]));
        if (ok[0] && ok[1] && ok[2] && date.isValid() && text[0].isDigit() && text[3].isDigit() && text[6].isDigit()) {
            value = date;
            return true;
        }
    }
    static const QRegularExpression form(QStringLiteral("^(\\d{1,4})([./-])(\\d{1,2})\\2(\\d{1,4})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const int a = m.captured(1).toInt(), b = m.captured(3).toInt(), c = m.captured(4).toInt();
    const QChar separator = m.captured(2).at(0);
    const int yearDigits = m.captured(4).size();
    auto fullYear = [](int year, int digits) { return digits <= 2 ? 2000 + year : year; };
    QDate date;
    if (separator == '-') {
        if (m.captured(1).size() == 4)  // 2013-03-05
            date = QDate(a, b, c);
    } else if (m.captured(1).size() > 2 || (yearDigits != 2 && yearDigits != 4)) {
        return false;
    } else if (separator == '.') {  // 05.03.2013, 05.03.13
        date = QDate(fullYear(c, yearDigits), b, a);
    } else if (a > 12) {  // 17/12/2026: day first whatever the year's length
        date = QDate(fullYear(c, yearDigits), b, a);
    } else if (b > 12 || yearDigits == 2) {  // 12/17/26, 3/5/13: the American short date
        date = QDate(fullYear(c, yearDigits), a, b);
    } else {  // 05/03/2013: the British and French short date
        date = QDate(c, b, a);
    }
    if (!date.isValid())
        return false;
    value = date;
    return true;
}

QString ShownDate(const QString& stored)
{
    // The register's own form, the usual case, is not formatted again: the list shows thousands.
    if (stored.size() == 10 && stored[2] == '.' && stored[5] == '.')
        return stored;
    QDate date;
    return ParseDate(stored, date) ? FormatShortDate(date) : stored;
}

namespace {

// Digits in threes after one to three: what thousands grouped by `mark` look like.
bool groupedInThrees(const QString& digits, QChar mark)
{
    const QStringList groups = digits.split(mark);
    if (groups.size() < 2 || groups[0].isEmpty() || groups[0].size() > 3 || groups[0].startsWith('0'))
        return false;
    for (int i = 1; i < groups.size(); ++i)
        if (groups[i].size() != 3)
            return false;
    return true;
}

}  // namespace

TMoneyRead ParseMoney(const QString& text, double& value, bool* rounded)
{
    QString t = text.trimmed();
    const bool negative = t.startsWith('-');
    if (negative || t.startsWith('+'))
        t.remove(0, 1);
    // Spaces group thousands only between digits, as ParseReal reads them.
    static const QRegularExpression spaced(QStringLiteral("^\\d{1,3}(?:[ \\x{00A0}\\x{202F}\\x{2009}]\\d{3})+(?:[.,]\\d+)?$"));
    const bool spaces = t.contains(QRegularExpression(QStringLiteral("[ \\x{00A0}\\x{202F}\\x{2009}]")));
    if (spaces && !spaced.match(t).hasMatch())
        return TMoneyRead::NotANumber;
    t.remove(QRegularExpression(QStringLiteral("[ \\x{00A0}\\x{202F}\\x{2009}]")));
    static const QRegularExpression plain(QStringLiteral("^[0-9]*(?:[.,][0-9]*)*$"));
    if (t.isEmpty() || !plain.match(t).hasMatch() || !t.contains(QRegularExpression("[0-9]")))
        return TMoneyRead::NotANumber;
    const qsizetype commas = t.count(','), points = t.count('.');
    QString whole = t, fraction;
    if (commas > 0 && points > 0) {
        // The mark that comes last is the decimal one; the other groups thousands.
        const QChar decimal = t.lastIndexOf(',') > t.lastIndexOf('.') ? QChar(',') : QChar('.');
        const QChar group = decimal == ',' ? QChar('.') : QChar(',');
        if (t.count(decimal) != 1)
            return TMoneyRead::NotANumber;
        whole = t.section(decimal, 0, 0);
        fraction = t.section(decimal, 1);
        if (!groupedInThrees(whole, group))
            return TMoneyRead::NotANumber;
        whole.remove(group);
    } else if (commas + points > 0) {
        const QChar mark = commas > 0 ? QChar(',') : QChar('.');
        if (!spaces && groupedInThrees(t, mark)) {
            whole = QString(t).remove(mark);  // "1,234", "1.234.567": thousands
        } else if (commas + points == 1) {
            whole = t.section(mark, 0, 0);
            fraction = t.section(mark, 1);
        } else {
            return TMoneyRead::NotANumber;
        }
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return TMoneyRead::NotANumber;
    QString digits = whole + fraction;
    while (digits.size() > 1 && digits.startsWith('0'))
        digits.remove(0, 1);
    if (digits.size() > 15)
        return TMoneyRead::TooManyDigits;
    // Kopecks from the digits themselves, half up: a double's nearest value of "1234,565" lies
    // below it.
    const qint64 rubles = whole.isEmpty() ? 0 : whole.toLongLong();
    const QString cents = (fraction + "00").left(2);
    qint64 kopecks = rubles * 100 + cents.toLongLong();
    if (fraction.size() > 2 && fraction[2] >= '5')
        ++kopecks;
    if (rounded)
        *rounded = fraction.size() > 2 && fraction.mid(2).contains(QRegularExpression("[1-9]"));
    value = double(negative ? -kopecks : kopecks) / 100;
    if (value == 0)
        value = 0;  // no "-0,00"
    return TMoneyRead::Ok;
}
