#pragma once

#include <memory>
#include <QDialog>

class QComboBox;
class TParam;

namespace Ui {
class TfListEntry;
}

// A dialog whose drop-down list a list entry dialog searches and extends.
class TListHolder {
public:
    virtual ~TListHolder() = default;
    virtual QComboBox* ExtendedList() = 0;
};

// The twin dialogs that add a word to one of the settings' lists (positions, units): a text that
// the caller's list already holds is refused; a new one is stored in options.ini and appended to
// the caller's list, selected.
class TfListEntry : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString caption;
        QString prompt;
        QSize client;
        QString section;
        QString alreadyThere;
    };
    // New items go to `param`'s options.ini.
    TfListEntry(const Setup& setup, TParam& param, QWidget* parent = nullptr);
    ~TfListEntry() override;

    // Shows the dialog modally for the dialog whose list it extends.
    int ShowFor(TListHolder& holder);
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfListEntry> ui;
    Setup setup_;
    TParam& param_;
    TListHolder* holder_ = nullptr;
};
