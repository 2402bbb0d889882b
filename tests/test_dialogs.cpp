#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "windows/uAddCompany.h"
#include "register/uCompany.h"
#include "register/workbook/uDataBase.h"
#include "windows/fAddMeasure.h"
#include "windows/uAddPostRepresentative.h"
#include "windows/uEditParam.h"
#include "windows/PriceListLoad.h"
#include "session/Session.h"
#include "register/BuyerSearch.h"
#include "register/Requisites.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {


QComboBox* combo(QWidget& w, const char* name) { return child<QComboBox>(w, name); }
QStringList items(QComboBox* c)
{
    QStringList list;
    for (int i = 0; i < c->count(); ++i)
        list << c->itemText(i);
    return list;
}

// A run with a register, its company dialog, and the two list entry dialogs.
struct DialogTest : ::testing::Test {
    ScopedSession reg;
    MessageRecorder boxes;
    TfAddCompany company{reg.session};
    TfAddPostRepresentative positions{reg.param()};
    TfAddMeasure1 units{reg.param()};
    TParam& param() { return reg.param(); }
    QString options() const { return FileText(reg.copy.dir.filePath("options.ini")); }
};

// ---------------------------------------------------------------- list entry dialogs

TEST_F(DialogTest, PositionDialogAddsANewPositionSelectedAndRefusesOneThatIsThere)
{
    ModalScripts windows;
    windows
        .then([](QDialog& company) { click(company, "Button1"); })  // "+" in the company dialog
        .then([&](QDialog& d) {
            Screenshot(d, "position-dialog");
            EXPECT_EQ(d.windowTitle(), "Введите должность");
            EXPECT_EQ(d.size(), QSize(309, 72));
            type(d, "Edit1", "Главный инженер");
            click(d, "Button1");
            EXPECT_FALSE(d.isVisible());
        });
    company.OpenForBuyer();
    QComboBox* list = combo(company, "postrepresentative");
    EXPECT_EQ(items(list), (QStringList{"Директор", "Главный инженер"}));
    EXPECT_EQ(list->currentText(), "Главный инженер");
    TIniFile ini(reg.copy.dir.filePath("options.ini"));
    EXPECT_EQ(ini.ReadString("post_representative", "item_2", ""), "Главный инженер");
    EXPECT_EQ(ini.ReadInteger("post_representative", "count", 0), 2);

    // The field keeps its text: at once again, it is refused as already there. Letter case
    // and blanks around it make no other position; an empty field does nothing.
    struct Case {
        const char* text;
        bool added;
    } cases[] = {{"Главный инженер", false}, {"", false},          {"директор", false},
                 {"Директор ", false},        {" главный ИНЖЕНЕР", false}, {" Бухгалтер ", true}};
    for (const auto& c : cases) {
        ModalScripts again;
        again.then([&](QDialog& d) {
            type(d, "Edit1", QString::fromUtf8(c.text));
            click(d, "Button1");
            EXPECT_EQ(d.isVisible(), !c.added) << c.text;
        });
        boxes.boxes.clear();
        const int before = list->count();
        positions.ShowFor(company);
        EXPECT_EQ(list->count(), before + (c.added ? 1 : 0)) << c.text;
        const bool refused = !c.added && *c.text;
        ASSERT_EQ(boxes.boxes.size(), refused ? 1 : 0) << c.text;
        if (refused)
            EXPECT_EQ(boxes.boxes[0].second, "Такая должность уже существует");
    }
    EXPECT_EQ(ini.ReadInteger("post_representative", "count", 0), 3);
    EXPECT_EQ(ini.ReadString("post_representative", "item_3", ""), "Бухгалтер");
}

struct UnitList : TListHolder {
    QComboBox list;
    QComboBox* ExtendedList() override { return &list; }
};

TEST_F(DialogTest, UnitDialogExtendsTheListItIsGiven)
{
    UnitList holder;
    holder.list.addItems(param().Measures());
    ModalScripts windows;
    windows
        .then([](QDialog& d) {
            Screenshot(d, "unit-dialog");
            EXPECT_EQ(d.windowTitle(), "Добавить единицу измерения");
            EXPECT_EQ(d.size(), QSize(309, 80));
            type(d, "Edit1", "шт.");
            click(d, "Button1");
            EXPECT_TRUE(d.isVisible());
            type(d, "Edit1", "кг");
            click(d, "Button1");
        })
        .then([](QDialog& d) { click(d, "Button2"); });
    units.ShowFor(holder);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].second, "Такая единица измерения уже существует");
    EXPECT_EQ(items(&holder.list), (QStringList{"шт.", "кг"}));
    EXPECT_EQ(holder.list.currentIndex(), 1);
    EXPECT_TRUE(options().contains("[measure]\r\ncount=2\r\nitem_1=шт.\r\nitem_2=кг\r\n"));
    units.ShowFor(holder);  // "Отмена": nothing more
    EXPECT_EQ(holder.list.count(), 2);
}

// ---------------------------------------------------------------- company dialog

TEST_F(DialogTest, AddingABuyerWritesTheRowAndSavesTheRegister)
{
    ModalScripts windows;
    windows.then([&](QDialog& d) {
        Screenshot(d, "company-dialog");
        EXPECT_EQ(d.windowTitle(), "Добавить компанию");
        EXPECT_EQ(d.size(), QSize(755, 440));
        EXPECT_EQ(child<QPushButton>(d, "add")->text(), "Добавить");
        type(d, "name", "ООО \"Тепло\"");
        type(d, "inn", "0012345673");
        type(d, "maker", "Импортёр");
        type(d, "actionBasis", "устава");
        // No position: refused, nothing written.
        click(d, "add");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(reg.db().FirstFreeRow(1), 1);
        combo(d, "postrepresentative")->setCurrentIndex(0);
        click(d, "add");
        EXPECT_FALSE(d.isVisible());
    });
    company.OpenForBuyer();
    ASSERT_EQ(boxes.boxes.size(), 1);
    // The old words, then the field.
    EXPECT_EQ(boxes.boxes[0].second, kInputError + ": выберите должность представителя.");
    const QStringList row = reg.db().GetRow(1);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "ООО \"Тепло\"");
    EXPECT_EQ(row[3], "Директор");
    EXPECT_EQ(row[8], "0012345673");
    EXPECT_EQ(row[18], "устава");
    EXPECT_EQ(row[19], "Импортёр");
    // Saved to the file at once.
    QFile::copy(reg.copy.path, reg.copy.dir.filePath("снимок.xls"));
    TDataBase snapshot(reg.copy.dir.filePath("снимок.xls"), SharedOffice());
    EXPECT_EQ(snapshot.GetCell(2, 1, 1), "ООО \"Тепло\"");
}

// The same company entered twice would split its orders between two rows: asked first; "Нет"
// keeps the dialog open with what was typed, "Да" adds it all the same.
TEST_F(DialogTest, ABuyerAlreadyInTheRegisterIsAskedAboutFirst)
{
    reg.db().SetRows(1, 1, 1, {{"1", "ООО Тепло", "", "", "", "", "", "", "7707083893", "773601001"},
                               {"2", "ИП Семёнов", "", "", "", "", "", "", "", ""}});
    struct Case {
        QString name, inn, kpp;
        QString question;  // empty: not asked
    };
    const Case cases[] = {
        {"ООО \"Тепло-2\"", " 7707083893 ", "773601001",
         "Покупатель с ИНН 7707083893 уже есть в базе: строка 1, «ООО Тепло». Добавить ещё раз?"},
        {"ип семенов", "", "", "Покупатель «ИП Семёнов» уже есть в базе: строка 2. Добавить ещё раз?"},
        {"ООО Тепло", "7707083893", "773601002", ""},  // another branch: its own KPP
    };
    qint32 rows = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const bool asked = !c.question.isEmpty();
        Answers answers = asked ? Answers{TAnswer::No, TAnswer::Yes} : Answers{};
        ModalScripts windows;
        windows.then([&](QDialog& d) {
            type(d, "name", c.name);
            type(d, "inn", c.inn);
            type(d, "kpp", c.kpp);
            combo(d, "postrepresentative")->setCurrentIndex(0);
            click(d, "add");
            if (!asked)
                return;
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(child<QLineEdit>(d, "name")->text(), c.name);
            EXPECT_EQ(reg.db().FirstFreeRow(1), rows + 1);
            click(d, "add");
        });
        company.OpenForBuyer();
        if (asked) {
            ASSERT_EQ(answers.asked.size(), 2);
            EXPECT_EQ(answers.asked[0], c.question);
            EXPECT_EQ(answers.defaults[0], TAnswer::No);
        }
        EXPECT_EQ(reg.db().GetRow(++rows).value(1), c.name);
    }
}

TEST_F(DialogTest, ABuyerWithoutANameIsRefused)
{
    ModalScripts windows;
    windows.then([](QDialog& d) {
        combo(d, "postrepresentative")->setCurrentIndex(0);
        type(d, "phone", "123");
        click(d, "add");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.focusWidget(), child<QLineEdit>(d, "name"));
        // "Очистить" empties every edit and the position, and keeps the list.
        click(d, "clear");
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
            EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
        EXPECT_EQ(combo(d, "postrepresentative")->currentIndex(), -1);
        EXPECT_EQ(combo(d, "postrepresentative")->count(), 1);
    });
    company.OpenForBuyer();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].second, kInputError + ": укажите название компании.");
    EXPECT_EQ(reg.db().FirstFreeRow(1), 1);
}

// A position added with "+" is offered at the next opening too (it was gone, the seller's
// "Применить" then refused, and adding it again wrote it twice).
TEST_F(DialogTest, APositionAddedInTheRunIsOfferedAtTheNextOpening)
{
    ModalScripts windows;
    windows.then([](QDialog& company) { click(company, "Button1"); })
        .then([](QDialog& d) {
            type(d, "Edit1", "Бухгалтер");
            click(d, "Button1");
        })
        .then([](QDialog& company) {
            EXPECT_EQ(items(combo(company, "postrepresentative")), (QStringList{"Директор", "Бухгалтер"}));
            EXPECT_TRUE(child<QLineEdit>(company, "name")->text().isEmpty());
            click(company, "Button1");
        })
        .then([](QDialog& d) {
            type(d, "Edit1", "бухгалтер");
            click(d, "Button1");
            EXPECT_TRUE(d.isVisible());
        });
    company.OpenForBuyer();
    company.OpenForBuyer();
    EXPECT_EQ(TIniFile(reg.copy.dir.filePath("options.ini")).ReadInteger("post_representative", "count", 0), 2);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].second, "Такая должность уже существует");
}

// ---------------------------------------------------------------- settings dialog

struct SettingsTest : DialogTest {
    TfEditParam dialog{reg.session, [this]() -> TfAddCompany& { return company; }};
};

// The register in use is shown (here the workbook) and checked on request; a connection carrying a
// secret is refused and nothing is written; another register is kept for the next start.
TEST_F(SettingsTest, TheRegisterInUseIsShownCheckedAndChangedForTheNextStart)
{
    const QString before = options();
    MessageRecorder boxes;
    ModalScripts windows;
    windows.then([&](QDialog& d) {
        EXPECT_TRUE(child<QRadioButton>(d, "OnWorkbook")->isChecked());
        EXPECT_EQ(child<QLineEdit>(d, "WorkbookPath")->text(), param().RegisterPath());
        click(d, "CheckRegister");
        EXPECT_TRUE(child<QLabel>(d, "RegisterChecked")->text().contains("не найден"));
        type(d, "WorkbookPath", reg.copy.path);
        click(d, "CheckRegister");
        QCoreApplication::processEvents();
        Screenshot(d, "settings");
        const QString checked = child<QLabel>(d, "RegisterChecked")->text();
        EXPECT_TRUE(checked.contains("Покупателей: 0, заказов: 0")) << checked.toStdString();

        // A paper's template chosen by mistake is no register: said by the check, refused by the
        // save, and nothing left beside it.
        const QString invoice = QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/шаблон_счёта.xls";
        type(d, "WorkbookPath", invoice);
        click(d, "CheckRegister");
        EXPECT_TRUE(child<QLabel>(d, "RegisterChecked")->text().contains("не база данных программы"))
            << child<QLabel>(d, "RegisterChecked")->text().toStdString();
        click(d, "Button1");
        EXPECT_EQ(options(), before);
        EXPECT_EQ(QDir(QFileInfo(invoice).path()).entryList(QDir::Hidden | QDir::Files).filter("orderdesk"),
                  QStringList());
        type(d, "WorkbookPath", reg.copy.path);

        child<QRadioButton>(d, "OnServer")->setChecked(true);
        type(d, "Connection", "host=db.firm.local sslpassword=secret");
        click(d, "Button1");
        EXPECT_EQ(options(), before);
        EXPECT_EQ(d.focusWidget(), child<QLineEdit>(d, "Connection"));
        type(d, "Connection", "service=orderdesk");
        click(d, "Button1");
        EXPECT_TRUE(child<QLabel>(d, "RegisterChecked")->text().contains("при следующем запуске"));
        d.reject();
    });
    ShowModal(dialog);
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[0].second.contains("не база данных программы")) << boxes.boxes[0].second.toStdString();
    EXPECT_TRUE(boxes.boxes[1].second.contains("sslpassword")) << boxes.boxes[1].second.toStdString();
    EXPECT_EQ(TIniFile(reg.copy.dir.filePath("options.ini")).ReadString("register", "connection", ""),
              "service=orderdesk");
    EXPECT_TRUE(param().RegisterOnServer());
}

// The seller's VAT is set in the dialog, kept in options.ini and in force for the next paper.
TEST_F(SettingsTest, TheSellersVatIsSetKeptAndInForce)
{
    ModalScripts windows;
    windows.then([&](QDialog& d) {
        auto* rate = child<QComboBox>(d, "VatRate");
        EXPECT_EQ(rate->currentText(), "без НДС");
        EXPECT_FALSE(child<QCheckBox>(d, "VatIncluded")->isEnabled());
        rate->setCurrentIndex(rate->findText("22 %"));
        child<QCheckBox>(d, "VatIncluded")->setChecked(false);
        click(d, "Button1");
        d.reject();
    });
    ShowModal(dialog);
    const TIniFile ini(reg.copy.dir.filePath("options.ini"));
    EXPECT_EQ(ini.ReadString("vat", "rate", ""), "22");
    EXPECT_EQ(ini.ReadString("vat", "included", ""), "0");
    EXPECT_EQ(reg.session.Papers().Vat.Rate, 22);
    EXPECT_FALSE(reg.session.Papers().Vat.Included);
}

TEST_F(SettingsTest, ANumberOutsideTheManagerRangeIsRefusedAndNothingIsWritten)
{
    const QString before = options();
    // The order code is built from the number's low 16 bits as a signed value: 40000 gave codes
    // beginning with 4294941760.
    for (const char* refused : {"двенадцать", "40000", "32768", "-1", "4294967295", ""}) {
        MessageRecorder boxes;
        ModalScripts windows;
        Answers dropThem{TAnswer::No};  // closed with the changes unsaved: asked
        windows.then([&](QDialog& d) {
            type(d, "edit1", "Новое имя");
            type(d, "Edit2", refused);
            click(d, "Button1");
            EXPECT_TRUE(d.isVisible());
            auto* number = child<QLineEdit>(d, "Edit2");
            EXPECT_EQ(d.focusWidget(), number) << refused;
            EXPECT_EQ(number->selectedText(), number->text()) << refused;
            EXPECT_EQ(param().ManagerName, "Новое имя");  // taken before the number, as always
            EXPECT_TRUE(child<QLabel>(d, "LabelSaved")->text().isEmpty());
        });
        ShowModal(dialog);
        ASSERT_EQ(boxes.boxes.size(), 1) << refused;
        EXPECT_EQ(boxes.boxes[0].second, "Не правильные вводимые данные: номер менеджера — целое число от 0 до 32 767.");
        EXPECT_EQ(dropThem.asked, QStringList{"Сохранить изменения?"});
        EXPECT_TRUE(dropThem.cancelOffered[0]);
        EXPECT_EQ(options(), before) << refused;
        EXPECT_NE(param().ManagerName, "Новое имя");  // "Нет": what the file holds
    }
    for (const char* accepted : {"0", "32767"}) {
        ModalScripts windows;
        windows.then([&](QDialog& d) {
            type(d, "edit1", "Новое имя");
            type(d, "Edit2", accepted);
            click(d, "Button1");
            EXPECT_EQ(child<QLabel>(d, "LabelSaved")->text(), "Настройки сохранены");
            Screenshot(d, "settings-dialog");
            // The manager's fields first, the register's, the VAT's and the lists' boxes below, each
            // whole inside the dialog and nothing cut.
            int below = -1;
            for (const char* box : {"GroupBox1", "RegisterPlace", "VatBox", "GroupLists"}) {
                const QRect at = child<QWidget>(d, box)->geometry();
                EXPECT_GT(at.top(), below) << box;
                EXPECT_TRUE(d.rect().contains(at)) << box;
                below = at.bottom();
            }
            EXPECT_EQ(ClippedTexts(d), QStringList());
        });
        ShowModal(dialog);
        TIniFile ini(reg.copy.dir.filePath("options.ini"));
        EXPECT_EQ(ini.ReadString("manager", "name", ""), "Новое имя");
        EXPECT_EQ(ini.ReadString("manager", "number", ""), accepted);
    }
}

TEST_F(SettingsTest, ResetAsksWithNoAsDefaultKeepsACopyAndShowsWhatIsInForce)
{
    TIniFile ini(reg.copy.dir.filePath("options.ini"));
    ini.WriteString("manager", "name", "Из файла");
    param().ManagerName = "В памяти";
    param().Company->inn = "7701234567";
    param().Save();
    const QString changed = options();
    const QString changedCompany = FileText(reg.copy.dir.filePath("company.ini"));
    const QString question = "Сбросить все настройки по умолчанию?\nТекущие настройки будут сохранены в файлах "
                             "options.ini.bak и company.ini.bak.";
    {
        ModalScripts windows;
        Answers answers{TAnswer::No};
        windows.then([](QDialog& d) { click(d, "Button3"); });
        ShowModal(dialog);
        EXPECT_EQ(answers.asked, QStringList{question});
        EXPECT_FALSE(answers.cancelOffered[0]);
        EXPECT_EQ(answers.defaults[0], TAnswer::No);
        EXPECT_EQ(options(), changed);
        EXPECT_FALSE(QFile::exists(reg.copy.dir.filePath("options.ini.bak")));
    }
    ModalScripts windows;
    Answers answers{TAnswer::Yes};
    windows.then([&](QDialog& d) {
        click(d, "Button3");
        EXPECT_EQ(ini.ReadString("manager", "name", ""), "Имя менеджера");
        EXPECT_EQ(child<QLineEdit>(d, "edit1")->text(), "Имя менеджера");
        EXPECT_EQ(child<QLineEdit>(d, "Edit2")->text(), "1");
        click(d, "Button1");  // writes what is in force, not the old values
    });
    ShowModal(dialog);
    EXPECT_EQ(ini.ReadString("manager", "name", ""), "Имя менеджера");
    EXPECT_EQ(FileText(reg.copy.dir.filePath("options.ini.bak")), changed);
    EXPECT_EQ(FileText(reg.copy.dir.filePath("company.ini.bak")), changedCompany);
}

// "Применить" on the seller is in force at once; closing the settings without "Сохранить" asks,
// so that the next run does not silently come back with the old requisites.
TEST_F(SettingsTest, SellerAppliedThenClosingAsksWhetherToSave)
{
    const QString companyIni = FileText(reg.copy.dir.filePath("company.ini"));
    const QString oldName = param().Company->name;
    struct Case {
        TAnswer answer;
        bool written;
    } cases[] = {{TAnswer::Yes, true}, {TAnswer::No, false}, {TAnswer::Cancel, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // The built-in seller's requisites fail their control digits: said, and kept when the
        // manager says so. A cancelled close stays open, and "Нет" then closes.
        Answers answers = c.answer == TAnswer::Cancel ? Answers{TAnswer::Yes, TAnswer::Cancel, TAnswer::No}
                                                      : Answers{TAnswer::Yes, c.answer};
        MessageRecorder shown;
        int changes = 0;
        QMetaObject::Connection counted =
            QObject::connect(&dialog, &TfEditParam::managerChanged, [&] { ++changes; });
        ModalScripts windows;
        windows
            .then([&](QDialog& settings) {
                click(settings, "Button7");
                EXPECT_EQ(changes, 1);  // the main window's "Компания:" follows at once
                EXPECT_EQ(param().Company->name, "ООО \"Новое имя\"");
                click(settings, "Button2");
                EXPECT_EQ(settings.isVisible(), c.answer == TAnswer::Cancel);
                if (settings.isVisible())
                    click(settings, "Button2");
                EXPECT_FALSE(settings.isVisible());
            })
            .then([](QDialog& company) {
                Screenshot(company, "seller-dialog");
                EXPECT_EQ(company.size(), QSize(755, 440));
                EXPECT_EQ(ClippedTexts(company), QStringList());
                EXPECT_EQ(child<QPushButton>(company, "add")->text(), "Применить");
                EXPECT_EQ(child<QLineEdit>(company, "name")->text(), "ООО \"Норвелта\"");
                combo(company, "postrepresentative")->setCurrentIndex(0);
                type(company, "name", "ООО \"Новое имя\"");
                type(company, "inn", "7701234567");
                click(company, "add");
                EXPECT_FALSE(company.isVisible());
            });
        ShowModal(dialog);
        QObject::disconnect(counted);
        ASSERT_EQ(answers.asked.size(), c.answer == TAnswer::Cancel ? 3 : 2);
        EXPECT_TRUE(answers.asked[0].contains("ИНН") && answers.asked[0].contains("введите реальные"))
            << answers.asked[0].toStdString();
        EXPECT_EQ(answers.asked[1], "Сохранить изменения?");
        EXPECT_EQ(param().Company->name, c.written ? "ООО \"Новое имя\"" : oldName);
        EXPECT_EQ(FileText(reg.copy.dir.filePath("company.ini")) != companyIni, c.written);
        EXPECT_FALSE(param().SellerChanged());
        if (c.written) {  // back to the old file for the next case
            param().Company->name = oldName;
            param().Company->inn = OwnSeller().inn;
            param().Save();
            EXPECT_EQ(FileText(reg.copy.dir.filePath("company.ini")), companyIni);
        }
    }
    // The next opening for a buyer is the add-buyer mode again, with empty fields.
    ModalScripts windows;
    windows.then([](QDialog& company) {
        EXPECT_EQ(company.windowTitle(), "Добавить компанию");
        EXPECT_EQ(child<QPushButton>(company, "add")->text(), "Добавить");
        EXPECT_TRUE(child<QLineEdit>(company, "name")->text().isEmpty());
    });
    company.OpenForBuyer();
}

}  // namespace

// Real requisites pass; one digit typed wrong is caught by its control digit or key.
TEST(Requisites, ControlDigitsCatchAOneDigitTypo)
{
    TCompany valid;
    valid.inn = "7707083893";
    valid.kpp = "773601001";
    valid.ogrn = "1027700132195";
    valid.bik = "044525225";
    valid.settlement_account = "40702810038000000008";
    valid.ks = "30101810400000000225";
    EXPECT_TRUE(CheckRequisites(valid).isEmpty());
    TCompany person;
    person.inn = "500100732259";
    person.ogrn = "304500116000157";
    person.kpp = "7736AB001";
    EXPECT_TRUE(CheckRequisites(person).isEmpty());
    EXPECT_TRUE(CheckRequisites(TCompany()).isEmpty());  // nothing typed, nothing said

    struct Case {
        QString TCompany::*field;
        QString value;
        const char* key;
    };
    const Case cases[] = {
        {&TCompany::inn, "7707083894", "inn"},
        {&TCompany::inn, "500100732258", "inn"},
        {&TCompany::inn, "77070838", "inn"},
        {&TCompany::kpp, "77360100", "kpp"},
        {&TCompany::kpp, "7736ab001", "kpp"},
        {&TCompany::ogrn, "1027700132196", "ogrn"},
        {&TCompany::ogrn, "304500116000158", "ogrn"},
        {&TCompany::ogrn, "10277001321", "ogrn"},
        {&TCompany::bik, "04452522", "bik"},
        {&TCompany::settlement_account, "40702810038000000009", "settlement_account"},
        {&TCompany::settlement_account, "40702810O38000000008", "settlement_account"},
        {&TCompany::ks, "30101810400000000226", "ks"},
    };
    for (const Case& c : cases) {
        TCompany typo = c.key == QString("inn") && c.value.size() == 12 ? person : valid;
        typo.*c.field = c.value;
        const auto warnings = CheckRequisites(typo);
        ASSERT_EQ(warnings.size(), 1) << c.value.toStdString();
        EXPECT_EQ(warnings[0].Field, c.key) << c.value.toStdString();
    }
    // A BIK typed wrong: the account that depends on the mistyped digits disagrees with it (the
    // settlement account on its last three, the correspondent account on its fifth and sixth).
    for (const auto& [bik, field] : {std::pair{"044525226", "settlement_account"}, std::pair{"044535225", "ks"}}) {
        TCompany wrongBik = valid;
        wrongBik.bik = bik;
        const auto warnings = CheckRequisites(wrongBik);
        ASSERT_EQ(warnings.size(), 1) << bik;
        EXPECT_EQ(warnings[0].Field, field);
    }
    // The built-in seller's requisites are not real ones.
    EXPECT_GE(CheckRequisites(TParam::DefaultSeller()).size(), 3);
}

// In the dialog the fields at fault are marked and named; "Нет" keeps the dialog open on the
// first of them, "Да" adds the buyer as typed.
TEST_F(DialogTest, RequisitesThatFailTheirChecksAreMarkedAndMayBeKept)
{
    Answers answers{TAnswer::No, TAnswer::Yes};
    ModalScripts windows;
    windows.then([&](QDialog& d) {
        type(d, "name", "ООО Опечатка");
        type(d, "inn", "7707083894");
        type(d, "bik", "044525225");
        type(d, "ks", "30101810400000000226");
        combo(d, "postrepresentative")->setCurrentIndex(0);
        click(d, "add");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.focusWidget(), child<QLineEdit>(d, "inn"));
        EXPECT_FALSE(child<QLineEdit>(d, "inn")->toolTip().isEmpty());
        EXPECT_FALSE(child<QLineEdit>(d, "ks")->toolTip().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(d, "bik")->toolTip().isEmpty());
        click(d, "add");
    });
    company.OpenForBuyer();
    ASSERT_EQ(answers.asked.size(), 2);
    EXPECT_TRUE(answers.asked[0].contains("ИНН") && answers.asked[0].contains("Корреспондентский"))
        << answers.asked[0].toStdString();
    EXPECT_EQ(answers.defaults[0], TAnswer::No);
    EXPECT_EQ(reg.db().GetRow(1).value(8), "7707083894");
}

TEST(BuyerSearch, CaseAndYoDoNotMatter)
{
    const QStringList names{"ООО Тепло Плюс", "ИП Семёнов", "ООО \"Котлы\"", "Тёплый дом"};
    struct Case {
        QString filter;
        QStringList found;
    };
    const Case cases[] = {
        {"", names},
        {"  ", names},
        {"тепло", {"ООО Тепло Плюс"}},
        {"ТЁПЛ", {"ООО Тепло Плюс", "Тёплый дом"}},
        {"семенов", {"ИП Семёнов"}},
        {"\"котлы", {"ООО \"Котлы\""}},
        {"газ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterBuyers(names, c.filter), c.found) << c.filter.toStdString();
}

// A price list is read on a thread of its own behind the progress window: its rows come back, and
// a file that cannot be read is said in words, not left to the thread.
TEST(PriceListReading, RowsComeBackAndAFailureIsSaid)
{
    QTemporaryDir folder;
    TSession session(folder.path());
    const QString file = folder.filePath("прайс.csv");
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Артикул;Наименование;Цена\nZT-20;Котёл Zota 20;45000\n");
    csv.close();
    const auto rows = ReadWithProgress(nullptr, session, file);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ(rows->value(1).value(1), "Котёл Zota 20");
    try {
        ReadWithProgress(nullptr, session, folder.filePath("нет такого.csv"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("нет такого.csv")) << e.text().toStdString();
    }
}
