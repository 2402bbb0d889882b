// The catalogue as the manager meets it, on a register of 20,000 buyers / 65,000 order rows: the
// program's start with a catalogue of 10,000 entries against the same register without one, the
// product dialog's suggestions after each key, and a price list of 10,000 rows loaded (.csv and
// .xlsx, read, matched, put into the register). Each run is a process of its own that starts as
// the program does (settings, register, offices, main window offscreen). Prints medians of a few
// runs and the ratios measured in this one run, with the machine's load.
#include "BenchSupport.h"
#include "RealStart.h"
#include "catalogue/PriceList.h"
#include "document_generation/TableFile.h"
#include "office/Office.h"
#include "orders/OrderCatalogue.h"
#include "platform/DataFolder.h"
#include "catalogue/Catalogue.h"
#include "register/workbook/RegisterCopy.h"
#include "register/workbook/WorkbookRegister.h"
#include "session/Session.h"
#include "windows/AppSetup.h"
#include "windows/ErrorBoundary.h"
#include "windows/Modal.h"
#include "windows/Unit1.h"
#include "windows/uAddProduct.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <ctime>
#include <map>

using namespace bench;

namespace {

constexpr int kRuns = 9;
constexpr int kEntries = 10000;

// Entries as a supplier's list has them: boilers of a few makers in many powers.
QVector<QStringList> entries(int count, const QString& priceShift)
{
    static const QStringList kinds = {"Котёл твердотопливный", "Котёл пеллетный", "Горелка", "Дымоход",
                                      "Группа безопасности", "Бункер"};
    static const QStringList makers = {"Zota", "Теплодар", "Stropuva", "Kiturami", "Buderus"};
    QVector<QStringList> rows;
    for (int i = 0; i < count; ++i) {
        QStringList row(catalogue::kColumns);
        row[catalogue::kArticle] = QString("%1-%2").arg(makers[i % makers.size()].left(2).toUpper()).arg(i, 5, 10, QChar('0'));
        row[catalogue::kName] = QString("%1 %2 %3 кВт").arg(kinds[i % kinds.size()], makers[i % makers.size()]).arg(10 + i % 90);
        row[catalogue::kMeasure] = "шт.";
        row[catalogue::kPrice] = QString::number(10000 + i) + priceShift;
        row[catalogue::kPower] = QString("%1 кВт").arg(10 + i % 90);
        row[catalogue::kMaker] = makers[i % makers.size()];
        row[catalogue::kIgnition] = "0";
        rows << row;
    }
    return rows;
}

// ---- One run, in a process of its own ----

int runOnce(qint64 spawnedAt, const QString& priceLists)
{
    StartedProgram program;
    TSession& session = program.session;
    TfMain& main = program.main;
    TRegister& reg = program.reg();
    std::printf("start\t%.2f\n", (monotonicNs() - spawnedAt) / 1e6);
    if (priceLists.isEmpty()) {
        // A register made before the catalogue: its first order saved makes it from the rows.
        TOrder first = benchOrder(5);
        std::printf("first order saved, the catalogue made\t%.2f\n",
                    millis([&] { first.Save(reg, first.BuyerName, first.Date, first.ManagerNumber); }));
        TOrder next = benchOrder(5);
        std::printf("next order saved\t%.2f\n",
                    millis([&] { next.Save(reg, next.BuyerName, next.Date, next.ManagerNumber); }));
        return 0;
    }

    TfAddProduct dialog(session.Settings(), &main);
    dialog.SetCatalogue([&] { return reg.Catalogue(); });
    QLineEdit* name = dialog.findChild<QLineEdit*>("product");
    QLineEdit* article = dialog.findChild<QLineEdit*>("article");
    TOrder order;
    struct Host : TProductHost {
        TOrder& o;
        explicit Host(TOrder& order) : o(order) {}
        TOrder& Order() override { return o; }
        void AppendRow(int, const QStringList&) override {}
        int SelectedLine() override { return -1; }
        void ReplaceSelectedRow(const QStringList&) override {}
        void SetSaved(bool) override {}
    } host(order);
    // The dialog opens as the order window opens it; the keys are typed while it is shown.
    qint64 openedAt = 0;
    const char* when = "while the offices start";
    SetModalRunner([&](QDialog& d) {
        openedAt = monotonicNs();
        for (auto [field, typed] : {std::pair{name, QString("котёл пелл")}, std::pair{article, QString("ZO-0012")}}) {
            QString text;
            for (int k = 0; k < typed.size(); ++k) {
                text += typed[k];
                const double ms = millis([&] {
                    field->setText(text);
                    emit field->textEdited(text);
                    QCoreApplication::processEvents();
                });
                std::printf("suggestions, %s key, %s\t%.3f\n", k == 0 ? "first" : "later", when, ms);
            }
        }
        d.reject();
        return 0;
    });
    // From the click to the dialog ready for the first key (the keys typed after are timed apart).
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {
            // The start's work behind the window done: the workbook open in its office, the
            // papers' office up.
            static_cast<TWorkbookRegister&>(reg).Settle();
            session.DocumentsOffice();
            when = "offices idle";
        }
        const qint64 clicked = monotonicNs();
        dialog.OpenForAdd(host);
        std::printf("%s\t%.2f\n", i == 0 ? "product dialog opens, first" : "product dialog opens, later",
                    (openedAt - clicked) / 1e6);
    }

    // The first load comes right after the start, while the register's office opens the workbook
    // behind the window; the same file is loaded again at the end.
    int loads = 0;
    for (const char* file : {"прайс.csv", "прайс.xlsx", "прайс.csv"}) {
        const QString path = priceLists + "/" + file;
        const double ms = millis([&] {
            const QVector<QStringList> rows = price_list::ReadFile(path, session.DocumentsOffice(), {});
            const price_list::TLayout layout = price_list::FindLayout(rows);
            const price_list::TLoad load =
                price_list::Prepare(rows, layout, reg.Catalogue(), CatalogueNow());
            reg.PutProducts(load.entries);
        });
        std::printf("price list of 10,000 rows, %s%s\t%.1f\n", QFileInfo(file).suffix().toUtf8().constData(),
                    ++loads == 1 ? ", first action after the start" : "", ms);
    }
    main.close();
    return 0;
}

// ---- The runs ----

QString prepare(const QString& root, const char* name, bool withCatalogue)
{
    const QString data = root + "/" + name;
    PrepareDataFolder(data, ShippedDataPath());
    const QString path = registerIn(data);
    auto office = office::Office::start();
    {
        TDataBase db(path, office);
        fillRegister(db, 20000, 65000);
        if (withCatalogue) {
            db.MakeSheet(TRegisterCopy::kProductsSheet, TRegisterCopy::ProductsSheetName(), catalogue::Headings());
            db.SetRows(1, 2, TRegisterCopy::kProductsSheet, entries(kEntries, ""));
        }
        db.Close();
    }
    office->shutdown();
    keepFilled(data);
    return data;
}

// One run in a process of its own; its figures added to Figures.
void runOnce(const QString& self, const QString& data, const QString& priceLists,
             std::map<QString, std::vector<double>>& figures)
{
    restoreFilled(data);
    QStringList args{"--run", QString::number(monotonicNs())};
    if (!priceLists.isEmpty())
        args << priceLists;
    for (const QString& line : runChild(self, data, args)) {
        const QStringList parts = line.split('\t');
        if (parts.size() == 2)
            figures[parts[0]].push_back(parts[1].toDouble());
    }
}

double most(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--run") == 0) {
        TApplication app(argc, argv);
        SetupApplication(app);
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        return runOnce(std::atoll(argv[2]), argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir root;
    const QString self = QCoreApplication::applicationFilePath();
    const QString without = prepare(root.path(), "without", false);
    const QString with = prepare(root.path(), "with", true);
    // The price lists: the same articles at new prices, so that every row writes an entry over.
    const QString lists = root.path() + "/lists";
    QDir().mkpath(lists);
    {
        const QVector<QStringList> rows = entries(kEntries, "5");
        QFile csv(lists + "/прайс.csv");
        csv.open(QIODevice::WriteOnly);
        csv.write((catalogue::Headings().mid(0, catalogue::kChanged).join(';') + "\n").toUtf8());
        for (const QStringList& row : rows)
            csv.write((row.mid(0, catalogue::kChanged).join(';') + "\n").toUtf8());
        csv.close();
        auto office = office::Office::start();
        WriteTableFile(office, lists + "/прайс.xlsx", catalogue::Headings(), rows, {catalogue::kPrice});
        office->shutdown();
    }
    // Taken in turns, so that what the machine does meanwhile weighs on both alike.
    std::map<QString, std::vector<double>> plain, full;
    for (int run = 0; run < kRuns; ++run) {
        runOnce(self, without, QString(), plain);
        runOnce(self, with, lists, full);
    }

    QFile load("/proc/loadavg");
    load.open(QIODevice::ReadOnly);
    std::printf("load (1, 5, 15 min): %s", load.readAll().constData());
    std::printf("20,000 buyers / 65,000 order rows; medians of %d runs, ms\n", kRuns);
    const double a = median(plain["start"]), b = median(full["start"]);
    std::printf("%-52s %10.1f\n", "start → usable, no catalogue", a);
    std::printf("%-52s %10.1f   %+.1f %%\n", "start → usable, 10,000 entries in \"Товары\"", b, (b / a - 1) * 100);
    std::printf("%-52s %10.2f\n", "register made before the catalogue: first order saved (the catalogue made from 65,000 rows)",
                median(plain["first order saved, the catalogue made"]));
    std::printf("%-52s %10.2f\n", "register made before the catalogue: the next order saved",
                median(plain["next order saved"]));
    for (const char* name : {"product dialog opens, first", "product dialog opens, later"})
        std::printf("%-52s %10.2f\n", name, median(full[name]));
    for (const char* name : {"suggestions, first key, while the offices start",
                             "suggestions, later key, while the offices start", "suggestions, first key, offices idle",
                             "suggestions, later key, offices idle"})
        std::printf("%-52s %10.2f (most %.2f)\n", name, median(full[name]), most(full[name]));
    for (const char* name : {"price list of 10,000 rows, csv, first action after the start",
                             "price list of 10,000 rows, xlsx", "price list of 10,000 rows, csv"})
        std::printf("%-52s %10.1f\n", name, median(full[name]));
    return 0;
}
