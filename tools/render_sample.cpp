// Fills the invoice and the contract for a sample order on a private headless office and exports
// them to PDF, so that a person can look at what the manager gets:
//   render_sample OUTPUT_FOLDER [DATA_FOLDER]
// A data folder (default: what the build ships) supplies the templates and, when it holds its
// settings, the seller and the seller's VAT, so that a VAT payer's papers can be looked at.
#include "document_generation/uDocuments.h"
#include "office/Office.h"
#include "orders/uOrder.h"
#include "register/uCompany.h"
#include "platform/ProcessSetup.h"
#include "session/uParam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <utility>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UseRussianFormats();
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_sample OUTPUT_FOLDER [DATA_FOLDER]\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    // A data folder holds its templates in documents/; the build keeps them where it ships them.
    const QString folder =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ORDERDESK_BUILD_DIR) + "/share/orderdesk";
    auto office = office::Office::start();
    TPaperSources sources;
    sources.ContractTemplate = folder + "/documents/шаблон_договора.doc";
    sources.ScoreTemplate = folder + "/documents/шаблон_счёта.xls";
    sources.Office = [office] { return office; };

    TCompany seller = TParam::DefaultSeller();
    if (QFileInfo::exists(folder + "/options.ini")) {
        TParam param(folder);
        param.LoadSettings();
        sources.ContractTemplate = param.ContractTemplatePath();
        sources.ScoreTemplate = param.ScoreTemplatePath();
        sources.Vat = param.Vat;
        if (QFileInfo::exists(param.CompanyIniPath()))
            seller = *param.Company;
    }
    TCompany buyer;
    buyer.name = "ООО \"Теплый дом\"";
    buyer.representative = "Смирнова А. В.";
    buyer.post_representative = "Генеральный директор";
    buyer.legal_address = "630099, г. Новосибирск, ул. Ленина, д. 12, оф. 4";
    buyer.actual_address = "630001, г. Новосибирск, ул. Сибирская, д. 7";
    buyer.mailing_address = "630001, г. Новосибирск, а/я 15";
    buyer.bank_name = "АО \"Сибирский банк\"";
    buyer.inn = "0012345678";
    buyer.kpp = "540601001";
    buyer.ogrn = "1125476000012";
    buyer.bik = "045004774";
    buyer.settlement_account = "40702810900000001234";
    buyer.ks = "30101810100000000774";
    buyer.phone = "8(383) 222-33-44";
    buyer.fax = "8(383) 222-33-45";
    buyer.cellphone = "8 (913)000-11-22";
    buyer.email = "zakaz@teplydom.example";
    buyer.action_basis = "устава";

    TOrder order;
    order.ManagerNumber = 1;
    order.Date = QDate(2026, 12, 17);
    order.Number = 42;
    order.BuildCode();
    order.AddProduct("КТ-25", "Котёл твердотопливный «Норвелта-25»", "25", "средний", 1, "шт.", 148500.5, 4500, "Россия");
    order.AddProduct("ДМ-150", "Дымоход утеплённый 150 мм", "", "нет", 4, "м", 3250.5, 0, "Россия");
    order.AddProduct("ГР-1", "Горелка пеллетная (снята с заказа)", "", "нет", 1, "шт.", 52000, 0, "Польша");
    order.ClearProduct(2);
    order.AddProduct("ТН-2", "Термоманометр", "", "нет", 2, "шт.", 890, 0, "Китай");
    order.AddProduct("ГК-400", "Группа безопасности котла с манометром, автоматическим воздухоотводчиком и "
                     "предохранительным клапаном 3 бар", "", "нет", 1, "шт.", 4250.5, 0, "Италия");

    // The shipped sample seller makes sample papers, as the program makes them.
    sources.Sample = !TParam::SellerNotReady(seller).isEmpty();
    // A sole trader with a legal address only: his INN alone, his ОГРНИП, no bare commas.
    TCompany trader;
    trader.name = "ИП Соколов Игорь Петрович";
    trader.representative = "Соколов И. П.";
    trader.post_representative = "Индивидуальный предприниматель";
    trader.legal_address = "141400, Московская обл., г. Химки, ул. Лесная, д. 3";
    trader.inn = "500100732259";
    trader.ogrn = "304500116000157";
    trader.phone = "8 (495) 100-20-30";
    trader.action_basis = "свидетельства о государственной регистрации";
    try {
        for (const auto& [party, suffix] : {std::pair<TCompany*, QString>{&buyer, ""}, {&trader, "-ип"}}) {
            TDocument score(order, seller, *party, sources);
            score.MakeScore();
            score.ExcelApp->exportPdf(out + "/счёт" + suffix + ".pdf");
            TDocument contract(order, seller, *party, sources);
            contract.MakeContract();
            contract.WordApp->exportPdf(out + "/договор" + suffix + ".pdf");
        }
        // A seller of an ordinary long name, an accountant who signs, and an order of 32 lines on
        // two pages: every name whole, the table's heading on both pages.
        TCompany longSeller = seller;
        longSeller.name = "Общество с ограниченной ответственностью «Сибирские котлы и горелки»";
        TOrder many = order;
        for (int i = many.ProductCount(); i < 32; ++i)
            many.AddProduct(QString("ТР-%1").arg(i), QString("Труба дымохода %1 мм").arg(100 + i), "", "нет", 1, "м",
                            1234.5, 0, "Россия");
        TPaperSources signed_ = sources;
        signed_.Accountant = "Иванова М. С.";
        TDocument score(many, longSeller, buyer, signed_);
        score.MakeScore();
        score.ExcelApp->exportPdf(out + "/счёт-длинный.pdf");
        TDocument contract(many, longSeller, buyer, signed_);
        contract.MakeContract();
        contract.WordApp->exportPdf(out + "/договор-длинный.pdf");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_sample: %s\n", e.what());
        office->shutdown();
        return 1;
    }
    office->shutdown();
    std::printf("%s/счёт.pdf\n%s/договор.pdf\n", out.toLocal8Bit().constData(), out.toLocal8Bit().constData());
    return 0;
}
