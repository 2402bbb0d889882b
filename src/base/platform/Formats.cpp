#include "platform/Formats.h"

#include <QRegularExpression>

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

bool ParseReal(const QString& text, double& value)
{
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
