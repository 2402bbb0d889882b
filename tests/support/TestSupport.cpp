#include "orders/uOrder.h"
#include "support/TestSupport.h"
#include <QThread>
#include <QElapsedTimer>

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "office/Office.h"
#include "platform/Cp1251.h"
#include "platform/DataFolder.h"
#include "office/OfficeProcess.h"
#include "catalogue/Catalogue.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/workbook/uDataBase.h"
#include "session/uParam.h"

#include <QCoreApplication>
#include <QDir>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>
#include <QFile>

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/mount.h>
#include <cerrno>
#include <cstring>

namespace testing_support {

namespace {
// Returns a reference so that SharedOffice and EndSharedOffice replace or clear the same pointer,
// which starts out empty.
std::shared_ptr<office::Office>& shared()
{
    static std::shared_ptr<office::Office> office;
    return office;
}
}  // namespace

std::shared_ptr<office::Office> SharedOffice()
{
    // An office that has stopped, say because a test killed it, is replaced here; whoever holds
    // the old pointer keeps the old object.
    if (!shared() || !shared()->isRunning())
        shared() = office::Office::start();
    return shared();
}

void EndSharedOffice()
{
    // Asks shared() and not SharedOffice(), which would start an office just to end it. shutdown
    // comes first because reset drops one reference, and a holder elsewhere may keep the object
    // alive.
    if (shared())
        shared()->shutdown();
    shared().reset();
}

QList<qint64> OfficeProcessesOf(qint64 program)
{
    // The closing dash keeps program 12 from matching the profile folder of program 123.
    const QByteArray marker = QByteArray(office::OfficeProcess::profilePrefix()) + QByteArray::number(program) + "-";
    QList<qint64> found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        // Folders of /proc without a cmdline, and processes gone since the listing, fail to open
        // and are passed over.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker))
            found << pid.toLongLong();
    }
    return found;
}

int OwnOfficeProcessCount() { return OfficeProcessesOf(::getpid()).size(); }

// The size is kept because a remount passes it again. When mounting fails, dir is still an
// ordinary folder, so a test has to look at mounted() or skipReason before it relies on the limit.
SmallDisk::SmallDisk(const char* size) : size_(QByteArray("size=") + size)
{
    if (::geteuid() != 0) {
        skipReason = "mounting a small tmpfs needs root";
        return;
    }
    if (::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, size_.constData()) != 0) {
        skipReason = QString("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk()
{
    // Both mounts sit on the same path, so the first call takes off the read-only layer and the
    // second the tmpfs. MNT_DETACH lets them go even while a file there is open.
    if (readOnlyLayer_)
        ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    if (mounted_)
        ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
}

bool SmallDisk::makeReadOnly()
{
    if (!mounted_)
        return false;
    const QByteArray at = QFile::encodeName(dir.path());
    if (::mount("tmpfs", at.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, size_.constData()) == 0)
        return true;
    // A file open for writing (an office holding a workbook) keeps the disk from turning
    // read-only: a read-only layer over the folder does the same for every new write.
    if (::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    // Linux ignores MS_RDONLY when a bind mount is made, so the flag needs this second call. If it
    // is refused, the layer is taken off again and the disk is as it was.
    if (::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount2(at.constData(), MNT_DETACH);
        return false;
    }
    readOnlyLayer_ = true;
    return true;
}

bool SmallDisk::makeWritable()
{
    if (!mounted_)
        return false;
    const QByteArray at = QFile::encodeName(dir.path());
    // Undo the way that was used: a layer is taken off, while a remounted disk is remounted
    // without MS_RDONLY.
    if (readOnlyLayer_) {
        readOnlyLayer_ = false;
        return ::umount2(at.constData(), MNT_DETACH) == 0;
    }
    return ::mount("tmpfs", at.constData(), "tmpfs", MS_REMOUNT, size_.constData()) == 0;
}

QString SmallDisk::putEmptyRegister()
{
    const QString path = dir.filePath("база_данных.xls");
    if (!QFile::copy(EmptyRegister(), path))
        ADD_FAILURE() << "cannot copy the empty register to " << path.toStdString();
    // QFile::copy carries the source's permissions over, so the copy is made writable whatever the
    // built file allows.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Needs a mounted disk, since the loop ends when room runs out. A second call appends to the same
// filler file and so takes up room freed in between.
void SmallDisk::fill()
{
    QFile filler(dir.filePath("filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray block(1024, 'x');
    // The flush sends each block out of QFile's buffer; without it a write could succeed on a disk
    // that is already full.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

void SmallDisk::free() { QFile::remove(dir.filePath("filler")); }

QString FileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? fromCp1251(f.readAll()) : QString("<no file>");
}

void LayOutProgramFolder(const QString& folder)
{
    // What the build ships for a new data folder, laid out as the program lays out its own.
    PrepareDataFolder(folder, QDir::cleanPath(QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/.."));
}

QStringList SummaryTexts(const QVector<TOrderSummary>& entries)
{
    QStringList out;
    // The four texts go in with one arg call, so a "%4" in a buyer's name is not mistaken for the
    // place of the code.
    for (const TOrderSummary& o : entries)
        out << QString("%1|%2|%3|%4|%5|%6|%7")
                   .arg(o.Number, o.Date, o.Buyer, o.Code)
                   .arg(o.Lines)
                   .arg(o.Total)
                   .arg(o.TotalKnown);
    return out;
}

bool Notices::waitFor(int n, int ms)
{
    // Sleeps between looks and handles no events of this thread. said() locks for each look alone,
    // so the worker can add a notice in between.
    return WaitUntil([&] { return said().size() >= n; }, ms, 50);
}

QString EmptyRegister() { return QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/база_данных.xls"; }

RegisterCopy::RegisterCopy() : path(dir.filePath("база_данных.xls"))
{
    if (!QFile::copy(EmptyRegister(), path))
        ADD_FAILURE() << "cannot copy the empty register to " << path.toStdString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// copy is declared before session, so the folder exists when the session is built on it and is
// removed after the session has ended.
ScopedSession::ScopedSession() : session(copy.dir.path())
{
    // The default settings, read as at a start, with the register on the shared office.
    session.Settings().ResetToDefaults();
    UseOwnSeller(copy.dir.path());
    session.Settings().LoadSettings();
    session.UseRegister(std::make_unique<TWorkbookRegister>(std::make_unique<TDataBase>(copy.path, SharedOffice())));
    session.SetDocumentsOffice(SharedOffice());
}

// The cast is unchecked and holds because the constructor gave the session a TWorkbookRegister; a
// test that puts in another kind of register must not call this.
TDataBase& ScopedSession::db() { return static_cast<TWorkbookRegister&>(*session.Register()).DataBase(); }

ModalScripts::ModalScripts()
{
    previous = SetModalRunner([this](QDialog& dialog) {
        if (scripts.isEmpty()) {
            ADD_FAILURE() << "an unexpected window: " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        // Taken off the list before it runs, so a second window opened from inside the script gets
        // the next script.
        auto script = scripts.takeFirst();
        shown << dialog.windowTitle();
        // Set beforehand, so a script that merely hides the window yields Rejected and not a
        // result left from an earlier showing.
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        script(dialog);
        // A window the script left open is closed as by its close box.
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    });
}

ModalScripts::~ModalScripts()
{
    EXPECT_TRUE(scripts.isEmpty()) << scripts.size() << " window(s) expected but not shown";
    // The runner captured this, so it has to be replaced before the object is gone.
    SetModalRunner(std::move(previous));
}

Answers::Answers(std::initializer_list<TAnswer> given) : answers(given)
{
    previous = SetQuestionSink([this](const QString& text, bool withCancel, TAnswer defaultAnswer) {
        // Recorded before the check for a remaining answer, so asked, cancelOffered and defaults
        // keep equal lengths and include an unexpected question.
        asked << text;
        cancelOffered << withCancel;
        defaults << defaultAnswer;
        if (answers.isEmpty()) {
            ADD_FAILURE() << "an unexpected question: " << text.toStdString();
            return TAnswer::Cancel;
        }
        return answers.takeFirst();
    });
}

Answers::~Answers()
{
    EXPECT_TRUE(answers.isEmpty()) << answers.size() << " answer(s) not asked for";
    SetQuestionSink(std::move(previous));
}

QWidget* FindControl(QWidget& window, const char* name)
{
    // Searches all levels of children, hidden controls included. A missing name fails the test and
    // gives nullptr; child also gives nullptr for a control of another class, but without a
    // failure of its own.
    QWidget* found = window.findChild<QWidget*>(name);
    if (!found)
        ADD_FAILURE() << "no control " << name << " in " << window.objectName().toStdString();
    return found;
}

QStringList ClippedTexts(QWidget& window)
{
    QStringList clipped;
    // Hidden controls are skipped, so the window must be shown before it is measured. Both text
    // and room are in pixels.
    auto check = [&](QWidget* w, const QString& text, int room) {
        if (!w->isVisible() || text.isEmpty())
            return;
        if (w->fontMetrics().horizontalAdvance(text) > room)
            clipped << w->objectName() + ": " + text;
    };
    for (QLabel* l : window.findChildren<QLabel*>())
        if (!l->wordWrap())
            check(l, l->text(), l->contentsRect().width());
    // The & marks a shortcut and is not drawn. A button 120 wide leaves 112: a text of 112 fits,
    // one of 113 is reported.
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        check(b, b->text().remove('&'), b->width() - 8);
    // Editable combo boxes and spin boxes hold a line edit of their own, which is left out here; a
    // combo's texts are checked item by item below.
    for (QLineEdit* e : window.findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
            check(e, e->text(), e->width() - 10);
    for (QComboBox* c : window.findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i)
            check(c, c->itemText(i), std::max(c->width() - 30, c->view()->minimumWidth() - 24));
    // An item has the wider of the closed box and the open list: a box of 200 and a list of at
    // least 260 give max(170, 236) = 236.
    return clipped;
}

namespace {
bool setFlag(const QString& path, int flag, bool on, int& error)
{
    // Reading rights are enough for the flag calls and also work on a folder or on a file already
    // immutable, where opening for writing is refused. O_NONBLOCK keeps a pipe from blocking the
    // open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return false;
    }
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Changes one bit of the flags just read, so the others the file carries survive.
        flags = on ? (flags | flag) : (flags & ~flag);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // Saved before close, which may overwrite errno.
    error = ok ? 0 : errno;
    ::close(fd);
    return ok;
}
}  // namespace

Unchangeable::Unchangeable(const QString& p, bool appendOnly)
    : path(p), flag(appendOnly ? FS_APPEND_FL : FS_IMMUTABLE_FL)
{
    int error = 0;
    set = setFlag(path, flag, true, error);
    if (!set)
        skipReason = QString("chattr on %1 refused: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

void Unchangeable::release()
{
    int error = 0;
    // The check lets a test release early and the destructor call this again without effect. The
    // flag must be off before the folder around it is deleted, so declare this object after its
    // temporary folder.
    if (set)
        setFlag(path, flag, false, error);
    set = false;
}

// Qt's click() does nothing on a disabled button, so a test sees no effect there, as a person
// would.
void click(QWidget& window, const char* name) { child<QPushButton>(window, name)->click(); }

QStringList RowTexts(QAbstractItemView* list)
{
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts << list->model()->index(row, 0).data().toString();
    return texts;
}

int ChosenRow(QAbstractItemView* list)
{
    const QModelIndex current = list->currentIndex();
    // Qt keeps the current row apart from the selection: after the selection is cleared a row can
    // still be current, and that counts as none chosen.
    return current.isValid() && list->selectionModel()->isSelected(current) ? current.row() : -1;
}

QString ChosenText(QAbstractItemView* list)
{
    const int row = ChosenRow(list);
    return row < 0 ? QString() : list->model()->index(row, 0).data().toString();
}

void ChooseRow(QAbstractItemView* list, int row)
{
    // Row -1 or one past the end gives an invalid index, which leads to clear(), dropping both the
    // selection and the current row.
    const QModelIndex at = list->model()->index(row, 0);
    if (at.isValid())
        list->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    else
        list->selectionModel()->clear();
}

// setText replaces the whole text and emits textChanged but not textEdited, so code listening for
// the latter does not react.
void type(QWidget& window, const char* name, const QString& text) { child<QLineEdit>(window, name)->setText(text); }

void Screenshot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("ORDERDESK_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.grab().save(folder + "/" + name + ".png");
}

MessageRecorder::MessageRecorder()
{
    previous = SetMessageSink([this](TMessageKind kind, const QString& text) { boxes.push_back({kind, text}); });
}

MessageRecorder::~MessageRecorder() { SetMessageSink(std::move(previous)); }

// Four orders, sums worked out by hand. A of 10.12.2026 is saved, then saved again without its
// chimney and with two boilers: it counts once, as saved last. B is another manager's (number 3).
// D is of last year.
//   A  10.12.2026  manager 7  ООО Тепло    ZT-20 × 2 × 48,500                 =  97,000
//   B  05.12.2026  manager 3  ИП Семёнов   BR-1 × 1 × 30,000, ZT-20 × 1 × 48,500 =  78,500
//   C  20.11.2026  manager 7  ООО Тепло    ZT-20 × 1 × 48,500                 =  48,500
//   D  03.01.2025  manager 7  ООО Старый   X × 1 × 1,000                      =   1,000
void SaleDay(TRegister& reg)
{
    TOrder a;
    a.AddProduct("ZT-20", "Котёл Zota 20", "20 кВт", "нет", 1, "шт.", 48500, 0, "Россия");
    a.AddProduct("KZ-1", "Дымоход", "", "нет", 2, "м", 1200, 0, "Россия");
    a.Save(reg, "ООО Тепло", QDate(2026, 12, 10), 7);
    // Products count from 0: 1 is the chimney added second, 0 the boiler changed next.
    a.ClearProduct(1);
    a.SetProduct(0, "ZT-20", "Котёл Zota 20", "20 кВт", "нет", 2, "шт.", 48500, 0, "Россия");
    a.Save(reg, "ООО Тепло", QDate(2026, 12, 10), 7);
    TOrder b;
    b.AddProduct("BR-1", "Горелка", "", "нет", 1, "шт.", 30000, 0, "");
    // The same article in lower case: it joins the other ZT-20 sales only where case is ignored.
    b.AddProduct("zt-20", "Котёл Zota 20", "20 кВт", "нет", 1, "шт.", 48500, 0, "Россия");
    b.Save(reg, "ИП Семёнов", QDate(2026, 12, 5), 3);
    TOrder c;
    c.AddProduct("ZT-20", "Котёл Zota 20", "20 кВт", "нет", 1, "шт.", 48500, 0, "Россия");
    c.Save(reg, "ООО Тепло", QDate(2026, 11, 20), 7);
    TOrder d;
    d.AddProduct("X", "Старый товар", "", "нет", 1, "шт.", 1000, 0, "");
    d.Save(reg, "ООО Старый", QDate(2025, 1, 3), 7);
}


namespace {
// The state and process group of a /proc/<pid>/stat or task stat file; false when unreadable.
bool statOf(const QString& path, char& state, qint64& group)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = f.readAll();
    // The name in brackets may itself hold spaces or brackets, so the fields are counted from the
    // last one. In "42 (a b) T 1 40" they are T, 1 and 40: state at 0, group at 2.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 3 || fields[0].isEmpty())
        return false;
    state = fields[0][0];
    group = fields[2].toLongLong();
    return true;
}

// Every thread of the process has stopped.
bool wholeStopped(const QString& pid)
{
    const QStringList tasks = QDir("/proc/" + pid + "/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        char state = 0;
        qint64 group = 0;
        // A thread whose stat cannot be read does not count against the process, as it may have
        // ended since the listing.
        if (statOf("/proc/" + pid + "/task/" + task + "/stat", state, group) && state != 'T' && state != 't')
            return false;
    }
    // No threads listed means the process is gone, which is not the same as stopped.
    return !tasks.isEmpty();
}
}  // namespace

bool WaitStopped(pid_t Id, int TimeoutMs)
{
    return WaitUntil(
        [&] {
            // Gathered anew at each look, so a process that joins the group while waiting is
            // counted too.
            QStringList pids;
            if (Id > 0) {
                pids << QString::number(Id);
            } else {
                for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    char state = 0;
                    qint64 group = 0;
                    // Names that are not numbers turn into 0 and drop out. An Id of -40 matches
                    // the processes whose group is 40.
                    if (entry.toLongLong() > 0 && statOf("/proc/" + entry + "/stat", state, group) && group == -Id)
                        pids << entry;
                }
            }
            // With no process found the answer is no, so an id that does not run ends in a timeout
            // and not in success.
            bool all = !pids.isEmpty();
            for (const QString& pid : pids)
                all = all && wholeStopped(pid);
            return all;
        },
        TimeoutMs, 10);
}

bool WaitUntil(const std::function<bool()>& Done, int BoundMs, int StepMs, bool Events)
{
    QElapsedTimer waited;
    waited.start();
    while (!Done()) {
        // Checked after Done, so a condition that already holds passes even with a bound of 0.
        // With a bound of 100 and sleeps of 30, Done is asked at about 0, 30, 60, 90 and 120
        // before giving up.
        if (waited.elapsed() >= BoundMs)
            return false;
        // StepMs limits how long events are handled and is no pause: the call returns once none
        // are pending, so Done is asked more often than when sleeping.
        if (Events)
            QCoreApplication::processEvents(QEventLoop::AllEvents, StepMs);
        else
            QThread::msleep(StepMs);
    }
    return true;
}

QStringList CatalogueEntry(const QString& Article, const QString& Name, const QString& Price)
{
    // Made at full width first, so the fields can be set by column number and the rest stay empty.
    QStringList row(catalogue::kColumns);
    row[catalogue::kArticle] = Article;
    row[catalogue::kName] = Name;
    row[catalogue::kMeasure] = "шт.";
    row[catalogue::kPrice] = Price;
    return row;
}

void WriteScript(const QString& path, const QString& body)
{
    QFile script(path);
    // On failure this returns from the helper alone; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    // Closed before anyone runs it, since Linux refuses to execute a file that is open for
    // writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace testing_support
