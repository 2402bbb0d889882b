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

QStringList BuyerNamesIn(const QVector<QStringList>& Rows)
{
    QStringList names;
    for (const QStringList& row : Rows) {
        const QString name = row.value(1);
        if (name.isEmpty())
            break;
        names << name;
    }
    return names;
}

std::optional<TCompany> FindBuyerIn(const QVector<QStringList>& Rows, const QString& Name)
{
    const int index = BuyerNamesIn(Rows).indexOf(Name);
    if (index < 0)
        return std::nullopt;
    TCompany buyer;
    buyer.FromRegisterRow(Rows[index]);
    return buyer;
}

std::optional<TKnownBuyer> FindSameBuyerIn(const QVector<QStringList>& Rows, const TCompany& Buyer)
{
    // Only the fields that tell a buyer are read of each row: at 20,000 buyers a whole record a
    // row took as long as the rest of the action.
    static const int nameAt = TCompany::RegisterIndexOf(&TCompany::name);
    static const int innAt = TCompany::RegisterIndexOf(&TCompany::inn);
    static const int kppAt = TCompany::RegisterIndexOf(&TCompany::kpp);
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        TCompany known;
        known.name = Rows[i].value(nameAt);
        if (known.name.isEmpty())
            continue;
        known.inn = Rows[i].value(innAt);
        known.kpp = Rows[i].value(kppAt);
        if (SameBuyer(Buyer, known))
            return TKnownBuyer{qint32(i + 1), known.name};
    }
    return std::nullopt;
}
