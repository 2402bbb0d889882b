#pragma once

// The sample seller with requisites of a real company (they pass their control digits), so that
// papers are made as for a manager who entered his own; the name and the rest stay the sample's.
// For the tests and the benchmarks: with the shipped sample, every paper asks first.

#include "register/uCompany.h"
#include "session/uParam.h"

inline TCompany OwnSeller()
{
    TCompany c = TParam::DefaultSeller();
    c.inn = "7707083893";
    c.kpp = "773601001";
    c.ogrn = "1027700132195";
    c.bik = "044525225";
    c.settlement_account = "40702810938000000001";
    c.ks = "30101810400000000225";
    return c;
}

// Writes OwnSeller() as the seller of a program folder.
inline void UseOwnSeller(const QString& ProgramFolder) { OwnSeller().SaveToIni(ProgramFolder + "/company.ini"); }
