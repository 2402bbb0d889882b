/*
 * Reads a bank's text export in one pass and throws at the first thing that does not fit, so a
 * caller gets a complete statement or none. The bytes are cut into lines, the code page is looked
 * for by decoding lines both ways, and then one open section at a time collects fields until its
 * end line turns them into an account or a document. Lines outside a section belong to the
 * heading.
 */
#include "payments/BankStatement.h"

#include "platform/AppError.h"
#include "platform/Cp1251.h"

#include <QHash>
#include <QRegularExpression>

#include <optional>

namespace bank_statement {

namespace {

const QString kSignature = QStringLiteral("1CClientBankExchange");
const QString kEncodingKey = QStringLiteral("Кодировка");

[[noreturn]] void refuse(int line, const QString& what)
{
    throw AppError(QString("Выписка не прочитана: строка %1: %2. Из неё ничего не проведено.").arg(line).arg(what));
}

// Splits before decoding, which works because both code pages are single-byte and share the ASCII
// line ends. "a\r\nb\r\n" gives "a" and "b"; an empty line in the middle stays, so that an index
// plus one is still the line's number in the file.
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // The last line end closes the last line; it does not open another one.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The statement's code page, as its "Кодировка=" line says in either one (the line itself is in
// the code page it names); Windows where no line says.
QString encodingOf(const QList<QByteArray>& lines)
{
    for (const QByteArray& raw : lines) {
        bool pastHeading = false;  // a document's text may say anything
        // The code page is not known yet, so the key is compared in both readings; in the wrong
        // one its Cyrillic letters come out different and do not match.
        for (const QString& line : {fromCp1251(raw), fromCp866(raw)}) {
            if (line.section('=', 0, 0).trimmed() == kEncodingKey)
                return line.section('=', 1).trimmed();
            pastHeading = pastHeading || line.startsWith(QStringLiteral("Секция"));
        }
        // Tested after both readings, so the search ends at the first section whichever page the
        // file is in.
        if (pastHeading)
            break;
    }
    return QStringLiteral("Windows");
}

// A date that does not exist, such as 31.02.2024, comes back invalid like any unreadable text;
// callers test isValid().
QDate dateOf(const QString& text) { return QDate::fromString(text, QStringLiteral("dd.MM.yyyy")); }

// A payer's or recipient's name as "Плательщик=" may give it, "ИНН 7707083893 ООО «Ромашка»".
QString nameWithoutInn(const QString& text)
{
    // Blanks must follow the digits, so a value that is nothing but "ИНН 7707083893" is kept whole
    // rather than becoming an empty name.
    static const QRegularExpression inn(QStringLiteral("^ИНН\\s*\\d+\\s+"));
    return QString(text).remove(inn).trimmed();
}

// The section being read, with its opening line. A key met twice keeps its last value, and
// fieldLines moves with it so that a refusal names the line the value came from.
struct Section {
    enum Kind { None, Account, Document } kind = None;
    int line = 0;
    QString title;
    QHash<QString, QString> fields;
    QHash<QString, int> fieldLines;
};

// Builds a document from a closed section. An absent field and an empty one are the same here:
// both read as an empty string, which the required fields refuse and the others keep.
TDocument documentOf(const Section& s)
{
    const auto field = [&](const char* key) { return s.fields.value(QString::fromUtf8(key)); };
    // Falls back to the section's first line when the field has no line of its own.
    const auto lineOf = [&](const char* key) { return s.fieldLines.value(QString::fromUtf8(key), s.line); };
    const auto required = [&](const char* key, const char* what) {
        const QString value = field(key);
        if (value.isEmpty())
            refuse(s.line, QString("в документе нет поля «%1» (%2)").arg(QString::fromUtf8(key), QString::fromUtf8(what)));
        return value;
    };
    // An optional date may be missing and is then a null QDate, but one that is present and does
    // not read refuses the file just as a required one does.
    const auto date = [&](const char* key, bool needed) {
        const QString text = needed ? required(key, "дата") : field(key);
        if (text.isEmpty())
            return QDate();
        const QDate d = dateOf(text);
        if (!d.isValid())
            refuse(lineOf(key), QString("дата «%1» не читается (ожидается ДД.ММ.ГГГГ)").arg(text));
        return d;
    };
    TDocument d;
    d.line = s.line;
    d.kind = s.title;
    d.number = required("Номер", "номер документа");
    d.date = date("Дата", true);
    const QString sum = required("Сумма", "сумма");
    if (!ParseSum(sum, d.sum))
        refuse(lineOf("Сумма"), QString("сумма «%1» не читается как сумма (ожидается, например, 1500.50)").arg(sum));
    // The name in "Плательщик1" is taken as it stands; only the fallback field goes through the
    // removal of the INN. The recipient is chosen the same way.
    d.payer = field("Плательщик1").isEmpty() ? nameWithoutInn(field("Плательщик")) : field("Плательщик1");
    d.payerInn = field("ПлательщикИНН");
    d.payerAccount = field("ПлательщикСчет").isEmpty() ? field("ПлательщикРасчСчет") : field("ПлательщикСчет");
    d.recipient = field("Получатель1").isEmpty() ? nameWithoutInn(field("Получатель")) : field("Получатель1");
    d.recipientInn = field("ПолучательИНН");
    d.recipientAccount = field("ПолучательСчет").isEmpty() ? field("ПолучательРасчСчет") : field("ПолучательСчет");
    d.received = date("ДатаПоступило", false);
    d.debited = date("ДатаСписано", false);
    d.purpose = field("НазначениеПлатежа");
    return d;
}

}  // namespace

bool ParseSum(const QString& text, qint64& kopecks)
{
    // At most 13 whole digits, so the sum in kopecks stays below 10^15 and cannot overflow qint64.
    // A sign, grouping blanks or a third decimal do not match.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,13})(?:[.,](\\d{1,2}))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    // Padding on the right makes one decimal mean tens of kopecks: "0.5" gives "50" and so 50
    // kopecks, while "1500" gives "00" and 150000.
    const QString cents = m.captured(2).leftJustified(2, '0');
    kopecks = m.captured(1).toLongLong() * 100 + cents.toLongLong();
    return true;
}

TStatement Read(const QByteArray& bytes)
{
    // A UTF-8 byte order mark would otherwise stick to the signature and make the comparison below
    // fail.
    const QList<QByteArray> raw = linesOf(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    // Compared as bytes, before the code page is known; the signature is plain ASCII and is the
    // same in either one.
    if (raw.isEmpty() || raw.front().trimmed() != kSignature.toLatin1())
        throw AppError(QString("Это не выписка банка для бухгалтерской программы: её первая строка должна быть "
                               "«%1». Выгрузите выписку из клиент-банка в формате обмена с 1С.")
                           .arg(kSignature));
    TStatement statement;
    statement.encoding = encodingOf(raw);
    const bool dos = statement.encoding.compare("DOS", Qt::CaseInsensitive) == 0;
    if (!dos && statement.encoding.compare("Windows", Qt::CaseInsensitive) != 0)
        refuse(1, QString("кодировка «%1» не знакома (бывает Windows или DOS)").arg(statement.encoding));

    QStringList headingAccounts;
    QStringList sectionAccounts;
    Section open;
    bool ended = false;
    // Starts after the signature line and stops at "КонецФайла": whatever follows that line is not
    // read.
    for (int i = 1; i < raw.size() && !ended; ++i) {
        const int line = i + 1;
        const QString text = (dos ? fromCp866(raw[i]) : fromCp1251(raw[i])).trimmed();
        if (text.isEmpty())
            continue;
        const QString key = text.section('=', 0, 0).trimmed();
        // Cuts at the first "=" only, so a payment's purpose may hold more of them: "a=b=c" gives
        // the value "b=c".
        const QString value = text.contains('=') ? text.section('=', 1).trimmed() : QString();
        // Sections do not nest. Opening one inside another is refused, since the fields of the
        // unclosed one would be lost.
        const auto begin = [&](Section::Kind kind) {
            if (open.kind != Section::None)
                refuse(line, QString("новая секция начинается внутри секции из строки %1, которая не закрыта")
                                 .arg(open.line));
            open = Section{kind, line, value, {}, {}};
        };
        const auto end = [&](Section::Kind kind, const char* begins) {
            if (open.kind != kind)
                refuse(line, QString("«%1» без начала секции «%2»").arg(key, QString::fromUtf8(begins)));
        };
        if (key == "СекцияРасчСчет") {
            begin(Section::Account);
        } else if (key == "КонецРасчСчет") {
            end(Section::Account, "СекцияРасчСчет");
            // Of an account section only the account number is kept. A statement may have several
            // sections for one account, and it is listed once.
            const QString account = open.fields.value("РасчСчет");
            if (!account.isEmpty() && !sectionAccounts.contains(account))
                sectionAccounts << account;
            open = Section{};
        } else if (key == "СекцияДокумент") {
            begin(Section::Document);
        } else if (key == "КонецДокумента") {
            end(Section::Document, "СекцияДокумент");
            statement.documents << documentOf(open);
            open = Section{};
        } else if (key == "КонецФайла") {
            if (open.kind != Section::None)
                refuse(line, QString("файл кончается внутри секции из строки %1, которая не закрыта").arg(open.line));
            ended = true;
        } else if (!text.contains('=')) {
            // Must come after the section and file end markers, which may have no "=" themselves.
            refuse(line, QString("«%1» — не поле вида Ключ=Значение").arg(text.left(60)));
        } else if (open.kind != Section::None) {
            // Comes before the heading keys, so that a "РасчСчет" or "ДатаНачала" inside a section
            // stays with that section and does not change the statement's heading. Unknown keys
            // are stored too and simply go unused.
            open.fields.insert(key, value);
            open.fieldLines.insert(key, line);
        } else if (key == "ВерсияФормата") {
            statement.version = value;
            if (value != "1.02" && value != "1.03")
                refuse(line, QString("версия формата «%1» не поддерживается (бывают 1.02 и 1.03)").arg(value));
        } else if (key == "ДатаНачала" || key == "ДатаКонца") {
            const QDate d = dateOf(value);
            if (!d.isValid())
                refuse(line, QString("дата «%1» не читается (ожидается ДД.ММ.ГГГГ)").arg(value));
            (key == "ДатаНачала" ? statement.from : statement.to) = d;
        } else if (key == "РасчСчет" && !value.isEmpty() && !headingAccounts.contains(value)) {
            // The last heading key tested: other heading lines, the encoding's among them, pass
            // without effect.
            headingAccounts << value;
        }
    }
    // Without the end line the file may have been cut short, so even documents already read in
    // full are not given. The refusal names the file's last line.
    if (!ended) {
        if (open.kind != Section::None)
            refuse(raw.size(), QString("файл обрывается внутри секции из строки %1: нет её конца и строки «КонецФайла»")
                                   .arg(open.line));
        refuse(raw.size(), "файл обрывается: нет строки «КонецФайла»");
    }
    statement.accounts = sectionAccounts.isEmpty() ? headingAccounts : sectionAccounts;
    return statement;
}

}  // namespace bank_statement
