#pragma once

#include "document_generation/uDocuments.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class TParam;
class TRegister;
class TWorker;
class TWorkerThread;
namespace office {
class Office;
}

// One run of the program: the settings, the register they name, the manager, and the office the
// papers are made in. The program makes one and hands it to its main window; every window gets
// from it what it needs.
class TSession {
public:
    // ProgramFolder: where options.ini and company.ini are (the running program's folder unless
    // given). DocumentsVisible: the papers are shown in the manager's own office (a display is
    // there) rather than made in a private headless one.
    explicit TSession(const QString& ProgramFolder = QString(), bool DocumentsVisible = false);
    // Ends the run (see End); a failure to store the register is lost here.
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    TParam& Settings() { return *param_; }
    // The register; null until it has opened (and after a failed opening).
    TRegister* Register() { return register_.get(); }
    // The manager; null until the register has opened, as after a failed start.
    TWorker* Manager() { return worker_.get(); }

    // Reads the settings and opens the register on this thread. Raises AppError with the cause,
    // naming the file, at the first step that fails; the reason also stays in the settings'
    // LastError.
    void Load();
    // The same, with the register opened on the session's office thread: `done` runs on the
    // thread of `context` when the opening has ended, with the reason if it failed and whether
    // another copy of the program holds the register. Reading the settings happens now and
    // raises as Load does.
    using OpenedHandler = std::function<void(const QString& Error, bool CopyOpen)>;
    void BeginLoad(QObject* Context, OpenedHandler Done);
    bool RegisterOpening() const;

    // The last opening found the register's file damaged and left it as it was.
    bool RegisterDamaged() const { return damaged_; }
    // A good copy of the register's file is kept beside it (the last store that read back whole).
    bool GoodCopyKept() const;
    // Puts the good copy in the register's place before it is opened again; the damaged file
    // stays beside it under the name given back. Raises AppError with the cause.
    QString RestoreRegister();
    // The next openings only read the register (a damaged file, as the office reads it); every
    // change is refused.
    void OpenReadOnly() { readOnly_ = true; }
    bool ReadOnly() const { return readOnly_; }

    // What the register has to say or ask of the manager while the program runs, on the thread
    // of `Context`: a failure of the background store (and its end), and, at the opening, whether
    // to apply a journal left by a killed run to a workbook that changed since. Set before the
    // register opens. Without a question the journal is applied.
    using NoticeHandler = std::function<void(const QString& Text)>;
    using QuestionHandler = std::function<bool(const QString& Question)>;
    // Waiting: what the opening says while it waits for a closing copy of the program to finish
    // its last store.
    void SetRegisterEvents(QObject* Context, NoticeHandler Notice, QuestionHandler Ask, NoticeHandler Waiting = {});
    // Where a line for the manager's memo goes (what a paper left out, and why); called on the
    // windows' thread. None: nothing is noted.
    void SetMemo(NoticeHandler Memo) { memo_ = std::move(Memo); }
    // Opens the seller's settings for the manager (the main window's settings dialog); none: the
    // windows cannot.
    std::function<void()> OpenSellerSettings;
    // What the start did to the data folder (templates renewed or kept), for the memo.
    QStringList StartNotes;
    void Note(const QString& Text)
    {
        if (memo_)
            memo_(Text);
    }

    // A register opened elsewhere (tests, tools): the session owns it from now on and makes the
    // manager from the settings.
    void UseRegister(std::unique_ptr<TRegister> Register);
    // The manager's name or number changed in the settings: the manager follows.
    void ManagerChanged();

    // The office the papers are made in. It starts behind the window when the register opens (so
    // that the first paper answers like the later ones), or when first asked for; tests put
    // their own.
    std::shared_ptr<office::Office> DocumentsOffice();
    void SetDocumentsOffice(std::shared_ptr<office::Office> Office);
    TPaperSources Papers();

    // Stores and closes the register and ends the offices of the run (the manager's own office
    // goes on with the papers). Raises AppError when the register could not be stored; the rest
    // is ended all the same. Safe to call more than once.
    void End();

private:
    struct Opening;
    struct Warmup;
    struct Asking;
    // How the register, opened on the office thread, asks its question on the context's thread.
    std::function<bool(const QString&)> AskFromOfficeThread();
    // Takes the papers' office that the office thread started, waiting for it if need be.
    void TakeWarmedUpOffice();
    // Both settings files, and that they name a register; the reason kept in LastError.
    void ReadSettings();
    void TakeOpened();
    // Starting: what is said goes with the start's notes, which the main window shows once the
    // register is open.
    void MakeManager(bool Starting = false);

    std::unique_ptr<TParam> param_;
    bool documentsVisible_;
    bool readOnly_ = false;
    bool damaged_ = false;
    std::unique_ptr<TRegister> register_;
    std::unique_ptr<TWorker> worker_;
    std::shared_ptr<office::Office> documentsOffice_;
    bool ownsDocumentsOffice_ = false;  // one put here from outside is its owner's to end
    std::shared_ptr<Opening> opening_;
    std::shared_ptr<Warmup> warmup_;
    QObject* eventsContext_ = nullptr;
    NoticeHandler notice_;
    NoticeHandler waiting_;
    NoticeHandler memo_;
    QuestionHandler ask_;
    std::shared_ptr<Asking> asking_;
    // Gone with the session: an opening's answer that arrives after it is dropped.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    // Last member: an office started from this thread would be ended with it.
    std::unique_ptr<TWorkerThread> officeThread_;
};
