#include "orders/Vat.h"

#include "platform/Formats.h"

#include <cmath>

const QVector<int>& TVatSettings::Rates()
{
    static const QVector<int> rates{22, 10, 7, 5, 0};
    return rates;
}

bool TVatSettings::Known(int Rate) { return Rates().contains(Rate); }

qint64 Kopecks(double Money) { return std::llround(Money * 100); }

namespace {

// numerator / denominator rounded half away from zero; the denominator is positive.
qint64 divideRounded(qint64 numerator, qint64 denominator)
{
    const qint64 whole = (2 * std::llabs(numerator) + denominator) / (2 * denominator);
    return numerator < 0 ? -whole : whole;
}

QString money(qint64 kopecks) { return FormatMoney(double(kopecks) / 100); }

}  // namespace

TVatFigures ReckonVat(const QVector<double>& LineSums, const TVatSettings& Vat)
{
    TVatFigures f;
    const int rate = Vat.Rate.value_or(0);
    for (double sum : LineSums) {
        const qint64 k = Kopecks(sum);
        const qint64 vat = rate == 0 ? 0
                           : Vat.Included ? divideRounded(k * rate, 100 + rate)
                                          : divideRounded(k * rate, 100);
        f.LineSums << k;
        f.LineVat << vat;
        f.Goods += k;
        f.Vat += vat;
    }
    f.ToPay = Vat.Rate && !Vat.Included ? f.Goods + f.Vat : f.Goods;
    return f;
}

QString VatRateText(const TVatSettings& Vat)
{
    return Vat.Rate ? QString("%1 %").arg(*Vat.Rate) : QString("без НДС");
}

QString VatSumText(const TVatSettings& Vat, qint64 kopecks) { return Vat.Rate ? money(kopecks) : QString("—"); }

QString VatTotalLabel(const TVatSettings& Vat)
{
    if (!Vat.Rate)
        return "Без налога (НДС)";
    return QString(Vat.Included ? "В том числе НДС (%1 %):" : "НДС (%1 %):").arg(*Vat.Rate);
}

QString VatContractSentence(const TVatSettings& Vat, qint64 kopecks)
{
    // Always ends a sentence: "руб." does, and so does the basis.
    if (!Vat.Rate) {
        const QString basis = Vat.Basis.isEmpty() ? QString("НДС не облагается") : Vat.Basis;
        return basis.endsWith('.') ? basis : basis + '.';
    }
    // The sentence follows the sum to pay, which holds the VAT whether the prices held it or it
    // was put on top of them: "кроме того" there would charge it twice.
    return QString("в том числе НДС %1 % — %2 руб.").arg(*Vat.Rate).arg(money(kopecks));
}

QString VatToPayText(const TVatSettings& Vat, const QVector<double>& LineSums)
{
    const TVatFigures f = ReckonVat(LineSums, Vat);
    return Vat.Rate ? QString("%1 с НДС %2 %").arg(money(f.ToPay)).arg(*Vat.Rate) : money(f.ToPay) + " без НДС";
}
