/*
 * Builds a bank statement in memory: each Doc becomes a run of key=value lines, statementOf puts a
 * header before them and an end line after, and encoded turns the joined text into bytes as the
 * last step. Everything stays QString until then, so one field, the version, the line ending or
 * the account can vary while the rest keeps its form.
 */
#pragma once

// A bank's statement for accounting programs, made as a bank's client writes one.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <iconv.h>

namespace statement_file {

// The seller's account the statements are of.
inline const QString kOwn = QStringLiteral("40702810900000000001");

inline QByteArray encoded(const QString& text, const char* codePage)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = ::iconv_open(codePage, "UTF-8");
    // Cyrillic shrinks in a single-byte page: ten letters are 20 bytes of UTF-8 and 10 of output,
    // so this has room to spare.
    QByteArray out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char* o = out.data();
    ::iconv(cd, &in, &inLeft, &o, &outLeft);
    ::iconv_close(cd);
    // iconv leaves o just past the last byte written; without the cut the zero padding would
    // become part of the statement.
    out.truncate(o - out.data());
    return out;
}

struct Doc {
    QString number = "101";
    QString date = "15.12.2026";
    QString sum = "148500.50";
    QString payerInn = "7707083893";
    QString payerAccount = "40702810100000000777";
    QString recipientAccount = kOwn;
    QString purpose = "Оплата по счёту № 1171242 от 17.12.2026, в т.ч. НДС";
    QString received = "16.12.2026";
};

inline QStringList docLines(const Doc& d)
{
    return {"СекцияДокумент=Платежное поручение",
            "Номер=" + d.number,
            "Дата=" + d.date,
            "Сумма=" + d.sum,
            "ПлательщикСчет=" + d.payerAccount,
            "Плательщик=ИНН " + d.payerInn + " ООО \"Ромашка\"",
            "ПлательщикИНН=" + d.payerInn,
            "ПолучательСчет=" + d.recipientAccount,
            "Получатель1=ООО \"Тепло\"",
            "ДатаПоступило=" + d.received,
            "НазначениеПлатежа=" + d.purpose,
            "КонецДокумента"};
}

// A statement of the seller's account as a bank's client writes it.
inline QByteArray statementOf(const QVector<Doc>& docs, const char* codePage = "WINDOWS-1251", const QString& version = "1.03",
                       const QString& eol = "\r\n", const QString& account = kOwn)
{
    // The announced encoding follows codePage: CP866 is named DOS, another page Windows.
    QStringList lines{"1CClientBankExchange",
                      "ВерсияФормата=" + version,
                      QString("Кодировка=") + (QByteArray(codePage) == "CP866" ? "DOS" : "Windows"),
                      "Отправитель=Бухгалтерия",
                      "ДатаНачала=01.12.2026",
                      "ДатаКонца=17.12.2026",
                      "РасчСчет=" + account,
                      "СекцияРасчСчет",
                      "ДатаНачала=01.12.2026",
                      "РасчСчет=" + account,
                      "НачальныйОстаток=0.00",
                      "КонецРасчСчет"};
    for (const Doc& d : docs)
        lines += docLines(d);
    lines << "КонецФайла";
    // join puts eol between the lines; the one added here ends the last line.
    return encoded(lines.join(eol) + eol, codePage);
}

}  // namespace statement_file
