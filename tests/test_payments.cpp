/*
 * Checks the payments code from a bank's statement file up to the buyer's balance: reading the
 * file, matching its documents to invoices, storing payments as sheet rows, then working out
 * invoice status, debts and reconciliations. Sums are whole kopecks throughout, so 14850050 stands
 * for 148 500,50, and texts for the user are compared in Russian as they will be shown. Most tests
 * build their input in memory with small lambdas or the statement builder and compare against
 * figures worked out by hand. The matching test runs the longest path, from file bytes through
 * Read, Match and ToRecord to the summary line. The two register tests hand a fresh in-memory
 * register to a shared scenario.
 */
#include "payments/Balances.h"
#include "payments/Debts.h"
#include "payments/Reconciliation.h"
#include "payments/BankStatement.h"
#include "payments/Payment.h"
#include "payments/PaymentEdit.h"
#include "payments/StatementMatch.h"
#include "platform/AppError.h"
#include "support/MemoryRegister.h"
#include "support/PaymentScenario.h"
#include "support/ShipmentScenario.h"
#include "support/StatementFile.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>


namespace {

using namespace statement_file;

// Money as the windows show it, with ordinary spaces in the test's text.
QString money(const char* text)
{
    // Only a space with a digit before it and three digits after it becomes a no-break space. In
    // "48 500,00 из 148 500,50" that changes the two grouping spaces and leaves those around "из".
    // An expected text where a separate three-digit number follows a digit and a space would be
    // changed as well.
    static const QRegularExpression grouping("(?<=\\d) (?=\\d{3})");
    return QString::fromUtf8(text).replace(grouping, QString(QChar(0x00A0)));
}

}  // namespace

// Each code page, both versions and both line ends read to the same documents.
TEST(BankStatement, ReadsEachEncodingVersionAndLineEnd)
{
    // Both code pages meet both versions; the line end goes with the version, "\r\n" for 1.03 and
    // "\n" for 1.02.
    const struct {
        const char* codePage;
        const char* version;
        const char* eol;
    } cases[] = {{"WINDOWS-1251", "1.03", "\r\n"}, {"CP866", "1.02", "\n"}, {"CP866", "1.03", "\r\n"},
                 {"WINDOWS-1251", "1.02", "\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.version);
        // Doc{} is left at its defaults, so the values expected below are those defaults after a
        // trip through encoding and parsing.
        const bank_statement::TStatement s = bank_statement::Read(statementOf({Doc{}}, c.codePage, c.version, c.eol));
        EXPECT_EQ(s.accounts, QStringList{kOwn});
        EXPECT_EQ(s.from, QDate(2026, 12, 1));
        // ASSERT rather than EXPECT: it leaves the test on a wrong count, before documents[0]
        // could be read out of range.
        ASSERT_EQ(s.documents.size(), 1);
        const bank_statement::TDocument& d = s.documents[0];
        EXPECT_EQ(d.number, "101");
        EXPECT_EQ(d.date, QDate(2026, 12, 15));
        // The day the money came is kept apart from the document's own date; ToRecord later takes
        // this one as the payment's date.
        EXPECT_EQ(d.received, QDate(2026, 12, 16));
        EXPECT_EQ(d.sum, 14850050);
        EXPECT_EQ(d.payer, "ООО \"Ромашка\"");  // without the "ИНН …" before it
        EXPECT_EQ(d.payerInn, "7707083893");
        EXPECT_EQ(d.recipient, "ООО \"Тепло\"");
        EXPECT_EQ(d.recipientAccount, kOwn);
        EXPECT_EQ(d.purpose, "Оплата по счёту № 1171242 от 17.12.2026, в т.ч. НДС");
        EXPECT_EQ(d.line, 13);
    }
}

// What does not read is said with its line, and nothing of the file is given.
TEST(BankStatement, RefusesWhatDoesNotReadNamingTheLine)
{
    // Spoils a good statement by whole lines: the text is split, changed, joined and only then
    // encoded, so a case can look for Cyrillic lines by their text.
    const auto withLines = [](std::function<void(QStringList&)> spoil) {
        QStringList lines = QString::fromUtf8(statementOf({Doc{}}, "UTF-8")).split("\r\n");
        // The split leaves an empty piece after the final "\r\n". Were it kept, the case that
        // drops the last line would drop this piece instead of «КонецФайла», and the join would
        // add a blank line.
        lines.removeLast();  // after the last line end
        spoil(lines);
        return encoded(lines.join("\r\n") + "\r\n", "WINDOWS-1251");
    };
    const struct {
        const char* what;
        QByteArray file;
        const char* says;
    } cases[] = {
        {"not a statement", QByteArray("Date;Sum\n"), "первая строка должна быть «1CClientBankExchange»"},
        {"a sum of two commas", statementOf({Doc{.sum = "12,3,4"}}), "строка 16: сумма «12,3,4» не читается"},
        {"three decimals", statementOf({Doc{.sum = "12.345"}}), "строка 16: сумма «12.345»"},
        {"a date", statementOf({Doc{.date = "2026-12-15"}}), "строка 15: дата «2026-12-15» не читается"},
        {"a section without its end", withLines([](QStringList& l) { l.removeAt(l.indexOf("КонецДокумента")); }),
         "строка 24: файл кончается внутри секции из строки 13"},
        {"a second section inside the first",
         withLines([](QStringList& l) { l.insert(l.indexOf("КонецДокумента"), "СекцияДокумент=Платежное поручение"); }),
         "строка 24: новая секция начинается внутри секции из строки 13"},
        {"a cut file", withLines([](QStringList& l) { l = l.mid(0, 18); }),
         "строка 18: файл обрывается внутри секции из строки 13"},
        {"no end of file", withLines([](QStringList& l) { l.removeLast(); }), "нет строки «КонецФайла»"},
        {"an unknown version", statementOf({Doc{}}, "WINDOWS-1251", "1.01"), "версия формата «1.01» не поддерживается"},
        {"a line that is no field", withLines([](QStringList& l) { l.insert(15, "Оплата по счёту"); }),
         "строка 16: «Оплата по счёту» — не поле"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Read has to throw; reaching the next line fails the case. An exception of another
            // type than AppError is not caught here and fails the whole test.
            bank_statement::Read(c.file);
            ADD_FAILURE() << "read";
        } catch (const AppError& e) {
            // Only a fragment is compared, so the wording around it may change without touching
            // the table.
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.text().toStdString();
        }
    }
}

// The word for an invoice may be shortened, be in capitals or have «е» for «ё», and one word may
// lead a list: «№№ 11, 12 и 13» gives three numbers. Dates and the tax rate after a number are not
// taken for invoices. The last cases keep the word whole: «расчету 15» ends in the same letters
// and «Счетчик 5» starts with them, yet neither names an invoice.
TEST(BankStatement, FindsTheInvoicesAPurposeNames)
{
    const struct {
        const char* purpose;
        QStringList named;
    } cases[] = {
        {"Оплата по счёту № 1171242 от 17.12.2026, в т.ч. НДС 22%", {"1171242"}},
        {"Оплата сч. 1171242 от 17.12.26г. за котёл", {"1171242"}},
        {"Оплата по счет N1171242", {"1171242"}},
        {"ОПЛАТА ПО СЧЕТУ №1171242", {"1171242"}},
        {"Оплата по счетам №№ 11, 12 и 13 за оборудование", {"11", "12", "13"}},
        {"Оплата по сч 11 от 01.12.2026, сч 12", {"11", "12"}},
        {"Предоплата за котёл, без НДС", {}},
        {"Возврат по расчету 15", {}},
        {"Счетчик 5 шт.", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statement_match::NamedInvoices(QString::fromUtf8(c.purpose)), c.named) << c.purpose;
}

TEST(Balances, SayWhatIsPaidOfEachInvoice)
{
    TInvoice invoice;
    invoice.code = "1171242";
    invoice.toPay = 14850050;
    // Makes one payment on the invoice per sum given and returns the status text. It holds the
    // invoice by reference, so code and toPay are to be set before it is called.
    const auto paid = [&](QVector<qint64> parts) {
        QVector<TPayment> payments;
        for (qint64 sum : parts) {
            TPayment p;
            p.sum = sum;
            p.orderCode = invoice.code;
            payments << p;
        }
        // Money on another order goes into every case, even the one with no parts. If balances
        // mixed orders, «не оплачен» would turn into a partial payment of 1 000,00.
        TPayment other;
        other.sum = 100000;
        other.orderCode = "999";
        payments << other;
        return TBalances(payments).StatusOf(invoice);
    };
    EXPECT_EQ(paid({}), "не оплачен");
    // 4000000 + 850000 = 4850000 kopecks: parts on one invoice are added up before they are
    // compared with toPay.
    EXPECT_EQ(paid({4000000, 850000}), money("частично: 48 500,00 из 148 500,50"));
    EXPECT_EQ(paid({14850050}), "оплачен");
    EXPECT_EQ(paid({14850050, 100000}), money("переплата 1 000,00"));
}

TEST(Payment, RowsReadBackAndRefuseWhatDoesNotRead)
{
    TPayment p;
    p.date = QDate(2026, 12, 16);
    // A negative sum, smaller than ten roubles, checks that the sign and the two digits of kopecks
    // survive the cell: -300 is written "-3,00".
    p.sum = -300;
    p.payer = "ООО \"Ромашка\"";
    p.document = "101";
    p.documentDate = QDate(2026, 12, 15);
    p.documentSum = 14850050;
    p.orderCode = "1171242";
    p.source = TPayment::Source::Hand;
    p.recordedAt = QDateTime(QDate(2026, 12, 17), QTime(10, 5, 7));
    p.recordedBy = 7;
    const QStringList cells = payment_row::Cells(p);
    // Cells are written with a decimal comma and without grouping spaces, unlike the money shown
    // in windows.
    EXPECT_EQ(cells[payment_row::kSum], "-3,00");
    EXPECT_EQ(cells[payment_row::kDocumentSum], "148500,50");
    EXPECT_EQ(payment_row::FromCells(cells, 1), p);
    // The identity can be taken from the raw cells and must equal that of the payment, or a row in
    // the sheet could not be found again by its payment.
    EXPECT_EQ(p.Identity(), payment_row::IdentityOf(cells));
    // Put twice (a journal applied again after a death) gives what putting it once gives.
    QVector<QStringList> rows{cells, payment_row::Cells(TPayment{})}, once = rows;
    // Only the order changes. The identity passed to both Put calls is that of the unmoved
    // payment, so the second call must recognise the row the first one left, and not add another.
    // The row also keeps its place at the front, before the empty payment's row.
    TPayment moved = p;
    moved.orderCode = "1181243";
    payment_row::Put(once, {payment_row::Cells(moved)}, p.Identity());
    QVector<QStringList> twice = once;
    payment_row::Put(twice, {payment_row::Cells(moved)}, p.Identity());
    EXPECT_EQ(twice, once);
    EXPECT_EQ(once.front(), payment_row::Cells(moved));

    // Money as the program writes it, and as a hand may have typed it into the sheet.
    for (const auto& [text, kopecks] : QVector<QPair<QString, qint64>>{
             {"148500,50", 14850050}, {"-3,00", -300}, {"1500.5", 150050}, {"7", 700}, {"1 500,50", 150050}}) {
        // One cell of a good row is replaced at a time, so the outcome depends on the sum alone.
        // Comma and point both read as the decimal sign, and "1500.5" with one decimal means 50
        // kopecks, not 5.
        QStringList typed = cells;
        typed[payment_row::kSum] = text;
        EXPECT_EQ(payment_row::FromCells(typed, 1).sum, kopecks) << text.toStdString();
    }
    QStringList spoiled = cells;
    spoiled[payment_row::kSum] = "много";
    try {
        // The second argument is the row number for the message: 4 here comes back as «в строке
        // 4».
        payment_row::FromCells(spoiled, 4);
        ADD_FAILURE() << "read";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "Оплата в строке 4 листа оплат не читается: сумма «много» (столбец «Сумма»). Исправьте "
                            "ячейку в базе данных.");
    }
}

namespace {

// The code is what payments refer to; the number is a shorter name that a purpose may use instead.
// The buyer's name stays Ромашка whatever INN is passed, so book() sets it anew for the other
// buyer.
TInvoice invoice(const char* code, const char* number, qint64 toPay, const char* inn = "7707083893")
{
    TInvoice i;
    i.code = code;
    i.number = number;
    i.toPay = toPay;
    i.buyer = "ООО \"Ромашка\"";
    i.buyerInn = inn;
    return i;
}

// Two buyers: Ромашка (three invoices, two of one sum), Лютик (one); one payment recorded before.
statement_match::TBook book()
{
    // The two invoices of 100000 make a match by sum alone ambiguous. The payment recorded before
    // leaves 500000 - 500 = 499500 on 2181245, and it is also the one that document 90 of the
    // statement repeats.
    statement_match::TBook b;
    b.invoices = {invoice("1171242", "42", 14850050), invoice("1181243", "43", 100000), invoice("1181244", "44", 100000),
                  invoice("2181245", "45", 500000, "5009876546")};
    b.invoices[3].buyer = "ООО \"Лютик\"";
    b.buyersByInn.insert("7707083893", "ООО \"Ромашка\"");
    b.buyersByInn.insert("5009876546", "ООО \"Лютик\"");
    TPayment before;
    before.document = "90";
    before.documentDate = QDate(2026, 12, 1);
    before.documentSum = 500;
    before.sum = 500;
    before.payerAccount = "40702810100000000777";
    before.orderCode = "2181245";
    b.recorded << before;
    return b;
}

// What one document should come to: the invoices it pays with their sums, and the rest that found
// no invoice. The note is a fragment to be found in the item's note; left empty, it matches
// whatever is there.
struct Expected {
    statement_match::TItem::State state = statement_match::TItem::State::New;
    QVector<QPair<QString, qint64>> parts;
    qint64 rest = 0;
    const char* note = "";
};

}  // namespace

// Each way a payment finds its invoice, or does not, in one statement: a later payment sees
// what the earlier ones paid.
TEST(StatementMatch, MatchesByPurposeThenBySumAndLeavesTheRest)
{
    using State = statement_match::TItem::State;
    const QString lutik = "5009876546";
    // The order of the rows matters. Document 1 pays 1171242 in full, so 4, naming it again, keeps
    // its 1000 kopecks as rest. Document 2 fits two invoices of 100000 equally and is given to
    // neither. Document 3 finds one invoice by code and one by number, «44», fills both and keeps
    // 250000 - 200000 = 50000. Document 5 matches what is left on 2181245, 499500, and not its
    // full 500000. For recorded and outgoing documents the rest is the whole sum.
    const QVector<QPair<Doc, Expected>> cases = {
        {Doc{.number = "1"}, {State::New, {{"1171242", 14850050}}, 0, ""}},
        {Doc{.number = "2", .sum = "1000", .purpose = "Оплата за горелку"}, {State::New, {}, 100000, "несколькими"}},
        {Doc{.number = "3", .sum = "2500", .purpose = "Оплата по счетам № 1181243, 44 и 999"},
         {State::New, {{"1181243", 100000}, {"1181244", 100000}}, 50000, "больше, чем осталось"}},
        {Doc{.number = "4", .sum = "10", .purpose = "По счёту 1171242"}, {State::New, {}, 1000, "уже оплачен"}},
        {Doc{.number = "5", .sum = "4995", .payerInn = lutik, .purpose = "Оплата"}, {State::New, {{"2181245", 499500}}, 0, ""}},
        {Doc{.number = "6", .sum = "1", .payerInn = "7700000000"}, {State::New, {}, 100, "ИНН 7700000000 не найден"}},
        {Doc{.number = "90", .date = "01.12.2026", .sum = "5", .payerInn = lutik}, {State::Recorded, {}, 500, ""}},
        {Doc{.number = "1"}, {State::Recorded, {}, 14850050, ""}},  // the same document twice in the file
        {Doc{.number = "7", .payerAccount = kOwn, .recipientAccount = "40702810000000000555"},
         {State::Outgoing, {}, 14850050, ""}},
    };
    QVector<Doc> docs;
    for (const auto& c : cases)
        docs << c.first;
    const statement_match::TPlan plan = statement_match::Match(bank_statement::Read(statementOf(docs)), kOwn, book());
    // Items stand in the order of the documents, recorded and outgoing ones included, which lets
    // the loop pair them with the cases by index.
    ASSERT_EQ(plan.items.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const statement_match::TItem& item = plan.items[i];
        const Expected& e = cases[i].second;
        EXPECT_EQ(item.state, e.state);
        QVector<QPair<QString, qint64>> parts;
        for (const statement_match::TPart& p : item.parts)
            parts << qMakePair(p.code, p.sum);
        EXPECT_EQ(parts, e.parts);
        EXPECT_EQ(item.rest, e.rest);
        EXPECT_TRUE(item.note.contains(QString::fromUtf8(e.note))) << item.note.toStdString();
    }
    // The two ways to match are told apart for the user: by a number in the purpose first, by the
    // sum when the purpose names none.
    EXPECT_EQ(plan.items[0].parts[0].why, "номер в назначении");
    EXPECT_EQ(plan.items[4].parts[0].why, "сумма совпала");
    // Recorded: one part per invoice, and the rest as a part of none.
    const QVector<TPayment> parts = statement_match::ToRecord(plan, QDateTime(QDate(2026, 12, 17), QTime(9, 0)), 7);
    // A set, because the three parts of document 3 share one identity: eight payments come down to
    // six documents, and the summary counts documents.
    QSet<QString> taken;
    for (const TPayment& p : parts)
        taken.insert(p.Identity());
    // 148500,50 + 1000 + 2500 + 10 + 4995 + 1 = 157006,50 for documents 1 to 6. Those with a rest
    // are 2, 3, 4 and 6; those there already are 90 and the repeated 1; the outgoing one is 7.
    EXPECT_EQ(statement_match::Summary(plan, taken),
              money("проведено 6 на 157 006,50 руб., не разнесено 4, уже были 2; списания и чужие документы не учтены: 1"));
    // One another manager recorded meanwhile counts as there already.
    taken.remove(statement_match::IdentityOf(plan.items[5]));
    // Without document 6 the total falls by 1 rouble and the count of those with a rest by one,
    // while those already there grow to three.
    EXPECT_EQ(statement_match::Summary(plan, taken),
              money("проведено 5 на 157 005,50 руб., не разнесено 3, уже были 3; списания и чужие документы не учтены: 1"));
    // Documents 1 and 5 give one part each, 2, 4 and 6 one unassigned part each, and 3 gives
    // three: 8. Recorded and outgoing documents give none.
    ASSERT_EQ(parts.size(), 8);
    EXPECT_EQ(parts[0].orderCode, "1171242");
    EXPECT_EQ(parts[0].date, QDate(2026, 12, 16));  // when it came
    EXPECT_EQ(parts[0].documentDate, QDate(2026, 12, 15));
    EXPECT_EQ(parts[0].recordedBy, 7);
    EXPECT_EQ(parts[2].Identity(), parts[4].Identity());
    EXPECT_EQ((QVector<qint64>{parts[2].sum, parts[3].sum, parts[4].sum}), (QVector<qint64>{100000, 100000, 50000}));
    EXPECT_TRUE(parts[4].orderCode.isEmpty());
    // Each part carries the sum of the whole document, 100000 + 100000 + 50000, beside its own.
    EXPECT_EQ(parts[2].documentSum, 250000);

    // The manager's own choice puts the whole sum on the invoice.
    statement_match::TItem chosen = plan.items[1];
    // Works on a copy, so the plan stays as Match made it. The item had no parts and a rest of
    // 100000; both change together, keeping parts plus rest equal to the document's sum.
    statement_match::Assign(chosen, "1181244");
    EXPECT_EQ(chosen.rest, 0);
    ASSERT_EQ(chosen.parts.size(), 1);
    EXPECT_EQ(chosen.parts[0].why, "выбран вручную");
}

// Two refusals with different messages: the seller's account is not set at all, or it is set and
// differs from the statement's. In the second the message names both accounts, so the user can see
// which one to correct.
TEST(StatementMatch, RefusesAStatementOfAnotherAccount)
{
    const QByteArray other = statementOf({Doc{}}, "WINDOWS-1251", "1.03", "\r\n", "40702810000000000555");
    for (const QString& own : {kOwn, QString()}) {
        try {
            statement_match::Match(bank_statement::Read(other), own, book());
            ADD_FAILURE() << "matched";
        } catch (const AppError& e) {
            EXPECT_TRUE(own.isEmpty() ? e.text().contains("не указан расчётный счёт")
                                      : e.text().contains("Выписка по счёту 40702810000000000555, а расчётный счёт "
                                                          "продавца в реквизитах — " + kOwn))
                << e.text().toStdString();
        }
    }
}

// The register held in memory answers as the engines do.
TEST(PaymentsInTheRegister, RecordedOnceChangedInPlaceAndTakenBackInMemory)
{
    testing_support::MemoryRegister reg;
    // The steps are in the scenario, which gets the register as an argument; a change to them
    // belongs there and not in this test.
    payment_scenario::Run(reg);
}

// A small case worked out by hand: assigned and unassigned money, a payment ahead, an order saved
// before orders kept the INN, a payer who is no buyer.
TEST(Debts, EachBuyerOwesHisInvoicesLessHisPayments)
{
    const auto inv = [](const char* code, const char* inn, const char* buyer, qint64 toPay, QDate date) {
        TInvoice i;
        i.code = code;
        i.buyerInn = inn;
        i.buyer = buyer;
        i.toPay = toPay;
        i.date = date;
        return i;
    };
    const auto paid = [](qint64 sum, const char* code, const char* inn, const char* payer = "") {
        TPayment p;
        p.sum = sum;
        p.orderCode = code;
        p.payerInn = inn;
        p.payer = payer;
        return p;
    };
    const QVector<TInvoice> invoices{inv("A1", "1", "А", 100000, QDate(2026, 12, 1)), inv("A2", "1", "А", 50000, QDate(2026, 12, 10)),
                                     inv("B1", "2", "Б", 30000, QDate(2026, 12, 5)), inv("C1", "", "Старый", 20000, QDate(2026, 11, 1))};
    // The 10000 of buyer 1 names no order, yet it lowers what he owes. The last payer has no
    // invoice, so only the name on his payment can stand for him in the list.
    const QVector<TPayment> payments{paid(100000, "A1", "1"), paid(20000, "A2", "1"), paid(10000, "", "1"),
                                     paid(40000, "B1", "2"), paid(5000, "", "9", "ООО Незнакомый")};
    // The date is passed in and ages count from it: 10.12 to 17.12 is 7 days, 1.11 to 17.12 is 46.
    const QVector<TDebt> debts = DebtsOf(invoices, payments, QDate(2026, 12, 17));
    ASSERT_EQ(debts.size(), 4);
    // Largest debt first, overpayments last. А owes 150000 - 130000 = 20000; his oldest invoice is
    // A2, since A1, though earlier, is paid in full. Старый has no INN and is still a buyer of his
    // own. Where nothing is owed there is no oldest invoice: an empty code and an age of -1.
    const struct {
        const char* buyer;
        qint64 invoiced, paid, owed;
        const char* oldest;
        int age;
    } expected[] = {{"А", 150000, 130000, 20000, "A2", 7},
                    {"Старый", 20000, 0, 20000, "C1", 46},
                    {"ООО Незнакомый", 0, 5000, -5000, "", -1},
                    {"Б", 30000, 40000, -10000, "", -1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(debts[i].buyer, QString::fromUtf8(expected[i].buyer));
        EXPECT_EQ(debts[i].invoiced, expected[i].invoiced);
        EXPECT_EQ(debts[i].paid, expected[i].paid);
        EXPECT_EQ(debts[i].Owed(), expected[i].owed);
        EXPECT_EQ(debts[i].oldestCode, QString::fromUtf8(expected[i].oldest));
        EXPECT_EQ(debts[i].oldestAge, expected[i].age);
    }
    EXPECT_EQ(OwedText(-10000), money("переплата 100,00"));
    EXPECT_EQ(OwedText(0), "—");
}

// A buyer's period by hand: what stood before it, an invoice and a split payment in it (a day's
// invoice before that day's payment), a payment ahead, who owes whom in words.
TEST(Reconciliation, OpeningEntriesTurnoverAndClosingOfOneBuyer)
{
    const auto inv = [](const char* code, qint64 toPay, QDate date) {
        TInvoice i;
        i.code = code;
        i.buyerInn = "7707083893";
        i.buyer = "ООО \"Б\"";
        i.toPay = toPay;
        i.date = date;
        return i;
    };
    // The date set here is when the money came and decides the period. The document's own date
    // stays as the scenario's helper made it, which is why the row below reads «от 15.12.2026» for
    // money of 10.12.
    const auto part = [](const char* number, qint64 sum, const char* code, QDate date) {
        TPayment p = payment_scenario::part(number, sum, code);
        p.payerInn = "7707083893";
        p.date = date;
        return p;
    };
    const QVector<TInvoice> invoices{inv("A1", 100000, QDate(2026, 11, 1)), inv("A2", 50000, QDate(2026, 12, 10))};
    TPayment other = part("77", 999900, "", QDate(2026, 12, 10));
    other.payerInn = "5009876546";  // another buyer's money
    const QVector<TPayment> payments{part("1", 40000, "A1", QDate(2026, 11, 20)), part("2", 60000, "A1", QDate(2026, 12, 10)),
                                     part("2", 50000, "A2", QDate(2026, 12, 10)), part("3", 20000, "", QDate(2026, 12, 15)),
                                     other, part("4", 1000, "", QDate(2027, 1, 2))};
    const TReconciliation r = Reconcile(invoices, payments, "7707083893", QDate(2026, 12, 1), QDate(2026, 12, 31));
    // Invoice A1 of November less the 40000 paid that month: 100000 - 40000.
    EXPECT_EQ(r.opening, 60000);
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(r.rows[0].document, "Счёт № A2 от 10.12.2026");
    EXPECT_EQ(r.rows[0].debit, 50000);
    EXPECT_EQ(r.rows[1].document, "Оплата (п/п № 2 от 15.12.2026)");
    EXPECT_EQ(r.rows[1].credit, 110000);  // the document's two parts in one row
    EXPECT_EQ(r.rows[2].credit, 20000);
    EXPECT_EQ(r.debit, 50000);
    EXPECT_EQ(r.credit, 130000);
    // Opening plus debit less credit: 60000 + 50000 - 130000. Below zero the buyer has paid ahead,
    // so the sentence names him as the one who is owed and gives the sum without its sign.
    EXPECT_EQ(r.Closing(), -20000);
    EXPECT_EQ(ClosingSentence(r, "ООО \"Тепло\"", "ООО \"Б\""),
              money("На 31.12.2026 задолженность в пользу ООО \"Б\" составляет 200,00 руб. (Двести рублей 00 копеек)."));
    // A period with no entries still carries all that came before it: invoices of 150000 less
    // payments of 171000, now with the 1000 of 2 January. The other buyer's 999900 stays out.
    const TReconciliation nothing = Reconcile(invoices, payments, "7707083893", QDate(2027, 1, 3), QDate(2027, 1, 31));
    EXPECT_EQ(nothing.opening, -21000);
    EXPECT_TRUE(nothing.rows.isEmpty());
    // A2 is dated 10.12, a day after this period ends, so only A1 is owed. The balance is above
    // zero and the first name, the seller's, is the one in whose favour it stands.
    EXPECT_EQ(ClosingSentence(Reconcile(invoices, {}, "7707083893", QDate(2026, 12, 1), QDate(2026, 12, 9)), "А", "Б"),
              money("На 09.12.2026 задолженность в пользу А составляет 1 000,00 руб. (Одна тысяча рублей 00 копеек)."));
}

// Part of a payment assigned by hand splits it; the whole of it moves it; a payment typed in
// without a number gets one of its moment, never that of another.
TEST(PaymentEdit, AssigningSplitsOrMovesAPartAndAHandPaymentHasItsOwnNumber)
{
    const QVector<TPayment> parts{payment_scenario::part("1", 60000, "A1"), payment_scenario::part("1", 40000, "")};
    // The index picks the unassigned part of 40000. The split keeps the total: 15000 goes to A2
    // and 25000 stays unassigned right after it, while the part on A1 is untouched.
    const QVector<TPayment> split = payment_edit::Assign(parts, 1, "A2", 15000);
    ASSERT_EQ(split.size(), 3);
    EXPECT_EQ(split[1].orderCode, "A2");
    EXPECT_EQ(split[1].sum, 15000);
    EXPECT_EQ(split[2].orderCode, "");
    EXPECT_EQ(split[2].sum, 25000);
    // The whole sum leaves no remainder, so no part of zero is added.
    const QVector<TPayment> moved = payment_edit::Assign(parts, 1, "A2", 40000);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[1].orderCode, "A2");
    EXPECT_THROW(payment_edit::Assign(parts, 1, "A2", 0), AppError);

    TPayment typed;
    typed.date = QDate(2026, 12, 16);
    typed.sum = 5000;
    typed.payer = "ООО Тепло";
    // The same typed payment is entered twice, one second apart. Only the moment differs, so the
    // identities can differ only through it; were they equal, the second payment would pass for
    // the first.
    const TPayment a = payment_edit::ByHand(typed, QDateTime(QDate(2026, 12, 17), QTime(9, 0, 1)), 7);
    const TPayment b = payment_edit::ByHand(typed, QDateTime(QDate(2026, 12, 17), QTime(9, 0, 2)), 7);
    EXPECT_NE(a.Identity(), b.Identity());
    EXPECT_EQ(a.documentSum, 5000);
    EXPECT_EQ(a.source, TPayment::Source::Hand);
    // An empty text means there is nothing to refuse; otherwise the text is what the user is told.
    EXPECT_EQ(payment_edit::Refusal(a), QString());
    typed.payer.clear();
    EXPECT_EQ(payment_edit::Refusal(typed), "Укажите плательщика.");
}

// Like the payments test, it gives a register of its own to a shared scenario, so nothing recorded
// by one test is seen by the other.
TEST(ShipmentsInTheRegister, PartThenTheRestNumberedWithinTheYearInMemory)
{
    testing_support::MemoryRegister reg;
    shipment_scenario::Run(reg);
}
