#pragma once

#include "register/uCompany.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Finding buyers the way a manager types them: letter case, "ё" against "е" and spaces at the
// ends do not matter.
QString SearchKey(const QString& Text);

// The names that contain Filter, in their order; all of them for an empty filter.
QStringList FilterBuyers(const QStringList& Names, const QString& Filter);

// Two records name the same buyer: the same INN and KPP, or, when the new one has no INN, the
// same name.
bool SameBuyer(const TCompany& New, const TCompany& Known);

// A buyer already in the register: its row and its name.
struct TKnownBuyer {
    qint32 Row = 0;
    QString Name;
};

// Answers read from the buyers' register rows (20 texts each, the row of entry i is i + 1), the
// same for every register.
// The names from the top down to the first buyer without a name.
QStringList BuyerNamesIn(const QVector<QStringList>& Rows);
// The first buyer of that list whose name is exactly Name: the buyer's own row, never one where
// the name only stands inside a longer text.
std::optional<TCompany> FindBuyerIn(const QVector<QStringList>& Rows, const QString& Name);
// The first buyer that names the same company as Buyer (SameBuyer).
std::optional<TKnownBuyer> FindSameBuyerIn(const QVector<QStringList>& Rows, const TCompany& Buyer);
