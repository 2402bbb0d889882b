/*
 * Rounds a rouble amount to whole kopecks, splits that integer and spells the pieces through one
 * lazily created Numbertext, used under a lock. A non-finite amount or a failed conversion raises
 * AppError.
 */
#include "platform/AmountInWords.h"

#include "platform/AppError.h"

#include <Numbertext.hxx>

#include <cmath>
#include <mutex>

#ifndef NUMBERTEXT_DATA_DIR
#define NUMBERTEXT_DATA_DIR "/usr/share/libnumbertext"
#endif

namespace {

// Loading the Russian rules takes a few milliseconds: once per run.
QString spell(const QString& request)
{
    static std::mutex mutex;
    static Numbertext* numbertext = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (!numbertext) {
        numbertext = new Numbertext;
        numbertext->set_prefix(NUMBERTEXT_DATA_DIR "/");
    }
    std::string text = request.toStdString();
    if (!numbertext->numbertext(text, "ru"))
        throw AppError(QString("Не удалось записать сумму прописью (правила libnumbertext для русского языка в %1).")
                           .arg(NUMBERTEXT_DATA_DIR));
    return QString::fromStdString(text);
}

}  // namespace

QString AmountInWords(double roubles)
{
    if (!std::isfinite(roubles))
        throw AppError("Сумма не является числом: её нельзя записать прописью.");
    const qint64 kopecks = std::llround(roubles * 100);
    // Division truncates toward zero and the remainder keeps the sign: -0.50 gives kopecks -50,
    // whole 0 and, after llabs, part 50.
    const qint64 whole = kopecks / 100;
    const int part = static_cast<int>(std::llabs(kopecks % 100));
    QString words = spell(QString("RUB %1").arg(whole));
    // The noun for the kopecks, in the form their number takes (00 as 05: "копеек").
    const QString kopeckWords = spell(QString("RUB 0.%1").arg(part == 0 ? 5 : part, 2, 10, QChar('0')));
    // Only the last word is kept, since the kopecks themselves are printed as digits.
    const QString kopeckNoun = kopeckWords.section(' ', -1);
    // A whole part of 0 has lost the sign; for -1.50 whole is -1 and still carries it.
    if (kopecks < 0 && whole == 0)
        words = "минус " + words;
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    return QString("%1 %2 %3").arg(words).arg(part, 2, 10, QChar('0')).arg(kopeckNoun);
}
