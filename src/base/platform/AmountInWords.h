#pragma once

#include <QString>

// An amount of roubles as an accountant writes it on an invoice: the roubles in Russian words with
// their noun, the kopecks as two digits with theirs, the first letter capital —
// "Сто шестьдесят три тысячи двести восемьдесят два рубля 50 копеек". The words and the noun
// forms come from the office's number-to-text rules (libnumbertext). Rounded to the kopeck.
QString AmountInWords(double roubles);
