#pragma once

#include "payments/Payment.h"

#include "orders/SalesReport.h"

#include <QDialog>

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QStandardItemModel;
class QTableView;
class TSession;

// "Продажи": what the register's orders sold over a period, by month, manager, buyer or product,
// as a chart and a table of the same figures; the table written to a spreadsheet file, the chart
// to a picture.
class TfSales : public QDialog {
    Q_OBJECT
public:
    explicit TfSales(TSession& Session, QWidget* parent = nullptr);
    ~TfSales() override;

    // Reads the register's order rows once; the period and grouping then work on what was read.
    // Raises AppError when the register cannot be read.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PeriodChosen();
    void Show();
    void ExportClick();
    void PictureClick();
    // Why the dates chosen make no period (the first after the last); empty when they do.
    QString Reversed() const;
    // The period and grouping shown, for the files made of them.
    QString Title() const;

    TSession& session_;
    sales::TFacts facts_;
    // The register's rows followed as they change, for the manager whose name it gives.
    std::unique_ptr<sales::TFollower> follower_;
    QPair<int, QString> readFor_{-1, {}};
    TBuyerList buyersRead_;  // and the buyers it tells orders apart by
    sales::TReport report_;
    QVector<TPayment> payments_;  // what came in, read with the rows
    QComboBox* period_;
    QDateEdit* from_;
    QDateEdit* to_;
    QComboBox* grouping_;
    QChartView* chartView_;
    QTableView* table_;
    QStandardItemModel* model_;
    QLabel* total_;
};
