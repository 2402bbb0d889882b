#pragma once

#include <QString>
#include <QVector>

#include <optional>

// The seller's VAT as options.ini keeps it, section [vat]: the rate in per cent (none: the seller
// pays no VAT), whether prices include it, and the words the papers carry when there is none.
struct TVatSettings {
    std::optional<int> Rate;
    bool Included = true;
    QString Basis;

    // The rates the law knows, as the settings offer them; another one in the file is taken as
    // none, and said.
    static const QVector<int>& Rates();
    static bool Known(int Rate);
};

// An order's money with its VAT, in kopecks: each line's VAT rounded half away from zero, the
// order's the sum of its lines'. Included: line VAT = sum × rate / (100 + rate); on top: line VAT
// = sum × rate / 100, and the sum to pay grows by it.
struct TVatFigures {
    QVector<qint64> LineSums;
    QVector<qint64> LineVat;
    qint64 Goods = 0;  // the lines' sums
    qint64 Vat = 0;
    qint64 ToPay = 0;
};
TVatFigures ReckonVat(const QVector<double>& LineSums, const TVatSettings& Vat);

// Kopecks of a sum of money, rounded half away from zero.
qint64 Kopecks(double Money);

// The papers' words for it: "!ставка_ндс!", "!сумма_ндс!", "!ндс_итог!", "!ндс_договора!" (a
// sentence's end, its period included), and a line's "!строка ндс!".
QString VatRateText(const TVatSettings& Vat);
QString VatSumText(const TVatSettings& Vat, qint64 Kopecks);
QString VatTotalLabel(const TVatSettings& Vat);
QString VatContractSentence(const TVatSettings& Vat, qint64 Kopecks);
// The sum to pay for these lines as a window shows it: "181 170,00 с НДС 22 %", "500,00 без НДС".
QString VatToPayText(const TVatSettings& Vat, const QVector<double>& LineSums);
