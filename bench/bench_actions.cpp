// Every action that changes the register, timed from the call to its answer, at 5,000 buyers /
// 20,000 order rows and at 20,000 buyers / 65,000 order rows: the register that answers from
// memory and its journal (the workbook stored behind it), against the way each action used to be
// done (the office writes the workbook and stores the whole file before the action answers).
// Prints both times and their ratio, measured in one run.
#include "BenchSupport.h"
#include "document_generation/uDocuments.h"
#include "orders/uOrder.h"
#include "platform/Formats.h"
#include "register/WorkbookRegister.h"
#include "register/uCompany.h"
#include "session/uParam.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <vector>

using namespace bench;

namespace {

constexpr int kRepeats = 5;

// The way before: every action written into the office's workbook and the whole file stored
// before the action answers; the rows of an order to replace found by reading its columns.
struct OfficeWay {
    TDataBase& db;
    qint32 nextBuyer;
    qint32 nextOrder;
    explicit OfficeWay(TDataBase& d) : db(d), nextBuyer(d.FirstFreeRow(1)), nextOrder(d.FirstFreeRow(2)) {}

    void addBuyer(const TCompany& c)
    {
        db.SetRows(1, nextBuyer, 1, {c.ToRegisterRow(nextBuyer)});
        db.Save();
        ++nextBuyer;
    }
    void saveOrder(TOrder& o)
    {
        if (!o.Code.isEmpty()) {
            const qint32 used = db.UsedRows(2);
            const QStringList codes = db.GetBlockColumn(13, 1, 2, used);
            for (qint32 r = used; r >= 1; --r)
                if (codes[r - 1] == o.Code) {
                    db.DeleteRows(r, 1, 2);
                    --nextOrder;
                }
            db.SetCell(1, 1, 3, FormatWhole(o.Number - 1));
        }
        o.Number = db.GetCell(1, 1, 3).toUInt() + 1;
        db.SetCell(1, 1, 3, FormatWhole(o.Number));
        o.BuildCode();
        QVector<QStringList> rows;
        for (const TProduct& p : o.Products)
            rows << o.RowOf(p);
        db.SetRows(1, nextOrder, 2, rows);
        db.Save();
        nextOrder += rows.size();
    }
};

void line(const char* what, const Times& journal, const Times& office)
{
    std::printf("%-36s %9.2f ms %9.2f ms %12.1f ms %9.0fx\n", what, journal.mean(), journal.worst(), office.mean(),
                office.mean() / journal.mean());
}

// The manager's click on a paper: the order saved, the buyer's row found, the paper made from its
// template in the papers' office, which already runs. The best of a few (the first warms the
// office's caches); the paper is closed outside the clock.
double paper(TWorkbookRegister& reg, const TPaperSources& sources, void (TDocument::*make)())
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        TOrder o = benchOrder(5);
        TCompany seller = TParam::DefaultSeller();
        TCompany buyer;
        std::unique_ptr<TDocument> d;
        best = std::min(best, millis([&] {
            o.Save(reg, o.BuyerName, o.Date, o.ManagerNumber);
            buyer = *reg.FindBuyer(o.BuyerName);
            d = std::make_unique<TDocument>(o, seller, buyer, sources);
            ((*d).*make)();
        }));
        if (d->ExcelApp)
            d->ExcelApp->close();
        if (d->WordApp)
            d->WordApp->close();
    }
    return best;
}

void run(const std::shared_ptr<office::Office>& office, const std::shared_ptr<office::Office>& oldOffice,
         const TPaperSources& papers, int buyers, int orderRows)
{
    RegisterFile journalFile, officeFile;
    TWorkbookRegister reg(std::make_unique<TDataBase>(journalFile.path, office));
    fillRegister(reg.DataBase(), buyers, orderRows);
    reg.Save();
    reg.BuyerNames();  // the copy read once, as at the start
    TDataBase old(officeFile.path, oldOffice);
    fillRegister(old, buyers, orderRows);
    old.Save();
    OfficeWay before(old);

    // The register's actions back to back, as a manager's burst: each answers while the office
    // may still be storing the ones before it. Then the same actions the old way, one office
    // store each, once the register's office is idle.
    Times addJ, addO;
    Times firstJ[2], againJ[2], firstO[2], againO[2];
    const int lineCounts[2] = {5, 100};
    for (int i = 0; i < kRepeats; ++i)
        addJ.ms.push_back(millis([&] { reg.AppendBuyer(makeBuyer(i)); }));
    for (int k = 0; k < 2; ++k)
        // Fewer of the long ones: 65,000 rows leave room for a few hundred more on an .xls sheet.
        for (int i = 0; i < (k == 1 ? 3 : kRepeats); ++i) {
            TOrder a = benchOrder(lineCounts[k]);
            firstJ[k].ms.push_back(millis([&] { a.Save(reg, a.BuyerName, a.Date, a.ManagerNumber); }));
            againJ[k].ms.push_back(millis([&] { a.Save(reg, a.BuyerName, a.Date, a.ManagerNumber); }));
        }
    const double behind = millis([&] { reg.Settle(); });
    for (int i = 0; i < 2; ++i)
        addO.ms.push_back(millis([&] { before.addBuyer(makeBuyer(i)); }));
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 2; ++i) {
            TOrder b = benchOrder(lineCounts[k]);
            firstO[k].ms.push_back(millis([&] { before.saveOrder(b); }));
            againO[k].ms.push_back(millis([&] { before.saveOrder(b); }));
        }

    std::printf("\nregister: %d buyers, %d order rows\n", buyers, orderRows);
    std::printf("%-36s %12s %12s %15s %10s\n", "action (from the call to the answer)", "journal", "worst",
                "office way", "ratio");
    line("adding a buyer", addJ, addO);
    line("saving a 5-line order", firstJ[0], firstO[0]);
    line("saving it again (rows replaced)", againJ[0], againO[0]);
    line("saving a 100-line order", firstJ[1], firstO[1]);
    line("saving it again (rows replaced) ", againJ[1], againO[1]);
    std::printf("the office's store of that burst, behind the window: %.0f ms\n", behind);

    const double invoice = paper(reg, papers, &TDocument::MakeScore);
    const double contract = paper(reg, papers, &TDocument::MakeContract);
    std::printf("papers of a 5-line order, its save included: invoice %.0f ms, contract %.0f ms\n", invoice,
                contract);
    const double close = millis([&] { reg.Close(); });
    std::printf("closing the register (the store under way finished, the workbook closed): %.0f ms\n", close);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto office = office::Office::start();
    // The papers are made in an office of their own, as in the program.
    auto papersOffice = office::Office::start();
    TPaperSources papers;
    papers.ContractTemplate = QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/шаблон_договора.doc";
    papers.ScoreTemplate = QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/шаблон_счёта.xls";
    papers.Office = [papersOffice] { return papersOffice; };
    // The old way in an office of its own, so that neither way waits for the other's stores.
    auto oldOffice = office::Office::start();
    run(office, oldOffice, papers, 5000, 20000);
    run(office, oldOffice, papers, 20000, 65000);
    oldOffice->shutdown();
    papersOffice->shutdown();
    office->shutdown();
    return 0;
}
