#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Numbers and dates as text. The windows and the papers are Russian, and the register's texts are
// read by other programs and other managers: both use the Russian formats whatever the locale of
// the machine, so a value never changes with the machine it is written or read on. No function
// here looks at the process's default locale.

// The Russian formats: decimal comma, no-break space grouping, dd.MM.yyyy.
const QLocale& RussianFormats();

// At most 15 significant digits, a decimal comma, no grouping, no trailing zeros and no separator
// for whole values; exponent form (1,5E20) only when the whole part has more than 15 digits or the
// value is below 0.00001. The form the register keeps prices in.
QString FormatGeneral(double value);
// Money: two decimals and grouped thousands ("148 500,50"), as the papers and windows show it.
QString FormatMoney(double value);
// Decimal digits, no grouping.
QString FormatWhole(qint64 value);
// dd.MM.yyyy (05.03.2013), as the register keeps dates and the papers show them.
QString FormatShortDate(const QDate& date);
// A moment as the register keeps when something was recorded: dd.MM.yyyy hh:mm:ss.
QString FormatStamp(const QDateTime& moment);
// The same read back (an invalid moment for anything else), quickly: registers read thousands.
QDateTime ParseStamp(const QString& text);
// Day and month as four digits, day first (0503 for 5 March).
QString FormatDdmm(const QDate& date);

// A decimal whole number with an optional sign that fits in 32 bits; blanks around it allowed.
bool ParseWhole(const QString& text, qint32& value);
// A real number as a manager types it or a register holds it, whatever the locale it was written
// under: a decimal comma or point ("48500,5", "48500.50"), thousands grouped by spaces, no-break
// spaces included ("48 500,00"), an optional sign and exponent. Anything else fails, never 0.
bool ParseReal(const QString& text, double& value);
// Money as a manager types it or a price list holds it, rounded to kopecks. An optional sign;
// thousands grouped by spaces, or by commas or points when the decimals take the other mark
// ("1.234,56", "1,234.56") or groups of three follow one to three digits ("1,234" is 1 234,
// never 1 рубль 23 копейки); no exponent; at most 15 digits, as a number keeps them exactly.
// Rounded: the text held fractions of a kopeck.
enum class TMoneyRead { Ok, NotANumber, TooManyDigits };
TMoneyRead ParseMoney(const QString& text, double& value, bool* rounded = nullptr);
// A date as the register holds it now (dd.MM.yyyy) or held it under other locales' short formats
// (05.03.13, 3/5/13, 05/03/2013, 2013-03-05); two-digit years are of this century.
bool ParseDate(const QString& text, QDate& value);
// A stored date as the windows show it: dd.MM.yyyy as it stands, another locale's short form in
// dd.MM.yyyy, anything else as it stands.
QString ShownDate(const QString& stored);
