#include "document_generation/uDocuments.h"

#include "document_generation/PaymentCode.h"

#include "office/Office.h"
#include "orders/uOrder.h"
#include "platform/AmountInWords.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "platform/QrCode.h"
#include "register/uCompany.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The invoice's line table: the lines go in above the row of the total (kTotalMarker), which
// stands right below the table's heading; a template without it has them at row 22, where the
// shipped one has its total. The columns (counted from 1) a line fills.
const QString kTotalMarker = QStringLiteral("!итого!");
constexpr int kFirstLineRow = 22;
constexpr int kFirstColumn = 1;  // A
constexpr int kLastColumn = 60;  // BH
constexpr int kBorderFrom = 2;   // B
struct Span {
    int first, last;
};
// B:C number, D:G article, H:AE name, AF:AK quantity, AL:AO unit, AP:AW price, AX:BH sum: each
// value in the column it always had, the narrow columns between them taken into the spans (they
// stood empty between borders).
constexpr Span kMerged[] = {{2, 3}, {4, 7}, {8, 31}, {32, 37}, {38, 41}, {42, 49}, {50, 60}};
// Money cells stay numbers a manager can compute with, shown as the papers show money.
const QString kMoneyFormat = QStringLiteral("# ##0,00");
const QString kAccountantLine = QStringLiteral("!бухгалтер_линия!");

// Placeholders of a contract table row that stands for one line.
const QString kLineMarker = QStringLiteral("!строка ");
// Where the invoice's payment QR code goes, and its side.
const QString kPaymentCodeMarker = QStringLiteral("!qr_оплаты!");
constexpr int kPaymentCodeMm = 35;
const QString kPaymentCodeCaption = QStringLiteral("!qr_подпись!");
// About how many characters of a product name one text line of the invoice's name column holds.
constexpr int kNameCharsPerLine = 34;
// Height of a line row per text line, and its padding, in hundredths of a millimetre.
constexpr int kTextLineHeight = 370;
constexpr int kRowPadding = 100;

// A power typed as a bare number gets its unit; "25 кВт" as typed keeps its own.
QString powerWithUnit(const QString& power)
{
    static const QRegularExpression bareNumber(QStringLiteral("^\\s*\\d+([.,]\\d+)?\\s*$"));
    return bareNumber.match(power).hasMatch() ? power.trimmed() + " кВт" : power;
}

// The parts that have a value, each with its label and a comma before it: nothing at all when none
// has one, so that no label stands alone on the paper.
QString labelled(const QVector<std::pair<QString, QString>>& parts)
{
    QString text;
    for (const auto& [label, value] : parts)
        if (!value.trimmed().isEmpty())
            text += ", " + label + value.trimmed();
    return text;
}

// A phone number the paper never breaks between lines: no-break spaces and hyphens.
QString unbroken(const QString& phone)
{
    return phone.trimmed().replace(' ', QChar(0x00A0)).replace('-', QChar(0x2011));
}

// A party's ways of contact on one line of the contract: "Телефон: …, факс: …, мобильный: …,
// e-mail: …", each only when given.
QString contacts(const TCompany& party)
{
    QString text = labelled({{"телефон: ", unbroken(party.phone)}, {"факс: ", unbroken(party.fax)},
                             {"мобильный: ", unbroken(party.cellphone)}, {"e-mail: ", party.email}})
                       .mid(2);  // no comma before the first
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// A 12-digit INN is a sole trader's: no KPP, and an ОГРНИП rather than an ОГРН.
bool soleTrader(const TCompany& party)
{
    static const QRegularExpression twelveDigits(QStringLiteral("^\\d{12}$"));
    return twelveDigits.match(party.inn.trimmed()).hasMatch();
}

// "ИНН 7707083893, КПП 784201001"; a sole trader's INN alone; only what is given.
QString taxNumbers(const TCompany& party)
{
    return labelled({{"ИНН ", party.inn}, {"КПП ", soleTrader(party) ? QString() : party.kpp}}).mid(2);
}

// "ОГРН 1027700132195", or a sole trader's "ОГРНИП 304500116000157"; empty when not given.
QString registration(const TCompany& party)
{
    return labelled({{soleTrader(party) ? "ОГРНИП " : "ОГРН ", party.ogrn}}).mid(2);
}

// Where the party is: the actual address, else the legal one.
QString whereIs(const TCompany& party)
{
    return party.actual_address.trimmed().isEmpty() ? party.legal_address.trimmed() : party.actual_address.trimmed();
}

// "Почтовый адрес: …" when the postal address is given and is not the legal one.
QString postalLine(const TCompany& party)
{
    const QString postal = party.mailing_address.trimmed();
    return postal.isEmpty() || postal == party.legal_address.trimmed() ? QString() : "Почтовый адрес: " + postal;
}

// One line of the invoice naming a party: name, INN and KPP, address, phones; no comma before
// what is not there.
QString partyLine(const TCompany& party, const QString& address, bool phones)
{
    QString line = party.name.trimmed();
    line += labelled({{"", taxNumbers(party)}, {"", address}});
    if (phones)
        line += labelled({{"тел.: ", party.phone}, {"моб.: ", party.cellphone}});
    return line;
}

// A line's power and hopper for the contract's table: "25 кВт, бункер: средний", each only when
// the line has it.
QString characteristics(const TProduct& line)
{
    QStringList parts;
    if (!line.Power.trimmed().isEmpty())
        parts << powerWithUnit(line.Power).trimmed();
    // "нет" is the hopper list's word for none: no "бункер: нет" on a chimney's line.
    const QString hopper = line.HopperSize.trimmed();
    if (!hopper.isEmpty() && hopper.compare("нет", Qt::CaseInsensitive) != 0)
        parts << "бункер: " + hopper;
    return parts.join(", ");
}

// How many text lines a name takes when wrapped at word boundaries in the invoice's name column.
int wrappedLines(const QString& name)
{
    int lines = 1;
    int used = 0;
    for (const QString& word : name.split(' ', Qt::SkipEmptyParts)) {
        int length = word.size();
        if (used > 0 && used + 1 + length > kNameCharsPerLine) {
            ++lines;
            used = 0;
        }
        // A word longer than a line is broken inside.
        while (length > kNameCharsPerLine) {
            ++lines;
            length -= kNameCharsPerLine;
        }
        used += (used > 0 ? 1 : 0) + length;
    }
    return lines;
}

// The first line that was not deleted; an empty line when there is none.
TProduct firstLiveLine(const TOrder& order)
{
    for (const TProduct& p : order.GetProducts())
        if (!p.Deleted())
            return p;
    return TProduct();
}

// "ОБРАЗЕЦ" in large pale letters, slanted, as a picture file in Folder.
QString sampleStamp(const QTemporaryDir& folder)
{
    const QString path = folder.filePath("sample.svg");
    QFile file(path);
    const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1800\" height=\"800\" viewBox=\"0 0 1800 800\">"
        "<text x=\"900\" y=\"490\" transform=\"rotate(-15 900 400)\" font-family=\"DejaVu Sans, sans-serif\" "
        "font-size=\"240\" font-weight=\"bold\" fill=\"#c00000\" fill-opacity=\"0.22\" text-anchor=\"middle\">"
        "ОБРАЗЕЦ</text></svg>";
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
        throw AppError(QString("Не удалось записать надпись «ОБРАЗЕЦ» во временную папку: %1.").arg(file.errorString()));
    return path;
}

}  // namespace

TDocument::TDocument(TOrder& Order, TCompany& Seller, TCompany& Buyer, TPaperSources Sources)
    : Order(Order), Seller(Seller), Buyer(Buyer), Sources(std::move(Sources))
{
}

TDocument::~TDocument() = default;

TDocument::Replacements TDocument::ContractReplacements() const
{
    // The first live line describes the goods: a deleted line sold nothing.
    const TProduct first = firstLiveLine(Order);
    return {
        {"!номер договора!", Order.Code},
        {"!продавец название компании!", Seller.name},
        {"!дата!", FormatShortDate(Order.Date)},
        {"!производитель!", Seller.maker},
        {"!покупатель название компании!", Buyer.name},
        {"!имя представителя!", Buyer.post_representative},
        {"!действующий на основании!", Buyer.action_basis},
        {"!котёл!", first.Name},
        {"!где произведён!", first.Maker},
        {"!штуки!", FormatWhole(first.Amount)},
        {"!сумма цифрой!", FormatMoney(first.Sum())},
        {"!продавец инн!", Seller.inn},
        {"!продавец кпп!", Seller.kpp},
        {"!продавец огрн!", Seller.ogrn},
        {"!продавец название банка!", Seller.bank_name},
        {"!продавец рс!", Seller.settlement_account},
        {"!продавец кс!", Seller.ks},
        {"!продавец бик!", Seller.bik},
        {"!продавец юр. адрес!", Seller.legal_address},
        {"!продавец телефон!", Seller.phone},
        {"!продавец сотовый телефон!", Seller.cellphone},
        {"!продавец email!", Seller.email},
        {"!покупатель юр. адрес!", Buyer.legal_address},
        {"!покупатель факт . адрес!", Buyer.actual_address},
        {"!покупатель почтовый адрес!", Buyer.mailing_address},
        {"!покупатель название банка!", Buyer.bank_name},
        {"!покупатель инн!", Buyer.inn},
        {"!покупатель кпп!", Buyer.kpp},
        {"!покупатель огрн!", Buyer.ogrn},
        {"!покупатель бик!", Buyer.bik},
        {"!покупатель рс!", Buyer.settlement_account},
        {"!покупатель кс!", Buyer.ks},
        {"!покупатель телефон!", Buyer.phone},
        {"!покупатель факс!", Buyer.fax},
        {"!покупатель сотовый телефон!", Buyer.cellphone},
        {"!покупатель email!", Buyer.email},
        {"!покупатель должность!", Buyer.post_representative},
        {"!покупатель имя представителя!", Buyer.representative},
        {"!мощность!", first.Power},
        {"!размер бункера!", first.HopperSize},
    };
}

TDocument::Replacements TDocument::ContractRequisiteReplacements() const
{
    return {
        // Each requisite labelled by what it is: a sole trader has no KPP and an ОГРНИП.
        {"!продавец инн кпп!", taxNumbers(Seller)},
        {"!продавец регистрация!", registration(Seller)},
        {"!продавец почтовый адрес!", Seller.mailing_address},
        {"!продавец адрес для писем!", postalLine(Seller)},
        {"!покупатель инн кпп!", taxNumbers(Buyer)},
        {"!покупатель регистрация!", registration(Buyer)},
        {"!покупатель адрес для писем!", postalLine(Buyer)},
    };
}

TVatFigures TDocument::Figures() const
{
    return ReckonVat(Order.LineSums(), Sources.Vat);
}

TDocument::Replacements TDocument::VatReplacements() const
{
    const TVatFigures f = Figures();
    return {
        {"!ставка_ндс!", VatRateText(Sources.Vat)},
        {"!сумма_ндс!", VatSumText(Sources.Vat, f.Vat)},
        {"!ндс_итог!", VatTotalLabel(Sources.Vat)},
        {"!ндс_договора!", VatContractSentence(Sources.Vat, f.Vat)},
    };
}

TDocument::Replacements TDocument::ContractTotalReplacements() const
{
    // The contract's price is what the buyer pays: with VAT on top, the goods and their VAT.
    const double total = double(Figures().ToPay) / 100;
    return Replacements{
               {"!сумма договора!", FormatMoney(total)},
               {"!сумма прописью!", AmountInWords(total)},
               {"!продавец должность!", Seller.post_representative},
               {"!продавец имя представителя!", Seller.representative},
               {"!продавец действующий на основании!", Seller.action_basis},
               // Each way of contact with its label only when given.
               {"!контакты продавца!", contacts(Seller)},
               {"!контакты покупателя!", contacts(Buyer)},
           } +
           VatReplacements();
}

TDocument::Replacements TDocument::LineFields(const TProduct& line, int number, const QString& vat)
{
    return {
        {"!строка №!", FormatWhole(number)},
        {"!строка артикул!", line.Article},
        {"!строка товар!", line.Name},
        {"!строка кол-во!", FormatWhole(line.Amount)},
        {"!строка ед.!", line.Measure},
        {"!строка цена!", FormatMoney(line.Price)},
        {"!строка сумма!", FormatMoney(line.Sum())},
        {"!строка мощность!", powerWithUnit(line.Power)},
        {"!строка бункер!", line.HopperSize},
        {"!строка производитель!", line.Maker},
        {"!строка ндс!", vat},
        // Labels only with their values: no "бункер:" nor a first ignition of 0.
        {"!строка характеристики!", characteristics(line)},
        {"!строка розжиг!", line.FirstIgnitionCost > 0
                                ? QString("; первый розжиг — %1 руб.").arg(FormatMoney(line.FirstIgnitionCost))
                                : QString()},
    };
}

TDocument::Replacements TDocument::ScoreHeaderReplacements() const
{
    return {
        {"!имя_банка_продавца!", Seller.bank_name},
        {"!инн_продавца!", Seller.inn},
        {"!кпп_продавца!", Seller.kpp},
        {"!название_компании_продавца!", Seller.name},
        {"!бик_продавца!", Seller.bik},
        {"!номер_счёта!", Order.Code},
        {"!дата_счёта!", FormatShortDate(Order.Date)},
        {"!почтовый_адрес!", Seller.actual_address},
        {"!название_компании_покупателя!", Buyer.name},
        {"!фактический_адрес_покупателя!", Buyer.actual_address},
        {"!телефон_покупателя!", Buyer.phone},
        {"!сотовый_телефон_покупателя!", Buyer.cellphone},
        {"!рс_продавца!", Seller.settlement_account},
        {"!кс_продавца!", Seller.ks},
        {"!контакты_покупателя!", labelled({{"тел.: ", Buyer.phone}, {"моб.: ", Buyer.cellphone}})},
        // The parties' lines whole, with their INN and KPP and no comma before what is missing.
        {"!реквизиты_продавца!",
         partyLine(Seller, Seller.mailing_address.trimmed().isEmpty() ? whereIs(Seller) : Seller.mailing_address.trimmed(),
                   false)},
        {"!реквизиты_покупателя!", partyLine(Buyer, whereIs(Buyer), true)},
        {"!адрес_покупателя!", whereIs(Buyer)},
        // The names under the signature lines: the seller's head, and the accountant, whose
        // signature is asked for only when the settings name one.
        {"!руководитель_продавца!", Seller.representative},
        {"!бухгалтер!", Sources.Accountant.isEmpty() ? QString() : QString("Бухгалтер")},
        {"!бухгалтер_продавца!", Sources.Accountant},

    };
}

TDocument::Replacements TDocument::ScoreTotalReplacements(int written) const
{
    const TVatFigures f = Figures();
    const double goods = double(f.Goods) / 100, toPay = double(f.ToPay) / 100;
    return Replacements{
               {"!итого!", FormatMoney(goods)},
               // The rows on the paper: a deleted line is no item of the invoice.
               {"!всего_товаров!", FormatWhole(written)},
               {"!общая_сумма_товаров!", FormatMoney(toPay)},
               {"!всего_к_оплате!", FormatMoney(toPay)},
               {"!сумма_прописью!", AmountInWords(toPay)},
           } +
           VatReplacements();
}

bool TDocument::FindAndReplace(const QString& What, const QString& With) { return WordApp->replaceAll(What, With) > 0; }

void TDocument::WarmUp(office::Office& Office, const QString& ContractTemplate, const QString& ScoreTemplate)
{
    try {
        Office.newWorkbookFromTemplate(ScoreTemplate, true)->close();
    } catch (const AppError&) {
    }
    try {
        Office.newTextFromTemplate(ContractTemplate, true)->close();
    } catch (const AppError&) {
    }
}

void TDocument::MakeContract()
{
    const QString path = Sources.ContractTemplate;
    office::CheckTemplateExists(path, "договора");  // before any office is started for it
    WordApp = Sources.Office()->newTextFromTemplate(path, !Sources.Visible);
    for (const auto& [what, with] : ContractReplacements())
        FindAndReplace(what, with);
    for (const auto& [what, with] : ContractRequisiteReplacements())
        FindAndReplace(what, with);
    for (const auto& [what, with] : ContractTotalReplacements())
        FindAndReplace(what, with);
    // Last, so that no text of a line is taken for a placeholder.
    QVector<Replacements> lines;
    const TVatFigures f = Figures();
    for (const TProduct& p : Order.GetProducts())
        if (!p.Deleted())
            lines << LineFields(p, lines.size() + 1, VatSumText(Sources.Vat, f.LineVat[lines.size()]));
    WordApp->fillRepeatedRows(kLineMarker, lines);
    if (Sources.Sample) {
        QTemporaryDir folder;
        WordApp->stampAcross(sampleStamp(folder), 15, 90, 180, 80);
    }
}

void TDocument::MakeScore()
{
    const QString path = Sources.ScoreTemplate;
    office::CheckTemplateExists(path, "счёта");  // before any office is started for it
    ExcelApp = Sources.Office()->newWorkbookFromTemplate(path, !Sources.Visible);
    // Found before the header's texts go in: a manager's template may have rows added above the
    // table, or taken away.
    const int top = ExcelApp->rowOf(0, kTotalMarker).value_or(kFirstLineRow - 1);  // zero-based
    for (const auto& [what, with] : ScoreHeaderReplacements())
        ExcelApp->replaceInCells(0, what, with);

    // One row per live line, numbered 1, 2, 3… on the paper.
    QVector<QVariantList> values;
    QVector<int> nameLines;
    for (const TProduct& p : Order.GetProducts()) {
        if (p.Deleted())
            continue;
        QVariantList row(kMerged[6].last - kMerged[0].first + 1);
        auto put = [&](int column, const QVariant& v) { row[column - kMerged[0].first] = v; };
        put(2, double(values.size() + 1));
        put(4, p.Article);
        put(8, p.Name);
        put(32, double(p.Amount));
        put(38, p.Measure);
        put(42, p.Price);
        put(50, double(Kopecks(p.Sum())) / 100);
        values << row;
        nameLines << wrappedLines(p.Name);
    }
    const int lines = values.size();
    if (lines > 0) {
        ExcelApp->insertRows(0, top, lines, kFirstColumn - 1, kLastColumn - 1);
        // Lay out the first line row, then copy it down, doubling the copied block each time:
        // a few office calls for any number of lines.
        ExcelApp->setAllBorders(0, kBorderFrom - 1, top, kLastColumn - 1, top);
        for (const Span& s : kMerged)
            ExcelApp->merge(0, s.first - 1, top, s.last - 1, top);
        // A long name wraps inside its cell instead of being cut.
        ExcelApp->setWrapped(0, kMerged[2].first - 1, top, kMerged[2].last - 1, top);
        ExcelApp->setNumberFormat(0, kMerged[5].first - 1, top, kMerged[6].last - 1, top, kMoneyFormat);
        for (int done = 1; done < lines;) {
            const int n = std::min(done, lines - done);
            ExcelApp->copyRange(0, kBorderFrom - 1, top, kLastColumn - 1, top + n - 1, kBorderFrom - 1, top + done);
            done += n;
        }
        ExcelApp->setValues(0, kMerged[0].first - 1, top, values);
        // The office sizes no row to a merged cell's wrapped text: rows of long names grow here.
        for (int i = 0; i < lines; ++i) {
            if (nameLines[i] > 1)
                ExcelApp->setRowHeight(0, top + i, nameLines[i] * kTextLineHeight + kRowPadding);
        }
    }
    for (const auto& [what, with] : ScoreTotalReplacements(lines))
        ExcelApp->replaceInCells(0, what, with);
    // Names of ordinary length wrap in their boxes instead of being cut: the rows above the
    // table grow to them. The table's heading is printed again on every page.
    ExcelApp->fitWrappedRows(0, 0, std::max(0, top - 2), kLastColumn - 1);
    if (top > 0)
        ExcelApp->repeatRowsOnEveryPage(0, top - 1, top - 1);
    // The accountant signs on a line like the head's, not on a row of underscores at another
    // height; without an accountant there is nothing to sign.
    ExcelApp->replaceWithLine(0, kAccountantLine, !Sources.Accountant.isEmpty());
    PlacePaymentCode();
}

void TDocument::PlacePaymentCode()
{
    if (Sources.Sample) {
        // A sample pays no one: no code to scan, and the paper says across it what it is.
        ExcelApp->replaceInCells(0, kPaymentCodeCaption, QString());
        ExcelApp->replaceInCells(0, kPaymentCodeMarker, QString());
        QTemporaryDir folder;
        ExcelApp->stampAcross(0, sampleStamp(folder), 10, 40, 180, 80);
        return;
    }
    const TVatFigures f = Figures();
    const TPaymentCode code =
        MakePaymentCode(Seller, Order.Code, Order.Date, f.ToPay, VatContractSentence(Sources.Vat, f.Vat));
    Notes << code.Notes;
    ExcelApp->replaceInCells(0, kPaymentCodeCaption,
                             code.Payload.isEmpty() ? QString()
                                                    : QString("Отсканируйте QR-код в приложении банка: реквизиты и "
                                                              "сумма заполнятся сами."));
    if (code.Payload.isEmpty()) {
        // A template without the place asks for no code, and hears nothing of it.
        if (ExcelApp->replaceInCells(0, kPaymentCodeMarker, QString()) > 0)
            Notes << code.Missing;
        return;
    }
    QTemporaryDir folder;
    const QString picture = folder.filePath("qr.svg");
    QFile file(picture);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(QrCodeSvg(code.Payload.toUtf8())) <= 0)
        throw AppError(QString("Не удалось записать рисунок QR-кода во временную папку: %1.").arg(file.errorString()));
    file.close();
    ExcelApp->placePicture(0, kPaymentCodeMarker, picture, kPaymentCodeMm);
}
