#include "register/BuyerSearch.h"

QString SearchKey(const QString& Text)
{
    QString key = Text.trimmed().toCaseFolded();
    key.replace(QChar(0x0451), QChar(0x0435));  // ё → е
    return key;
}

QStringList FilterBuyers(const QStringList& Names, const QString& Filter)
{
    const QString wanted = SearchKey(Filter);
    if (wanted.isEmpty())
        return Names;
    QStringList found;
    for (const QString& name : Names)
        if (SearchKey(name).contains(wanted))
            found << name;
    return found;
}

bool SameBuyer(const TCompany& New, const TCompany& Known)
{
    const QString inn = New.inn.trimmed();
    if (!inn.isEmpty())
        return inn == Known.inn.trimmed() && New.kpp.trimmed() == Known.kpp.trimmed();
    return !SearchKey(New.name).isEmpty() && SearchKey(New.name) == SearchKey(Known.name);
}
