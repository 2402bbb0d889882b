/*
 * Keeps the whole order list in orders_ and shows it through shown_, a list of places in orders_,
 * so that filtering moves no order. The setters store payments, shipments, VAT and filter; Narrow
 * rebuilds shown_ under a model reset, and changes that leave the rows alone just announce a
 * column. The view's calls come back through At, and sums, payment status and overdue days are
 * reckoned afresh from the stored state at each call.
 */
#include "windows/OrdersModel.h"

#include "platform/Formats.h"
#include "register/BuyerSearch.h"

#include <QColor>

namespace {
// The blank sixth heading is made in headerData, since it depends on the VAT rate.
const char* const kHeaders[] = {"№", "Код", "Дата", "Покупатель", "Строк", "", "Оплата", "Отгрузка"};
constexpr int kColumns = 8;
constexpr int kPaidColumn = 6;
constexpr int kShippedColumn = 7;

// Carries just the code and the sum to pay, for the payment status asked in data().
TInvoice invoiceOf(const TOrderSummary& o, qint64 toPay)
{
    TInvoice i;
    i.code = o.Code;
    i.toPay = toPay;
    return i;
}
}  // namespace

qint64 TOrdersModel::ToPay(const TOrderSummary& o) const { return ReckonVat(o.LineSums, vat_).ToPay; }

int TOrdersModel::DaysUnpaid(const TOrderSummary& o) const
{
    // An order with nothing to pay counts as paid here, because 0 >= 0.
    if (paid_.Paid(o.Code) >= ToPay(o))
        return -1;
    QDate date;
    if (!ParseDate(o.Date, date) || !today_.isValid())
        return -1;
    // A date later than today gives a negative count, which data() shows as no days at all.
    return int(date.daysTo(today_));
}

void TOrdersModel::SetPayments(TBalances Paid, const QDate& Today, int DueDays)
{
    paid_ = std::move(Paid);
    today_ = Today;
    dueDays_ = DueDays;
    // The rows are announced up to size - 1, so an empty list must announce nothing: its last row
    // would be -1.
    if (unpaidOnly_)
        Narrow();  // which entries show depends on what is paid
    else if (!shown_.isEmpty())
        emit dataChanged(index(0, kPaidColumn), index(int(shown_.size()) - 1, kPaidColumn));
}

void TOrdersModel::SetShipments(TShipped Shipped)
{
    shipped_ = std::move(Shipped);
    if (paidNotShipped_)
        Narrow();
    else if (!shown_.isEmpty())
        emit dataChanged(index(0, kShippedColumn), index(int(shown_.size()) - 1, kShippedColumn));
}

bool TOrdersModel::SetOrders(QVector<TOrderSummary> Orders)
{
    // The register hands out the same list while nothing changed: the view keeps what it shows.
    if (Orders.isSharedWith(orders_) && !orders_.isEmpty())
        return false;
    beginResetModel();
    orders_ = std::move(Orders);
    // Labels are made over the entire list and stay parallel to orders_, so a filter does not
    // change how namesakes are told apart.
    buyers_ = BuyerLabelsOf(orders_);
    shown_.resize(orders_.size());
    for (int i = 0; i < shown_.size(); ++i)
        shown_[i] = i;
    // Every row is shown again, so the stored filter must go too; otherwise SetFilter with the
    // former text would take it as already applied and return.
    filter_.clear();
    unpaidOnly_ = false;
    paidNotShipped_ = false;
    endResetModel();
    return true;
}

void TOrdersModel::SetFilter(const QString& Filter, bool UnpaidOnly, bool PaidNotShipped)
{
    const QString wanted = SearchKey(Filter);
    if (wanted == filter_ && UnpaidOnly == unpaidOnly_ && PaidNotShipped == paidNotShipped_)
        return;  // shown as asked already
    filter_ = wanted;
    unpaidOnly_ = UnpaidOnly;
    paidNotShipped_ = PaidNotShipped;
    Narrow();
}

void TOrdersModel::Narrow()
{
    const QString& wanted = filter_;
    beginResetModel();
    shown_.clear();
    for (int i = 0; i < orders_.size(); ++i) {
        const TOrderSummary& o = orders_[i];
        const bool paid = paid_.Paid(o.Code) >= ToPay(o);
        // With both flags set no order passes: the first drops the paid ones, the second the
        // unpaid ones.
        if ((unpaidOnly_ && paid) || (paidNotShipped_ && (!paid || shipped_.Whole(o))))
            continue;
        if (wanted.isEmpty() || o.BuyerKey.contains(wanted) || o.Code.contains(wanted) || o.Date.contains(wanted))
            shown_ << i;
    }
    endResetModel();
}

void TOrdersModel::SetVat(const TVatSettings& Vat)
{
    vat_ = Vat;
    emit headerDataChanged(Qt::Horizontal, 5, 5);
    if (!shown_.isEmpty())
        emit dataChanged(index(0, 5), index(int(shown_.size()) - 1, 5));
}

// The pointer leads into orders_ itself, so it must not be kept past the next SetOrders that
// replaces the list.
const TOrderSummary* TOrdersModel::At(int row) const
{
    return row >= 0 && row < shown_.size() ? &orders_[shown_[row]] : nullptr;
}

int TOrdersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

int TOrdersModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TOrdersModel::data(const QModelIndex& index, int role) const
{
    const TOrderSummary* o = At(index.row());
    if (!o)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == 4 || index.column() == 5 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    // An invoice unpaid past its days stands out.
    if (role == Qt::ForegroundRole && index.column() == kPaidColumn)
        return DaysUnpaid(*o) > dueDays_ ? QVariant(QColor(Qt::red)) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return o->Number;
    case 1:
        return o->Code;
    case 2:
        return o->Date;
    case 3:
        // The view's row is first turned into a place in orders_, which is how buyers_ is indexed.
        return buyers_.value(shown_.value(index.row()));
    case 4:
        return FormatWhole(o->Lines);
    case 5:
        // ToPay is in kopecks: 4850000 is shown as 48 500,00.
        return o->TotalKnown ? FormatMoney(double(ToPay(*o)) / 100) : QStringLiteral("не читается");
    case kShippedColumn:
        return shipped_.StatusOf(*o);
    case kPaidColumn: {
        const QString status = paid_.StatusOf(invoiceOf(*o, ToPay(*o)));
        const int days = DaysUnpaid(*o);
        return days >= 0 ? QString("%1, %2 дн.").arg(status).arg(days) : status;
    }
    default:
        return {};
    }
}

QVariant TOrdersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return {};
    // Tests whether a rate is set, not its value, so a set rate of 0 still reads as a sum with
    // VAT.
    if (section == 5)
        return vat_.Rate ? QString("Сумма с НДС %1 %").arg(*vat_.Rate) : QString("Сумма без НДС");
    return QString::fromUtf8(kHeaders[section]);
}
