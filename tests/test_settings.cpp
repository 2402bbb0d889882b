#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "register/uCompany.h"
#include "platform/AppError.h"
#include "platform/DataFolder.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/workbook/uDataBase.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Text goes to disk as Windows-1251, so the Cyrillic fixtures reach the ini reader in that
// encoding. The QFile destructor closes the file on return, so the next statement can read it
// whole. A failed ASSERT leaves this helper but not the test that called it.
void putFile(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(toCp1251(text));
}

// Walks the Fields table and sets each member through its pointer, so a field added to the table
// is filled without a change here. The running number makes the values differ: the first ends in
// 1, the second in 2, and two swapped fields show up in a comparison.
TCompany sample()
{
    TCompany c;
    int i = 0;
    for (const auto& f : TCompany::Fields)
        c.*f.member = QString("%1 — значение %2").arg(f.key).arg(++i);
    return c;
}

// Members are built in the order written: the folder must exist before the session takes its path,
// and the session before param refers to its settings. Because param is a reference, whatever
// session.Load() changes is seen through it. Destruction runs the other way, so the folder goes
// last.
struct ParamTest : ::testing::Test {
    QTemporaryDir dir;
    TSession session{dir.path()};
    TParam& param = session.Settings();
};

TEST_F(ParamTest, FirstStartInAnEmptyFolder)
{
    MessageRecorder boxes;
    // Load reports the missing settings by throwing, yet leaves the settings object usable: a
    // placeholder manager with number 1, an empty company and empty lists.
    EXPECT_THROW(session.Load(), AppError);
    EXPECT_EQ(param.ManagerName, "Отсутсвует");
    EXPECT_EQ(param.ManagerNumber, 1u);
    EXPECT_EQ(*param.Company, TCompany());
    EXPECT_TRUE(param.DataBasePath.isEmpty() && param.ScorePath.isEmpty() && param.ContractPath.isEmpty());
    EXPECT_TRUE(param.Positions().isEmpty() && param.Measures().isEmpty() && param.LastOrders.isEmpty());
    // After a failed Load both pointers are null, so callers must check them before use.
    EXPECT_EQ(session.Register(), nullptr);
    EXPECT_EQ(session.Manager(), nullptr);
    EXPECT_TRUE(boxes.boxes.isEmpty());  // the start says why, once
    // With ContractPath empty the result is the data folder itself, not an empty string, so a
    // non-empty answer here does not mean that a template is set.
    EXPECT_EQ(param.ContractTemplatePath(), dir.path());
    // The reason is kept for the start to show: the settings file that names the register is missing.
    EXPECT_TRUE(param.LastError.contains(dir.filePath("options.ini"))) << param.LastError.toStdString();
}

// A register chosen in the program's folder is kept in the settings' own form, from that folder;
// one elsewhere is kept whole; both read back as the file chosen.
TEST_F(ParamTest, AChosenRegisterIsKeptAsTheSettingsKeepPaths)
{
    const struct {
        QString chosen;
        QString kept;
    } cases[] = {
        {dir.filePath("documents/база_данных.xls"), "\\documents\\база_данных.xls"},
        {dir.filePath("архив/2026/база.xls"), "\\архив\\2026\\база.xls"},
        {"/srv/общая/база_данных.xls", "/srv/общая/база_данных.xls"},
    };
    for (const auto& c : cases) {
        // An empty string returned means the place was saved. The new TIniFile in the next check
        // reads the disk, which shows the value is written at once, without a call to Save.
        EXPECT_EQ(param.SaveRegisterPlace(c.chosen, QString()), QString());
        EXPECT_EQ(TIniFile(dir.filePath("options.ini")).ReadString("template", "path_database", ""), c.kept);
        // The way back turns the stored form into a full path: "\documents\база_данных.xls" gets
        // the data folder in front and forward slashes, while "/srv/общая/база_данных.xls" comes
        // back as it stands.
        EXPECT_EQ(param.RegisterPath(), c.chosen);
        EXPECT_FALSE(param.RegisterOnServer());
    }
}

TEST_F(ParamTest, ResetToDefaultsWritesExactlyTheDefaultFiles)
{
    // These values differ from the defaults, so the checks after the reset can tell what is in
    // memory from what was written to the file.
    param.ManagerName = "Старое имя";
    param.ManagerNumber = 9;
    param.ResetToDefaults();
    // The whole text is compared, so the order of sections and keys, the CRLF line ends and the
    // count before its items are all part of the expectation. Changing a default means changing it
    // here too.
    EXPECT_EQ(FileText(dir.filePath("options.ini")),
              "[manager]\r\nname=Имя менеджера\r\nnumber=1\r\n"
              "[template]\r\npath_database=\\documents\\база_данных.xls\r\n"
              "path_score=\\documents\\шаблон_счёта.xls\r\npath_contract=\\documents\\шаблон_договора.doc\r\n"
              "[post_representative]\r\ncount=1\r\nitem_1=Директор\r\n"
              "[measure]\r\ncount=1\r\nitem_1=шт.\r\n[last_order]\r\ncount=0\r\n");
    EXPECT_EQ(FileText(dir.filePath("company.ini")),
              "[company]\r\nname=ООО \"Норвелта\"\r\nrepresentative=Ветлугин П. Р.\r\npost_representative=Директор\r\n"
              "legal_address=100000, г. Энск, ул. Заводская, д. 3\r\n"
              "actual_address=100000, г. Энск, ул. Заводская, д. 3\r\n"
              "mailing_address=100000, г. Энск, ул. Заводская, д. 3\r\nbank_name=ОАО \"Энскбанк\"\r\n"
              "inn=5406871932\r\nkpp=540645002\r\nogrn=1035402468135\r\nbik=045004641\r\n"
              "settlement_account=40702810455600017342\r\nks=30101810600000000641\r\nphone=8(383) 210-45-67\r\n"
              "fax=\r\ncellphone=8 (913)270-18-95\r\nemail=info@norvelta.example\r\nmaker=Россия\r\n"
              "action_basis=устава\r\n");
    // The manager in memory keeps its values; Save writes them over the defaults.
    EXPECT_EQ(param.ManagerName, "Старое имя");
    // Unlike the manager's values, the template path follows the reset at once, with no Load in
    // between.
    EXPECT_EQ(param.ScoreTemplatePath(), dir.path() + "/documents/шаблон_счёта.xls");
    param.Save();
    TIniFile options(dir.filePath("options.ini"));
    EXPECT_EQ(options.ReadString("manager", "name", ""), "Старое имя");
    EXPECT_EQ(options.ReadInteger("manager", "number", 0), 9);
}

TEST_F(ParamTest, LoadAfterResetOpensTheDefaultRegister)
{
    param.ResetToDefaults();
    // The reset writes the two ini files; the register has to be put in place separately.
    // QFile::copy does not create folders, so documents must exist first.
    QDir(dir.path()).mkdir("documents");
    ASSERT_TRUE(QFile::copy(EmptyRegister(), dir.filePath("documents/база_данных.xls")));
    // QFile::copy carries the permissions of the source over, so a read-only source would give a
    // read-only register. Owner write is therefore set explicitly.
    QFile::setPermissions(dir.filePath("documents/база_данных.xls"), QFile::ReadOwner | QFile::WriteOwner);
    // A second session on the same folder starts with nothing in memory, so what it shows after
    // Load comes from the files.
    TSession run(dir.path());
    run.Load();
    const TParam& loaded = run.Settings();
    ASSERT_NE(run.Register(), nullptr);
    ASSERT_NE(run.Manager(), nullptr);
    EXPECT_EQ(loaded.ManagerName, "Имя менеджера");
    EXPECT_EQ(loaded.Company->name, "ООО \"Норвелта\"");
    EXPECT_EQ(loaded.Positions(), QStringList{"Директор"});
    EXPECT_EQ(loaded.Measures(), QStringList{"шт."});
    EXPECT_TRUE(loaded.LastOrders.isEmpty());
    EXPECT_TRUE(run.Register()->BuyerNames().isEmpty());
}

TEST_F(ParamTest, Lists)
{
    // The count key decides how many items are read. With count=3 and no item_2 the gap is filled
    // with "none", so later items keep their places; a zero, negative, non-numeric or absent count
    // gives an empty list even when item_1 is there.
    putFile(dir.filePath("options.ini"),
            "[three]\r\ncount=3\r\nitem_1=a\r\nitem_3=c\r\n[zero]\r\ncount=0\r\nitem_1=a\r\n"
            "[negative]\r\ncount=-2\r\n[text]\r\ncount=два\r\n[nocount]\r\nitem_1=x\r\n");
    struct Case {
        const char* section;
        QStringList expected;
    } cases[] = {
        {"three", {"a", "none", "c"}}, {"zero", {}}, {"negative", {}}, {"text", {}}, {"nocount", {}}, {"absent", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(param.ReadList(c.section), c.expected) << c.section;

    param.AddListItem("nocount", "первый");  // item_1 is overwritten, then count = 1
    EXPECT_EQ(param.ReadList("nocount"), QStringList{"первый"});
    param.AddListItem("zero", "Бухгалтер");
    EXPECT_EQ(param.ReadList("zero"), QStringList{"Бухгалтер"});
    // Both keys are replaced where they stand: count goes from 0 to 1 and the leftover item_1=a
    // becomes the new item, so the old value does not come back with the larger count.
    EXPECT_TRUE(FileText(dir.filePath("options.ini")).contains("[zero]\r\ncount=1\r\nitem_1=Бухгалтер\r\n"));
}

// An item added in the run is in the file and in the list the dialogs show, once: the company
// dialog lost a position added with "+", and adding it again wrote it twice.
TEST_F(ParamTest, AddedItemIsInTheFileAndTheLoadedListOnce)
{
    param.ResetToDefaults();
    MessageRecorder boxes;
    EXPECT_THROW(session.Load(), AppError);  // no register here; the lists are read all the same
    // Surrounding spaces are cut before the item is stored, and true means it was added.
    EXPECT_TRUE(param.AddListItem("post_representative", " Главный инженер "));
    EXPECT_EQ(param.Positions(), (QStringList{"Директор", "Главный инженер"}));
    const QString file = FileText(dir.filePath("options.ini"));
    // Refused in turn: the same text, the same text in another case, a default item with spaces
    // and another case, and a blank. The comparison has to fold Cyrillic case, not just Latin.
    for (const char* again : {"Главный инженер", "главный ИНЖЕНЕР", "  директор", " "})
        EXPECT_FALSE(param.AddListItem("post_representative", QString::fromUtf8(again))) << again;
    // A refused item leaves the file as it was, count included.
    EXPECT_EQ(FileText(dir.filePath("options.ini")), file);
    EXPECT_EQ(param.ReadList("post_representative"), param.Positions());
    EXPECT_TRUE(param.AddListItem("measure", "м"));
    EXPECT_EQ(param.Measures(), (QStringList{"шт.", "м"}));

    // A mistyped unit goes again, from the file too; the items after it move up.
    EXPECT_TRUE(param.AddListItem("measure", "к"));
    EXPECT_TRUE(param.AddListItem("measure", "кг"));
    EXPECT_TRUE(param.RemoveListItem("measure", "к"));
    EXPECT_FALSE(param.RemoveListItem("measure", "к"));
    EXPECT_EQ(param.Measures(), (QStringList{"шт.", "м", "кг"}));
    EXPECT_EQ(param.ReadList("measure"), param.Measures());
    // Before the removal the list had four items; "кг" moves from item_4 to item_3 and count drops
    // to 3. The closing "[" requires the next section to follow directly, so a leftover item_4
    // line would fail the check.
    EXPECT_TRUE(FileText(dir.filePath("options.ini")).contains("[measure]\r\ncount=3\r\nitem_1=шт.\r\nitem_2=м\r\nitem_3=кг\r\n["))
        << FileText(dir.filePath("options.ini")).toStdString();
}

TEST(Company, IniRoundTripKeepsAllNineteenFields)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("company.ini");
    // The file already holds another section with a key called name, so reading has to take the
    // value from the company's own section and not the first name it meets.
    putFile(path, "[other]\r\nname=чужое\r\n");
    const TCompany written = sample();
    written.SaveToIni(path);
    TCompany read;
    read.LoadFromIni(path);
    EXPECT_EQ(read, written);
    EXPECT_EQ(read.fax, written.fax);

    TCompany none;
    none.name = "было";
    // Loading from a file that does not exist clears the record: "было" is replaced by an empty
    // name, so old values never mix with what was loaded.
    none.LoadFromIni(dir.filePath("нет.ini"));
    EXPECT_EQ(none, TCompany());
}

TEST(Company, RegisterRows)
{
    RegisterCopy copy;
    // The register takes ownership of the workbook through the unique_ptr; later access goes
    // through reg.DataBase().
    TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
    reg.DataBase().SetRows(1, 1, 1, {{"1", "Первая"}, {"2", "Вторая"}});

    TCompany a = sample();
    TCompany unnamed;
    unnamed.maker = "Импортёр";
    unnamed.action_basis = "доверенности";
    EXPECT_EQ(reg.BuyerNames(), (QStringList{"Первая", "Вторая"}));  // read once, then kept in step
    a.AppendToDataBase(reg);
    EXPECT_EQ(reg.BuyerNames(), (QStringList{"Первая", "Вторая", a.name}));
    unnamed.AppendToDataBase(reg);

    TDataBase& db = reg.DataBase();
    // The company without a name still takes a row and a number: two rows set up above, then rows
    // 3 and 4 appended, which leaves 5 as the first free one.
    EXPECT_EQ(db.FirstFreeRow(1), 5);
    const QStringList row3 = db.GetRow(3);
    EXPECT_EQ(row3[0], "3");
    EXPECT_EQ(row3[1], a.name);
    EXPECT_EQ(row3[17], a.email);
    // In a row action_basis comes before maker, the reverse of their order in company.ini. The
    // fixed indexes pin this down; a round trip alone would also pass if writing and reading were
    // swapped together.
    EXPECT_EQ(row3[18], a.action_basis);
    EXPECT_EQ(row3[19], a.maker);
    TCompany back;
    back.FromRegisterRow(row3);
    EXPECT_EQ(back, a);

    const QStringList row4 = db.GetRow(4);
    EXPECT_EQ(row4[0], "4");
    EXPECT_EQ(row4[18], "доверенности");
    EXPECT_EQ(row4[19], "Импортёр");
    // An unnamed company ends the list of buyers above it.
    EXPECT_EQ(reg.BuyerNames(), (QStringList{"Первая", "Вторая", a.name}));
    EXPECT_EQ(reg.FindBuyer(a.name), std::optional<TCompany>(back));
    EXPECT_EQ(reg.FindBuyer("Перв"), std::nullopt);  // a name is found whole, never inside another
}

TEST(Company, AppendSavesTheRegister)
{
    RegisterCopy copy;
    {
        TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
        TCompany c = sample();
        c.AppendToDataBase(reg);
        // Stored behind the window: copy the file as it is on disk once the store is through,
        // before the register is closed.
        reg.Settle();
        ASSERT_TRUE(QFile::copy(copy.path, copy.dir.filePath("снимок.xls")));
    }
    TDataBase snapshot(copy.dir.filePath("снимок.xls"), SharedOffice());
    // The first argument is the column: the name is in column 2, which is index 1 in a list from
    // GetRow. The first company appended to an empty register lands in row 1.
    EXPECT_EQ(snapshot.GetCell(2, 1, 1), sample().name);
}

// A new data folder is laid out from what the program ships; one in use is never touched.
TEST(DataFolder, ANewFolderIsLaidOutAndAFolderInUseIsLeftAlone)
{
    QTemporaryDir shipped;
    QDir(shipped.path()).mkpath("documents");
    putFile(shipped.filePath("options.ini"), "[manager]\r\nname=Имя менеджера\r\n");
    putFile(shipped.filePath("company.ini"), "[company]\r\nname=ООО\r\n");
    putFile(shipped.filePath("documents/база_данных.xls"), "книга");
    QTemporaryDir base;
    // Each case has a step that brings the folder into its starting state, and laidOut says
    // whether the shipped files are expected there afterwards.
    struct Case {
        const char* name;
        std::function<void(const QString&)> before;
        bool laidOut;
    } cases[] = {
        {"missing, two levels deep", [](const QString&) {}, true},
        {"empty", [](const QString& f) { QDir().mkpath(f); }, true},
        // The manager removed his seller's file: it is not brought back.
        {"in use", [](const QString& f) {
             QDir().mkpath(f);
             putFile(f + "/options.ini", "[manager]\r\nname=Анна\r\n");
         }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The number gives each case a parent folder of its own, so one case leaves nothing behind
        // for the next.
        const QString folder = base.filePath(QString("папка%1/данные").arg(++n));
        c.before(folder);
        PrepareDataFolder(folder, shipped.path());
        EXPECT_EQ(QFileInfo::exists(folder + "/company.ini"), c.laidOut) << c.name;
        EXPECT_EQ(QFileInfo::exists(folder + "/documents/база_данных.xls"), c.laidOut) << c.name;
        EXPECT_TRUE(QFileInfo(folder + "/options.ini").isWritable()) << c.name;
    }
    // папка3 is the folder of the third case, "in use"; a case inserted before it shifts the
    // number and this path must follow.
    EXPECT_EQ(FileText(base.filePath("папка3/данные/options.ini")), "[manager]\r\nname=Анна\r\n");
    // A folder that cannot be made is said in one text: its name, the cause, and what to do.
    putFile(base.filePath("файл"), "x");
    QDir().mkpath(base.filePath("закрытая"));
    // Declared after base, so it is destroyed before base removes its folders.
    Unchangeable closed(base.filePath("закрытая"));  // as a read-only home is, even to root
    struct Refused {
        QString folder;
        QString cause;
    } refused[] = {
        {base.filePath("файл/данные"), "«" + base.filePath("файл") + "» — файл, а не папка"},
        {base.filePath("закрытая/OrderDesk"), "нет прав на запись (папка «" + base.filePath("закрытая") + "»)"},
    };
    for (const Refused& r : refused) {
        // Where the folder could not be locked, creating one inside it may well succeed, so that
        // case is passed over instead of failing.
        if (r.folder.contains("закрытая") && !closed.set)
            continue;
        try {
            PrepareDataFolder(r.folder, shipped.path());
            ADD_FAILURE() << "made " << r.folder.toStdString();
        } catch (const AppError& e) {
            // The text names the folder asked for, while the cause names the parent that stands in
            // the way: for "закрытая/OrderDesk" that is "закрытая".
            EXPECT_TRUE(e.text().startsWith("Не удалось создать папку данных программы «" + r.folder + "»: " + r.cause))
                << e.what();
            EXPECT_TRUE(e.text().contains("ORDERDESK_HOME")) << e.what();
        }
    }
}

}  // namespace

// A data folder's template that is one an earlier version shipped is renewed (the old kept as
// .bak); one the manager changed is kept, and said; one that is today's is left alone.
TEST(ShippedTemplates, AnUntouchedOldTemplateIsRenewedAndAChangedOneKept)
{
    QTemporaryDir shipped, folder;
    QDir(shipped.path()).mkpath("documents");
    QDir(folder.path()).mkpath("documents");
    // Writes raw bytes, unlike putFile: the sums are taken over exact contents, so no conversion
    // may come between.
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const auto sha = [](const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    // The marker text keeps a missing file from passing for an empty one and shows up plainly in a
    // failed comparison.
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    };
    put(shipped.filePath("documents/шаблон_счёта.xls"), "счёт, версия 3");
    put(shipped.filePath("documents/шаблон_договора.doc"), "договор, версия 3");
    // Each line is a hex sum, two spaces and the file name. Both version 1 and version 3 are
    // listed for each template, so an old copy is known as shipped while the manager's text
    // matches no line.
    put(shipped.filePath("documents/shipped-templates.sha256"),
        sha("счёт, версия 1") + "  шаблон_счёта.xls\n" + sha("счёт, версия 3") + "  шаблон_счёта.xls\n" +
            sha("договор, версия 1") + "  шаблон_договора.doc\n" + sha("договор, версия 3") + "  шаблон_договора.doc\n");
    const struct {
        const char* what;
        QByteArray invoice, contract;  // the manager's
        QByteArray invoiceAfter, contractAfter;
        // Number of messages expected from one refresh. The first case gives two: one for the
        // renewed invoice and one for the contract that was kept.
        int notes;
    } cases[] = {
        {"an old one and a changed one", "счёт, версия 1", "договор, изменённый менеджером", "счёт, версия 3",
         "договор, изменённый менеджером", 2},
        // The changed one kept again at the next start: told once already.
        {"the changed one again", "счёт, версия 3", "договор, изменённый менеджером", "счёт, версия 3",
         "договор, изменённый менеджером", 0},
        {"changed once more", "счёт, версия 3", "договор, изменённый ещё раз", "счёт, версия 3",
         "договор, изменённый ещё раз", 1},
        {"today's", "счёт, версия 3", "договор, версия 3", "счёт, версия 3", "договор, версия 3", 0},
    };
    // The cases share one folder and must run in this order: the second expects silence because
    // the first already reported the same changed contract, and the third speaks again because its
    // contents are new.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(folder.filePath("documents/шаблон_счёта.xls"), c.invoice);
        put(folder.filePath("documents/шаблон_договора.doc"), c.contract);
        const QStringList said = RefreshShippedTemplates(folder.path(), shipped.path());
        EXPECT_EQ(said.size(), c.notes) << said.join("\n").toStdString();
        EXPECT_EQ(bytesOf(folder.filePath("documents/шаблон_счёта.xls")), c.invoiceAfter);
        EXPECT_EQ(bytesOf(folder.filePath("documents/шаблон_договора.doc")), c.contractAfter);
    }
    // The backup from the first case is still there after the later runs, which had no old invoice
    // to replace. The contract was never renewed, so it has no backup.
    EXPECT_EQ(bytesOf(folder.filePath("documents/шаблон_счёта.xls.bak")), QByteArray("счёт, версия 1"));
    EXPECT_FALSE(QFile::exists(folder.filePath("documents/шаблон_договора.doc.bak")));
}

// A template a newer version brings is laid into a data folder made before it, once: removed by
// the manager, it is not brought back; a folder laid out now has it, and it is not laid again.
TEST(ShippedTemplates, ANewTemplateIsLaidIntoAnOlderFolderOnce)
{
    QTemporaryDir shipped, older, fresh;
    QDir(shipped.path()).mkpath("documents");
    QDir(older.path()).mkpath("documents");
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    put(shipped.filePath("documents/шаблон_акта_сверки.xls"), "акт, версия 1");
    put(shipped.filePath("documents/shipped-templates.sha256"),
        QCryptographicHash::hash("акт, версия 1", QCryptographicHash::Sha256).toHex() + "  шаблон_акта_сверки.xls\n");
    const QString laid = older.filePath("documents/шаблон_акта_сверки.xls");
    const QStringList said = RefreshShippedTemplates(older.path(), shipped.path());
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("положен в папку данных")) << said[0].toStdString();
    EXPECT_TRUE(QFile::exists(laid));
    QFile::remove(laid);
    EXPECT_TRUE(RefreshShippedTemplates(older.path(), shipped.path()).isEmpty());
    EXPECT_FALSE(QFile::exists(laid));

    PrepareDataFolder(fresh.filePath("данные"), shipped.path());
    QFile::remove(fresh.filePath("данные/documents/шаблон_акта_сверки.xls"));
    EXPECT_TRUE(RefreshShippedTemplates(fresh.filePath("данные"), shipped.path()).isEmpty());
}

// Today's templates are in the list of those shipped, so that the next version renews them.
TEST(ShippedTemplates, TodaysTemplatesAreListed)
{
    const QString documents = QStringLiteral(ORDERDESK_BUILD_DOCUMENTS);
    QFile listed(documents + "/shipped-templates.sha256");
    ASSERT_TRUE(listed.open(QIODevice::ReadOnly));
    const QString list = QString::fromUtf8(listed.readAll());
    for (const QString& name :
         {QString("шаблон_счёта.xls"), QString("шаблон_договора.doc"), QString("шаблон_акта_сверки.xls"),
          QString("шаблон_упд.xls")}) {
        QFile f(documents + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString sum = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        EXPECT_TRUE(list.contains(sum + "  " + name))
            << name.toStdString() << " " << sum.toStdString()
            << ": add this line to documents/shipped-templates.sha256";
    }
}
