#pragma once

#include "register/uCompany.h"

#include <QString>
#include <QVector>

// Checks of a company's Russian requisites by their form and control digits. They warn and never
// block: a field left empty is not checked, and the manager may keep what was typed.
struct TRequisiteWarning {
    QString Field;   // the INI key of the field at fault ("inn", "kpp", "ogrn", "bik", "settlement_account", "ks")
    QString Reason;  // which field and why, in words
};

QVector<TRequisiteWarning> CheckRequisites(const TCompany& Company);
