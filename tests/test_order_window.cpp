/*
 * Drives the windows of an order-keeping program as a user would, typing into fields and clicking
 * buttons by object name, and checks the widgets, the message boxes and the rows left in the
 * register. Most tests run on a fixture that holds one register, one message recorder and one
 * order window, so what an earlier step saved is there for a later one. Modal dialogs are handled
 * by queued scripts: the first acts on the window being shown, and the following ones answer the
 * dialogs its clicks open, in that order. Scripts and prepared answers therefore have to be queued
 * before the click that needs them. One test leaves the fixture aside and gives the order window a
 * register whose reads throw.
 */
#include "office/Office.h"
#include "windows/uAddProduct.h"
#include "windows/uCreateOrder.h"
#include "windows/uDebts.h"
#include "windows/uOrders.h"
#include "windows/uPayments.h"
#include "windows/uShipment.h"
#include "windows/uProducts.h"
#include "windows/CatalogueSuggestions.h"
#include "windows/Modal.h"
#include "catalogue/PriceList.h"
#include "catalogue/Catalogue.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/Register.h"
#include "windows/uAddCompany.h"
#include "register/workbook/uDataBase.h"
#include "windows/Unit1.h"
#include "session/uWorker.h"
#include "support/StatementFile.h"
#include "support/TestSupport.h"
#include "orders/OrderDraft.h"
#include "orders/OrderJournal.h"
#include "session/PaymentWork.h"
#include "session/PaperWork.h"
#include "document_generation/UpdPaper.h"
#include "support/PaymentScenario.h"

#include <QAbstractItemView>
#include <QInputDialog>
#include <QSpinBox>
#include <QTableWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeWidget>
#include <QHash>
#include <QImage>
#include <QLabel>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString kSumTooLarge =
    "Сумма по строке (количество × цена) слишком велика для расчёта. Проверьте количество и цену.";
// The expected messages are compared with the recorded boxes as whole strings, so a change of
// wording in a dialog has to be repeated here, down to spaces and commas.
const QString kTooLong =
    "Текст в поле слишком длинный: в ячейку базы данных помещается не больше 32767 знаков. Сократите его.";
const QString kRequired =
    "Поля \"Товар\", \"Количество\", \"Цена\", \"Стоимость первого розжига\", \"Мощность\", должны быть заполнены";
const QString kUnsaved = "Изменения не были сохранены в базе данных.Сохранить перед выходом?";


// What is typed for one order line, kept as text because the tests also type things that are no
// number. With the defaults a name alone makes a line that is accepted: 1 × 100 with no first
// ignition charge.
struct Line {
    QString name, amount = "1", price = "100", firstIgnition = "0", power = "25";
};

// Overwrites the text fields and leaves the hopper size and the unit as the dialog set them, so an
// edited line can show whether it kept its own. It does not confirm the dialog.
void fill(QDialog& d, const Line& l)
{
    // The article is built from the name, so it is two characters longer: a name of 40000 letters
    // gives an article of 40002. An empty name still leaves "А-" here, which is why that case
    // stumbles over "product" and not over "article".
    type(d, "article", "А-" + l.name);
    type(d, "product", l.name);
    type(d, "amount", l.amount);
    type(d, "cost", l.price);
    type(d, "costFirstIgnition", l.firstIgnition);
    type(d, "power", l.power);
    type(d, "made", "Россия");
}

// The product dialog as a person fills it in for a new line and confirms.
std::function<void(QDialog&)> fillLine(const Line& l, bool expectClosed = true)
{
    // Both arguments are captured by value, since the script runs later, when the dialog opens,
    // and the Line passed in is usually a temporary that is gone by then.
    return [l, expectClosed](QDialog& d) {
        fill(d, l);
        click(d, "bOk");
        // A dialog that accepted its input is hidden after bOk, one that refused it is still
        // visible, so visibility tells the two apart. The name in the failure text shows which
        // queued line went wrong.
        EXPECT_EQ(d.isVisible(), !expectClosed) << l.name.toStdString();
    };
}

// Column c of a list as shown, whatever holds its rows.
QStringList column(QTreeView* list, int c)
{
    // Reads the top-level rows through the model in the order shown, so a filtered list yields
    // just the rows that are left, and an empty one yields an empty list.
    QStringList texts;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        texts << list->model()->index(i, c).data().toString();
    return texts;
}

// A run with a register of two buyers, manager number 7, the order window with the run's company
// dialog, and the papers on the shared office.
struct OrderWindowTest : ::testing::Test {
    // The order of these members matters: the company dialog is built from reg.session and the
    // order window refers to both. Members are destroyed in reverse, so the window goes before the
    // dialog and the session it uses.
    ScopedSession reg;
    MessageRecorder boxes;
    TfAddCompany company{reg.session};
    // Held by pointer because it can be built only in the constructor's body, after the templates
    // are in place and the manager is set.
    std::unique_ptr<TfCreateOrder> window;

    OrderWindowTest()
    {
        // QFile::copy does not create folders, so this one has to exist before the templates are
        // copied into it.
        QDir(reg.copy.dir.path()).mkpath("documents");
        for (const char* name : {"шаблон_счёта.xls", "шаблон_договора.doc"})
            QFile::copy(QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/" + name,
                        reg.copy.dir.filePath(QString("documents/") + name));
        // Name and number are both set before ManagerChanged, so the session is told once, with
        // the two of them in place, and before the window is built.
        reg.param().ManagerName = "Менеджер";
        reg.param().ManagerNumber = 7;
        reg.session.ManagerChanged();
        // The window gets a function that hands out the fixture's dialog rather than the dialog
        // itself. The lambda holds this, which is sound because the window belongs to the fixture
        // and is destroyed with it.
        window = std::make_unique<TfCreateOrder>(reg.session, [this]() -> TfAddCompany& { return company; });
        // The longer name stands first: a search by part of a cell would find it for the shorter.
        reg.db().SetRows(1, 1, 1, {{"1", "ООО Тепло Плюс", "", "", "", "", "", "", "1111111111"},
                                   {"2", "ООО Тепло", "", "", "", "", "", "", "2222222222"}});
    }
    QTreeWidget* lines() { return child<QTreeWidget>(*window, "ListView1"); }
    QListView* buyers() { return child<QListView>(*window, "ListCompany"); }
    // The row counts from 0 as shown, while the first column of the list shows 1..n. It is not the
    // line's place in the order, which differs as soon as a line was deleted.
    void select(int row) { lines()->setCurrentItem(lines()->topLevelItem(row)); }
    // Opens the window the way the main window does; `inside` acts while it is shown, before the
    // windows it opens in turn.
    void open(std::function<void(QDialog&)> inside, ModalScripts& windows)
    {
        // The callers queue the scripts of the product dialogs first, yet the order window is the
        // first to be shown, so its own script goes to the front: with two fillLine scripts queued
        // the run is inside, first, second. ShowModal comes back when the window is closed.
        windows.scripts.prepend(std::move(inside));
        ShowModal(*window);
    }
};

// A long list of buyers is narrowed as one types; the chosen buyer stays chosen while it is shown,
// and "вверх"/"вниз" move within what is shown.
TEST_F(OrderWindowTest, TheBuyerFilterNarrowsTheListAsOneTypes)
{
    // Written below the two buyers of the fixture, which take rows 1 and 2.
    reg.db().SetRows(1, 3, 1, {{"3", "ИП Семёнов"}});
    ModalScripts windows;
    open([&](QDialog& w) {
        QLineEdit* filter = child<QLineEdit>(w, "BuyerFilter");
        EXPECT_EQ(RowTexts(buyers()), (QStringList{"ООО Тепло Плюс", "ООО Тепло", "ИП Семёнов"}));
        filter->setFocus();
        // Inserted in capitals and found in "ООО Тепло": the filter ignores case. The insertion
        // goes in at the cursor, so the later " п" extends this text to "ТЕПЛО п", which fits "ООО
        // Тепло Плюс" alone.
        filter->insert("ТЕПЛО");  // as typed: the list follows every change
        EXPECT_EQ(RowTexts(buyers()), (QStringList{"ООО Тепло Плюс", "ООО Тепло"}));
        click(w, "Button9");  // вниз: the first of those shown
        EXPECT_EQ(ChosenText(buyers()), "ООО Тепло Плюс");
        filter->insert(" п");
        EXPECT_EQ(RowTexts(buyers()), QStringList{"ООО Тепло Плюс"});
        // The chosen buyer is still among those shown, so narrowing must not drop the choice.
        EXPECT_GE(ChosenRow(buyers()), 0);
        // Typed with "е" and found in "Семёнов", so "е" and "ё" count as the same letter. The
        // buyer chosen before is filtered out now, and the choice goes with him: the chosen row
        // becomes -1 instead of passing to the row now in his place.
        filter->setText("семенов");
        EXPECT_EQ(RowTexts(buyers()), QStringList{"ИП Семёнов"});
        EXPECT_EQ(ChosenRow(buyers()), -1);
        filter->clear();
        EXPECT_EQ(RowTexts(buyers()).size(), 3);
    }, windows);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The list numbers the lines it shows 1..n, as the papers do, whatever was deleted before.
TEST_F(OrderWindowTest, ShownLinesAreNumberedOneToN)
{
    ModalScripts windows;
    // The lines are never saved in this test, so closing the window asks, and No lets it close.
    Answers closeWithoutSaving{TAnswer::No};
    // Three scripts serve the loop below. The fourth waits for the line added after a deletion.
    windows.then(fillLine({"Первый"})).then(fillLine({"Второй"})).then(fillLine({"Третий"})).then(fillLine({"Четвёртый"}));
    open([&](QDialog& w) {
        for (int i = 0; i < 3; ++i)
            click(w, "bAddProduct");
        // Row 1 is "Второй". Taking a line from the middle would leave the numbers 1 and 3 if they
        // were not given out anew.
        select(1);
        click(w, "bDeleteProduct");
        EXPECT_EQ(column(lines(), 0), (QStringList{"1", "2"}));
        click(w, "bAddProduct");
        EXPECT_EQ(column(lines(), 0), (QStringList{"1", "2", "3"}));
        select(0);
        click(w, "bDeleteProduct");
        EXPECT_EQ(column(lines(), 0), (QStringList{"1", "2"}));
        EXPECT_EQ(column(lines(), 1), (QStringList{"Третий", "Четвёртый"}));
        select(1);  // the line behind a renumbered row is still its own
        // SelectedLine gives the place in the order, not the row shown. The order holds Первый,
        // Второй, Третий, Четвёртый at 0 to 3, and the first two are deleted, so the shown row 1
        // is place 3. Editing or deleting by the shown row would hit another line.
        EXPECT_EQ(window->SelectedLine(), 3);
        // A deleted line stays in the order as a product with an empty name. Its place is kept so
        // that the places of the lines after it do not move.
        EXPECT_TRUE(window->CurrentOrder->GetProduct(0).Name.isEmpty());
        EXPECT_TRUE(window->CurrentOrder->GetProduct(1).Name.isEmpty());
        // A bold save button marks an order with changes not yet saved; after a save it is plain
        // again.
        EXPECT_TRUE(child<QPushButton>(w, "add")->font().bold());
    }, windows);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The cases share one window. Each closes it without saving, and the next opening starts a new
// order, which is why every accepted line can be expected to stand alone in the list.
TEST_F(OrderWindowTest, ProductDialogChecksAndConvertsWhatWasTyped)
{
    // A number that does not read is said with its field and the form that reads.
    const QHash<QString, QString> forms{
        {"amount", "Количество: введите целое число больше нуля, например 2"},
        {"cost", "Цена: введите число, например 48500,50"},
        {"costFirstIgnition", "Стоимость первого розжига: введите число, например 4500,00"},
    };
    // A refused case names in `box` the kind of message: "input" for a number that does not read,
    // "required" for an empty field, "long" for a text over the limit. Its `sum` then does double
    // duty as the field that takes the cursor and as the key into `forms`.
    struct Case {
        Line line;
        const char* box;  // nullptr: added
        const char* sum;  // when added, with the price as the list shows it; else the field that gets the cursor
        const char* price = "";
    } cases[] = {
        {{"Котёл", "12", "100,5"}, nullptr, "1 206,00", "100,50"},
        {{"Котёл", "2", "12,25", "0", "45 кВт"}, nullptr, "24,50", "12,25"},
        // What a manager types, whatever the machine's locale.
        {{"Котёл", "12", "100.5"}, nullptr, "1 206,00", "100,50"},
        {{"Котёл", "1", "48 500,00"}, nullptr, "48 500,00", "48 500,00"},
        {{"Котёл", "1", " ", "0", " "}, "input", "cost"},  // blanks fill a field but are no number
        {{"Котёл", "1", "1,5,5"}, "input", "cost"},
        {{"Котёл", "-1", "100"}, "input", "amount"},
        {{"Котёл", "2147483648", "100"}, "input", "amount"},
        {{"Котёл", "1", "1", "abc"}, "input", "costFirstIgnition"},
        {{"", "1", "100"}, "required", "product"},
        // A chimney has no power and no first ignition: the line is taken with none and 0.
        {{"Дымоход", "2", "100", "", ""}, nullptr, "200,00", "100,00"},
        {{"Котёл", "0", "100"}, "input", "amount"},
        // Exponent forms are no money a manager types (2 × 1E308 showed "inf" on the papers).
        {{"Котёл", "2", "1E308"}, "input", "cost"},
        {{"Котёл", "2", "1e5"}, "input", "cost"},
        {{"Котёл", "3", "1234,567"}, nullptr, "3 703,71", "1 234,57"},  // kopecks as it enters
        // Longer than a register cell keeps: said, not cut when stored.
        {{QString(40000, QChar(0x043A)), "1", "100"}, "long", "article"},  // the article holds the name too
        {{"Котёл", "1", "-1500"}, nullptr, "-1 500,00", "-1 500,00"},  // a discount line
    };
    // Money in the list is grouped by no-break spaces.
    auto money = [](const char* text) { return QString::fromUtf8(text).replace(' ', QChar(0x00A0)); };
    // Prices are rounded to kopecks before they are multiplied: 1234,567 becomes 1 234,57, and
    // three of them make 3 703,71, where multiplying first would give 3 703,70. The amount
    // 2147483648 is one more than a signed 32-bit number holds.
    for (const auto& c : cases) {
        ModalScripts windows;
        // An accepted line leaves an unsaved change behind, so closing the window uses up this No.
        // A refused line does not, see the end of the loop.
        Answers answers{TAnswer::No};
        windows.then([&](QDialog& d) {
            // No message expected means the dialog has to close, so the second argument is the
            // opposite of c.box.
            fillLine(c.line, !c.box)(d);
            if (c.box) {
                auto* field = child<QLineEdit>(d, c.sum);
                // After a refusal the cursor stands in the field at fault with its whole text
                // selected, so what is typed next replaces the wrong value.
                EXPECT_EQ(d.focusWidget(), field) << c.sum;
                EXPECT_EQ(field->selectedText(), field->text()) << c.sum;
            }
        });
        // The recorder belongs to the fixture and would pile up boxes over the cases; the check
        // for a single box below counts this case alone.
        boxes.boxes.clear();
    open([&](QDialog& w) {
            click(w, "bAddProduct");
            if (!c.box) {
                // An ASSERT in a script leaves the script, not the test: the window is closed
                // after it and the loop goes on with the next case.
                ASSERT_EQ(lines()->topLevelItemCount(), 1);
                EXPECT_EQ(lines()->topLevelItem(0)->text(4), money(c.sum)) << c.line.price.toStdString();
                EXPECT_EQ(lines()->topLevelItem(0)->text(3), money(c.price));
            } else {
                EXPECT_EQ(lines()->topLevelItemCount(), 0);
                // A refused product must not slip into the order either, where it would reach the
                // papers unseen by the list.
                EXPECT_EQ(window->CurrentOrder->ProductCount(), 0);
            }
        }, windows);
        if (!c.box) {
            EXPECT_TRUE(boxes.boxes.isEmpty());
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1) << c.line.amount.toStdString();
        const bool required = QString(c.box) == "required";
        // An empty field is reported as an error; a number that does not read and a text that is
        // too long come as information.
        EXPECT_EQ(boxes.boxes[0].first, required ? TMessageKind::Error : TMessageKind::Info);
        // For an "input" case the field's name picks the sentence: {"Котёл", "0", "100"} has c.sum
        // "amount" and so expects the one that begins with "Количество".
        EXPECT_EQ(boxes.boxes[0].second, required                   ? kRequired
                                         : QString(c.box) == "sum"  ? kSumTooLarge
                                         : QString(c.box) == "long" ? kTooLong
                                                                    : forms.value(c.sum));
        // A refused line changed nothing, so closing asked nothing and the No is still waiting. It
        // is taken out before `answers` goes out of scope.
        answers.answers.clear();
    }
}

TEST_F(OrderWindowTest, EditingKeepsTheLinesOwnHopperAndUnitAndDemandsTheSameFields)
{
    ModalScripts windows;
    Answers closeWithoutSaving{TAnswer::No};
    windows
        .then([](QDialog& d) {
            fill(d, {"Котёл"});
            child<QComboBox>(d, "hopperSize")->setCurrentText("большой");
            QComboBox* units = child<QComboBox>(d, "one");
            units->addItem("м");
            // Index 1 is the "м" just added as long as the box starts with a single unit in it.
            // The edit dialog has to come back with this unit and not with the one it offers by
            // default.
            units->setCurrentIndex(1);
            click(d, "bOk");
        })
        .then([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Редактировать продукт");
            EXPECT_EQ(child<QComboBox>(d, "hopperSize")->currentText(), "большой");
            EXPECT_EQ(child<QComboBox>(d, "one")->currentText(), "м");
            EXPECT_EQ(child<QLineEdit>(d, "cost")->text(), "100");
            // An emptied name is refused with a box and the dialog stays, so the same script goes
            // on, types a name and confirms a second time. A dialog that closed here would lose
            // the rest of the edit.
            type(d, "product", "");
            click(d, "bOk");
            EXPECT_TRUE(d.isVisible());
            type(d, "product", "Котёл большой");
            type(d, "amount", "3");
            click(d, "bOk");
        });
    open([&](QDialog& w) {
        click(w, "bAddProduct");
        // If this click opened the dialog, it would use up the second script, and the edit made
        // after select(0) would have none left.
        click(w, "bEditProduct");  // nothing selected: nothing happens
        click(w, "bDeleteProduct");
        EXPECT_EQ(lines()->topLevelItemCount(), 1);
        select(0);
        click(w, "bEditProduct");
        // Still place 0: editing replaces the line where it stands instead of deleting it and
        // adding another. The sum in the list follows from the edit, 3 × 100 = 300,00.
        const TProduct line = window->CurrentOrder->GetProduct(0);
        EXPECT_EQ(line.Name, "Котёл большой");
        EXPECT_EQ(line.HopperSize, "большой");
        EXPECT_EQ(line.Measure, "м");
        EXPECT_EQ(line.Amount, 3u);
        EXPECT_EQ(column(lines(), 1), QStringList{"Котёл большой"});
        EXPECT_EQ(column(lines(), 4), QStringList{"300,00"});
    }, windows);
    // One box in the whole run, for the emptied name. The edit and delete clicks with nothing
    // selected made no message.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].second, kRequired);
}

// The pixels of a row of the line list that stand out from the row's own background: the text.
int textPixels(QTreeWidget* list, int row)
{
    // The viewport is grabbed, not the whole widget, because visualItemRect counts from the
    // viewport's corner; with the header in the picture the rows would be shifted.
    const QImage image = list->viewport()->grab().toImage();
    // Cut to the picture so that pixel() is not asked for a point outside it. A row scrolled out
    // of sight gives an empty rectangle, no colours counted, and 0 as the result.
    const QRect rect = list->visualItemRect(list->topLevelItem(row)).intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    // The colour that covers the most pixels is taken as the background. Starting from 0 does no
    // harm: a colour that does not occur counts 0 times, so the first one met takes its place.
    QRgb background = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    // A pixel counts as text when its grey value differs from the background's by more than 90 of
    // the 255 steps. Black on white differs by 255 and counts; a grey of 200 on white differs by
    // 55 and does not, which keeps faint edges of letters out.
    int standing = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (std::abs(qGray(it.key()) - qGray(background)) > 90)
            standing += it.value();
    return standing;
}

TEST_F(OrderWindowTest, SelectedAndEditedRowsStayReadableAndASaveSaysWhatWasSaved)
{
    ModalScripts windows;
    windows.then(fillLine({"Котёл", "2", "1000,5"}))
        .then(fillLine({"Горелка", "1", "500"}))
        .then([](QDialog& d) {
            EXPECT_EQ(ClippedTexts(d), QStringList());  // "Размер бункера:" whole, say
            type(d, "amount", "3");
            click(d, "bOk");
        });
    open([&](QDialog& w) {
        // The size is pinned because the checks for clipped texts and readable rows below say
        // something about this size only.
        EXPECT_EQ(w.size(), QSize(520, 416));
        click(w, "bAddProduct");
        click(w, "bAddProduct");
        // The row before it is selected is the measure for the same row afterwards. Half of it is
        // enough, since highlighting changes how the edges of the letters are drawn, while text in
        // the colour of the highlight would come out near 0.
        const int unselected = textPixels(lines(), 0);
        // Guards the measure itself: with a blank row here, half of it would be 0 and the later
        // checks would pass on almost nothing.
        EXPECT_GT(unselected, 20);
        select(0);
        EXPECT_GT(textPixels(lines(), 0), unselected / 2) << "a selected row is unreadable";
        click(w, "bEditProduct");
        EXPECT_GT(textPixels(lines(), 0), unselected / 2) << "an edited row is unreadable";

        ChooseRow(buyers(), 0);
        click(w, "add");
        auto* saved = child<QLabel>(w, "LabelSaved");
        // The edit raised the first line from 2 to 3, so the sum is 3 × 1000,50 + 1 × 500,00 =
        // 3501,50.
        EXPECT_EQ(saved->text(),
                  "Заказ № " + window->CurrentOrder->Code + " сохранён, сумма " + FormatMoney(3501.5) + " без НДС");
        // The rate is changed under the open window, and the next save has to use it: 3501,50 +
        // 660,33 + 110,00 = 4271,83. The tax is counted line by line.
        reg.param().Vat.Rate = 22;
        reg.param().Vat.Included = false;  // on top: 660,33 and 110,00 more to pay
        click(w, "add");
        EXPECT_EQ(saved->text(),
                  "Заказ № " + window->CurrentOrder->Code + " сохранён, сумма " + FormatMoney(4271.83) + " с НДС 22 %");
        Screenshot(w, "order-window-saved");
        EXPECT_EQ(ClippedTexts(w), QStringList());
        click(w, "bDeleteProduct");  // the window no longer shows what was saved
        EXPECT_TRUE(saved->text().isEmpty());
        // Saves the order with the line deleted, so that closing has no unsaved change to ask
        // about; no answer is prepared in this test.
        click(w, "add");
    }, windows);
}

// The blocks run on the same window one after another, each with scripts and answers of its own.
// None of them may write an order, which the last check confirms for all of them together.
TEST_F(OrderWindowTest, Closing)
{
    {
        ModalScripts windows;
        open([](QDialog&) {}, windows);  // no change: no question
    }
    {
        ModalScripts windows;
        // The first answer meets the first reject and keeps the window with its line; the second
        // meets the second reject and lets it close.
        Answers answers{TAnswer::Cancel, TAnswer::No};
        windows.then(fillLine({"Котёл"}));
    open([&](QDialog& w) {
            click(w, "bAddProduct");
            w.reject();  // Escape or the close box
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(lines()->topLevelItemCount(), 1);
            w.reject();
            EXPECT_FALSE(w.isVisible());
        }, windows);
        EXPECT_EQ(answers.asked, (QStringList{kUnsaved, kUnsaved}));
        // Without Cancel on offer, a window closed by mistake could not be kept open without
        // saving or losing the lines.
        EXPECT_TRUE(answers.cancelOffered[0]);
    }
    {
        // Yes with no buyer chosen: the save is refused and the window keeps its lines.
        ModalScripts windows;
        // Two answers, because the window is still open with its line after the refused save: the
        // closing after the script asks again, and No ends it.
        Answers answers{TAnswer::Yes, TAnswer::No};
        windows.then(fillLine({"Котёл"}));
    open([&](QDialog& w) {
            EXPECT_EQ(lines()->topLevelItemCount(), 0);  // a new order
            click(w, "bAddProduct");
            w.reject();
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(lines()->topLevelItemCount(), 1);
        }, windows);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0], std::make_pair(TMessageKind::Error, QString("Выберете компанию")));
    }
    {
        // Every line deleted, then Yes: "Добавьте товар", and the window closes.
        ModalScripts windows;
        // A single answer is enough here. There is no line left to keep, so the window closes
        // after the message and no second question follows.
        Answers answers{TAnswer::Yes};
        windows.then(fillLine({"Котёл"}));
        // The block before left its "Выберете компанию" in the shared recorder.
        boxes.boxes.clear();
    open([&](QDialog& w) {
            click(w, "bAddProduct");
            select(0);
            click(w, "bDeleteProduct");
            w.reject();
            EXPECT_FALSE(w.isVisible());
        }, windows);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].second, "Добавьте товар");
    }
    // Sheet 2 holds the order rows. Its first free row is still 1, so nothing was written, the two
    // answers of Yes included.
    EXPECT_EQ(reg.db().FirstFreeRow(2), 1);
}

// A logout with an edited order open: nobody is there to answer a question, and the edit must not
// be lost. What can be saved is saved; what cannot waits as a draft that opens unsaved.
TEST_F(OrderWindowTest, ASessionsEndSavesTheOpenOrderOrKeepsItForTheNextStart)
{
    const QString draftPath = order_draft::PathIn(reg.param().ProgramFolder);
    {
        ModalScripts windows;
        // An empty set of answers: a session's end has to get by without a question.
        Answers none{};
        windows.then(fillLine({"Котёл", "3"}));
        open([&](QDialog& w) {
            ChooseRow(buyers(), 1);
            click(w, "bAddProduct");
            // Called while the window's modal loop is running, as when a session ends under an
            // open window. It has to close the window itself, which the next line checks.
            window->EndSession();
            EXPECT_FALSE(w.isVisible());
        }, windows);
        // One row per order line: the first free row went from 1 to 2. Column 3 of row 1 holds the
        // buyer's name.
        EXPECT_EQ(reg.db().FirstFreeRow(2), 2);
        EXPECT_EQ(reg.db().GetCell(3, 1, 2), "ООО Тепло");
        EXPECT_FALSE(QFile::exists(draftPath));
    }
    {
        ModalScripts windows;
        Answers none{};
        windows.then(fillLine({"Горелка", "2", "1234,5"}));
        open([&](QDialog& w) {
            click(w, "bAddProduct");  // no buyer chosen: cannot be saved
            window->EndSession();
            EXPECT_FALSE(w.isVisible());
        }, windows);
        // Still 2, so the order without a buyer left no half-written row in the register, and the
        // draft is the one place that holds it.
        EXPECT_EQ(reg.db().FirstFreeRow(2), 2);
        ASSERT_TRUE(QFile::exists(draftPath));
    }
    // Read gives back an optional; the ASSERT stands before the first access through it. The price
    // typed as "1234,5" has to come back as the same number.
    const std::optional<TOrder> draft = order_draft::Read(draftPath);
    ASSERT_TRUE(draft);
    ASSERT_EQ(draft->ProductCount(), 1);
    EXPECT_EQ(draft->GetProduct(0).Name, "Горелка");
    EXPECT_EQ(draft->GetProduct(0).Price, 1234.5);
    // The draft is handed over before the window is shown, and the next opening shows it in place
    // of a new order.
    window->OpenDraft(*draft);
    ModalScripts windows;
    open([&](QDialog& w) {
        EXPECT_EQ(column(lines(), 1), QStringList{"Горелка"});
        EXPECT_TRUE(child<QPushButton>(w, "add")->font().bold());  // not saved yet
        EXPECT_TRUE(child<QLabel>(w, "LabelSaved")->text().contains("не был сохранён"));
        ChooseRow(buyers(), 0);
        click(w, "add");
        w.reject();
    }, windows);
    // The saved draft is a new row of its own, 2 to 3, with the product's name in column 5. The
    // draft is removed once the order is in the register; left there, it would be offered again as
    // unsaved.
    EXPECT_EQ(reg.db().FirstFreeRow(2), 3);
    EXPECT_EQ(reg.db().GetCell(5, 2, 2), "Горелка");
    EXPECT_FALSE(QFile::exists(draftPath));
}

// A saved order whose buyer or date is chosen anew holds a change as much as one whose lines
// changed: a logout saves it, closing asks. Opened and closed untouched, it is not written again,
// an order saved before orders kept the buyer's INN included.
TEST_F(OrderWindowTest, ABuyerOrDateChosenAnewIsAChangeToKeep)
{
    // Builds an order anew from the register's rows, found by its code and its number written as
    // text, so the checks see what was stored and not an object still in memory.
    const auto reopened = [&](const TOrder& o) {
        return OrderFromRows(reg.reg().OrderRows(), o.Code, FormatWhole(o.Number));
    };
    TOrder order;
    order.AddProduct("К-1", "Котёл", "", "", 1, "шт.", 1000, 0, "Россия");
    // Saved with a full reference to the buyer, his INN included, while the order after it is
    // given a bare name. The two must behave alike when opened and closed untouched.
    order.Save(reg.reg(), RefOf(reg.reg().Buyers().At(0)), QDate(2026, 12, 1), 7);
    TOrder old;  // saved by name alone
    old.AddProduct("К-2", "Горелка", "", "", 2, "шт.", 500, 0, "Россия");
    old.Save(reg.reg(), QString("ООО Тепло"), QDate(2026, 12, 2), 7);
    // The whole table is kept for comparison. A silent second save would show here even if it only
    // filled in the INN of the older order.
    const QVector<QStringList> before = reg.reg().OrderRows();
    for (const TOrder& o : {order, old}) {
        window->OpenSaved(reopened(o));
        ModalScripts windows;
        Answers none{};
        open([](QDialog& w) { w.reject(); }, windows);
        EXPECT_TRUE(none.asked.isEmpty()) << o.Code.toStdString();
    }
    EXPECT_EQ(reg.reg().OrderRows(), before);

    // The lines are not touched. A change test that looks at the lines alone would let this new
    // buyer be lost at the session's end.
    window->OpenSaved(reopened(order));
    {
        ModalScripts windows;
        Answers none{};
        open([&](QDialog&) {
            ChooseRow(buyers(), 1);
            window->EndSession();
        }, windows);
    }
    TOrder now = reopened(order);
    // The name and the INN come from the row chosen, and the third part is empty because this
    // buyer has no KPP. All of them change together, so no INN of the former buyer stays behind.
    EXPECT_EQ(now.Buyer(), (TBuyerRef{"ООО Тепло", "2222222222", ""}));
    EXPECT_FALSE(QFile::exists(order_draft::PathIn(reg.param().ProgramFolder)));

    window->OpenSaved(now);
    {
        ModalScripts windows;
        Answers answers{TAnswer::Yes};
        open([&](QDialog& w) {
            // The other way out: a changed date, closed by hand. Here a person is present, so the
            // question is asked once, and Yes saves and closes.
            child<QDateTimeEdit>(w, "date")->setDate(QDate(2026, 12, 20));
            w.reject();
            EXPECT_FALSE(w.isVisible());
        }, windows);
        EXPECT_EQ(answers.asked, QStringList{kUnsaved});
    }
    EXPECT_EQ(reopened(now).Date, QDate(2026, 12, 20));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Walks past both ends of a list of two: up from row 0 stays at 0, and of the two steps down the
// first reaches row 1 and the second stays there. The buttons move the choice and leave the rows
// in their order.
TEST_F(OrderWindowTest, BuyerListUpAndDown)
{
    ModalScripts windows;
    open([&](QDialog& w) {
        QListView* list = buyers();
        EXPECT_EQ(RowTexts(list).size(), 2);
        EXPECT_EQ(ChosenRow(list), -1);
        click(w, "Button8");  // up, nothing selected: nothing
        EXPECT_EQ(ChosenRow(list), -1);
        click(w, "Button9");  // down, nothing selected: the first
        EXPECT_EQ(ChosenRow(list), 0);
        click(w, "Button8");
        EXPECT_EQ(ChosenRow(list), 0);
        click(w, "Button9");
        click(w, "Button9");
        EXPECT_EQ(ChosenRow(list), 1);
        EXPECT_EQ(RowTexts(list).value(0), "ООО Тепло Плюс");  // the order stays
    }, windows);
}

TEST_F(OrderWindowTest, PapersNeedLinesAndABuyerAndUseTheBuyersOwnRow)
{
    ModalScripts windows;
    windows.then(fillLine({"Котёл", "2", "12,25"}));
    open([&](QDialog& w) {
        // A paper needs a line and a buyer. The first click lacks both and the second lacks the
        // buyer; each makes one box, and no order row is written for either.
        click(w, "Button1");
        EXPECT_EQ(boxes.boxes.value(0).second, "Сначало добавте товар и выберите компанию");
        click(w, "bAddProduct");
        click(w, "Button1");
        EXPECT_EQ(boxes.boxes.size(), 2);
        EXPECT_EQ(reg.db().FirstFreeRow(2), 1);  // nothing saved

        ChooseRow(buyers(), 1);  // "ООО Тепло", whose name stands inside the row above
        // Saved twice on purpose. The number is taken at the first save and kept at the second:
        // column 1 of sheet 2 holds a single "1", and the cell in sheet 3 still reads "1".
        click(w, "add");
        click(w, "add");
        EXPECT_EQ(reg.db().GetColumn(1, 1, 2), QStringList{"1"});
        EXPECT_EQ(reg.db().GetCell(1, 1, 3), "1");
        EXPECT_FALSE(child<QPushButton>(w, "add")->font().bold());
        click(w, "Button1");
        ASSERT_TRUE(window->LastContract);
        // The contract has to hold the INN of the row chosen and not that of its neighbour.
        // Looking the buyer up by part of his name would find the row above and put 1111111111 on
        // the paper.
        EXPECT_GT(window->LastContract->count("2222222222"), 0);
        EXPECT_EQ(window->LastContract->count("1111111111"), 0);
        click(w, "Button2");
        ASSERT_TRUE(window->LastScore);
        // The arguments are sheet, column and row counted from 0, so this is cell AX22: 2 × 12,25
        // = 24,50.
        EXPECT_EQ(window->LastScore->cellInfo(0, 49, 21).text, "24,50");
        EXPECT_EQ(reg.db().GetColumn(1, 1, 2), QStringList{"1"});  // saved again, same number
    }, windows);
    EXPECT_EQ(boxes.boxes.size(), 2);
    window->LastContract->close();
    window->LastScore->close();
}

// Two buyers of one name: each is shown with his INN and city, and an order saved before orders kept
// the INN opens with no buyer chosen and says why; the buyer chosen then is the one on the papers
// and in the order's rows.
TEST_F(OrderWindowTest, NamesakesAreToldApartAndAnOlderOrderIsAskedAbout)
{
    // The address, the INN and the KPP stand in columns 5, 9 and 10. The label takes the city out
    // of the address, "141400, г. Химки" giving "Химки", and mentions the KPP just where there is
    // one.
    reg.db().SetRows(1, 3, 1, {{"3", "ООО \"Ромашка\"", "", "", "141400, г. Химки", "", "", "", "5009876546", ""},
                               {"4", "ООО \"Ромашка\"", "", "", "190000, Санкт-Петербург", "", "", "", "7707083893",
                                "784201001"}});
    TOrder old;
    old.AddProduct("К-1", "Котёл", "", "", 1, "шт.", 1000, 0, "Россия");
    // The name alone goes into the order's rows, and two buyers answer to it, so the window cannot
    // tell which one was meant.
    old.Save(reg.reg(), QString("ООО \"Ромашка\""), QDate(2026, 12, 1), 7);
    window->OpenSaved(old);
    ModalScripts windows;
    open([&](QDialog& w) {
        const QStringList shown = RowTexts(buyers());
        EXPECT_EQ(shown.mid(2), (QStringList{"ООО \"Ромашка\" — ИНН 5009876546, Химки",
                                             "ООО \"Ромашка\" — ИНН 7707083893, КПП 784201001, Санкт-Петербург"}));
        EXPECT_EQ(ChosenRow(buyers()), -1);
        EXPECT_TRUE(child<QLabel>(w, "LabelSaved")->text().contains("несколько")) << child<QLabel>(w, "LabelSaved")->text().toStdString();
        // The filter searches the INN as well as the name, which is the way to tell namesakes
        // apart while typing.
        child<QLineEdit>(w, "BuyerFilter")->setText("7707083893");
        ASSERT_EQ(RowTexts(buyers()).size(), 1);
        ChooseRow(buyers(), 0);
        // Making the paper also saves the order with the buyer chosen. The rows checked below come
        // from that save, and no question is left for the closing.
        click(w, "Button1");
        ASSERT_TRUE(window->LastContract);
        EXPECT_GT(window->LastContract->count("7707083893"), 0);
        EXPECT_EQ(window->LastContract->count("5009876546"), 0);
    }, windows);
    const QVector<QStringList> rows = reg.reg().OrderRows();
    ASSERT_EQ(rows.size(), 1);
    // Places 13 and 14 of an order row, counted from 0, hold the buyer's INN and KPP. There is
    // still one row: the older order was replaced and not stored a second time.
    EXPECT_EQ(rows[0].mid(13), (QStringList{"7707083893", "784201001"}));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    window->LastContract->close();
}

TEST_F(OrderWindowTest, NewCompanyFromTheOrderWindowJoinsTheList)
{
    ModalScripts windows;
    windows.then([](QDialog& company) {
        type(company, "name", "ООО Новая");
        child<QComboBox>(company, "postrepresentative")->setCurrentIndex(0);
        click(company, "add");
    });
    open([&](QDialog& w) {
        // A buyer is chosen first to show what becomes of the choice: once the list has been
        // filled again with the new company at its end, no buyer is chosen.
        ChooseRow(buyers(), 0);
        click(w, "Button3");
        EXPECT_EQ(RowTexts(buyers()).size(), 3);
        EXPECT_EQ(RowTexts(buyers()).value(2), "ООО Новая");
        EXPECT_EQ(ChosenRow(buyers()), -1);
    }, windows);
}

}  // namespace

// The saved orders, the one saved last first; found as one types; opened again with their lines,
// saved again in place; their papers made again without opening them.
TEST_F(OrderWindowTest, SavedOrdersAreListedOpenedAgainAndTheirPapersMadeAgain)
{
    TOrder first;
    first.AddProduct("А-1", "Котёл", "25 кВт", "средний", 2, "шт.", 1000.5, 300, "Россия");
    first.AddProduct("", "Удалённая", "", "", 1, "шт.", 1, 0, "");
    // The cleared line keeps its place in this object but is not among the lines stored: the list
    // counts 2, and the order read back has "Котёл" and "Горелка" next to each other.
    first.ClearProduct(1);
    first.AddProduct("Б-2", "Горелка", "", "", 1, "шт.", 500, 0, "");
    first.Save(reg.reg(), "ООО Тепло Плюс", QDate(2026, 12, 15), 7);
    TOrder second;
    second.AddProduct("", "Бункер", "", "", 3, "шт.", 10, 0, "");
    second.Save(reg.reg(), "ООО Тепло", QDate(2026, 12, 16), 7);

    TfOrders orders(reg.session, window.get());
    ModalScripts windows;
    windows.then([&](QDialog& d) {
        auto* list = child<QTreeView>(d, "List");
        Screenshot(d, "orders-window-list");
        // The sums are 3 × 10 = 30 and 2 × 1000,50 + 500 = 2501. The 300 for the first ignition is
        // kept with the line but is not part of the order's sum.
        EXPECT_EQ(column(list, 1), (QStringList{second.Code, first.Code}));
        EXPECT_EQ(column(list, 3), (QStringList{"ООО Тепло", "ООО Тепло Плюс"}));
        EXPECT_EQ(column(list, 4), (QStringList{"1", "2"}));
        EXPECT_EQ(column(list, 5), (QStringList{"30,00", FormatMoney(2501)}));  // regional grouping
        EXPECT_EQ(ClippedTexts(d), QStringList());
        child<QLineEdit>(d, "Filter")->setText("плюс");
        EXPECT_EQ(column(list, 1), QStringList{first.Code});
        // One filter field searches the buyer, the date and the code; "16.12" fits the date of the
        // second order.
        child<QLineEdit>(d, "Filter")->setText("16.12");
        EXPECT_EQ(column(list, 1), QStringList{second.Code});
        child<QLineEdit>(d, "Filter")->setText(first.Code);
        ASSERT_EQ(column(list, 1), QStringList{first.Code});
        // The papers again, from the list.
        click(d, "bScore");
        ASSERT_TRUE(orders.LastScore);
        EXPECT_EQ(orders.LastScore->cellInfo(0, 1, 22).number, 2);  // B23: the second live line
        click(d, "bOpen");
        EXPECT_FALSE(d.isVisible());
    });
    // This part runs before the script above, which waits until ShowModal. The header and the sums
    // are worked out in Refresh, so each change of the VAT settings is followed by one.
    reg.param().Vat.Rate.reset();
    orders.Refresh();
    auto* list = child<QTreeView>(orders, "List");
    EXPECT_EQ(list->model()->headerData(5, Qt::Horizontal).toString(), "Сумма без НДС");
    // With VAT put on top of the prices the list shows what the buyer pays: 2 001,00 + 440,22 and
    // 500,00 + 110,00.
    reg.param().Vat.Rate = 22;
    reg.param().Vat.Included = false;
    orders.Refresh();
    EXPECT_EQ(list->model()->headerData(5, Qt::Horizontal).toString(), "Сумма с НДС 22 %");
    // The second order comes to 30,00 + 6,60 = 36,60 and the first to 2 441,22 + 610,00 = 3
    // 051,22.
    EXPECT_EQ(column(list, 5), (QStringList{"36,60", FormatMoney(3051.22)}));
    // Put back to no VAT, since the waiting script expects the plain sums 30,00 and 2 501,00.
    reg.param().Vat.Rate.reset();
    orders.Refresh();
    ShowModal(orders);
    // bOpen closes the list and leaves the order to be fetched; TakeChosen passes its ownership to
    // the caller.
    std::unique_ptr<TOrder> chosen = orders.TakeChosen();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Code, first.Code);
    EXPECT_EQ(chosen->Number, first.Number);
    EXPECT_EQ(chosen->Date, QDate(2026, 12, 15));
    ASSERT_EQ(chosen->ProductCount(), 2);
    EXPECT_EQ(chosen->GetProduct(0).Price, 1000.5);
    EXPECT_EQ(chosen->GetProduct(0).Power, "25 кВт");

    window->OpenSaved(*chosen);
    ModalScripts again;
    again.then(fillLine({"Насос", "1", "100"}));
    open([&](QDialog& w) {
        EXPECT_EQ(column(lines(), 1), (QStringList{"Котёл", "Горелка"}));
        ASSERT_GE(ChosenRow(buyers()), 0);
        EXPECT_EQ(ChosenText(buyers()), "ООО Тепло Плюс");
        EXPECT_EQ(child<QDateTimeEdit>(w, "date")->date(), QDate(2026, 12, 15));
        click(w, "bAddProduct");
        click(w, "add");
        EXPECT_EQ(window->CurrentOrder->Number, 1u);  // its own number, not a new one
    }, again);
    QStringList codes;
    // Place 12 of a row is the order's code, and there is one row per line. Two old lines and
    // "Насос" make 3; a save that added to the old rows would make 5.
    for (const QStringList& row : reg.reg().OrderRows())
        codes << row.value(12);
    EXPECT_EQ(codes.count(first.Code), 3);  // replaced, not added to
    EXPECT_EQ(codes.count(second.Code), 1);
    // Two orders have taken a number, and saving the first one again took none.
    EXPECT_EQ(reg.reg().LastOrderNumber(), 2);
    if (orders.LastScore)
        orders.LastScore->close();
}

namespace {

// A register that cannot be read at the moment (its server went away, say).
class UnreadableRegister : public TRegister {
public:
    // One text for each call that fails, public so that the test can compare the box with it: the
    // cause has to reach the user unchanged.
    static inline const QString kWhy = QStringLiteral("Связь с сервером базы данных потеряна.");
    qint32 AppendBuyer(const TCompany&) override { throw AppError(kWhy); }
    QVector<QStringList> BuyerRows() override { throw AppError(kWhy); }
    void SetBuyerRow(qint32, const QStringList&, const QStringList&) override { throw AppError(kWhy); }
    void PointOrders(const QVector<QPair<QString, QString>>&, const TBuyerRef&) override { throw AppError(kWhy); }
    qint32 LastOrderNumber() override { throw AppError(kWhy); }
    qint32 TakeOrderNumber() override { throw AppError(kWhy); }
    qint32 GiveBackOrderNumber() override { throw AppError(kWhy); }
    void WriteOrderRows(const QVector<QStringList>&) override { throw AppError(kWhy); }
    QVector<QStringList> OrderRows() override { throw AppError(kWhy); }
    void DeleteOrderRows(const QString&, const QString&) override { throw AppError(kWhy); }
    QVector<QStringList> ProductRows() override { throw AppError(kWhy); }
    void PutProducts(const QVector<QStringList>&) override { throw AppError(kWhy); }
    void RemoveProducts(const QStringList&) override { throw AppError(kWhy); }
    QVector<TPayment> Payments() override { throw AppError(kWhy); }
    void PutPayments(const QVector<TPayment>&, const QString&) override { throw AppError(kWhy); }
    QVector<TShipment> Shipments() override { throw AppError(kWhy); }
    void PutShipment(const TShipment&) override { throw AppError(kWhy); }
    // Save and Close return quietly, so neither adds a failure of its own to the single box the
    // test expects.
    void Save() override {}
    void Close() override {}
};

}  // namespace

// The order window cannot list the buyers: the box says why, and the window closes again rather
// than stand there with an empty list.
TEST(OrderWindowUnreadable, SaysWhyAndDoesNotStayOpen)
{
    QTemporaryDir folder;
    TSession session(folder.path());
    // The session takes over the register, and it has to be in place before the window is built on
    // that session.
    session.UseRegister(std::make_unique<UnreadableRegister>());
    MessageRecorder messages;
    // This test has no company dialog. The function has to return a reference, so it throws, and a
    // call made by mistake would show as an error of its own.
    TfCreateOrder window(session, []() -> TfAddCompany& { throw AppError("no company dialog here"); });
    window.show();
    // The window is shown without a modal loop, so what it queues while opening is delivered by
    // hand here: first the message, then the closing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes.front().second, UnreadableRegister::kWhy);
    EXPECT_FALSE(window.isVisible());
}

namespace {
// What the field's suggestions offer now, as the list shows them; the field is typed into as a
// person types (textEdited), not set.
QStringList typeAndSee(QDialog& d, const char* field, const QString& text)
{
    auto* edit = child<QLineEdit>(d, field);
    edit->setText(text);
    // QLineEdit::setText emits textChanged but not textEdited, so the signal is sent by hand;
    // without it the suggestions would not react.
    emit edit->textEdited(text);
    // findChildren looks through the whole tree, so the parent is compared to take just the
    // suggestions that belong to the dialog itself. Lists with nothing to offer are passed over,
    // and an empty result means that nothing is suggested.
    for (TCatalogueSuggestions* s : d.findChildren<TCatalogueSuggestions*>())
        if (s->parent() == &d && !s->Shown().isEmpty())
            return s->Shown();
    return {};
}

// Chooses the suggestion at `row` with the keys a person uses: down to it, Enter.
void choose(QDialog& d, int row)
{
    // A dialog may have several completers, and the one whose popup is open belongs to the field
    // typed into last.
    for (QCompleter* c : d.findChildren<QCompleter*>()) {
        QAbstractItemView* popup = c->popup();
        if (!popup->isVisible())
            continue;
        popup->setCurrentIndex(popup->model()->index(row, 0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the caller can check the filled fields
        // in its next line. This is also why the event may live on the stack.
        QCoreApplication::sendEvent(popup, &enter);
        return;
    }
    ADD_FAILURE() << "no suggestions shown";
}
}  // namespace

// A product typed once is offered again: choosing it fills the line; a new price goes into the
// catalogue only when the manager ticks the box for it.
TEST_F(OrderWindowTest, TheCatalogueFillsALineAndKeepsItsPriceUnlessAsked)
{
    // A catalogue entry is a row of strings with a fixed number of places, addressed by the
    // constants of the catalogue.
    QStringList zota(catalogue::kColumns);
    zota[catalogue::kArticle] = "ZT-20";
    zota[catalogue::kName] = "Котёл Zota 20";
    zota[catalogue::kMeasure] = "шт.";
    zota[catalogue::kPrice] = "48500";
    zota[catalogue::kPower] = "20 кВт";
    zota[catalogue::kHopper] = "большой";
    zota[catalogue::kMaker] = "Россия";
    zota[catalogue::kIgnition] = "4500";
    // A copy with another article and name. The price stays 48500, which is why both suggestions
    // show the same sum.
    QStringList burner = zota;
    burner[catalogue::kArticle] = "BR-1";
    burner[catalogue::kName] = "Горелка для котла";
    reg.reg().PutProducts({zota, burner});

    const auto line = [&](bool newPrice) {
        // The flag is captured by value because the script outlives the call that made it. The
        // same steps run twice, once with the box left alone and once with it ticked.
        return [=](QDialog& d) {
            // The text is found in any part of the name and in either case: "Котёл" begins with
            // it, and "Горелка для котла" has it in its last word. On the second run the price has
            // to be 48500 still, proof that the first one left the catalogue alone.
            EXPECT_EQ(typeAndSee(d, "product", "КОТ"),
                      QStringList({"Котёл Zota 20 — ZT-20, " + FormatMoney(48500), "Горелка для котла — BR-1, " + FormatMoney(48500)}));
            choose(d, 0);
            EXPECT_EQ(child<QLineEdit>(d, "article")->text(), "ZT-20");
            EXPECT_EQ(child<QLineEdit>(d, "product")->text(), "Котёл Zota 20");
            EXPECT_EQ(child<QLineEdit>(d, "cost")->text(), "48500");
            EXPECT_EQ(child<QLineEdit>(d, "costFirstIgnition")->text(), "4500");
            EXPECT_EQ(child<QComboBox>(d, "hopperSize")->currentText(), "большой");
            EXPECT_EQ(child<QComboBox>(d, "one")->currentText(), "шт.");
            auto* keep = child<QCheckBox>(d, "cataloguePrice");
            // There is nothing to keep while the price equals the catalogue's. The box comes alive
            // once 48500 is changed to 51000.
            EXPECT_FALSE(keep->isEnabled());
            type(d, "cost", "51000");
            EXPECT_TRUE(keep->isEnabled());
            keep->setChecked(newPrice);
            type(d, "amount", "2");
            click(d, "bOk");
            EXPECT_FALSE(d.isVisible());
        };
    };
    ModalScripts windows;
    windows.then(line(false)).then(line(true));
    open([&](QDialog& w) {
        ChooseRow(buyers(), 0);
        click(w, "bAddProduct");
        click(w, "add");
        EXPECT_EQ(window->CurrentOrder->GetProduct(0).Price, 51000);
        // The line was sold at 51000 and the order is saved, but the box was not ticked, so the
        // catalogue keeps its own price.
        EXPECT_EQ(reg.reg().ProductRows().value(0).value(catalogue::kPrice), "48500");
        click(w, "bAddProduct");
        click(w, "add");
    }, windows);
    EXPECT_EQ(reg.reg().ProductRows().value(0).value(catalogue::kPrice), "51000");
    // Still two entries: taking a product from the catalogue and saving the order must not add it
    // a second time.
    EXPECT_EQ(reg.reg().ProductRows().size(), 2);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// "Товары": a price list loaded through its preview says what it did; an entry changed and one
// removed; the catalogue written out.
TEST_F(OrderWindowTest, TheProductsWindowLoadsAPriceListAndWritesTheCatalogue)
{
    QTemporaryDir files;
    const QString list = files.filePath("прайс.csv");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three goods under a row of headings. BR-1 has no price, and as the headings are row 1 it
        // is row 3 of the file, the number the message names. "Склад" is a column the catalogue
        // has no place for.
        f.write("Артикул;Товар;Ед.;Цена;Склад\nZT-20;Котёл Zota 20;шт.;48500;5\nBR-1;Горелка;шт.;;2\n"
                "KZ-1;Дымоход;м;1200;1\n");
    }
    const QString written = files.filePath("каталог.ods");
    QStringList chosen{list, written};
    // The chooser hands out the prepared paths in turn, the price list for loading and the second
    // for writing. It refers to a local list, so the former chooser is put back before the test
    // ends.
    const TFileChooser previous = SetFileChooser([&](bool, const QString&) { return chosen.takeFirst(); });
    Answers removeIt{TAnswer::Yes};
    TfProducts products(reg.session);
    products.Refresh();
    ModalScripts windows;
    windows
        .then([](QDialog& preview) {
            // The "Склад" column is not taken; the manager confirms what was found.
            EXPECT_EQ(child<QComboBox>(preview, "field4")->currentText(), "—");
            EXPECT_EQ(child<QComboBox>(preview, "field3")->currentText(), "Цена");
            Screenshot(preview, "price-list-preview");
            click(preview, "bLoad");
        })
        .then([](QDialog& entry) {
            type(entry, "field3", "1 150,50");
            click(entry, "bOk");
        });
    // Queued last but put first, because the products window is shown before the preview and the
    // entry dialog.
    windows.scripts.prepend([&](QDialog& w) {
        click(w, "bLoad");
        auto* table = child<QTableView>(w, "List");
        EXPECT_EQ(table->model()->rowCount(), 2);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].second,
                  "Прайс-лист «прайс.csv» загружен: добавлено 2, обновлено 0, пропущено 1: строка 3 — нет цены.");
        type(w, "Filter", "дым");
        EXPECT_EQ(table->model()->rowCount(), 1);
        table->selectRow(0);
        click(w, "bEdit");
        // The typed "1 150,50" was read with its space and comma. The filter is still in force
        // after the edit, so the entry is still row 0.
        EXPECT_EQ(table->model()->index(0, catalogue::kPrice).data().toString(), FormatMoney(1150.5));
        Screenshot(w, "products-window");
        EXPECT_EQ(ClippedTexts(w), QStringList());
        table->selectRow(0);
        click(w, "bRemove");
        EXPECT_EQ(table->model()->rowCount(), 0);
        // Another entry's article given in "Изменить": asked, naming that entry; "Нет" keeps both,
        // "Да" leaves one entry with the changed data.
        type(w, "Filter", "");
        QStringList burner(catalogue::kColumns);
        burner[catalogue::kArticle] = "BR-1";
        burner[catalogue::kName] = "Горелка";
        burner[catalogue::kPrice] = "900";
        // Written straight into the register, past the window, so a Refresh is needed before the
        // table shows it.
        reg.reg().PutProducts({burner});
        products.Refresh();
        for (const TAnswer answer : {TAnswer::No, TAnswer::Yes}) {
            // Queued inside the running script, right before the click that opens the dialog,
            // since each round needs a script of its own.
            windows.then([](QDialog& entry) {
                type(entry, "field0", "ZT-20");
                click(entry, "bOk");
            });
            table->selectRow(1);  // Горелка, BR-1
            ASSERT_EQ(table->model()->index(1, catalogue::kArticle).data().toString(), "BR-1");
            Answers asked{answer};
            click(w, "bEdit");
            ASSERT_EQ(asked.asked.size(), 1);
            EXPECT_TRUE(asked.asked[0].startsWith("Артикул «ZT-20» уже у товара «Котёл Zota 20»"))
                << asked.asked[0].toStdString();
            EXPECT_EQ(asked.defaults[0], TAnswer::No);
            // Refused, the entries stay two, so the second round starts from the same state as the
            // first. Agreed to, the two become one.
            EXPECT_EQ(table->model()->rowCount(), answer == TAnswer::No ? 2 : 1);
        }
        EXPECT_EQ(table->model()->index(0, catalogue::kName).data().toString(), "Горелка");
        type(w, "Filter", "");
        click(w, "bExport");
    });
    ShowModal(products);
    SetFileChooser(previous);
    EXPECT_EQ(reg.reg().ProductRows().size(), 1);
    ASSERT_TRUE(QFileInfo::exists(written));
    const QVector<QStringList> back = price_list::ReadFile(written, SharedOffice(), {});
    // The headings and one product. The entry left has the article given in the dialog and the
    // name and price of the burner that was edited.
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1].value(catalogue::kName), "Горелка");
    EXPECT_EQ(back[1].value(catalogue::kArticle), "ZT-20");
    EXPECT_EQ(back[1].value(catalogue::kPrice), "900");  // the merged entry takes the changed data
}

// Another manager's change made while this one edits the same entry is said with who, when and
// what; "Открыть заново" opens the entry as it is now with this manager's change on top of it.
TEST_F(OrderWindowTest, AnEntryChangedWhileItIsEditedOpensAgainWithBothChanges)
{
    const QStringList boiler = CatalogueEntry("ZT-20", "Котёл Zota 20", "1000");
    reg.reg().PutProducts({boiler});
    TfProducts products(reg.session);
    products.Refresh();
    ModalScripts windows;
    windows
        .then([&](QDialog& entry) {
            // The register changes while the dialog is open, so the entry this manager started
            // from, with the price 1000, is no longer the one stored. Writing it back as a whole
            // would undo the 1200.
            QStringList theirs = boiler;  // another manager, meanwhile
            theirs[catalogue::kPrice] = "1200";
            theirs[catalogue::kChanged] = FormatShortDate(QDate::currentDate()) + " 14:05";
            theirs[catalogue::kChangedBy] = "2";
            reg.reg().PutProducts({theirs});
            type(entry, "field6", "Zota");
            click(entry, "bOk");
        })
        .then([](QDialog& entry) {
            // The second dialog starts from the entry as stored, which gives the price 1200, and
            // puts the maker typed before on top. Confirming it meets no further change, so no
            // second question follows.
            EXPECT_EQ(child<QLineEdit>(entry, "field3")->text(), "1200");
            EXPECT_EQ(child<QLineEdit>(entry, "field6")->text(), "Zota");
            click(entry, "bOk");
        });
    windows.scripts.prepend([&](QDialog& w) {
        child<QTableView>(w, "List")->selectRow(0);
        Answers asked{TAnswer::Yes};
        click(w, "bEdit");
        ASSERT_EQ(asked.asked.size(), 1);
        EXPECT_EQ(asked.asked[0], QString("Товар «Котёл Zota 20» изменил менеджер 2 в 14:05: цена 1\u00A0200,00. "
                                          "Открыть заново?"));
    });
    ShowModal(products);
    const QStringList now = reg.reg().ProductRows().value(0);
    EXPECT_EQ(now.value(catalogue::kPrice), "1200");
    EXPECT_EQ(now.value(catalogue::kMaker), "Zota");
    // The mark of the last change passes from manager 2 to the one working here.
    EXPECT_EQ(now.value(catalogue::kChangedBy), QString::number(reg.session.Manager()->Number));
}

// A statement loaded from "Заказы": shown with what each payment found, one assigned by hand,
// recorded, and the list shows what is paid; the same statement again records nothing.
TEST_F(OrderWindowTest, AStatementIsShownAssignedAndRecordedAndTheOrdersShowWhatIsPaid)
{
    using statement_file::Doc;
    reg.param().Vat.Rate.reset();
    reg.param().Company->settlement_account = statement_file::kOwn;
    TOrder plus;
    plus.AddProduct("А-1", "Котёл", "", "", 1, "шт.", 1000, 0, "Россия");
    // The dates are set back from today because the list shows how many days an order has waited.
    // With fixed dates the expected texts would hold on one day only.
    plus.Save(reg.reg(), RefOf(reg.reg().Buyers().At(0)), QDate::currentDate().addDays(-10), 7);
    TOrder teplo;
    teplo.AddProduct("Б-2", "Горелка", "", "", 2, "шт.", 500, 0, "Россия");
    teplo.Save(reg.reg(), RefOf(reg.reg().Buyers().At(1)), QDate::currentDate().addDays(-2), 7);
    QTemporaryDir folder;
    const QString path = folder.filePath("выписка.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One payment for each outcome: number 11 names the order's code, number 12 comes from a
        // known INN without naming an order, and number 13 comes from an INN no buyer has.
        file.write(statement_file::statementOf(
            {Doc{.number = "11", .sum = "1000.00", .payerInn = "1111111111", .purpose = "Оплата по счёту № " + plus.Code},
             Doc{.number = "12", .sum = "400", .payerInn = "2222222222", .purpose = "Предоплата за горелки"},
             Doc{.number = "13", .sum = "50", .payerInn = "3333333333", .purpose = "Оплата"}}));
    }
    // The same path twice, for the statement is loaded a second time further down.
    QStringList chosen{path, path};
    const TFileChooser previous = SetFileChooser([&](bool, const QString&) { return chosen.takeFirst(); });
    const QString days10 = ", 10 дн.";
    TfOrders orders(reg.session, window.get());
    orders.Refresh();
    auto* list = child<QTreeView>(orders, "List");
    EXPECT_EQ(list->model()->headerData(6, Qt::Horizontal).toString(), "Оплата");
    EXPECT_EQ(column(list, 6), (QStringList{"не оплачен, 2 дн.", "не оплачен" + days10}));
    // Past the days a payment may take, in red.
    EXPECT_EQ(list->model()->index(1, 6).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(list->model()->index(0, 6).data(Qt::ForegroundRole).isValid());

    ModalScripts windows;
    // Three windows are open inside each other: the list, the statement it opens, and the choice
    // of an order that bAssign opens. The scripts stand in that order.
    windows.then([&](QDialog& d) { click(d, "bStatement"); });
    windows.then([&](QDialog& s) {
        Screenshot(s, "statement-window");
        auto* rows = child<QTreeWidget>(s, "Payments");
        ASSERT_EQ(rows->topLevelItemCount(), 3);
        EXPECT_EQ(rows->topLevelItem(0)->text(4), "№ " + plus.Code);
        EXPECT_EQ(rows->topLevelItem(0)->text(5), "номер в назначении");
        EXPECT_EQ(rows->topLevelItem(1)->text(4), "не разнесена");
        EXPECT_TRUE(rows->topLevelItem(2)->text(5).contains("ИНН 3333333333 не найден")) << rows->topLevelItem(2)->text(5).toStdString();
        EXPECT_TRUE(child<QLabel>(s, "Summary")->text().contains("К проведению: 3")) << child<QLabel>(s, "Summary")->text().toStdString();
        rows->setCurrentItem(rows->topLevelItem(1));
        // Comes back only after the third script has chosen the order, so the row can be checked
        // at once.
        click(s, "bAssign");
        EXPECT_EQ(rows->topLevelItem(1)->text(4), "№ " + teplo.Code);
        EXPECT_EQ(rows->topLevelItem(1)->text(5), "выбран вручную");
        click(s, "bRecord");
        EXPECT_FALSE(s.isVisible());
    });
    windows.then([&](QDialog& ask) {
        // The cast to a reference throws if another kind of dialog is open at this point, instead
        // of going on with a null pointer.
        auto& choice = dynamic_cast<QInputDialog&>(ask);
        const QStringList items = choice.comboBoxItems();
        ASSERT_EQ(items.size(), 2);
        EXPECT_TRUE(items[1].startsWith("№ " + teplo.Code + " от ")) << items[1].toStdString();
        choice.setTextValue(items[1]);
        ask.accept();
    });
    ShowModal(orders);
    ASSERT_EQ(boxes.boxes.size(), 1);
    // 1000 + 400 + 50 = 1450. The payment from the unknown INN is recorded too and counted as the
    // one not assigned, so money received is not dropped for want of an order.
    EXPECT_EQ(boxes.boxes[0].second, QString("Выписка проведена: проведено 3 на 1 450,00 руб., не разнесено 1, уже были 0.")
                                         .replace("1 450", QString("1") + QChar(0x00A0) + "450"));
    EXPECT_EQ(column(list, 6), (QStringList{QString("частично: 400,00 из 1 000,00, 2 дн.").replace("1 000", "1\u00A0000"), "оплачен"}));
    // An order paid in part still counts as unpaid: 400,00 of 1 000,00 keeps it in the list, while
    // the one paid in full goes.
    child<QCheckBox>(orders, "UnpaidOnly")->setChecked(true);
    EXPECT_EQ(column(list, 1), QStringList{teplo.Code});

    // The same statement again adds nothing.
    ModalScripts again;
    again.then([&](QDialog& d) { click(d, "bStatement"); });
    again.then([&](QDialog& s) {
        EXPECT_TRUE(child<QLabel>(s, "Summary")->text().contains("уже есть в базе: 3"));
        click(s, "bRecord");
    });
    ShowModal(orders);
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[1].second, "Выписка проведена: проведено 0 на 0,00 руб., не разнесено 0, уже были 3.");
    // Still the three payments of the first run: those already recorded are recognised and not
    // counted twice.
    EXPECT_EQ(reg.reg().Payments().size(), 3);
    SetFileChooser(previous);
}

// "Долги": who owes what, the one who owes most first; his reconciliation statement for a period,
// kept as PDF and sent in a letter; the table written to a file the office sums.
TEST_F(OrderWindowTest, DebtsAreListedReconciledSentAndWrittenToATable)
{
    reg.param().Vat.Rate.reset();
    TOrder plus;
    plus.AddProduct("А-1", "Котёл", "", "", 1, "шт.", 1000, 0, "Россия");
    plus.Save(reg.reg(), RefOf(reg.reg().Buyers().At(0)), QDate(2026, 12, 1), 7);
    TOrder teplo;
    teplo.AddProduct("Б-2", "Горелка", "", "", 2, "шт.", 500, 0, "Россия");
    teplo.Save(reg.reg(), RefOf(reg.reg().Buyers().At(1)), QDate(2026, 12, 2), 7);
    // The sums of a payment are in kopecks: 30000 is 300,00, which leaves 700,00 of the order's 1
    // 000,00 to pay.
    TPayment paid = payment_scenario::part("5", 30000, teplo.Code, 30000);
    paid.payerInn = "2222222222";
    paid.date = QDate(2026, 12, 16);
    reg.reg().RecordPayments({paid});

    TfDebts debts(reg.session, window.get());
    debts.Refresh();
    auto* list = child<QTableView>(debts, "List");
    const auto rowTexts = [&](int row) {
        QStringList texts;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            texts << list->model()->index(row, c).data().toString();
        return texts;
    };
    const QString thousand = QString("1") + QChar(0x00A0) + "000,00";
    EXPECT_EQ(rowTexts(0), (QStringList{"ООО Тепло Плюс", "1111111111", thousand, "0,00", thousand, "1",
                                       "№ " + plus.Code + " от 01.12.2026",
                                       QString::number(QDate(2026, 12, 1).daysTo(QDate::currentDate()))}));
    EXPECT_EQ(rowTexts(1).mid(0, 6), (QStringList{"ООО Тепло", "2222222222", thousand, "300,00", "700,00", "1"}));
    // 1 000,00 + 700,00 = 1 700,00 over two buyers.
    EXPECT_EQ(child<QLabel>(debts, "Total")->text(), QString("Должны покупатели: 2, всего 1") + QChar(0x00A0) + "700,00 руб.");

    QTemporaryDir bin;
    const QString args = bin.filePath("args"), command = bin.filePath("mail"), table = bin.filePath("долги.ods");
    // Stands in for the mail program and writes down its arguments, each ended by a zero byte so
    // that spaces in them do no harm. The text goes to a ".part" file that is renamed at the end,
    // so "args" appears only when it is complete, which the wait below relies on.
    WriteScript(command, QString("printf '%s\\0' \"$@\" > '%1.part' && mv '%1.part' '%1'").arg(args));
    // The variable holds for the whole process, so it is unset after the window closes and does
    // not reach later tests.
    qputenv("ORDERDESK_MAIL_COMMAND", QFile::encodeName(command));
    QStringList chosen{table};
    const TFileChooser previous = SetFileChooser([&](bool, const QString&) { return chosen.takeFirst(); });
    ModalScripts windows;
    windows.then([&](QDialog& d) {
        Screenshot(d, "debts-window");
        click(d, "bSend");  // nothing made yet: said
        // Row 1 is "ООО Тепло", the buyer with both an order and a payment, so his statement has
        // something on each side.
        list->setCurrentIndex(list->model()->index(1, 0));
        click(d, "bReconciliation");
        ASSERT_TRUE(debts.LastReconciliation);
        click(d, "bSend");
        click(d, "bExport");
        d.reject();
    });
    windows.then([&](QDialog& period) {
        child<QDateEdit>(period, "from")->setDate(QDate(2026, 12, 1));
        child<QDateEdit>(period, "to")->setDate(QDate(2026, 12, 31));
        period.accept();
    });
    ShowModal(debts);
    SetFileChooser(previous);
    qunsetenv("ORDERDESK_MAIL_COMMAND");
    ASSERT_TRUE(debts.LastReconciliation);
    const payment_work::TMadeReconciliation& made = *debts.LastReconciliation;
    EXPECT_EQ(made.buyer.name, "ООО Тепло");
    ASSERT_EQ(made.statement.rows.size(), 2);
    // In kopecks again: 100000 for the order less 30000 paid.
    EXPECT_EQ(made.statement.Closing(), 70000);
    EXPECT_TRUE(made.copy.endsWith("documents/Архив/2026/Акт сверки 2222222222 01.12.2026-31.12.2026.pdf"))
        << made.copy.toStdString();
    EXPECT_GT(QFileInfo(made.copy).size(), 0);
    // The command runs as a process of its own and may finish after the window has closed, hence
    // the wait with a limit of 30 seconds.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(args); }, 30000));
    QFile said(args);
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    const QStringList got = QString::fromUtf8(said.readAll()).split(QChar(0));
    EXPECT_EQ(got.mid(0, 3), (QStringList{"--utf8", "--subject", "Акт сверки за период с 01.12.2026 по 31.12.2026"}));
    EXPECT_TRUE(got.contains(made.copy));
    ASSERT_GE(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[0].second.startsWith("Сначала сделайте акт сверки")) << boxes.boxes[0].second.toStdString();
    auto book = SharedOffice()->openWorkbook(table);
    // Column 4 and row 2 counted from 0, that is E3, the debt of "ООО Тепло Плюс". It has to be
    // stored as a number, since a text would be left out of a sum.
    EXPECT_EQ(book->cellInfo(0, 4, 2).number, 1000);  // the title, the headings, then the one owing most
    EXPECT_TRUE(book->cellInfo(0, 4, 2).isNumber);
    book->close();
    if (made.paper)
        made.paper->close();
}

// "Оплаты": an unassigned payment assigned to the payer's invoice, one typed in by hand, corrected
// and removed; the order's window says what is paid of it.
TEST_F(OrderWindowTest, PaymentsAreAssignedAddedCorrectedAndRemovedByHand)
{
    reg.param().Vat.Rate.reset();
    TOrder teplo;
    teplo.AddProduct("Б-2", "Горелка", "", "", 2, "шт.", 500, 0, "Россия");
    teplo.Save(reg.reg(), RefOf(reg.reg().Buyers().At(1)), QDate(2026, 12, 2), 7);
    // 400,00 with an empty order code, which is how a payment not yet assigned is kept.
    TPayment came = payment_scenario::part("5", 40000, QString(), 40000);
    came.payerInn = "2222222222";
    reg.reg().RecordPayments({came});

    TfPayments payments(reg.session, window.get());
    payments.Refresh();
    auto* rows = child<QTreeWidget>(payments, "Payments");
    // Reads the rows anew at each call, because assigning, adding and removing change the list
    // between the checks.
    const auto shown = [&](int column) {
        QStringList texts;
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            texts << rows->topLevelItem(i)->text(column);
        return texts;
    };
    ModalScripts windows;
    Answers yes{TAnswer::Yes};
    windows.then([&](QDialog& d) {
        Screenshot(d, "payments-window");
        EXPECT_EQ(shown(4), QStringList{"не разнесена"});
        rows->setCurrentItem(rows->topLevelItem(0));
        click(d, "bAssign");
        EXPECT_EQ(shown(4), QStringList{"№ " + teplo.Code});
        click(d, "bAdd");
        ASSERT_EQ(rows->topLevelItemCount(), 2);
        EXPECT_EQ(shown(5), (QStringList{"из выписки", "вручную"}));
        // 400,00 from the statement and 600,00 typed in make 1 000,00.
        EXPECT_EQ(child<QLabel>(d, "Total")->text(), QString("Оплат: 2 на 1") + QChar(0x00A0) + "000,00 руб.");
        rows->setCurrentItem(rows->topLevelItem(1));
        click(d, "bEdit");
        EXPECT_EQ(shown(3).value(1), "550,00");
        click(d, "bRemove");
        EXPECT_EQ(rows->topLevelItemCount(), 1);
        d.reject();
    });
    windows.then([&](QDialog& ask) {
        auto& choice = dynamic_cast<QInputDialog&>(ask);
        // value(1) gives an empty text when there is no second choice, so a wrong list shows as a
        // failed check and not as an access past the end.
        choice.setTextValue(choice.comboBoxItems().value(1));
        ask.accept();
    });
    windows.then([&](QDialog& typed) {
        Screenshot(typed, "payment-dialog");
        // The refused text brings up the one box counted at the end. The dialog stays open, and
        // the same script corrects the sum and confirms.
        type(typed, "sum", "много");
        click(typed, "bOk");  // refused in words, the dialog stays
        EXPECT_TRUE(typed.isVisible());
        type(typed, "sum", "600");
        type(typed, "payer", "ООО Тепло");
        type(typed, "inn", "2222222222");
        type(typed, "invoice", teplo.Code);
        click(typed, "bOk");
    });
    windows.then([&](QDialog& typed) {
        type(typed, "sum", "550");
        click(typed, "bOk");
    });
    ShowModal(payments);
    // Removing a payment is the one step here that asks first.
    EXPECT_EQ(yes.asked.size(), 1);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].second.contains("«много» не читается")) << boxes.boxes[0].second.toStdString();
    const QVector<TPayment> now = reg.reg().Payments();
    ASSERT_EQ(now.size(), 1);
    // The payment removed was the one typed in. The other one remains with the order it was
    // assigned to, so the order's window reports 400,00 of 1 000,00.
    EXPECT_EQ(now[0].orderCode, teplo.Code);

    window->OpenSaved(teplo);
    ModalScripts order;
    open([&](QDialog& w) {
        EXPECT_TRUE(child<QLabel>(w, "LabelSaved")->text().endsWith(
            QString("оплата: частично: 400,00 из 1") + QChar(0x00A0) + "000,00"))
            << child<QLabel>(w, "LabelSaved")->text().toStdString();
        w.reject();
    }, order);
}

// "Отгрузить" from "Заказы": part of an order, then the rest (what is left offered), numbered 1 and
// 2; the list says how much left, and finds the orders paid and not shipped.
TEST_F(OrderWindowTest, AnOrderShipsInPartsAndTheListSaysWhatLeft)
{
    reg.param().Vat.Rate.reset();
    TOrder order;
    order.AddProduct("К-1", "Котёл", "", "", 2, "шт.", 1000, 0, "Россия");
    order.AddProduct("Г-1", "Горелка", "", "", 1, "шт.", 500, 0, "Россия");
    order.Save(reg.reg(), RefOf(reg.reg().Buyers().At(1)), QDate(2026, 12, 2), 7);
    // 2 × 1000 + 500 = 2500,00, given as 250000 kopecks: the order is paid in full, so the filter
    // for paid and not shipped has to find it.
    TPayment paid = payment_scenario::part("5", 250000, order.Code, 250000);
    reg.reg().RecordPayments({paid});
    TfOrders orders(reg.session, window.get());
    orders.Refresh();
    auto* list = child<QTreeView>(orders, "List");
    EXPECT_EQ(list->model()->headerData(7, Qt::Horizontal).toString(), "Отгрузка");
    EXPECT_EQ(column(list, 7), QStringList{"не отгружен"});
    ModalScripts windows;
    windows.then([&](QDialog& d) {
        child<QCheckBox>(d, "PaidNotShipped")->setChecked(true);
        EXPECT_EQ(column(list, 1), QStringList{order.Code});
        click(d, "bShip");
        // One boiler of two left and no burner. The count is of lines shipped whole, so it says 0
        // of 2 although goods have gone out.
        EXPECT_EQ(column(list, 7), QStringList{"частично (0 из 2 строк)"});
        click(d, "bShip");
        EXPECT_TRUE(column(list, 1).isEmpty());  // shipped whole: no longer paid and not shipped
        d.reject();
    });
    windows.then([&](QDialog& s) {
        Screenshot(s, "shipment-dialog");
        auto* lines = child<QTableWidget>(s, "Lines");
        ASSERT_EQ(lines->rowCount(), 2);
        EXPECT_EQ(child<QLineEdit>(s, "basis")->text(), "Договор № " + order.Code + " от 02.12.2026");
        auto* first = qobject_cast<QSpinBox*>(lines->cellWidget(0, 3));
        EXPECT_EQ(first->value(), 2);  // all of it, unless told otherwise
        // Column 3 holds a spin box for the amount to ship. Setting 1 and 0 leaves one boiler and
        // one burner for the second shipment.
        first->setValue(1);
        qobject_cast<QSpinBox*>(lines->cellWidget(1, 3))->setValue(0);
        click(s, "bShip");
    });
    windows.then([&](QDialog& s) {
        auto* lines = child<QTableWidget>(s, "Lines");
        EXPECT_EQ(lines->item(0, 2)->text(), "1");
        // 2 ordered less 1 shipped leaves 1, offered both as the text and as the upper limit, so
        // an order cannot be shipped beyond what was sold.
        EXPECT_EQ(qobject_cast<QSpinBox*>(lines->cellWidget(0, 3))->maximum(), 1);  // never more than is left
        click(s, "bShip");
    });
    ShowModal(orders);
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[0].second, "Отгрузка № 1 от " + FormatShortDate(QDate::currentDate()) + " записана.");
    EXPECT_TRUE(boxes.boxes[1].second.startsWith("Отгрузка № 2 от ")) << boxes.boxes[1].second.toStdString();
    const QVector<TShipment> shipped = reg.reg().Shipments();
    ASSERT_EQ(shipped.size(), 2);
    // The second shipment took everything left, the other boiler and the burner, so it has two
    // lines.
    EXPECT_EQ(shipped[1].lines.size(), 2);
    // Each shipment's УПД is kept in the order's archive and goes with its papers to the buyer.
    const QString first = ArchivedUpd(reg.param().ProgramFolder, order, shipped[0]);
    EXPECT_TRUE(first.endsWith("/" + order.Code + " УПД 1.pdf")) << first.toStdString();
    EXPECT_GT(QFileInfo(first).size(), 0);
    const TPaperCopies copies = CurrentCopies(reg.session, order, reg.reg().Buyers().At(1));
    EXPECT_TRUE(copies.missing.isEmpty()) << copies.missing.toStdString();
    // The two papers at the front of the list are skipped, and the УПД of the shipments follow in
    // the order of their numbers. Nothing may be reported as absent, or the letter to the buyer
    // would go out incomplete.
    EXPECT_EQ(copies.copies.mid(2), (QStringList{first, ArchivedUpd(reg.param().ProgramFolder, order, shipped[1])}));
}
