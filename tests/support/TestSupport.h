#pragma once

#include "support/OwnSeller.h"

#include <sys/types.h>

#include "register/OrderSummary.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "windows/Modal.h"
#include "windows/uError.h"

#include <QString>
#include <QWidget>
#include <QStringList>
#include <functional>
#include <QTemporaryDir>
#include <QVector>

#include <memory>
#include <mutex>
#include <utility>

namespace office {
class Office;
}
class TDataBase;
class TRegister;

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class QAbstractItemView;

namespace testing_support {

// The program's own texts that tests look for.
namespace texts {
inline const QString kInputError = QStringLiteral("Ошибка при вводе данных. Проверьте правильность вводимых данных");
inline const QString kCopyOpenNotice =
    QStringLiteral("Вероятно копия базы данных уже открыта. Закройте все копии и откройте программу заново");
inline const QString kStartNotice =
    QStringLiteral("Настройки программы не ицилизированны. Правильная работа программы не возможна");
}  // namespace texts
using namespace texts;

// A file's text as the program's INI files hold it (Windows-1251); "<no file>" when there is none.
QString FileText(const QString& path);

// A data folder as the program lays out a new one from what the build ships: the default
// settings, and the empty register and the two templates in documents/.
void LayOutProgramFolder(const QString& folder);

// One private headless office per test program, started on first use and ended when the
// program ends.
std::shared_ptr<office::Office> SharedOffice();
void EndSharedOffice();

// Office processes started by this test program (recognised by their profile folder).
int OwnOfficeProcessCount();
// The process ids of the offices that the program with process id `pid` started.
QList<qint64> OfficeProcessesOf(qint64 pid);

// The "Заказы" entries as texts, one an entry, to compare.
QStringList SummaryTexts(const QVector<TOrderSummary>& Entries);

// The empty register made by the build.
QString EmptyRegister();

// A catalogue entry with these fields, the unit "шт.", the rest empty.
QStringList CatalogueEntry(const QString& Article, const QString& Name, const QString& Price);

// A temporary folder holding a copy of the empty register.
struct RegisterCopy {
    RegisterCopy();
    QTemporaryDir dir;
    QString path;
};

// A run with the default settings whose register is a fresh copy of the empty one, opened on the
// shared office; its papers are made on the shared office too.
struct ScopedSession {
    ScopedSession();
    TDataBase& db();
    TRegister& reg() { return *session.Register(); }
    TParam& param() { return session.Settings(); }
    RegisterCopy copy;
    TSession session;
};

// Notices said from the register's worker thread, read from the test's.
struct Notices {
    std::mutex mutex;
    QStringList texts;
    std::function<void(const QString&)> sink()
    {
        return [this](const QString& text) {
            std::lock_guard<std::mutex> lock(mutex);
            texts << text;
        };
    }
    QStringList said()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return texts;
    }
    // Waits, bounded, until `n` notices were said; the retry that says them falls due by itself.
    bool waitFor(int n, int ms);
};

// Acts in the modal windows that the code under test opens, one script a window, in order; each
// script gets the window while it is shown and clicks in it as a person would. A window for which
// no script is left fails the test; so does a script never used.
struct ModalScripts {
    ModalScripts();
    ~ModalScripts();
    ModalScripts& then(std::function<void(QDialog&)> script)
    {
        scripts << std::move(script);
        return *this;
    }
    QVector<std::function<void(QDialog&)>> scripts;
    QStringList shown;  // the captions of the windows shown
    TModalRunner previous;
};

// Answers the questions asked while it lives, in order, and records them.
struct Answers {
    Answers(std::initializer_list<TAnswer> answers);
    ~Answers();
    QVector<TAnswer> answers;
    QStringList asked;
    QVector<bool> cancelOffered;
    QVector<TAnswer> defaults;
    TQuestionSink previous;
};

// Controls of a window, found by their names as a person would see them.
QWidget* FindControl(QWidget& window, const char* name);
template <class T = QWidget>
T* child(QWidget& window, const char* name)
{
    return qobject_cast<T*>(FindControl(window, name));
}
void click(QWidget& window, const char* name);
// A list as a person sees it: the texts of its rows; the row chosen (selected and current), its
// text ("" for none); choosing a row as a click does (-1: none).
QStringList RowTexts(QAbstractItemView* list);
int ChosenRow(QAbstractItemView* list);
QString ChosenText(QAbstractItemView* list);
void ChooseRow(QAbstractItemView* list, int row);
void type(QWidget& window, const char* name, const QString& text);

// A small tmpfs of its own, mounted over a temporary folder while it lives (tests of a full or
// read-only disk). Mounting needs root: `skipReason` says why there is none, for GTEST_SKIP.
struct SmallDisk {
    explicit SmallDisk(const char* size);
    ~SmallDisk();
    bool mounted() const { return mounted_; }
    // Makes the disk read-only; false when the system refused.
    bool makeReadOnly();
    bool makeWritable();
    // A copy of the empty register on the disk; gives its path.
    QString putEmptyRegister();
    // Fills what room is left with a file of its own; removing it (free()) gives the room back.
    void fill();
    void free();
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    QString skipReason;

private:
    QByteArray size_;
    bool mounted_ = false;
    bool readOnlyLayer_ = false;
};

// A file or folder made unchangeable (chattr +i) while it lives: not even root may replace,
// rename or delete it, or add to the folder. Needs root and a file system that knows the flag:
// `skipReason` says why not, for GTEST_SKIP.
struct Unchangeable {
    // appendOnly (chattr +a): it may grow, but not be cut, replaced or renamed.
    explicit Unchangeable(const QString& path, bool appendOnly = false);
    ~Unchangeable() { release(); }
    // Takes the flag away again (the manager set the file right).
    void release();
    QString path;
    QString skipReason;
    bool set = false;
    int flag = 0;
};

// The controls of a shown window whose text does not fit them: labels and buttons narrower than
// their text, entry fields and lists narrower than the text they hold. Each as "name: text".
QStringList ClippedTexts(QWidget& window);

// Saves a picture of a window when ORDERDESK_SCREENSHOTS names a folder.
void Screenshot(QWidget& window, const QString& name);

// Records every box shown through ShowInfo and ShowError while it lives.
struct MessageRecorder {
    MessageRecorder();
    ~MessageRecorder();
    QVector<std::pair<TMessageKind, QString>> boxes;
    TMessageSink previous;
};


// Waits until a stopped process (Id > 0), or every process of a group (Id < 0), has stopped in
// all its threads: a signal's stop takes effect a moment after kill() returns, and a call made
// in that moment may still be answered. False when it did not within TimeoutMs (or nothing of
// that id runs).
bool WaitStopped(pid_t Id, int TimeoutMs = 10000);

// Asks Done every StepMs until it says yes or BoundMs passed; gives its last answer. Events: the
// thread's events are handled meanwhile (a window's timers, queued calls), else it sleeps. The bound
// is a guard against a hang, never the moment the test waits for.
bool WaitUntil(const std::function<bool()>& Done, int BoundMs, int StepMs = 20, bool Events = false);

// A stand-in for a program the program starts (the mail program): a shell script of that body.
void WriteScript(const QString& Path, const QString& Body);

// Four orders saved as a manager saves them, one of them saved again, for the sales report; the
// sums are worked out by hand where it is tested.
void SaleDay(TRegister& Register);

}  // namespace testing_support
