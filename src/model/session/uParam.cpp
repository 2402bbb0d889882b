/*
 * Keeps the program's settings in memory and in two ini files of the program folder, options.ini
 * and company.ini. LoadSettings fills the fields from both files, and CheckRegisterSetting, called
 * after it, decides whether they name a register that can be opened. Most methods that change a
 * setting write the file and the field together, while edits to the manager and the seller stay in
 * memory until Save. Company is the copy being edited and storedSeller_ the copy as last loaded or
 * saved, and the difference between them is what counts as unsaved. Paths are held in their stored
 * form with backslashes and become full ones only when asked for.
 */
#include "session/uParam.h"

#include "platform/DataFolder.h"

#include "session/RegisterCheck.h"

#include "register/Requisites.h"

#include "platform/IniFile.h"
#include "platform/ProgramName.h"
#include "register/uCompany.h"
#include "server/ServerConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kManager = QStringLiteral("manager");
const QString kTemplate = QStringLiteral("template");
// These two are stored paths in the form FullPath expects, used by TemplatePath when the settings
// name no template.
const QString kReconciliationTemplate = QStringLiteral("\\documents\\шаблон_акта_сверки.xls");
const QString kUpdTemplate = QStringLiteral("\\documents\\шаблон_упд.xls");
const QString kPositions = QStringLiteral("post_representative");
const QString kMeasures = QStringLiteral("measure");
const QString kLastOrder = QStringLiteral("last_order");
const QString kRegister = QStringLiteral("register");
const QString kVat = QStringLiteral("vat");

}  // namespace

// ResetToDefaults writes this sample as the seller, and SellerNotReady recognises it by its INN
// and settlement account. A change to either here also changes which saved settings are taken for
// the sample.
TCompany TParam::DefaultSeller()
{
    TCompany c;
    c.name = "ООО \"Норвелта\"";
    c.representative = "Ветлугин П. Р.";
    c.post_representative = "Директор";
    c.legal_address = "100000, г. Энск, ул. Заводская, д. 3";
    c.actual_address = c.legal_address;
    c.mailing_address = c.legal_address;
    c.bank_name = "ОАО \"Энскбанк\"";
    c.inn = "5406871932";
    c.kpp = "540645002";
    c.ogrn = "1035402468135";
    c.bik = "045004641";
    c.settlement_account = "40702810455600017342";
    c.ks = "30101810600000000641";
    c.phone = "8(383) 210-45-67";
    c.fax = "";
    c.cellphone = "8 (913)270-18-95";
    c.email = "info@norvelta.example";
    c.maker = "Россия";
    c.action_basis = "устава";
    return c;
}

// Only prepares empty objects: nothing is read from the settings until LoadSettings. A failure
// here is left in LastError instead of being thrown.
TParam::TParam(const QString& Folder)
{
    ProgramFolder = Folder.isEmpty() ? QCoreApplication::applicationDirPath() : Folder;
    // Paths are joined with a leading slash of their own, so "/opt/app//" is cut to "/opt/app".
    // The size test keeps a bare "/" from becoming empty.
    while (ProgramFolder.size() > 1 && ProgramFolder.endsWith('/'))
        ProgramFolder.chop(1);
    try {
        Options = new TIniFile(ProgramFolder + "/options.ini");
        Company = new TCompany;
        storedSeller_ = std::make_unique<TCompany>();
        LastOrders.clear();
        positions.clear();
        measures.clear();
        LastError.clear();
    } catch (...) {
        SetLastError("Файл с настройками программы не найден. Проверьте права на запись");
    }
}

TParam::~TParam()
{
    delete Options;
    Options = nullptr;
    delete Company;
    Company = nullptr;
}

QString TParam::FullPath(const QString& StoredPath) const
{
    // The stored paths were written for Windows, from the program's folder:
    // "\documents\база_данных.xls". A register chosen outside that folder is kept whole.
    if (StoredPath.startsWith('/'))
        return StoredPath;
    // The replacement is made on a copy, since replace changes the string it is called on. Nothing
    // is put between the two parts, so a stored path has to bring its own leading backslash: with
    // the folder "/opt/app", "\documents\a.xls" gives "/opt/app/documents/a.xls".
    return ProgramFolder + QString(StoredPath).replace('\\', '/');
}

// The reverse of FullPath: "/opt/app/documents/a.xls" becomes "\documents\a.xls", while a file
// outside the folder keeps its forward slashes, and its leading one tells FullPath to leave it
// alone.
QString TParam::StoredPathOf(const QString& FullPath) const
{
    // The closing slash is part of the comparison, so "/opt/app2/a.xls" is not taken for a file
    // inside "/opt/app".
    const QString folder = QDir::cleanPath(ProgramFolder) + '/';
    const QString path = QDir::cleanPath(FullPath);
    if (path.startsWith(folder))
        return '\\' + path.mid(folder.size()).replace('/', '\\');
    return path;
}

// Gives back an empty string when the place was saved, else the reason for refusing it. Every
// check comes before the first write, so a refusal leaves both the file and the fields as they
// were. When both places are given, both are stored and the server is the one used.
QString TParam::SaveRegisterPlace(const QString& Workbook, const QString& Connection)
{
    const QString connection = Connection.trimmed();
    if (!connection.isEmpty()) {
        const QString refusal = server::Connection::Refusal(connection);
        if (!refusal.isEmpty())
            return "Строка подключения к серверу не годится: " + refusal + ".";
    } else if (Workbook.trimmed().isEmpty()) {
        return "Укажите файл базы данных или строку подключения к серверу.";
    }
    if (!Workbook.trimmed().isEmpty()) {
        // A file that is no register (a paper's template chosen by mistake) would fail the next
        // start: refused now, while the manager is choosing.
        const QString full = FullPath(StoredPathOf(Workbook.trimmed()));
        // The path checked is the one later openings will build from the stored form. A workbook
        // that does not exist yet passes, and one given along with a server connection is not
        // examined.
        if (connection.isEmpty() && QFileInfo(full).isFile())
            if (const QString refusal = WorkbookRegisterRefusal(full); !refusal.isEmpty())
                return refusal;
        DataBasePath = StoredPathOf(Workbook.trimmed());
        Options->WriteString(kTemplate, "path_database", DataBasePath);
    }
    // Written even when empty: that is how a register moves from a server back to the workbook,
    // since a connection left in the file would go on winning.
    RegisterConnection = connection;
    Options->WriteString(kRegister, "connection", RegisterConnection);
    return QString();
}

QString TParam::CompanyIniPath() const { return ProgramFolder + "/company.ini"; }

// Looks at the server first, because a connection makes the workbook path irrelevant. Needs the
// fields LoadSettings fills.
void TParam::CheckRegisterSetting() const
{
    if (RegisterOnServer()) {
        const QString refusal = server::Connection::Refusal(RegisterConnection);
        if (!refusal.isEmpty())
            throw AppError(QString("В файле настроек «%1» (раздел [register], ключ connection) %2.")
                               .arg(Options->FileName(), refusal));
        return;
    }
    if (!DataBasePath.isEmpty())
        return;
    // An absent file and an absent key both leave the path empty, so the file is looked for to
    // tell the manager which of the two it is.
    if (!QFileInfo::exists(Options->FileName()))
        throw AppError(QString("Файл настроек «%1» не найден, а в нём указан файл базы данных. Сбросьте настройки "
                               "по умолчанию («Настройки» → «Сбросить по умолчанию») и запустите программу заново.")
                           .arg(Options->FileName()));
    throw AppError(QString("В файле настроек «%1» не указан файл базы данных (раздел [template], ключ "
                           "path_database).")
                       .arg(Options->FileName()));
}

QString TParam::RegisterHolder() const { return QString("%1 (%2)").arg(ManagerName, ProgramDisplayName()); }

// Collects what is wrong but need not stop the start, one warning to a line, empty when there is
// none. The company file is looked for at each call; the VAT warning is the one left by the last
// ReadVat.
QString TParam::SettingsWarning() const
{
    QStringList warnings;
    if (!QFileInfo::exists(CompanyIniPath()))
        warnings << QString("Файл с данными своей компании «%1» не найден: в счетах и договорах не будет данных "
                            "продавца. Заполните их: «Настройки» → «Изменить данные о компании», затем «Сохранить».")
                        .arg(CompanyIniPath());
    if (!vatWarning_.isEmpty())
        warnings << vatWarning_;
    return warnings.join("\n");
}

// Starts from fresh settings so that nothing of an earlier reading survives. An empty rate raises
// no warning, while an unknown or unreadable one leaves Rate unassigned and sets the warning.
void TParam::ReadVat()
{
    Vat = TVatSettings();
    vatWarning_.clear();
    // Trimmed a second time because removing the sign can bare a space: "22 %" becomes "22 " and
    // then "22".
    const QString rate = Options->ReadString(kVat, "rate", QString()).trimmed().remove('%').trimmed();
    if (!rate.isEmpty()) {
        bool number = false;
        const int value = rate.toInt(&number);
        if (number && TVatSettings::Known(value))
            Vat.Rate = value;
        else
            vatWarning_ = QString("В файле настроек «%1» (раздел [vat], ключ rate) ставка НДС «%2» не из известных "
                                  "(22, 10, 7, 5 или 0): счета и договоры выйдут без НДС, пока её не исправят.")
                              .arg(Options->FileName(), rate);
    }
    // Only "0" turns this off; a missing key or any other text counts as included.
    Vat.Included = Options->ReadString(kVat, "included", "1").trimmed() != "0";
    Vat.Basis = Options->ReadString(kVat, "basis", QString()).trimmed();
}

// The accountant is held apart from Company, so SellerChanged does not notice a change of it and
// DropUnsavedChanges does not undo it.
void TParam::SaveAccountant(const QString& Name)
{
    Accountant = Name.trimmed();
    TIniFile(CompanyIniPath()).WriteString("company", "accountant", Accountant);
}

void TParam::SaveVat(const TVatSettings& Settings)
{
    // No rate is written as an empty string and a zero rate as "0", which keeps the two apart when
    // ReadVat reads them back.
    Options->WriteString(kVat, "rate", Settings.Rate ? QString::number(*Settings.Rate) : QString());
    Options->WriteString(kVat, "included", Settings.Included ? "1" : "0");
    Options->WriteString(kVat, "basis", Settings.Basis);
    // Memory follows the file, so a write that throws leaves the settings in use as they were.
    Vat = Settings;
    vatWarning_.clear();
}

void TParam::ReadManager()
{
    ManagerName = Options->ReadString(kManager, "name", "Отсутсвует");
    // The file holds the number as signed and Save casts it the same way, so 3000000000 is stored
    // as -1294967296 and comes back whole.
    ManagerNumber = static_cast<quint32>(Options->ReadInteger(kManager, "number", 1));
}

void TParam::LoadSettings()
{
    ReadManager();
    // storedSeller_ is copied straight after this, so a freshly loaded seller counts as unchanged.
    Company->LoadFromIni(CompanyIniPath());
    Accountant = TIniFile(CompanyIniPath()).ReadString("company", "accountant", QString()).trimmed();
    *storedSeller_ = *Company;
    DataBasePath = Options->ReadString(kTemplate, "path_database", QString());
    RegisterConnection = Options->ReadString(kRegister, "connection", QString()).trimmed();
    ReadVat();
    {
        bool number = false;
        const int days = Options->ReadString("payments", "due_days", QString()).trimmed().toInt(&number);
        // Zero days is a valid term; an empty, negative or non-numeric value gives the default.
        DueDays = number && days >= 0 ? days : kDefaultDueDays;
    }
    ScorePath = Options->ReadString(kTemplate, "path_score", QString());
    ContractPath = Options->ReadString(kTemplate, "path_contract", QString());
    ReconciliationPath = Options->ReadString(kTemplate, "path_reconciliation", QString());
    UpdPath = Options->ReadString(kTemplate, "path_upd", QString());
    positions = ReadList(kPositions);
    measures = ReadList(kMeasures);
    LastOrders = ReadList(kLastOrder);
}

// Items are numbered from 1, so list index 0 is item_1. A missing key is read as "none" instead of
// being skipped, which keeps the indexes in step with the key numbers that RemoveListItem
// rewrites.
QStringList TParam::ReadList(const QString& Section) const
{
    QStringList list;
    const qint32 n = Options->ReadInteger(Section, "count", 0);
    for (qint32 i = 1; i <= n; ++i)
        list << Options->ReadString(Section, "item_" + QString::number(i), "none");
    return list;
}

// Gives null for a section not held in memory; the callers then work on the file alone.
QStringList* TParam::ListOf(const QString& Section)
{
    return Section == kPositions ? &positions : Section == kMeasures ? &measures : Section == kLastOrder ? &LastOrders
                                                                                                       : nullptr;
}

// Refuses an empty item, and one already in the list in memory whatever its case.
bool TParam::AddListItem(const QString& Section, const QString& Text)
{
    const QString item = Text.trimmed();
    QStringList* list = ListOf(Section);
    if (item.isEmpty() || (list && list->contains(item, Qt::CaseInsensitive)))
        return false;
    const qint32 n = Options->ReadInteger(Section, "count", 0);
    // The item goes before the count: if the second write fails, the new key lies beyond the count
    // and ReadList does not reach it.
    Options->WriteString(Section, "item_" + QString::number(n + 1), item);
    Options->WriteInteger(Section, "count", n + 1);
    // The dialogs fill their lists from memory at every showing: an item only in the file was
    // gone at the next one.
    if (list)
        list->push_back(item);
    return true;
}

// Looks for the exact text, case included, and removes the first match. Removing the first of a,
// b, c writes b to item_1 and c to item_2, sets the count to 2 and deletes item_3.
bool TParam::RemoveListItem(const QString& Section, const QString& Text)
{
    QStringList* list = ListOf(Section);
    const QStringList items = list ? *list : ReadList(Section);
    const qsizetype at = items.indexOf(Text);
    if (at < 0)
        return false;
    // The items below first, the count after: a write that fails on the way leaves the last item
    // twice, never one lost.
    for (qsizetype i = at + 1; i < items.size(); ++i)
        Options->WriteString(Section, "item_" + QString::number(i), items[i]);
    Options->WriteInteger(Section, "count", qint32(items.size() - 1));
    // items is still the list before the removal, so its size is the number of the last key, now
    // past the count.
    Options->DeleteKey(Section, "item_" + QString::number(items.size()));
    if (list)
        list->removeAt(at);
    return true;
}

const QString& TParam::PositionsSection() { return kPositions; }

const QString& TParam::MeasuresSection() { return kMeasures; }

// Writes at once, without waiting for Save. Keys not named here, such as the server connection and
// the VAT section, keep their values.
void TParam::ResetToDefaults()
{
    Options->WriteString(kManager, "name", DefaultManagerName);
    Options->WriteInteger(kManager, "number", DefaultManagerNumber);
    *Company = DefaultSeller();
    Company->SaveToIni(CompanyIniPath());
    *storedSeller_ = *Company;
    DataBasePath = "\\documents\\база_данных.xls";
    Options->WriteString(kTemplate, "path_database", DataBasePath);
    ScorePath = "\\documents\\шаблон_счёта.xls";
    Options->WriteString(kTemplate, "path_score", ScorePath);
    ContractPath = "\\documents\\шаблон_договора.doc";
    Options->WriteString(kTemplate, "path_contract", ContractPath);
    // Older keys from item_2 on may stay in the file; a count of 1 is enough to hide them from
    // ReadList.
    Options->WriteInteger(kPositions, "count", 1);
    Options->WriteString(kPositions, "item_1", "Директор");
    Options->WriteInteger(kMeasures, "count", 1);
    Options->WriteString(kMeasures, "item_1", "шт.");
    Options->WriteInteger(kLastOrder, "count", 0);
    positions = ReadList(kPositions);
    measures = ReadList(kMeasures);
    LastOrders.clear();
}

// Copies the raw bytes, so each .bak matches its file exactly. A file that cannot be opened is
// skipped and its earlier .bak stays.
void TParam::BackUpSettings() const
{
    for (const QString& path : {Options->FileName(), CompanyIniPath()}) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        WriteWhole(path + ".bak", f.readAll());
    }
}

// Covers only the manager and the seller. storedSeller_ is renewed after the file is written, so
// if that write throws, the seller still counts as changed.
void TParam::Save()
{
    Options->WriteString(kManager, "name", ManagerName);
    Options->WriteInteger(kManager, "number", static_cast<qint32>(ManagerNumber));
    Company->SaveToIni(CompanyIniPath());
    *storedSeller_ = *Company;
}

QString TParam::SellerNotReady(const TCompany& Seller)
{
    const TCompany sample = DefaultSeller();
    // Either value alone is enough, so a sample edited only in part is still refused.
    if (Seller.inn.trimmed() == sample.inn || Seller.settlement_account.trimmed() == sample.settlement_account)
        return QString("в настройках стоят реквизиты образца из поставки («%1»)").arg(sample.name);
    QStringList reasons;
    for (const TRequisiteWarning& w : CheckRequisites(Seller))
        reasons << w.Reason;
    if (!reasons.isEmpty())
        return "реквизиты продавца не проходят проверку: " + reasons.join("; ");
    return QString();
}

bool TParam::SellerChanged() const { return !(*Company == *storedSeller_); }

// The seller comes back from the copy in memory, the manager from options.ini.
void TParam::DropUnsavedChanges()
{
    *Company = *storedSeller_;
    ReadManager();
}

QString TParam::ContractTemplatePath() const { return FullPath(ContractPath); }

QString TParam::ScoreTemplatePath() const { return FullPath(ScorePath); }

// A template the settings name is given back even when its file is missing, so a wrong setting is
// not hidden by another template. With none named, the fallback in the program folder comes first,
// then the shipped file of the same name, and if neither exists the program folder's path is
// returned.
QString TParam::TemplatePath(const QString& stored, const QString& fallback) const
{
    const QString own = FullPath(stored.isEmpty() ? fallback : stored);
    if (QFileInfo::exists(own) || !stored.isEmpty())
        return own;
    const QString shipped = ShippedDataPath() + "/documents/" + QFileInfo(own).fileName();
    return QFileInfo::exists(shipped) ? shipped : own;
}

QString TParam::ReconciliationTemplatePath() const { return TemplatePath(ReconciliationPath, kReconciliationTemplate); }

QString TParam::UpdTemplatePath() const { return TemplatePath(UpdPath, kUpdTemplate); }
