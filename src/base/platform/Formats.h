#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Numbers and dates as text, in the user's regional settings: the locale given, by default Qt's
// default locale (the system's, or Russian where the system has none). The program sets no format
// of its own.

// At most 15 significant digits, the regional decimal separator, no grouping, no trailing zeros
// and no separator for whole values; exponent form (1,5E20) only when the whole part has more
// than 15 digits or the value is below 0.00001.
QString FormatGeneral(double value, const QLocale& locale = QLocale());
// Money as an invoice shows the sum to pay: two decimals and the regional thousands grouping
// ("163 282,50" under Russian settings).
QString FormatMoney(double value, const QLocale& locale = QLocale());
// Decimal digits, no grouping.
QString FormatWhole(qint64 value);
// The regional short date (05.03.2013 under Russian settings).
QString FormatShortDate(const QDate& date, const QLocale& locale = QLocale());
// Day and month as four digits, day first (0503 for 5 March).
QString FormatDdmm(const QDate& date);

// A decimal whole number with an optional sign that fits in 32 bits; blanks around it allowed.
bool ParseWhole(const QString& text, qint32& value);
// A real number written with the regional decimal separator (the other separator, grouping and
// anything that is not a finite number fail); blanks around it allowed.
bool ParseReal(const QString& text, double& value, const QLocale& locale = QLocale());
