/*
 * Loads a supplier's price list into the catalogue in four steps: read the file on a pool thread,
 * find the heading row, let the manager confirm which column holds which field, then write the
 * prepared entries to the register. The reading thread hands back a Read, which ReadWithProgress
 * turns into rows, nothing for a cancel, or an AppError thrown on the calling thread. The preview
 * dialog keeps the layout being confirmed in layout_ and replaces it only with a choice that
 * passed its checks. The register is not written to before the last step, so stopping earlier
 * leaves it untouched.
 */
#include "windows/PriceListLoad.h"

#include "orders/OrderCatalogue.h"
#include "platform/AppError.h"
#include "register/Register.h"
#include "session/Session.h"
#include "session/uWorker.h"
#include "windows/ErrorBoundary.h"
#include "windows/Modal.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>


namespace {

constexpr int kPreviewRows = 12;

QString noHeadings(const QString& file)
{
    return QString("В прайс-листе «%1» не найдена строка заголовков. Нужны столбцы «Наименование» (или «Товар») "
                   "и «Цена»; можно также «Артикул», «Ед.», «Мощность», «Бункер», «Производитель».")
        .arg(QFileInfo(file).fileName());
}

// What the reading thread ends with: the rows, or why there are none (stopped: the manager
// cancelled it).
struct Read {
    QVector<QStringList> rows;
    QString error;
    bool stopped = false;
};

}  // namespace

TfPriceListPreview::TfPriceListPreview(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Загрузить прайс-лист");
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel("Проверьте, что содержит каждый столбец: выберите поле над столбцом или «—», "
                            "чтобы его не брать.",
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    table_ = new QTableWidget(this);
    table_->setObjectName("Preview");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* load = buttons->addButton("Загрузить", QDialogButtonBox::AcceptRole);
    load->setObjectName("bLoad");
    buttons->addButton("Отмена", QDialogButtonBox::RejectRole)->setObjectName("bCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ConnectGuarded(load, this, &TfPriceListPreview::LoadClick);
    SetupResizableWindow(this, QSize(780, 400));
}

// Needs a layout whose heading row was found, since Rows is indexed with it. Gives the layout as
// the manager left it, or nothing when he closed the dialog without loading.
std::optional<price_list::TLayout> TfPriceListPreview::Confirm(const QString& File, const QVector<QStringList>& Rows,
                                                                const price_list::TLayout& Found)
{
    setWindowTitle("Загрузить прайс-лист — " + QFileInfo(File).fileName());
    layout_ = Found;
    const int first = Found.headingRow + 1;
    // With the headings in row index 2 of 20 rows, first is 3, 17 rows remain and 12 are shown.
    // Headings in the last row leave 0 rows, and the table then has just the row of field choices.
    const int shown = std::min<int>(kPreviewRows, std::max<int>(0, Rows.size() - first));
    const int columns = static_cast<int>(Found.fieldOfColumn.size());
    table_->clear();
    table_->setColumnCount(columns);
    table_->setRowCount(shown + 1);
    QStringList headings;
    for (int c = 0; c < columns; ++c)
        headings << Rows[Found.headingRow].value(c);
    table_->setHorizontalHeaderLabels(headings);
    QStringList rowNumbers{"Поле"};
    // Numbers rows as a person counts them in the file: index 3 is labelled 4.
    for (int r = 0; r < shown; ++r)
        rowNumbers << QString::number(first + r + 1);
    table_->setVerticalHeaderLabels(rowNumbers);
    fields_.clear();
    for (int c = 0; c < columns; ++c) {
        auto* field = new QComboBox(table_);
        field->setObjectName(QString("field%1").arg(c));
        // The item data is the field's number, with -1 for a column not taken. LoadClick reads
        // this data back, so the order of the items does not matter.
        field->addItem("—", -1);
        for (int f = 0; f < catalogue::kChanged; ++f)
            field->addItem(catalogue::Headings().value(f), f);
        field->setCurrentIndex(field->findData(Found.fieldOfColumn[c]));
        table_->setCellWidget(0, c, field);
        fields_ << field;
        // Table row 0 holds the field choices, so data row r goes to r + 1. A row shorter than the
        // headings gives empty cells.
        for (int r = 0; r < shown; ++r)
            table_->setItem(r + 1, c, new QTableWidgetItem(Rows[first + r].value(c)));
    }
    table_->resizeColumnsToContents();
    if (ShowModal(*this) != QDialog::Accepted)
        return std::nullopt;
    return layout_;
}

void TfPriceListPreview::LoadClick()
{
    // Works on a copy, so a refused choice leaves layout_ as it was and the dialog open for
    // correcting.
    price_list::TLayout chosen = layout_;
    for (int c = 0; c < fields_.size(); ++c)
        chosen.fieldOfColumn[c] = fields_[c]->currentData().toInt();
    // Compares each column with those before it. Columns set to -1 are exempt, as several may be
    // left out at once.
    for (int c = 0; c < chosen.fieldOfColumn.size(); ++c)
        for (int d = 0; d < c; ++d)
            if (chosen.fieldOfColumn[c] >= 0 && chosen.fieldOfColumn[c] == chosen.fieldOfColumn[d]) {
                ShowInfo(QString("Поле «%1» выбрано для двух столбцов. Оставьте его над одним.")
                             .arg(catalogue::Headings().value(chosen.fieldOfColumn[c])));
                return;
            }
    if (!chosen.Usable()) {
        ShowInfo("Выберите столбец с наименованием товара и столбец с ценой.");
        return;
    }
    layout_ = chosen;
    accept();
}

// Keeps the window alive in a local event loop while the file is read elsewhere. Gives nothing
// when the manager cancels, and throws AppError when the reading fails.
std::optional<QVector<QStringList>> ReadWithProgress(QWidget* Parent, TSession& Session, const QString& File)
{
    // A .csv is read without an office; the others in the office the papers are made in.
    const bool needsOffice = QFileInfo(File).suffix().compare("csv", Qt::CaseInsensitive) != 0;
    std::shared_ptr<office::Office> office = needsOffice ? Session.DocumentsOffice() : nullptr;
    // Read on a thread of the pool, its progress in parts of a thousand (a 50 MB file counts its
    // characters past what an int holds), a cancel heard at its next block.
    QFuture<Read> reading = QtConcurrent::run([office, File](QPromise<Read>& promise) {
        promise.setProgressRange(0, 1000);
        Read read;
        try {
            read.rows = price_list::ReadFile(File, office, [&](qint64 at, qint64 total) {
                if (total > 0)
                    promise.setProgressValue(static_cast<int>(at * 1000 / total));
                return !promise.isCanceled();
            });
        } catch (const price_list::Cancelled&) {
            read.stopped = true;
        } catch (const AppError& e) {
            // Errors cross the thread as text and are thrown again by the waiting side, where the
            // caller can catch them.
            read.error = e.text();
        } catch (const std::exception& e) {
            read.error = QString("Не удалось прочитать прайс-лист «%1»: %2").arg(File, e.what());
        }
        promise.addResult(std::move(read));
    });

    // The range 0 to 0 shows a busy bar until the first progress value arrives and sets the real
    // maximum.
    QProgressDialog progress("Чтение прайс-листа " + QFileInfo(File).fileName() + "…", "Отмена", 0, 0, Parent);
    progress.setObjectName("PriceListProgress");
    progress.setWindowTitle("Загрузить прайс-лист");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setValue(0);
    QEventLoop wait;
    QFutureWatcher<Read> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, &progress, [&](int value) {
        progress.setMaximum(1000);
        progress.setValue(value);
    });
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &wait, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &wait, &QEventLoop::quit);
    // The future is set after the connections, so that no signal from the watcher is missed.
    watcher.setFuture(reading);
    if (!reading.isFinished())
        wait.exec();
    // Both the end of the reading and a cancel leave the loop, and this tells them apart. If the
    // reading finished just as the manager cancelled, its rows are used.
    if (!reading.isFinished()) {
        // Stopped: the reading ends at its next block (or when the office has opened the file)
        // and its rows are dropped.
        reading.cancel();
        return std::nullopt;
    }
    Read read = reading.takeResult();
    if (read.stopped)
        return std::nullopt;
    if (!read.error.isEmpty())
        throw AppError(read.error);
    return std::move(read.rows);
}

bool LoadPriceList(QWidget* Parent, TSession& Session, const QString& File)
{
    const std::optional<QVector<QStringList>> rows = ReadWithProgress(Parent, Session, File);
    if (!rows)
        return false;
    const price_list::TLayout found = price_list::FindLayout(*rows);
    if (found.headingRow < 0) {
        ShowInfo(noHeadings(File));
        return false;
    }
    TfPriceListPreview preview(Parent);
    const std::optional<price_list::TLayout> layout = preview.Confirm(File, *rows, found);
    if (!layout)
        return false;
    TRegister& reg = *Session.Register();
    // Compares the rows with the current catalogue under the confirmed layout, and gives the
    // entries to store with a summary for the manager.
    const price_list::TLoad load =
        price_list::Prepare(*rows, *layout, reg.Catalogue(), CatalogueNow(), QString::number(Session.Manager()->Number));
    reg.PutProducts(load.entries);
    ShowInfo("Прайс-лист «" + QFileInfo(File).fileName() + "» загружен: " + load.summary + ".");
    // A list that brings no entries to store still shows its summary, but gives false, like a
    // cancelled load.
    return !load.entries.isEmpty();
}
