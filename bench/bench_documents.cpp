// Making the papers, from the document's creation to its last replacement (the office is already
// running): an invoice and a contract (with its line table) of 1 line and of 200 lines. The ratio
// of 200 lines to 1 line shows what each line costs.
#include "BenchSupport.h"
#include "document_generation/UpdPaper.h"
#include "document_generation/uDocuments.h"
#include "office/Office.h"
#include "orders/uOrder.h"
#include "register/uCompany.h"
#include "session/uParam.h"

#include <QCoreApplication>
#include <QLocale>

#include <array>

using namespace bench;

namespace {

TOrder orderOf(int lines)
{
    TOrder o;
    o.ManagerNumber = 1;
    o.Date = QDate(2026, 12, 17);
    o.Number = 5;
    o.BuildCode();
    for (int i = 1; i <= lines; ++i)
        o.AddProduct(QString("А-%1").arg(i), QString("Котёл %1").arg(i), "25", "средний", i, "шт.", 1500.5, 300, "Россия");
    return o;
}

// The best of a few runs (the first one also warms the office's caches); the document is closed
// outside the clock.
double best(int runs, TOrder& order, TCompany& seller, TCompany& buyer, const TPaperSources& sources,
            void (TDocument::*make)())
{
    double result = 1e300;
    for (int i = 0; i < runs; ++i) {
        TDocument d(order, seller, buyer, sources);
        result = std::min(result, millis([&] { (d.*make)(); }));
        if (d.ExcelApp)
            d.ExcelApp->close();
        if (d.WordApp)
            d.WordApp->close();
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TCompany seller = TParam::DefaultSeller(), buyer = TParam::DefaultSeller();
    auto office = office::Office::start();  // started before the clock runs
    TPaperSources sources;
    sources.ContractTemplate = QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/шаблон_договора.doc";
    sources.ScoreTemplate = QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/шаблон_счёта.xls";
    sources.Office = [office] { return office; };

    auto paper = [&](int lines, void (TDocument::*make)()) {
        TOrder o = orderOf(lines);
        return best(3, o, seller, buyer, sources, make);
    };
    const double one = paper(1, &TDocument::MakeScore);
    const double many = paper(200, &TDocument::MakeScore);
    const double contractOne = paper(1, &TDocument::MakeContract);
    const double contractMany = paper(200, &TDocument::MakeContract);
    std::printf("%-34s %10.1f ms\n", "invoice, 1 line", one);
    std::printf("%-34s %10.1f ms\n", "invoice, 200 lines", many);
    std::printf("%-34s %10.2f (target: at most 3)\n", "invoice ratio 200 / 1", many / one);
    std::printf("%-34s %10.1f ms\n", "contract, 1 line", contractOne);
    std::printf("%-34s %10.1f ms\n", "contract, 200 lines", contractMany);
    std::printf("%-34s %10.2f (target: at most 3)\n", "contract ratio 200 / 1", contractMany / contractOne);

    // What the manager's click costs now: a 5-line invoice of a VAT payer with its payment QR code,
    // and its PDF copy in the archive; the contract with its copy.
    QTemporaryDir archive;
    TPaperSources vat = sources;
    vat.Vat.Rate = 22;
    auto withCopy = [&](void (TDocument::*make)(), bool invoice) {
        TOrder o = orderOf(5);
        double result = 1e300;
        for (int i = 0; i < 3; ++i) {
            TDocument d(o, seller, buyer, vat);
            result = std::min(result, millis([&] {
                (d.*make)();
                if (invoice)
                    d.ExcelApp->exportPdf(archive.filePath("счёт.pdf"));
                else
                    d.WordApp->exportPdf(archive.filePath("договор.pdf"));
            }));
            if (d.ExcelApp)
                d.ExcelApp->close();
            if (d.WordApp)
                d.WordApp->close();
        }
        return result;
    };
    std::printf("%-34s %10.1f ms (target: under 400)\n", "invoice, QR code and PDF copy", withCopy(&TDocument::MakeScore, true));
    std::printf("%-34s %10.1f ms\n", "contract and PDF copy", withCopy(&TDocument::MakeContract, false));

    // The УПД of a shipment of the whole order, warm (the best of a few), with its PDF copy.
    const QString upd = QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/шаблон_упд.xls";
    for (int lines : {5, 100}) {
        TOrder o = orderOf(lines);
        TShipment shipment;
        shipment.number = 1;
        shipment.date = o.Date;
        shipment.orderCode = o.Code;
        for (int i = 0; i < lines; ++i)
            shipment.lines << TShipment::Line{i + 1, o.GetProduct(i).Article, o.GetProduct(i).Name, o.GetProduct(i).Amount, "шт."};
        TUpdSources u;
        u.vat.Rate = 22;
        double result = 1e300;
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<office::Workbook> paper;
            result = std::min(result, millis([&] {
                paper = MakeUpdPaper(*office, upd, false, shipment, o, seller, buyer, u);
                paper->exportPdf(archive.filePath("упд.pdf"));
            }));
            paper->close();
        }
        std::printf("%-34s %10.1f ms (target: under %d)\n", lines == 5 ? "УПД, 5 lines, and PDF copy" : "УПД, 100 lines, and PDF copy",
                    result, lines == 5 ? 300 : 1000);
    }
    office->shutdown();

    // The first paper of each kind on a new office, as after the program's start: cold, and after
    // the warm-up the program does behind its window.
    TOrder five = orderOf(5);
    auto firstPapers = [&](bool warm) {
        auto fresh = office::Office::start();
        TPaperSources s = sources;
        s.Office = [fresh] { return fresh; };
        const double warming =
            warm ? millis([&] { TDocument::WarmUp(*fresh, s.ContractTemplate, s.ScoreTemplate); }) : 0;
        const double score = best(1, five, seller, buyer, s, &TDocument::MakeScore);
        const double contract = best(1, five, seller, buyer, s, &TDocument::MakeContract);
        fresh->shutdown();
        return std::array<double, 3>{warming, score, contract};
    };
    const auto cold = firstPapers(false);
    const auto warm = firstPapers(true);
    std::printf("first papers of a 5-line order on a new office: cold invoice %.0f ms, contract %.0f ms; "
                "after the warm-up (%.0f ms, behind the window) invoice %.0f ms, contract %.0f ms "
                "(%.1f× and %.1f× faster)\n",
                cold[1], cold[2], warm[0], warm[1], warm[2], cold[1] / warm[1], cold[2] / warm[2]);
    return 0;
}
