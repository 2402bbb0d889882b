#pragma once

#include "orders/SalesReport.h"

class QChart;

// The report's figures as a new chart: by month, bars of the sums with a line of the order counts on
// an axis of their own; by manager, buyer or product, a bar of the sum for each row.
QChart* DrawSales(const sales::TReport& Report, sales::Grouping By);
