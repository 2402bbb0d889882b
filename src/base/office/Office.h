#pragma once

#include "office/OfficeError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <sys/types.h>

namespace office {

class Workbook;
class TextDocument;
struct OfficeCore;

// A LibreOffice process of our own and the UNO connection to it. Everything the rest of the
// program asks of the office goes through here, in plain Qt types; every UNO failure comes out
// as OfficeError. No call blocks for longer than the call bound: when the office does not
// answer in time it is ended and the call fails.
class Office {
public:
    struct Options {
        bool headless = true;
        int callTimeoutMs = 60000;
        // Written into the lock files of the documents a private office opens (who holds them).
        QString holder;
    };

    // Starts a private office and connects to it (a few seconds).
    static std::shared_ptr<Office> start(const Options& options);
    static std::shared_ptr<Office> start() { return start(Options{}); }
    // Connects to the office that serves `pipeName`, starting the manager's own office (default
    // profile, with windows) on that pipe when none answers. That office is never ended by us.
    static std::shared_ptr<Office> attachShared(const QString& pipeName, const Options& options);
    ~Office();

    // Closes the documents still open (without saving: their owners save first), asks the
    // office to end and ends its process group if it is still there a few seconds later.
    // Safe to call more than once.
    void shutdown();
    // The manager's own office that attachShared had to start: asks it to end when it holds no
    // document (nobody made a paper in it, or all were closed), so that no invisible office stays
    // behind; an office the manager had running, or one with documents, goes on. Never throws.
    void endIfUnused();
    // The office still serves us: not ended, not stopped for a hang, and its connection not
    // gone (the manager's own office closed by hand or crashed is seen without a call).
    bool isRunning() const;
    // How many documents the office has open.
    int documentCount();
    pid_t processGroup() const;
    void setCallTimeout(int ms);

    // Opens a workbook. DocumentInUseError when another office holds it; OfficeError when the
    // file is damaged or not a workbook.
    std::unique_ptr<Workbook> openWorkbook(const QString& path, bool hidden = true);
    // Opens a workbook only to read it (a price list): another program may hold it, the file may
    // be read-only. OfficeError when the file is damaged or not a workbook.
    std::unique_ptr<Workbook> readWorkbook(const QString& path);
    // A new empty workbook, hidden, to fill and store with saveCopyAs.
    std::unique_ptr<Workbook> newWorkbook();
    // A new untitled document made from a template, as the office does when it opens one.
    // Shown in a window unless hidden. OfficeError naming the file when it cannot be made.
    std::unique_ptr<Workbook> newWorkbookFromTemplate(const QString& path, bool hidden);
    std::unique_ptr<TextDocument> newTextFromTemplate(const QString& path, bool hidden);
    // Loads `source` and stores it as `target` with the office's export filter `filter`.
    void convert(const QString& source, const QString& target, const QString& filter);

    // When the office's lock beside `path` was left by an office on one of our private profiles,
    // removes it. Only call it while holding the program's own lock on `path`: then no running
    // copy of the program can own that office lock.
    static void removeStaleLock(const QString& path);
    // The office's lock file for `path`.
    static QString lockFilePath(const QString& path);
    // Who holds `path` according to the office's lock beside it ("Имя, компьютер host, с
    // 17.12.2026 10:15"); empty when there is no lock.
    static QString lockHolder(const QString& path);

private:
    explicit Office(std::shared_ptr<OfficeCore> core);
    std::shared_ptr<OfficeCore> core_;
    bool startedByUs_ = false;
};

// Raises OfficeError naming the file when there is no template at `path`; `kind` says which
// ("счёта", "договора").
void CheckTemplateExists(const QString& path, const QString& kind);

// An open spreadsheet document. Sheets, columns and rows count from 0 here.
class Workbook {
public:
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const QString& path() const { return path_; }
    int sheetCount();
    // The sheet's name; empty when there is no such sheet.
    QString sheetName(int sheet);
    // A new empty sheet named `name` at place `sheet`; those from there on move right.
    void insertSheet(int sheet, const QString& name);
    int maxRows();
    // The cell's displayed text; empty for an empty cell.
    QString cellText(int sheet, int column, int row);
    // The text is stored literally (never a formula, number or date); an empty text empties the
    // cell.
    void setCellText(int sheet, int column, int row, const QString& text);
    // Writes a block of literal texts in one call; rows[i][j] goes to (column + j, row + i).
    // Every row must have the same length.
    void setBlock(int sheet, int column, int row, const QVector<QStringList>& rows);
    // The displayed texts of a block in one call (more only for cells that hold numbers).
    QVector<QStringList> readBlock(int sheet, int column, int row, int columns, int rows);
    // The cells of a block as they hold them, in one call: texts as they are, numbers as
    // FormatGeneral writes them (whatever format the cell shows them in).
    QVector<QStringList> readValues(int sheet, int column, int row, int columns, int rows);
    // Columns and rows from the first cell to the end of the used area; {0, 0} for an empty sheet.
    struct Extent {
        int columns = 0;
        int rows = 0;
    };
    Extent usedExtent(int sheet);
    // Deletes `count` rows from `row` down; the rows below move up.
    void deleteRows(int sheet, int row, int count);
    // Stores the document in its own file and format: the office writes it beside the file, then
    // it takes the file's place whole. beforeReplace, when given, runs with the written copy's
    // path just before that (the register notes the coming file in its journal); what it raises
    // stops the store. Raises OfficeError with the cause in words (no rights, no space, a file
    // that cannot be changed).
    void save(const std::function<void(const QString& staged)>& beforeReplace = {});
    void close();
    void setVisible(bool visible);
    // Stores a copy in the format the name's ending says (.xls, .xlsx or .ods), replacing a
    // file of that name; the document's own file is left as it was. OfficeError for another
    // ending.
    void saveCopyAs(const QString& path);
    // The endings saveCopyAs knows.
    static bool CanSaveAs(const QString& path);

    // Replaces `what` (any letter case) with `with` in every cell of the sheet that contains it,
    // one cell at a time, keeping the result a literal text. Gives the number of cells changed.
    int replaceInCells(int sheet, const QString& what, const QString& with);
    // Inserts `count` rows at `row` in columns firstColumn..lastColumn: everything in those
    // columns from `row` down moves down. Checks that it really moved.
    void insertRows(int sheet, int row, int count, int firstColumn, int lastColumn);
    // A thin continuous line on every side of every cell of the range.
    void setAllBorders(int sheet, int column, int row, int lastColumn, int lastRow);
    void merge(int sheet, int column, int row, int lastColumn, int lastRow);
    // Bold characters in the range, and its columns as wide as their texts.
    void setBold(int sheet, int column, int row, int lastColumn, int lastRow);
    // The range's texts that read as numbers (ParseReal) become numbers; the others stay texts.
    void textsToNumbers(int sheet, int column, int row, int lastColumn, int lastRow);
    // Long texts in the range wrap inside their cells instead of being cut.
    void setWrapped(int sheet, int column, int row, int lastColumn, int lastRow);
    // A row's height, in hundredths of a millimetre.
    void setRowHeight(int sheet, int row, int height);
    // Rows row..lastRow grow where a wrapped cell's text (a merged one's too, which the office
    // does not size) needs more lines than the row's height gives, judged from the text's length,
    // its font and the cell's width; no row shrinks. Cells spanning several rows are left alone.
    void fitWrappedRows(int sheet, int row, int lastRow, int lastColumn);
    // The range shows its numbers in this format, a code of the Russian locale ("# ##0,00"; dates
    // in the English letters, "DD.MM.YYYY").
    void setNumberFormat(int sheet, int column, int row, int lastColumn, int lastRow, const QString& code);
    // Rows row..lastRow are printed again at the top of every page.
    void repeatRowsOnEveryPage(int sheet, int row, int lastRow);
    // Copies contents and formats (merges included) of a range to another place.
    void copyRange(int sheet, int column, int row, int lastColumn, int lastRow, int toColumn, int toRow);
    // Writes a block of values in one call: a QString as literal text, a number as a number,
    // a null QVariant leaves the cell empty.
    void setValues(int sheet, int column, int row, const QVector<QVariantList>& rows);

    // For checks of what was made.
    struct CellInfo {
        bool isNumber = false;
        double number = 0;
        QString text;
        bool merged = false;  // the cell starts a merged range
        int mergedColumns = 1;
        bool borderTop = false, borderBottom = false, borderLeft = false, borderRight = false;
    };
    CellInfo cellInfo(int sheet, int column, int row);
    void exportPdf(const QString& path);
    // The row (from 0) of the first cell of the sheet that holds Marker; none when no cell does.
    std::optional<int> rowOf(int sheet, const QString& marker);
    // Puts the picture in the image file at the first cell of the sheet that holds Marker (its
    // text removed), anchored to that cell, SizeMm square; false when no cell holds it.
    bool placePicture(int sheet, const QString& marker, const QString& imagePath, int sizeMm);
    // The first cell of the sheet that holds Marker loses it, and with `line` gets a line along
    // its bottom (a place to sign, level with the other signature lines); false when no cell
    // holds it.
    bool replaceWithLine(int sheet, const QString& marker, bool line);
    // Puts the picture at imagePath over the sheet's cells, at that place and size.
    void stampAcross(int sheet, const QString& imagePath, int leftMm, int topMm, int widthMm, int heightMm);

private:
    // A block's cells as texts; numbers as their values (values) or as the cells show them.
    QVector<QStringList> readCells(int sheet, int column, int row, int columns, int rows, bool values);
    friend class Office;
    struct Doc;
    Workbook(std::shared_ptr<OfficeCore> core, std::unique_ptr<Doc> doc, const QString& path);
    std::shared_ptr<OfficeCore> core_;
    std::unique_ptr<Doc> doc_;
    QString path_;
};

// An open text document (a contract).
class TextDocument {
public:
    ~TextDocument();
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    const QString& path() const { return path_; }
    // Replaces every occurrence of `what` (literal, any letter case) wherever it stands: body,
    // tables, headers, footers and frames. Gives the number replaced.
    int replaceAll(const QString& what, const QString& with);
    // How often `what` occurs, with the same reach; a regular expression when regex is set.
    int count(const QString& what, bool regex = false);
    // A table row with `marker` in one of its cells stands for one line: it becomes one row per
    // entry of `lines`, in order, each with the entry's keys replaced by their values in the
    // row's cell texts; the rows keep the row's formatting. With no lines the row goes. Every
    // such row of every table is filled; gives how many were found.
    using Fields = QVector<std::pair<QString, QString>>;
    int fillRepeatedRows(const QString& marker, const QVector<Fields>& lines);
    // The texts of the cells of every table, row by row: tables[t][r][c].
    QVector<QVector<QStringList>> tableTexts();
    void exportPdf(const QString& path);
    // Puts the picture at imagePath over the text of the first page, at that place and size.
    void stampAcross(const QString& imagePath, int leftMm, int topMm, int widthMm, int heightMm);
    void close();

private:
    friend class Office;
    struct Doc;
    TextDocument(std::shared_ptr<OfficeCore> core, std::unique_ptr<Doc> doc, const QString& path);
    std::shared_ptr<OfficeCore> core_;
    std::unique_ptr<Doc> doc_;
    QString path_;
};

}  // namespace office
