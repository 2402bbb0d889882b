/*
 * Reckons the lines and totals of a shipment's УПД in whole kopecks and writes them into a
 * workbook made from a template. MakeUpdPaper drives the work: it gathers the order's prices, has
 * UpdFigures reckon every amount, inserts the line rows above the totals, and then swaps the
 * placeholders for the texts of UpdReplacements. The reckoning and the replacement list touch no
 * office, so the amounts in the rows and in the totals come from the same TUpdFigures. Units
 * without a code pass through those figures to become notes for the caller.
 */
#include "document_generation/UpdPaper.h"

#include "document_generation/PaperArchive.h"
#include "document_generation/TemplateRows.h"
#include "office/Office.h"
#include "orders/uOrder.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/uCompany.h"

#include <QFileInfo>
#include <QHash>
#include <QVariant>

namespace {

// Serves twice: it locates the row above which the lines go in, and it is itself a placeholder
// that UpdReplacements fills with the total without VAT.
const QString kTotalsMarker = QStringLiteral("!упд_без_ндс!");
const QString kMoneyFormat = QStringLiteral("# ##0,00");
// Must equal the number of values in each row that MakeUpdPaper builds; the last zero-based column
// is therefore 15.
constexpr int kColumns = 16;

QString partyAddress(const TCompany& c)
{
    const QString actual = c.actual_address.trimmed();
    return actual.isEmpty() ? c.legal_address.trimmed() : actual;
}

QString innKpp(const TCompany& c)
{
    // The slash appears only with a KPP, so a party without one gets its INN alone.
    return c.kpp.trimmed().isEmpty() ? c.inn.trimmed() : c.inn.trimmed() + "/" + c.kpp.trimmed();
}

QString nameAndAddress(const TCompany& c)
{
    const QString address = partyAddress(c);
    return address.isEmpty() ? c.name : c.name + ", " + address;
}

}  // namespace

QString OkeiCode(const QString& unit)
{
    // Keys are kept in lower case because the lookup trims and lowers the unit: " ШТ " finds 796.
    // Spellings with and without the dot need an entry each.
    static const QHash<QString, QString> codes{
        {"шт", "796"},   {"шт.", "796"},    {"м", "006"},   {"кг", "166"},    {"компл", "839"}, {"компл.", "839"},
        {"упак", "778"}, {"упак.", "778"},  {"л", "112"},   {"м²", "055"},    {"м2", "055"},    {"кв. м", "055"},
        {"пог. м", "018"}, {"пог.м", "018"}, {"т", "168"}};
    return codes.value(unit.trimmed().toLower());
}

TUpdFigures UpdFigures(const TShipment& s, const QVector<double>& prices, const TVatSettings& vat)
{
    TUpdFigures f;
    f.status = vat.Rate ? 1 : 2;
    QVector<double> sums;
    // A line number outside the prices yields a price of 0, not a failed access.
    for (const TShipment::Line& l : s.lines)
        sums << double(l.amount) * prices.value(l.line - 1);
    const TVatFigures v = ReckonVat(sums, vat);
    for (int i = 0; i < s.lines.size(); ++i) {
        const TShipment::Line& l = s.lines[i];
        TUpdLine line;
        line.article = l.article;
        line.name = l.name;
        line.unit = l.measure;
        line.unitCode = OkeiCode(l.measure);
        // Each spelling is noted once, however many lines use it.
        if (line.unitCode.isEmpty() && !f.unknownUnits.contains(l.measure))
            f.unknownUnits << l.measure;
        line.amount = l.amount;
        const qint64 sum = v.LineSums.value(i), lineVat = vat.Rate ? v.LineVat.value(i) : 0;
        const bool included = vat.Rate && vat.Included;
        // ReckonVat's line sum already holds the VAT when prices include it, so the VAT is taken
        // out first: 12000 kopecks with 2000 of VAT inside gives 10000 without and 12000 with.
        // With VAT on top, 10000 and 2000 also give 12000.
        line.costWithoutVat = included ? sum - lineVat : sum;
        line.vat = lineVat;
        line.costWithVat = line.costWithoutVat + lineVat;
        // Derived back from the cost, not from the order's price, which may include VAT: 100000
        // kopecks for 4 pieces is 1000 / 4 = 250 roubles, kept as 25000. An amount of 0 gives 0
        // and avoids the division.
        line.priceWithoutVat = l.amount ? Kopecks(double(line.costWithoutVat) / 100 / l.amount) : 0;
        // Totals add up the lines' whole kopecks, so they agree with the columns above them.
        f.withoutVat += line.costWithoutVat;
        f.vat += line.vat;
        f.withVat += line.costWithVat;
        f.lines << line;
    }
    return f;
}

TUpdFields UpdReplacements(const TShipment& s, const TUpdFigures& f, const TCompany& seller, const TCompany& buyer,
                           const TUpdSources& sources)
{
    QStringList paidBy;
    QStringList seen;
    for (const TPayment& p : sources.payments) {
        // The form says "№" before them itself.
        const QString text = QString("%1 от %2").arg(p.document, FormatShortDate(p.documentDate));
        // Payments of other orders are passed over, and several payments under one document number
        // and date are named once.
        if (p.orderCode == s.orderCode && !seen.contains(text)) {
            seen << text;
            paidBy << text;
        }
    }
    TCompany consignee = buyer;
    if (!s.consignee.trimmed().isEmpty()) {
        // Starts from a blank company so that the buyer's address is not printed after another
        // consignee's name.
        consignee = TCompany();
        consignee.name = s.consignee.trimmed();
    }
    return {
        {"!номер_упд!", FormatWhole(s.number)},
        {"!дата_упд!", FormatShortDate(s.date)},
        {"!статус_упд!", FormatWhole(f.status)},
        {"!продавец!", seller.name},
        {"!адрес_продавца!", partyAddress(seller)},
        {"!инн_кпп_продавца!", innKpp(seller)},
        {"!грузоотправитель!", nameAndAddress(seller)},
        {"!грузополучатель!", nameAndAddress(consignee)},
        {"!платёжные_документы!", paidBy.isEmpty() ? QString("—") : paidBy.join("; ")},
        {"!строк_упд!", FormatWhole(f.lines.size())},
        {"!покупатель!", buyer.name},
        {"!адрес_покупателя!", partyAddress(buyer)},
        {"!инн_кпп_покупателя!", innKpp(buyer)},
        {"!упд_без_ндс!", KopecksMoney(f.withoutVat)},
        {"!упд_ндс!", f.status == 1 ? KopecksMoney(f.vat) : QString("без НДС")},
        {"!упд_с_ндс!", KopecksMoney(f.withVat)},
        {"!руководитель_продавца!", seller.representative},
        {"!бухгалтер_продавца!", sources.accountant},
        {"!основание_передачи!", s.basis},
        {"!должность_передал!", QStringLiteral("Менеджер")},
        {"!передал!", sources.manager},
        {"!дата_отгрузки!", FormatShortDate(s.date)},
    };
}

std::unique_ptr<office::Workbook> MakeUpdPaper(office::Office& office, const QString& path, bool visible,
                                               const TShipment& s, const TOrder& order, const TCompany& seller,
                                               const TCompany& buyer, const TUpdSources& sources, QStringList* notes)
{
    QVector<double> prices;
    for (const TProduct& p : order.GetProducts())
        if (!p.Deleted())
            prices << p.Price;
    const TUpdFigures f = UpdFigures(s, prices, sources.vat);
    // The marked row has to be found before the replacements below, which overwrite its marker.
    TTemplateRows t = OpenTemplateRows(office, path, visible, "УПД", kTotalsMarker, "строки итогов");
    std::unique_ptr<office::Workbook> book = std::move(t.book);
    const int top = t.marked;
    const int count = int(f.lines.size());
    if (count > 0) {
        // The totals row moves down by count: with top 20 and 3 lines, the lines take rows 20 to
        // 22 and the totals row becomes 23.
        book->insertRows(0, top, count, 0, kColumns - 1);
        book->setAllBorders(0, 0, top, kColumns - 1, top + count - 1);
        book->setWrapped(0, 2, top, 2, top + count - 1);
        book->setNumberFormat(0, 7, top, 8, top + count - 1, kMoneyFormat);
        book->setNumberFormat(0, 11, top, 12, top + count - 1, kMoneyFormat);
        const QString rate = VatRateText(sources.vat);
        QVector<QVariantList> values;
        for (int i = 0; i < count; ++i) {
            const TUpdLine& l = f.lines[i];
            // Position in the list is the column, so the blank values hold places and the order
            // must match the wrapped and money columns set above. Kopecks become roubles here, as
            // numbers and not text.
            values << QVariantList{l.article,
                                   double(i + 1),
                                   l.name,
                                   QVariant(),
                                   l.unitCode.isEmpty() ? QVariant() : QVariant(l.unitCode),
                                   l.unit,
                                   double(l.amount),
                                   double(l.priceWithoutVat) / 100,
                                   double(l.costWithoutVat) / 100,
                                   QStringLiteral("без акциза"),
                                   rate,
                                   f.status == 1 ? QVariant(double(l.vat) / 100) : QVariant(QStringLiteral("без НДС")),
                                   double(l.costWithVat) / 100,
                                   QVariant(),
                                   QVariant(),
                                   QVariant()};
        }
        book->setValues(0, 0, top, values);
    }
    // Placeholders are looked up by their text, so the shift of the totals row does not matter.
    for (const auto& [what, with] : UpdReplacements(s, f, seller, buyer, sources))
        book->replaceInCells(0, what, with);
    if (notes)
        for (const QString& unit : f.unknownUnits)
            *notes << QString("Единицы «%1» нет в таблице кодов ОКЕИ программы: в УПД № %2 она записана без кода.")
                          .arg(unit)
                          .arg(s.number);
    return book;
}

QString ArchivedUpd(const QString& folder, const TOrder& order, const TShipment& s)
{
    // Only the folder of the archived invoice is used; its file name is dropped. The shipment
    // number keeps several УПД of one order apart: order 15, shipment 2 gives "15 УПД 2.pdf".
    return QFileInfo(ArchivedInvoice(folder, order)).path() + QString("/%1 УПД %2.pdf").arg(order.Code).arg(s.number);
}
