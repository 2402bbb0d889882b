#pragma once

#include <QWidget>

#include <memory>

class TWorkerThread;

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

    // The register opens behind the window. Whether it is still opening; tests wait for the end
    // of the opening with WaitForRegister (false when it did not end within the time).
    bool RegisterOpening() const { return opening_ != nullptr; }
    bool WaitForRegister(int ms = 120000);
    // The settings dialog saved the manager: his name and number take effect at once.
    void ManagerChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // After a failed start the register is not open: say so instead of opening a window that
    // needs it.
    bool RegisterOpen() const;
    void StartOpeningRegister();
    // The opening has ended (on the GUI thread): the register is in use, or the manager hears why
    // not.
    void RegisterOpened();
    void StartFailed(const QString& cause, bool copyOpen);
    // The end of an opening still under way: waits for it and keeps what it opened, so that the
    // register is saved and its office ended like any other.
    void FinishOpening();

    struct Opening;
    Ui::TfMain* ui;
    bool closed_ = false;
    std::shared_ptr<Opening> opening_;
    std::unique_ptr<TWorkerThread> officeThread_;
};

extern TfMain* fMain;
