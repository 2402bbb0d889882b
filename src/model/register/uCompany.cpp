/*
 * Converts a company's 19 texts to and from a register row and an INI section, with one table of
 * keys and member pointers behind both. The INI methods and the comparison walk the whole table;
 * the row methods walk its first 17 entries and place the last two by name, so those two methods
 * must change together.
 */
#include "register/uCompany.h"

#include "platform/IniFile.h"

// The first 17 entries stand in the order of row cells 1 to 17, so moving one shifts the columns;
// the INI file goes by key instead.
const TCompany::Field TCompany::Fields[19] = {
    {"name", &TCompany::name},
    {"representative", &TCompany::representative},
    {"post_representative", &TCompany::post_representative},
    {"legal_address", &TCompany::legal_address},
    {"actual_address", &TCompany::actual_address},
    {"mailing_address", &TCompany::mailing_address},
    {"bank_name", &TCompany::bank_name},
    {"inn", &TCompany::inn},
    {"kpp", &TCompany::kpp},
    {"ogrn", &TCompany::ogrn},
    {"bik", &TCompany::bik},
    {"settlement_account", &TCompany::settlement_account},
    {"ks", &TCompany::ks},
    {"phone", &TCompany::phone},
    {"fax", &TCompany::fax},
    {"cellphone", &TCompany::cellphone},
    {"email", &TCompany::email},
    {"maker", &TCompany::maker},
    {"action_basis", &TCompany::action_basis},
};

namespace {
const QString kSection = QStringLiteral("company");
}

QStringList TCompany::ToRegisterRow(qint32 Id) const
{
    QStringList row{QString::number(Id)};
    for (int i = 0; i < 17; ++i)
        row << this->*Fields[i].member;
    // The register keeps the last two fields the other way round.
    row << action_basis << maker;
    return row;
}

void TCompany::FromRegisterRow(const QStringList& Row)
{
    // Cells missing from a short row read as empty texts and overwrite what the record held.
    for (int i = 0; i < 17; ++i)
        this->*Fields[i].member = Row.value(i + 1);
    action_basis = Row.value(18);
    maker = Row.value(19);
}

int TCompany::RegisterIndexOf(QString TCompany::*Member)
{
    // Marks one field and looks for the mark in a built row: email is found at 17, action_basis at
    // 18, maker at 19.
    const QStringList probe = [&] {
        TCompany marked;
        marked.*Member = QStringLiteral("\x01");
        return marked.ToRegisterRow(0);
    }();
    return int(probe.indexOf(QStringLiteral("\x01")));
}


void TCompany::LoadFromIni(const QString& Path)
{
    const TIniFile ini(Path);
    for (const Field& f : Fields)
        this->*f.member = ini.ReadString(kSection, f.key, QString());
}

void TCompany::SaveToIni(const QString& Path) const
{
    TIniFile ini(Path);
    for (const Field& f : Fields)
        ini.WriteString(kSection, f.key, this->*f.member);
}

bool TCompany::operator==(const TCompany& other) const
{
    for (const Field& f : Fields)
        if (this->*f.member != other.*f.member)
            return false;
    return true;
}
