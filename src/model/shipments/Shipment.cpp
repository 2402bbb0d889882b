/*
 * Turns shipments into text rows for the register and back. Rows writes one row per line shipped,
 * repeating the shipment's own fields in each, and FromRows gathers rows with the same number and
 * year into one shipment again. Both address cells through the Column enum, so the layout has to
 * stay the same for writing and reading. Equality rests on the same rows.
 */
#include "shipments/Shipment.h"

#include "platform/AppError.h"
#include "platform/Formats.h"

#include <QHash>

QString TShipment::Identity() const { return FormatWhole(number) + '|' + FormatWhole(date.year()); }

// Compares the written form, so a difference that the cell formats drop does not make two
// shipments unequal.
bool TShipment::operator==(const TShipment& o) const { return shipment_row::Rows(*this) == shipment_row::Rows(o); }

namespace shipment_row {

const QStringList& Headings()
{
    // Must keep the order of the Column enum: FromRows looks a heading up by column to name the
    // bad cell.
    static const QStringList headings{"№ отгрузки", "Дата",        "Код заказа", "№ заказа",    "Строка заказа",
                                      "Артикул",    "Товар",       "Количество", "Ед. изм.",    "Грузополучатель",
                                      "Основание",  "Когда внесена", "Менеджер"};
    return headings;
}

// Number 12 with date 17.12.2026 gives "12|2026", so number 12 of another year is another
// shipment. The year is the date's last four characters, so the date must end in it.
QString IdentityOf(const QStringList& c) { return c.value(kNumber) + '|' + c.value(kDate).right(4); }

QVector<QStringList> Rows(const TShipment& s)
{
    QVector<QStringList> rows;
    for (const TShipment::Line& l : s.lines) {
        QStringList cells(kColumns);
        cells[kNumber] = FormatWhole(s.number);
        cells[kDate] = FormatShortDate(s.date);
        cells[kOrderCode] = s.orderCode;
        cells[kOrderNumber] = s.orderNumber;
        cells[kLine] = FormatWhole(l.line);
        cells[kArticle] = l.article;
        cells[kName] = l.name;
        cells[kAmount] = FormatWhole(l.amount);
        cells[kMeasure] = l.measure;
        cells[kConsignee] = s.consignee;
        cells[kBasis] = s.basis;
        cells[kRecordedAt] = FormatStamp(s.recordedAt);
        // No manager (0 or less) is written as an empty cell.
        cells[kRecordedBy] = s.recordedBy > 0 ? FormatWhole(s.recordedBy) : QString();
        rows << cells;
    }
    return rows;
}

QVector<TShipment> FromRows(const QVector<QStringList>& rows)
{
    QVector<TShipment> shipments;
    // Maps an identity to an index in shipments, not a pointer, because the vector may move its
    // elements as it grows.
    QHash<QString, int> at;
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& c = rows[r];
        const auto whole = [&](Column column, const char* what) {
            qint32 value = 0;
            if (!ParseWhole(c.value(column), value) || value < 0)
                throw AppError(QString("Отгрузка в строке %1 листа отгрузок не читается: %2 «%3» (столбец «%4»). "
                                       "Исправьте ячейку в базе данных.")
                                   .arg(r + 1)
                                   .arg(QString::fromUtf8(what), c.value(column), Headings().value(column)));
            return value;
        };
        const QString identity = IdentityOf(c);
        auto found = at.constFind(identity);
        // The shared fields come from the first row of an identity; later rows add only their
        // line, and need not be adjacent.
        if (found == at.constEnd()) {
            TShipment s;
            s.number = whole(kNumber, "номер");
            if (!ParseDate(c.value(kDate), s.date))
                throw AppError(QString("Отгрузка в строке %1 листа отгрузок не читается: дата «%2». Исправьте ячейку "
                                       "в базе данных.")
                                   .arg(r + 1)
                                   .arg(c.value(kDate)));
            s.orderCode = c.value(kOrderCode);
            s.orderNumber = c.value(kOrderNumber);
            s.consignee = c.value(kConsignee);
            s.basis = c.value(kBasis);
            s.recordedAt = ParseStamp(c.value(kRecordedAt));
            qint32 manager = 0;
            // An unreadable manager does not stop the load; recordedBy then stays 0.
            if (ParseWhole(c.value(kRecordedBy), manager))
                s.recordedBy = manager;
            // Taken before the append, so the size is the index the new shipment will get.
            found = at.insert(identity, int(shipments.size()));
            shipments << s;
        }
        TShipment::Line line;
        line.line = whole(kLine, "строка заказа");
        line.article = c.value(kArticle);
        line.name = c.value(kName);
        // The cast cannot wrap, since whole refuses negatives.
        line.amount = quint32(whole(kAmount, "количество"));
        line.measure = c.value(kMeasure);
        shipments[*found].lines << line;
    }
    return shipments;
}

}  // namespace shipment_row
