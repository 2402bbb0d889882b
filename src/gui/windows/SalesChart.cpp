#include "windows/SalesChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QValueAxis>

#include "platform/Formats.h"

#include <algorithm>

namespace {

// An axis that starts at 0 and ends at a round value above the largest; at least up to 5, so
// that an empty period's whole-number labels do not repeat ("0, 0, 1, 1").
QValueAxis* valueAxis(double largest, const QString& title)
{
    auto* axis = new QValueAxis;
    axis->setRange(0, std::max(largest * 1.1, 5.0));
    axis->setLabelFormat("%.0f");
    axis->setTitleText(title);
    axis->applyNiceNumbers();
    return axis;
}

}  // namespace

QChart* DrawSales(const sales::TReport& Report, sales::Grouping By)
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The axes' figures grouped as the papers group money ("1 000 000").
    chart->setLocale(RussianFormats());
    chart->setLocalizeNumbers(true);
    QChart& Chart = *chart;
    QStringList labels;
    double largestSum = 0, largestCount = 0;
    auto* sums = new QBarSet("Сумма, руб.");
    for (const sales::TRow& row : Report.rows) {
        // A month's short name with its year: the long one was cut to "Я…" under its bar.
        labels << (row.shortLabel.isEmpty() ? row.label : row.shortLabel);
        *sums << row.sum;
        largestSum = std::max(largestSum, row.sum);
        largestCount = std::max(largestCount, double(row.orders));
    }
    auto* categories = new QBarCategoryAxis;
    categories->append(labels);
    if (By == sales::Grouping::Buyer || By == sales::Grouping::Product) {
        // Long names read along the bars; the largest on top.
        auto* series = new QHorizontalBarSeries;
        series->append(sums);
        Chart.addSeries(series);
        QStringList reversed(labels.rbegin(), labels.rend());
        categories->clear();
        categories->append(reversed);
        sums->remove(0, sums->count());
        for (auto it = Report.rows.crbegin(); it != Report.rows.crend(); ++it)
            *sums << it->sum;
        Chart.addAxis(categories, Qt::AlignLeft);
        QValueAxis* values = valueAxis(largestSum, "Сумма, руб.");
        Chart.addAxis(values, Qt::AlignBottom);
        series->attachAxis(categories);
        series->attachAxis(values);
        Chart.legend()->hide();
        return chart;
    }
    auto* series = new QBarSeries;
    series->append(sums);
    Chart.addSeries(series);
    // Many months stand upright under their bars rather than being cut.
    if (labels.size() > 8)
        categories->setLabelsAngle(-90);
    Chart.addAxis(categories, Qt::AlignBottom);
    QValueAxis* values = valueAxis(largestSum, "Сумма, руб.");
    Chart.addAxis(values, Qt::AlignLeft);
    series->attachAxis(categories);
    series->attachAxis(values);
    if (By == sales::Grouping::Month) {
        auto* counts = new QLineSeries;
        counts->setName("Заказов");
        // A single month is a point, which a line alone does not draw.
        counts->setPointsVisible(true);
        for (int i = 0; i < Report.rows.size(); ++i)
            counts->append(i, Report.rows[i].orders);
        Chart.addSeries(counts);
        QValueAxis* countAxis = valueAxis(largestCount, "Заказов");
        countAxis->setGridLineVisible(false);
        Chart.addAxis(countAxis, Qt::AlignRight);
        // The months' places as numbers, so that each point stands over its month's bar.
        auto* places = new QValueAxis;
        places->setRange(-0.5, Report.rows.size() - 0.5);
        places->setVisible(false);
        Chart.addAxis(places, Qt::AlignBottom);
        counts->attachAxis(places);
        counts->attachAxis(countAxis);
    }
    Chart.legend()->setVisible(By == sales::Grouping::Month);
    Chart.legend()->setAlignment(Qt::AlignBottom);
    return chart;
}
