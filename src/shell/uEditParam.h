#pragma once

#include <QDialog>

namespace Ui {
class TfEditParam;
}

// The settings dialog: the manager's name and number, the seller's data, and the reset of all
// settings to the built-in defaults.
class TfEditParam : public QDialog {
    Q_OBJECT
public:
    explicit TfEditParam(QWidget* parent = nullptr);
    ~TfEditParam() override;

    void FormShow();
    void FillFields();
    // False when the number is not a whole number (reported; the name is taken all the same).
    bool ApplyFields();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button7Click();

signals:
    // The manager's name and number in the settings changed (saved, or reset to the defaults).
    void managerChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TfEditParam* ui;
};

extern TfEditParam* fEditParam;
