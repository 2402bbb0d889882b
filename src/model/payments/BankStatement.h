#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

// The statement a bank's client program exports for accounting programs: the text exchange
// format that begins with "1CClientBankExchange" (versions 1.02 and 1.03), key=value lines, one
// section per account (СекцияРасчСчет … КонецРасчСчет) and per payment document (СекцияДокумент=…
// … КонецДокумента), ended by КонецФайла; in Windows-1251 (Кодировка=Windows) or CP866
// (Кодировка=DOS), with CRLF or LF line ends.
namespace bank_statement {

// One payment document of the statement.
struct TDocument {
    int line = 0;  // where its section begins, counted from 1
    QString kind;  // "Платежное поручение", …
    QString number;
    QDate date;
    qint64 sum = 0;  // kopecks
    QString payer;   // the payer's name without the "ИНН …" the bank may put before it
    QString payerInn;
    QString payerAccount;
    QString recipient;
    QString recipientInn;
    QString recipientAccount;
    QDate received;  // ДатаПоступило: when it came into the recipient's account (none: not given)
    QDate debited;   // ДатаСписано
    QString purpose;
};

struct TStatement {
    QString version;
    QString encoding;  // "Windows" or "DOS"
    QDate from;
    QDate to;
    // The accounts the statement is of: those of its account sections, else of its heading.
    QStringList accounts;
    QVector<TDocument> documents;
};

// Reads a whole statement. Raises AppError for anything that does not read, naming the line and
// what is wrong there: not such a file, a section without its end, a sum or a date that does not
// read, a file that stops before КонецФайла. Nothing is given from a file that did not read whole.
TStatement Read(const QByteArray& Bytes);

// A sum as the format writes it ("148500.50", "1500", "0.5"), in kopecks; false for anything else.
bool ParseSum(const QString& Text, qint64& Kopecks);

}  // namespace bank_statement
