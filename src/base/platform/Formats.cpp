#include "platform/Formats.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

QString FormatGeneral(double value, const QLocale& locale)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? QStringLiteral("0") : QString::number(value);
    // Round to 15 significant digits first: the exponent that decides the form is the rounded one.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));  // d.dddddddddddddde±XX
    QString digits = QString::fromLatin1(buf, 1) + QString::fromLatin1(buf + 2, 14);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    const QString point = locale.decimalPoint();
    QString text;
    if (exponent >= 15 || exponent < -5) {
        text = digits.left(1);
        if (digits.size() > 1)
            text += point + digits.mid(1);
        text += "E" + QString::number(exponent);
    } else if (exponent < 0) {
        text = "0" + point + QString(-exponent - 1, '0') + digits;
    } else if (digits.size() <= exponent + 1) {
        text = digits + QString(exponent + 1 - digits.size(), '0');
    } else {
        text = digits.left(exponent + 1) + point + digits.mid(exponent + 1);
    }
    return value < 0 ? "-" + text : text;
}

QString FormatMoney(double value, const QLocale& locale) { return locale.toString(value, 'f', 2); }

QString FormatWhole(qint64 value) { return QString::number(value); }

QString FormatShortDate(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, QLocale::ShortFormat);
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

bool ParseReal(const QString& text, double& value, const QLocale& regional)
{
    const QString t = text.trimmed();
    QLocale locale = regional;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}
