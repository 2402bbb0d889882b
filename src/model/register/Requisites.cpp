/*
 * Checks a company's requisites in two stages: first the length and characters, then the control
 * digits where a field has them. The arithmetic helpers read fixed positions and turn characters
 * into numbers without checking them, so CheckRequisites calls them only once allDigits has passed
 * the same trimmed text. Findings are gathered in field order rather than stopping at the first,
 * and an empty list means nothing was found.
 */
#include "register/Requisites.h"

#include <QRegularExpression>

namespace {

bool allDigits(const QString& s, int count)
{
    if (s.size() != count)
        return false;
    // QChar::isDigit also accepts digits of other scripts; the bound at '9' leaves only ASCII
    // ones, so digit() gives 0 to 9.
    for (QChar c : s)
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    return true;
}

int digit(const QString& s, int i) { return s[i].unicode() - '0'; }

// The control digit of an INN: the weighted sum of the digits before it, modulo 11, modulo 10.
int innControl(const QString& s, int count, const int* weights)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += digit(s, i) * weights[i];
    return sum % 11 % 10;
}

// Needs 10 or 12 digits: any length but 10 is read as 12. For 1234567894 the weighted sum is 279
// and 279 % 11 = 4, the last digit. The longer form has two control digits, the second computed
// over the first as well.
bool innValid(const QString& s)
{
    static const int w10[] = {2, 4, 10, 3, 5, 9, 4, 6, 8};
    static const int w11[] = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    static const int w12[] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    if (s.size() == 10)
        return innControl(s, 9, w10) == digit(s, 9);
    return innControl(s, 10, w11) == digit(s, 10) && innControl(s, 11, w12) == digit(s, 11);
}

// The remainder of a long number by a small divisor, digit by digit (15 digits fit in 64 bits,
// but this needs no care for that).
int remainder(const QString& digits, int count, int divisor)
{
    int r = 0;
    for (int i = 0; i < count; ++i)
        r = (r * 10 + digit(digits, i)) % divisor;
    return r;
}

// A bank account's control key: 23 digits (3 of the BIK, then the 20 of the account) weighted
// 7, 1, 3 over and over; the sum of the products' last digits ends in 0.
bool accountKeyValid(const QString& prefix, const QString& account)
{
    static const int weights[] = {7, 1, 3};
    const QString all = prefix + account;
    int sum = 0;
    // The % 10 applies to each product, not to the weight: digit 8 with weight 7 gives 56 and adds
    // 6.
    for (int i = 0; i < all.size(); ++i)
        sum += digit(all, i) * weights[i % 3] % 10;
    return sum % 10 == 0;
}

}  // namespace

QVector<TRequisiteWarning> CheckRequisites(const TCompany& c)
{
    QVector<TRequisiteWarning> warnings;
    const auto warn = [&](const char* field, const QString& reason) { warnings.push_back({field, reason}); };

    const QString inn = c.inn.trimmed();
    if (!inn.isEmpty()) {
        if (!allDigits(inn, 10) && !allDigits(inn, 12))
            warn("inn", "ИНН должен состоять из 10 цифр (организация) или 12 цифр (предприниматель).");
        else if (!innValid(inn))
            warn("inn", "ИНН: контрольная цифра не сходится — вероятно, опечатка.");
    }
    const QString kpp = c.kpp.trimmed();
    static const QRegularExpression kppForm("^\\d{4}[\\dA-Z]{2}\\d{3}$");
    if (!kpp.isEmpty() && !kppForm.match(kpp).hasMatch())
        warn("kpp", "КПП должен состоять из 9 знаков: 4 цифры, 2 цифры или заглавные латинские буквы, 3 цифры.");
    const QString ogrn = c.ogrn.trimmed();
    if (!ogrn.isEmpty()) {
        // The length chooses the divisor, 11 or 13. A remainder can have two digits, so its last
        // one is compared: 10 stands for control digit 0.
        if (allDigits(ogrn, 13)) {
            if (remainder(ogrn, 12, 11) % 10 != digit(ogrn, 12))
                warn("ogrn", "ОГРН: контрольная цифра не сходится — вероятно, опечатка.");
        } else if (allDigits(ogrn, 15)) {
            if (remainder(ogrn, 14, 13) % 10 != digit(ogrn, 14))
                warn("ogrn", "ОГРНИП: контрольная цифра не сходится — вероятно, опечатка.");
        } else {
            warn("ogrn", "ОГРН должен состоять из 13 цифр (ОГРНИП предпринимателя — из 15).");
        }
    }
    const QString bik = c.bik.trimmed();
    // Kept for the account checks below: without a well-formed BIK their key can't be computed, so
    // only their form is checked.
    const bool bikValid = allDigits(bik, 9);
    if (!bik.isEmpty() && !bikValid)
        warn("bik", "БИК должен состоять из 9 цифр.");
    const QString account = c.settlement_account.trimmed();
    if (!account.isEmpty()) {
        if (!allDigits(account, 20))
            warn("settlement_account", "Расчётный счёт должен состоять из 20 цифр.");
        else if (bikValid && !accountKeyValid(bik.right(3), account))
            warn("settlement_account", "Расчётный счёт не сходится с БИК по контрольному ключу — проверьте счёт и БИК.");
    }
    const QString ks = c.ks.trimmed();
    // This key takes another prefix than the settlement account's: for BIK 012345678 that one uses
    // 678, this one 045.
    if (!ks.isEmpty()) {
        if (!allDigits(ks, 20))
            warn("ks", "Корреспондентский счёт должен состоять из 20 цифр.");
        else if (bikValid && !accountKeyValid("0" + bik.mid(4, 2), ks))
            warn("ks", "Корреспондентский счёт не сходится с БИК по контрольному ключу — проверьте счёт и БИК.");
    }
    return warnings;
}
