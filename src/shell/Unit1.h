#pragma once

#include <QWidget>

namespace Ui {
class TfMain;
}

// The main window: the seller and the manager of this run, and the three working windows.
// Creating it starts the program: the settings, the register and the manager.
class TfMain : public QWidget {
    Q_OBJECT
public:
    // ProgramFolder is the running program's folder unless one is given (tests).
    explicit TfMain(const QString& ProgramFolder = QString(), QWidget* parent = nullptr);
    ~TfMain() override;

    void FormCreate(const QString& ProgramFolder);
    void FormClose();
    void addCompanyClick();
    void Button2Click();
    void Button3Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // After a failed start the register is not open: say so instead of opening a window that
    // needs it.
    bool RegisterOpen() const;

    Ui::TfMain* ui;
    bool closed_ = false;
};

extern TfMain* fMain;
