#pragma once

#include <QString>
#include <QStringList>

class TRegister;

// One company's requisites, the seller's or a buyer's: 19 free texts named after their INI keys.
class TCompany {
public:
    QString name;
    QString representative;
    QString post_representative;
    QString legal_address;
    QString actual_address;
    QString mailing_address;
    QString bank_name;
    QString inn;
    QString kpp;
    QString ogrn;
    QString bik;
    QString settlement_account;
    QString ks;
    QString phone;
    QString fax;
    QString cellphone;
    QString email;
    QString maker;
    QString action_basis;

    // The fields in their order, with their INI keys.
    struct Field {
        const char* key;
        QString TCompany::*member;
    };
    static const Field Fields[19];

    // Writes the record as the next buyer of the register, which stores it.
    void AppendToDataBase(TRegister& Register) const;
    void LoadFromIni(const QString& Path);
    void SaveToIni(const QString& Path) const;

    // The register row: the id, the fields up to email, then action_basis and maker.
    QStringList ToRegisterRow(qint32 Id) const;
    // The reverse of ToRegisterRow, from the 20 texts of a register row (the id is not kept).
    void FromRegisterRow(const QStringList& Row);
    // The index in a register row of the field kept in Member (the name's is 1).
    static int RegisterIndexOf(QString TCompany::*Member);

    bool operator==(const TCompany& other) const;
};
