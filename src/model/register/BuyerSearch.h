#pragma once

#include "register/uCompany.h"

#include <QString>
#include <QStringList>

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
