#pragma once

#include <QDialog>
#include <optional>
#include <QStringList>
#include <QVector>

class QLineEdit;

// One catalogue entry changed by hand: its article, name, unit, price, power, hopper size, maker
// and first ignition cost.
class TfProductEntry : public QDialog {
    Q_OBJECT
public:
    explicit TfProductEntry(QWidget* parent = nullptr);

    // Opens the dialog modally on the entry; gives the entry as changed, or nothing when the
    // manager cancelled.
    std::optional<QStringList> Edit(const QStringList& Entry);

private:
    void OkClick();

    QVector<QLineEdit*> fields_;  // by catalogue column, the date left out
    QStringList entry_;
};
