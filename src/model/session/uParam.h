#pragma once

#include "orders/Vat.h"
#include "platform/AppError.h"

#include <QString>
#include <QStringList>

#include <memory>

class TCompany;
class TIniFile;

// The settings: options.ini (the manager, the paths, the word lists) and the seller's record in
// company.ini. The session opens the register they name.
class TParam {
public:
    // ProgramFolder is the folder of the running program unless one is given (tests).
    explicit TParam(const QString& ProgramFolder = QString());
    virtual ~TParam();
    TParam(const TParam&) = delete;
    TParam& operator=(const TParam&) = delete;

    // Reads both files. Raises what a read raises.
    void LoadSettings();
    // Raises AppError when the settings name no register (no options.ini, or neither a server
    // nor path_database in it), saying which, or a server in a way that cannot be used.
    void CheckRegisterSetting() const;
    // The register is on a database server (the [register] section's connection string) rather
    // than in the workbook at path_database.
    bool RegisterOnServer() const { return !RegisterConnection.isEmpty(); }
    // The register file and who holds it while this program runs (written into its locks).
    QString RegisterPath() const { return FullPath(DataBasePath); }
    // Keeps where the register is from now on (in force at the next start): the workbook's file
    // (kept from the program's folder when it lies there) and the server's connection (empty: the
    // workbook). Gives why it cannot, and keeps nothing then.
    QString SaveRegisterPlace(const QString& Workbook, const QString& Connection);
    // How a file's full path is kept in the settings.
    QString StoredPathOf(const QString& FullPath) const;
    QString RegisterHolder() const;
    // What the manager must hear at the start although the program can work: the seller's file
    // is missing, so every paper would carry a blank seller. Empty when all is well.
    QString SettingsWarning() const;
    void ResetToDefaults();
    // Copies options.ini and company.ini beside themselves (options.ini.bak, company.ini.bak),
    // replacing the copies of an earlier reset; a file that does not exist is not copied.
    void BackUpSettings() const;
    void Save();
    // The seller in memory differs from what company.ini holds ("Применить" in the company
    // dialog without "Сохранить").
    bool SellerChanged() const;
    // Why the seller's requisites are not yet the manager's own (the shipped sample's, or they
    // fail their control digits), in words; empty when they are.
    QString SellerNotReady() const { return SellerNotReady(*Company); }
    static QString SellerNotReady(const TCompany& Seller);
    // A template's path as the settings keep it (Stored; empty: Default), the program's own when the
    // data folder has none and the settings name none.
    QString TemplatePath(const QString& Stored, const QString& Default) const;
    // Takes back the seller and the manager as the files hold them.
    void DropUnsavedChanges();
    QStringList ReadList(const QString& Section) const;
    // Appends Text, its surrounding blanks dropped, to a list (positions, units) in options.ini
    // and in memory; false, and nothing written, when it is empty or the list holds it already
    // (letter case not counting).
    bool AddListItem(const QString& Section, const QString& Text);
    // Takes Text out of a list (positions, units), in options.ini and in memory; false when the
    // list does not hold it. The items after it move up one.
    bool RemoveListItem(const QString& Section, const QString& Text);
    // The sections of options.ini that keep the two lists.
    static const QString& PositionsSection();
    static const QString& MeasuresSection();
    void SetLastError(const QString& Text) { LastError = Text; }
    QString ContractTemplatePath() const;
    QString ScoreTemplatePath() const;
    // The reconciliation statement's template ([template] path_reconciliation, else
    // \documents\шаблон_акта_сверки.xls); a data folder laid out before the program had one uses
    // the shipped template until the manager puts his own there.
    QString ReconciliationTemplatePath() const;
    // The УПД's template ([template] path_upd, else \documents\шаблон_упд.xls), the same way.
    QString UpdTemplatePath() const;
    const QStringList& Positions() const { return positions; }
    const QStringList& Measures() const { return measures; }

    // A stored path ("\documents\...") joined to the program folder.
    QString FullPath(const QString& StoredPath) const;
    QString CompanyIniPath() const;

    QString ProgramFolder;
    TIniFile* Options = nullptr;
    QString ManagerName;
    quint32 ManagerNumber = 0;
    QString ScorePath;
    QString ContractPath;
    QString ReconciliationPath;
    QString UpdPath;
    QString DataBasePath;
    // A libpq connection string or "service=…"; empty: the workbook register.
    QString RegisterConnection;
    // The seller's VAT, section [vat] of options.ini; no section: no VAT, as before.
    TVatSettings Vat;
    // The seller's accountant, who signs the invoice beside the head (company.ini, [company]
    // accountant); empty: the invoice has no accountant's line.
    QString Accountant;
    void SaveAccountant(const QString& Name);
    // Writes the VAT settings to options.ini and keeps them.
    void SaveVat(const TVatSettings& Settings);
    // Days an invoice waits for its payment before the orders' list shows it overdue, section
    // [payments] due_days of options.ini.
    int DueDays = kDefaultDueDays;
    static constexpr int kDefaultDueDays = 5;
    QString LastError;
    QStringList LastOrders;
    TCompany* Company = nullptr;

    // Built-in values written by ResetToDefaults.
    static TCompany DefaultSeller();
    static inline const QString DefaultManagerName = QStringLiteral("Имя менеджера");
    static constexpr quint32 DefaultManagerNumber = 1;

private:
    void ReadManager();
    void ReadVat();
    // The in-memory list a section of options.ini is read into; null for others.
    QStringList* ListOf(const QString& Section);

    QString vatWarning_;  // a rate in the file that is none of the known ones
    QStringList positions;
    QStringList measures;
    // The seller as company.ini holds it.
    std::unique_ptr<TCompany> storedSeller_;
};
