/*
 * Opens, creates, edits and stores spreadsheets in the office through its UNO interfaces. The
 * Office methods load a document, make sure it is a spreadsheet and wrap it in a Workbook, whose
 * Doc holds the references the other methods share. Work on the document runs inside
 * core_->call(), which gets the name of the work and a path. Sheets, columns and rows count from
 * 0, and last columns and rows are included in a range. Edits stay in the office's memory until
 * save(), saveCopyAs() or exportPdf() writes them; after close() the sheet lookup refuses further
 * work.
 */
#include "office/OfficeCore.h"
#include "platform/Formats.h"
#include "platform/FileReplace.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <QFileInfo>

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/TableBorder2.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>

#include <algorithm>

namespace office {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// Two references to the same office document: the general one serves closing, storing and drawing,
// the spreadsheet one serves the sheets. close() clears both together, so they are either both set
// or both empty.
struct Workbook::Doc {
    Reference<css::lang::XComponent> component;
    Reference<css::sheet::XSpreadsheetDocument> spreadsheet;
    // 0 means not asked yet; maxRows() fills it on first use.
    int maxRows = 0;

    // Looks the sheet up anew each time, so an index means the sheet's present position, also
    // after insertSheet() has shifted the others. Throws Refusal for a closed workbook or a bad
    // index, with numbers as people count them: index 5 in a book of 3 sheets is reported as sheet
    // 6 of 3.
    Reference<css::sheet::XSpreadsheet> sheet(int index) const
    {
        if (!spreadsheet.is())
            throw Refusal{"книга уже закрыта."};
        Reference<css::container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY_THROW);
        if (index < 0 || index >= sheets->getCount())
            throw Refusal{QString("в книге нет листа %1 (листов в ней %2).").arg(index + 1).arg(sheets->getCount())};
        return Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(index), UNO_QUERY_THROW);
    }
};

namespace {

// The last cell of the used area (A1 for an empty sheet).
css::table::CellRangeAddress usedAreaEnd(const Reference<css::sheet::XSpreadsheet>& sheet)
{
    // The cursor starts as the whole sheet. The false argument makes it jump to the last used cell
    // instead of stretching to it, so the start and the end of the returned address are that one
    // cell.
    Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
    Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
    return Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
}

QString cellString(const Reference<css::sheet::XSpreadsheet>& sheet, int column, int row)
{
    // The text interface gives what the cell shows, so a number or a date comes back with its
    // number format applied.
    Reference<css::text::XText> text(sheet->getCellByPosition(column, row), UNO_QUERY_THROW);
    return toQ(text->getString());
}

// Raised inside a call, so the error names the work and the file.
void checkCell(int column, int row)
{
    // Only the lower bounds are checked here; the upper ones are left to the office. The message
    // counts from 1, so column -1 is reported as column 0.
    if (column < 0 || row < 0)
        throw Refusal{QString("нет ячейки в столбце %1, строке %2.").arg(column + 1).arg(row + 1)};
}

}  // namespace

// Opens a workbook for editing. The result can be saved back to its own file, so a document the
// office could open only for reading is turned down here, before any work is put into it.
std::unique_ptr<Workbook> Office::openWorkbook(const QString& path, bool hidden)
{
    // Checked before the office is asked, so a missing file gets a plain message of its own and
    // not the one about a damaged file.
    if (!QFileInfo(path).isFile())
        throw OfficeError(QString("Файл не найден: «%1».").arg(path));
    return core_->call("Открытие книги", path, [&] {
        Reference<css::lang::XComponent> component = core_->load(path, hidden, false);
        // No document came back: the file may be held by someone else or be unreadable. The lock
        // is looked at first, because a named holder is the more exact answer.
        if (!component.is()) {
            const QString holder = Office::lockHolder(path);
            if (!holder.isEmpty())
                throw DocumentInUseError(QString("Книга «%1» открыта в офисе: её держит %2.").arg(path, holder));
            throw Refusal{"файл повреждён или не является книгой электронной таблицы."};
        }
        // No Workbook owns the document yet, so each refusal below has to close it first, or it
        // would stay open in the office.
        auto closeIt = [&] { OfficeCore::closeDocument(component); };
        // A plain query leaves the reference empty for a text document or another kind, which the
        // next check turns into a refusal; the throwing query would raise a UNO exception instead.
        Reference<css::sheet::XSpreadsheetDocument> spreadsheet(component, UNO_QUERY);
        if (!spreadsheet.is()) {
            closeIt();
            throw Refusal{"файл не является книгой электронной таблицы."};
        }
        // Another office holds the file: it would let us read, but every save would fail.
        Reference<css::frame::XStorable> storable(component, UNO_QUERY_THROW);
        if (storable->isReadonly()) {
            closeIt();
            const QString holder = Office::lockHolder(path);
            throw DocumentInUseError(QString("Книга «%1» уже открыта в другой программе%2.")
                                         .arg(path, holder.isEmpty() ? QString() : ": её держит " + holder));
        }
        auto doc = std::make_unique<Workbook::Doc>();
        doc->component = component;
        doc->spreadsheet = spreadsheet;
        return std::unique_ptr<Workbook>(new Workbook(core_, std::move(doc), path));
    });
}

Workbook::Workbook(std::shared_ptr<OfficeCore> core, std::unique_ptr<Doc> doc, const QString& path)
    : core_(std::move(core)), doc_(std::move(doc)), path_(path)
{
}

// Defined here because deleting Doc needs its full type, which the header does not have. Dropping
// the references does not close the document in the office: close() does that.
Workbook::~Workbook() = default;

int Workbook::sheetCount()
{
    return core_->call("Чтение книги", path_, [&] {
        return static_cast<int>(Reference<css::container::XIndexAccess>(doc_->spreadsheet->getSheets(), UNO_QUERY_THROW)
                                    ->getCount());
    });
}

// A position outside the book gives a null string and no error, unlike the methods that go through
// Doc::sheet().
QString Workbook::sheetName(int sheet)
{
    return core_->call("Чтение книги", path_, [&] {
        Reference<css::container::XIndexAccess> sheets(doc_->spreadsheet->getSheets(), UNO_QUERY_THROW);
        if (sheet < 0 || sheet >= sheets->getCount())
            return QString();
        return toQ(Reference<css::container::XNamed>(sheets->getByIndex(sheet), UNO_QUERY_THROW)->getName());
    });
}

// The new sheet takes the given position and the sheets from there on move one to the right, so
// indexes kept from before the call have to be raised by one.
void Workbook::insertSheet(int sheet, const QString& name)
{
    core_->call("Запись в книгу", path_, [&] {
        doc_->spreadsheet->getSheets()->insertNewByName(toO(name), static_cast<sal_Int16>(sheet));
    });
}

// The height of the sheet's grid, not of its filled part. It is asked from the first sheet once
// and kept, since the sheets of a document share one grid size; a grid always has rows, so 0 can
// stand for "not asked".
int Workbook::maxRows()
{
    if (doc_->maxRows == 0) {
        doc_->maxRows = core_->call("Чтение книги", path_, [&] {
            Reference<css::table::XColumnRowRange> range(doc_->sheet(0), UNO_QUERY_THROW);
            return static_cast<int>(range->getRows()->getCount());
        });
    }
    return doc_->maxRows;
}

// The text as the sheet shows it; see readValues() for numbers free of their display format.
QString Workbook::cellText(int sheet, int column, int row)
{
    return core_->call("Чтение ячейки", path_, [&] {
        checkCell(column, row);
        return cellString(doc_->sheet(sheet), column, row);
    });
}

void Workbook::setCellText(int sheet, int column, int row, const QString& text)
{
    core_->call("Запись в ячейку", path_, [&] {
        checkCell(column, row);
        auto cell = doc_->sheet(sheet)->getCellByPosition(column, row);
        // An empty text clears the cell. The flags name only kinds of content, so borders, fonts,
        // number format and notes stay.
        if (text.isEmpty()) {
            using namespace css::sheet::CellFlags;
            Reference<css::sheet::XSheetOperation>(cell, UNO_QUERY_THROW)
                ->clearContents(VALUE | DATETIME | STRING | FORMULA);
        } else {
            // XText::setString stores the text as it is; assigning a formula or a value would not.
            Reference<css::text::XText>(cell, UNO_QUERY_THROW)->setString(toO(text));
        }
    });
}

// Writes a rectangle of texts in one call to the office instead of one call per cell. The first
// row sets the width, and a row of another length stops the write before the office is asked, so
// the sheet is never left half filled.
void Workbook::setBlock(int sheet, int column, int row, const QVector<QStringList>& rows)
{
    if (rows.isEmpty() || rows.front().isEmpty())
        return;
    const int width = rows.front().size();
    Sequence<Sequence<Any>> data(rows.size());
    auto* out = data.getArray();
    for (int r = 0; r < rows.size(); ++r) {
        // This runs outside core_->call(), so the message has to be given its context by hand.
        if (rows[r].size() != width)
            throw OfficeError(OfficeCore::context("Запись в книгу", path_) + ": строки блока разной длины.");
        Sequence<Any> line(width);
        auto* cells = line.getArray();
        for (int c = 0; c < width; ++c)
            cells[c] <<= toO(rows[r][c]);
        out[r] = line;
    }
    // setDataArray() demands a range of exactly the size of the data. Two rows of three texts at
    // column 1, row 4 need columns 1 to 3 and rows 4 to 5, that is B5:D6; hence the -1 in both
    // ends.
    core_->call("Запись в книгу", path_, [&] {
        checkCell(column, row);
        auto range = doc_->sheet(sheet)->getCellRangeByPosition(column, row, column + width - 1, row + rows.size() - 1);
        // Strings in a data array are stored as text input: no formula, number or date is made of them.
        Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
    });
}

// Reads a rectangle in one call and turns each cell into text. With values set, numbers go through
// FormatGeneral(); otherwise they come as the sheet shows them. For 0.5 in a cell formatted as
// whole percent, the first way formats the number 0.5 and the second gives "50%". A zero or
// negative size gives an empty result without asking the office.
QVector<QStringList> Workbook::readCells(int sheet, int column, int row, int columns, int rows, bool values)
{
    QVector<QStringList> result;
    if (columns <= 0 || rows <= 0)
        return result;
    core_->call("Чтение книги", path_, [&] {
        checkCell(column, row);
        auto s = doc_->sheet(sheet);
        auto range = s->getCellRangeByPosition(column, row, column + columns - 1, row + rows - 1);
        // The data array holds results, not formulas: a formula cell arrives as the text or number
        // it works out to.
        const Sequence<Sequence<Any>> data =
            Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
        result.reserve(data.getLength());
        for (int r = 0; r < data.getLength(); ++r) {
            // A cell without a value still adds a null string, so the columns of the line stay in
            // step with those of the sheet.
            QStringList line;
            line.reserve(data[r].getLength());
            for (int c = 0; c < data[r].getLength(); ++c) {
                rtl::OUString text;
                double number = 0;
                // Text is tried first, so digits stored as text come back unchanged in both modes.
                // Only numbers that need their shown form cost one more request to the office
                // each.
                if (data[r][c] >>= text)
                    line << toQ(text);
                else if (values && (data[r][c] >>= number))
                    line << FormatGeneral(number);
                else if (data[r][c].hasValue())
                    // A number or date: the register wants it as the sheet shows it.
                    line << cellString(s, column + c, row + r);
                else
                    line << QString();
            }
            result << line;
        }
    });
    return result;
}

// For cells as a person sees them, with dates and numbers in their display format.
QVector<QStringList> Workbook::readBlock(int sheet, int column, int row, int columns, int rows)
{
    return readCells(sheet, column, row, columns, rows, false);
}

// For numbers that are to be worked with further, whatever format their cells have. Dates are
// numbers in the office, so they too come as plain numbers here.
QVector<QStringList> Workbook::readValues(int sheet, int column, int row, int columns, int rows)
{
    return readCells(sheet, column, row, columns, rows, true);
}

// Gives sizes, not indexes: with D10 as the last used cell the end is column 3, row 9, and the
// extent is 4 columns by 10 rows.
Workbook::Extent Workbook::usedExtent(int sheet)
{
    return core_->call("Чтение книги", path_, [&] {
        auto s = doc_->sheet(sheet);
        const auto end = usedAreaEnd(s);
        Extent extent{end.EndColumn + 1, end.EndRow + 1};
        // The end of the used area is A1 both for an empty sheet and for one with only A1 filled.
        // The type of A1 tells them apart, and an empty sheet gets the default Extent.
        if (extent.columns == 1 && extent.rows == 1 &&
            s->getCellByPosition(0, 0)->getType() == css::table::CellContentType_EMPTY)
            extent = Extent{};
        return extent;
    });
}

// The rows below move up by count, so several separate deletions should go from the bottom up to
// keep the remaining indexes right. A count below 1 deletes nothing.
void Workbook::deleteRows(int sheet, int row, int count)
{
    core_->call("Удаление строк", path_, [&] {
        checkCell(0, row);
        if (count < 1)
            return;
        Reference<css::table::XColumnRowRange>(doc_->sheet(sheet), UNO_QUERY_THROW)->getRows()->removeByIndex(row, count);
    });
}

// May be called again: the second call finds no document and returns. The references are cleared
// only after the office has closed the document, so if that call throws, the workbook still has
// them and close() can be repeated.
void Workbook::close()
{
    if (!doc_->component.is())
        return;
    core_->call("Закрытие книги", path_, [&] { OfficeCore::closeDocument(doc_->component); });
    doc_->component.clear();
    doc_->spreadsheet.clear();
}

// Shows or hides the window of a document that is already loaded. A document without a controller
// or a window has nothing to show, and the call then does nothing.
void Workbook::setVisible(bool visible)
{
    core_->call("Показ книги", path_, [&] {
        Reference<css::frame::XModel> model(doc_->component, UNO_QUERY_THROW);
        auto controller = model->getCurrentController();
        if (!controller.is())
            return;
        auto window = controller->getFrame()->getContainerWindow();
        if (window.is())
            window->setVisible(visible);
    });
}

}  // namespace office

// ---------------------------------------------------------------- documents made from templates

namespace office {

// Opens a workbook just for reading. Because it is loaded read-only, there is no check for another
// holder as in openWorkbook(): a file open elsewhere can still be read. Macros in the file are not
// run.
std::unique_ptr<Workbook> Office::readWorkbook(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw OfficeError(QString("Файл не найден: «%1».").arg(path));
    return core_->call("Открытие книги", path, [&] {
        Reference<css::frame::XComponentLoader> loader(core_->desktop, UNO_QUERY_THROW);
        const css::beans::PropertyValue args[] = {
            prop("Hidden", Any(true)),
            prop("ReadOnly", Any(true)),
            prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        };
        // "_blank" gives the document a frame of its own, so it does not take the place of one
        // already open. The 3 is the length of args and has to change with it.
        Reference<css::lang::XComponent> component = loader->loadComponentFromURL(
            toO(fileUrl(path)), "_blank", 0, css::uno::Sequence<css::beans::PropertyValue>(args, 3));
        Reference<css::sheet::XSpreadsheetDocument> spreadsheet(component, UNO_QUERY);
        if (!spreadsheet.is()) {
            OfficeCore::closeDocument(component);
            throw Refusal{"файл повреждён или не является книгой электронной таблицы."};
        }
        auto doc = std::make_unique<Workbook::Doc>();
        doc->component = component;
        doc->spreadsheet = spreadsheet;
        return std::unique_ptr<Workbook>(new Workbook(core_, std::move(doc), path));
    });
}

// Starts an empty, hidden spreadsheet. It has no file, so its path is empty; saveCopyAs() and
// exportPdf() take a target path of their own and suit it.
std::unique_ptr<Workbook> Office::newWorkbook()
{
    return core_->call("Создание книги", QString(), [&] {
        Reference<css::frame::XComponentLoader> loader(core_->desktop, UNO_QUERY_THROW);
        const css::beans::PropertyValue args[] = {prop("Hidden", Any(true))};
        Reference<css::lang::XComponent> component = loader->loadComponentFromURL(
            "private:factory/scalc", "_blank", 0, css::uno::Sequence<css::beans::PropertyValue>(args, 1));
        auto doc = std::make_unique<Workbook::Doc>();
        doc->component = component;
        doc->spreadsheet.set(component, UNO_QUERY_THROW);
        return std::unique_ptr<Workbook>(new Workbook(core_, std::move(doc), QString()));
    });
}

// Makes a new document from a template. The Workbook keeps the template's path, which its messages
// name and save() writes to, so a filled document belongs in another file, through saveCopyAs() or
// exportPdf().
std::unique_ptr<Workbook> Office::newWorkbookFromTemplate(const QString& path, bool hidden)
{
    // The test passed in accepts spreadsheets only, which is what the throwing query below relies
    // on.
    auto component = core_->fromTemplate(path, hidden, "счёта", [](const Reference<css::lang::XComponent>& c) {
        return Reference<css::sheet::XSpreadsheetDocument>(c, UNO_QUERY).is();
    });
    auto doc = std::make_unique<Workbook::Doc>();
    doc->component = component;
    doc->spreadsheet.set(component, UNO_QUERY_THROW);
    return std::unique_ptr<Workbook>(new Workbook(core_, std::move(doc), path));
}

namespace {

// Both corners belong to the range, so a single cell has equal start and end values.
css::table::CellRangeAddress rangeAddress(int sheet, int column, int row, int lastColumn, int lastRow)
{
    css::table::CellRangeAddress a;
    a.Sheet = static_cast<sal_Int16>(sheet);
    a.StartColumn = column;
    a.StartRow = row;
    a.EndColumn = lastColumn;
    a.EndRow = lastRow;
    return a;
}

void setBool(const Reference<css::beans::XPropertySet>& props, const char* name, bool value)
{
    props->setPropertyValue(rtl::OUString::createFromAscii(name), Any(value));
}

// A search of a sheet's cells for a plain text, in any letter case, inside longer texts too.
Reference<css::util::XSearchDescriptor> textSearch(const Reference<css::util::XSearchable>& searchable,
                                                   const QString& text)
{
    // The descriptor comes from the sheet being searched and is handed back to its findAll() or
    // findFirst(). With regular expressions off, brackets, dots and stars in a marker stand for
    // themselves.
    auto descriptor = searchable->createSearchDescriptor();
    descriptor->setSearchString(toO(text));
    Reference<css::beans::XPropertySet> props(descriptor, UNO_QUERY_THROW);
    setBool(props, "SearchCaseSensitive", false);
    setBool(props, "SearchWords", false);
    setBool(props, "SearchRegularExpression", false);
    return descriptor;
}

}  // namespace

// Replaces a text wherever it occurs in the cells of a sheet, in any letter case. Returns the
// number of cells changed, not of occurrences: two matches in one cell count as 1.
int Workbook::replaceInCells(int sheet, const QString& what, const QString& with)
{
    return core_->call("Замена в книге", path_, [&] {
        auto s = doc_->sheet(sheet);
        Reference<css::util::XSearchable> searchable(s, UNO_QUERY_THROW);
        auto descriptor = textSearch(searchable, what);
        // The matches are gathered before the first change, so a replacement that contains the
        // searched text itself is not found and replaced again.
        Reference<css::container::XIndexAccess> found = searchable->findAll(descriptor);
        int changed = 0;
        if (!found.is())
            return changed;
        // The office's own replace-all would read each changed cell as typed input (a number, a
        // formula, a date); writing the new text into the cell keeps it as it is.
        for (sal_Int32 i = 0; i < found->getCount(); ++i) {
            Reference<css::table::XCellRange> range(found->getByIndex(i), UNO_QUERY_THROW);
            // A match may be a range of several cells, so its size is taken from its address and
            // its cells are visited by positions relative to its corner.
            const auto a = Reference<css::sheet::XCellRangeAddressable>(range, UNO_QUERY_THROW)->getRangeAddress();
            for (sal_Int32 r = 0; r <= a.EndRow - a.StartRow; ++r)
                for (sal_Int32 c = 0; c <= a.EndColumn - a.StartColumn; ++c) {
                    Reference<css::text::XText> cell(range->getCellByPosition(c, r), UNO_QUERY_THROW);
                    // The shown text decides: a cell whose shown text lacks the words is left
                    // alone and not counted. A changed cell ends up holding text, even if it held
                    // a number or a formula before.
                    QString text = toQ(cell->getString());
                    if (!text.contains(what, Qt::CaseInsensitive))
                        continue;
                    cell->setString(toO(text.replace(what, with, Qt::CaseInsensitive)));
                    ++changed;
                }
        }
        return changed;
    });
}

// Puts count empty rows in at row, moving down only the cells between firstColumn and lastColumn,
// so that whatever stands beside them keeps its place. Whole rows are moved where that makes no
// difference, or where the partial move did not happen.
void Workbook::insertRows(int sheet, int row, int count, int firstColumn, int lastColumn)
{
    if (count < 1)
        return;
    core_->call("Вставка строк", path_, [&] {
        auto s = doc_->sheet(sheet);
        const auto end = usedAreaEnd(s);
        Reference<css::table::XColumnRowRange> rows(s, UNO_QUERY_THROW);
        if (firstColumn == 0 && end.EndColumn <= lastColumn) {
            // Nothing stands right of the columns: whole rows move the same cells, and the office
            // never refuses them.
            rows->getRows()->insertByIndex(row, count);
            return;
        }
        // A partial insert is silently refused when it would split a merged area below: compare
        // the block below before and after, and fall back to whole rows.
        const int below = std::max(0, static_cast<int>(end.EndRow) - row + 1);
        // Reads the used cells from a given row down as one block of fixed height. With the used
        // area ending at row 20 and an insert at row 10, below is 11 and block(10) covers rows 10
        // to 20; with nothing below, the block is empty.
        auto block = [&](int top) {
            if (below == 0)
                return Sequence<Sequence<Any>>();
            auto range = s->getCellRangeByPosition(firstColumn, top, lastColumn, top + below - 1);
            return Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
        };
        // Has to be read before the insert, as it is what the moved cells are compared with.
        const auto before = block(row);
        Reference<css::sheet::XCellRangeMovement>(s, UNO_QUERY_THROW)
            ->insertCells(rangeAddress(sheet, firstColumn, row, lastColumn, row + count - 1),
                          css::sheet::CellInsertMode_DOWN);
        // After a successful insert of 2 rows, the cells from rows 10 to 20 stand in rows 12 to
        // 22, so block(12) equals the earlier block(10). If they differ, the cells did not move,
        // and whole rows are inserted, which also shifts the cells beside the columns.
        if (below > 0 && block(row + count) != before)
            rows->getRows()->insertByIndex(row, count);
    });
}

// Draws a thin black line around each cell of a range, along its edges and between its cells.
void Workbook::setAllBorders(int sheet, int column, int row, int lastColumn, int lastRow)
{
    core_->call("Рамки ячеек", path_, [&] {
        css::table::BorderLine2 line;
        line.Color = 0;
        line.LineStyle = css::table::BorderLineStyle::SOLID;
        line.LineWidth = 18;  // 0.5 pt: a thin line
        // Widths are in hundredths of a millimetre: 0.5 pt at 35.28 per point is 17.64, rounded to
        // 18.
        line.OuterLineWidth = 18;
        css::table::TableBorder2 border;
        border.TopLine = border.BottomLine = border.LeftLine = border.RightLine = line;
        // These two are the lines between the cells; the four above are only the outer edge of the
        // whole range.
        border.HorizontalLine = border.VerticalLine = line;
        // Only the lines flagged valid are applied, the inner ones included.
        border.IsTopLineValid = border.IsBottomLineValid = border.IsLeftLineValid = border.IsRightLineValid = true;
        border.IsHorizontalLineValid = border.IsVerticalLineValid = true;
        auto range = doc_->sheet(sheet)->getCellRangeByPosition(column, row, lastColumn, lastRow);
        Reference<css::beans::XPropertySet>(range, UNO_QUERY_THROW)->setPropertyValue("TableBorder2", Any(border));
    });
}

// Makes the cells bold and then refits their columns, because bold text is wider and might no
// longer fit. The refit concerns whole columns, so other rows feel it too.
void Workbook::setBold(int sheet, int column, int row, int lastColumn, int lastRow)
{
    core_->call("Оформление ячеек", path_, [&] {
        auto s = doc_->sheet(sheet);
        auto range = s->getCellRangeByPosition(column, row, lastColumn, lastRow);
        Reference<css::beans::XPropertySet>(range, UNO_QUERY_THROW)
            ->setPropertyValue("CharWeight", Any(css::awt::FontWeight::BOLD));
        // A range in row 0 is enough to reach the columns. The fit comes after the weight is set,
        // so that it takes the bold letters into account.
        Reference<css::table::XColumnRowRange> columns(s->getCellRangeByPosition(column, 0, lastColumn, 0),
                                                       UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet>(columns->getColumns(), UNO_QUERY_THROW)
            ->setPropertyValue("OptimalWidth", Any(true));
    });
}

// Turns digits stored as text into real numbers, so that they can be summed and formatted. The
// whole range is read, changed in memory and written back. Since the array holds results, a
// formula inside the range would be replaced by its result: use it on plain data only.
void Workbook::textsToNumbers(int sheet, int column, int row, int lastColumn, int lastRow)
{
    core_->call("Запись в книгу", path_, [&] {
        auto range = doc_->sheet(sheet)->getCellRangeByPosition(column, row, lastColumn, lastRow);
        Reference<css::sheet::XCellRangeData> data(range, UNO_QUERY_THROW);
        Sequence<Sequence<Any>> cells = data->getDataArray();
        for (sal_Int32 r = 0; r < cells.getLength(); ++r) {
            Sequence<Any>& line = cells.getArray()[r];
            for (sal_Int32 c = 0; c < line.getLength(); ++c) {
                Any& cell = line.getArray()[c];
                rtl::OUString text;
                double number = 0;
                // Only a non-empty text that ParseReal() accepts becomes a number. Other texts,
                // and cells that are numbers already, go back as they came.
                if ((cell >>= text) && !text.isEmpty() && ParseReal(toQ(text), number))
                    cell <<= number;
            }
        }
        data->setDataArray(cells);
    });
}

// The true argument joins the range into one cell; false would split it again.
void Workbook::merge(int sheet, int column, int row, int lastColumn, int lastRow)
{
    core_->call("Объединение ячеек", path_, [&] {
        auto range = doc_->sheet(sheet)->getCellRangeByPosition(column, row, lastColumn, lastRow);
        Reference<css::util::XMergeable>(range, UNO_QUERY_THROW)->merge(true);
    });
}

// Sets only the wrapping flag. fitWrappedRows() looks at this flag, so it has to be called after
// this one.
void Workbook::setWrapped(int sheet, int column, int row, int lastColumn, int lastRow)
{
    core_->call("Перенос текста в ячейках", path_, [&] {
        auto range = doc_->sheet(sheet)->getCellRangeByPosition(column, row, lastColumn, lastRow);
        Reference<css::beans::XPropertySet>(range, UNO_QUERY_THROW)->setPropertyValue("IsTextWrapped", css::uno::Any(true));
    });
}

// The height is in hundredths of a millimetre: 1000 makes a row 10 mm high.
void Workbook::setRowHeight(int sheet, int row, int height)
{
    core_->call("Высота строки", path_, [&] {
        auto rows = Reference<css::table::XColumnRowRange>(doc_->sheet(sheet), UNO_QUERY_THROW)->getRows();
        Reference<css::beans::XPropertySet>(Reference<css::container::XIndexAccess>(rows, UNO_QUERY_THROW)->getByIndex(row),
                                            UNO_QUERY_THROW)
            ->setPropertyValue("Height", css::uno::Any(static_cast<sal_Int32>(height)));
    });
}

namespace {

// How many lines a text takes in a cell `width` wide (hundredths of a millimetre) at an average
// character width, words kept whole where they fit.
int wrappedLineCount(const QString& text, double width, double charWidth)
{
    // Characters that fit on one line, rounded down: a width of 3800 at 194.04 per character gives
    // 19. At least 1 is needed, because with 0 the loop that breaks long words would never end.
    const int perLine = std::max(1, int(width / charWidth));
    int lines = 0;
    for (const QString& paragraph : text.split('\n')) {
        int used = 0;
        // Starts at 1, so an empty paragraph still takes up a line.
        int count = 1;
        for (const QString& word : paragraph.split(' ', Qt::SkipEmptyParts)) {
            const int length = int(word.size());
            // The 1 is the space before the word. With 19 per line, words of 6, 2 and 9 letters
            // fill the line exactly (6+1+2+1+9 = 19), and a further word of 6 starts the second
            // line.
            if (used > 0 && used + 1 + length > perLine) {
                ++count;
                used = 0;
            }
            used += (used > 0 ? 1 : 0) + length;
            // With 19 per line, a word of 45 letters leaves 26, then 7, and adds two lines; the
            // next word continues after those 7 letters.
            while (used > perLine) {  // a word longer than the line breaks inside it
                ++count;
                used -= perLine;
            }
        }
        lines += count;
    }
    return lines;
}

}  // namespace

// Raises rows whose wrapped text needs more height, by estimating the lines from column widths and
// font size. It takes merged cells into account with the width of their whole area. Column widths
// and fonts should be final before the call, as the estimate is made once.
void Workbook::fitWrappedRows(int sheet, int row, int lastRow, int lastColumn)
{
    core_->call("Высота строк", path_, [&] {
        auto s = doc_->sheet(sheet);
        Reference<css::table::XColumnRowRange> grid(s, UNO_QUERY_THROW);
        Reference<css::container::XIndexAccess> columns(grid->getColumns(), UNO_QUERY_THROW);
        Reference<css::container::XIndexAccess> rows(grid->getRows(), UNO_QUERY_THROW);
        // Read once for all rows. Columns after lastColumn are not known here, which is why the
        // sum of widths below stops there.
        QVector<sal_Int32> widths(lastColumn + 1);
        for (int c = 0; c <= lastColumn; ++c)
            Reference<css::beans::XPropertySet>(columns->getByIndex(c), UNO_QUERY_THROW)->getPropertyValue("Width") >>=
                widths[c];
        const Sequence<Sequence<Any>> data =
            Reference<css::sheet::XCellRangeData>(s->getCellRangeByPosition(0, row, lastColumn, lastRow), UNO_QUERY_THROW)
                ->getDataArray();
        for (int r = 0; r < data.getLength(); ++r) {
            sal_Int32 needed = 0;
            for (int c = 0; c < data[r].getLength(); ++c) {
                rtl::OUString text;
                // Only text is measured; numbers and empty cells do not add height.
                if (!(data[r][c] >>= text) || text.isEmpty())
                    continue;
                Reference<css::beans::XPropertySet> cell(s->getCellByPosition(c, row + r), UNO_QUERY_THROW);
                bool wrapped = false;
                cell->getPropertyValue("IsTextWrapped") >>= wrapped;
                if (!wrapped)
                    continue;
                // Collapsing to the merged area spreads the cursor from this one cell over the
                // area it belongs to; an unmerged cell stays as it is.
                Reference<css::sheet::XSheetCellCursor> cursor = s->createCursorByRange(
                    Reference<css::sheet::XSheetCellRange>(s->getCellRangeByPosition(c, row + r, c, row + r), UNO_QUERY_THROW));
                cursor->collapseToMergedArea();
                const auto a = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
                // An area over several rows shares its text among them, so no single row can be
                // given its height.
                if (a.EndRow > a.StartRow)
                    continue;
                double width = -200;  // the cell's inner margins
                for (int k = a.StartColumn; k <= a.EndColumn && k <= lastColumn; ++k)
                    width += widths[k];
                // Defaults that stay in force if a property gives no value.
                float points = 10, weight = css::awt::FontWeight::NORMAL;
                cell->getPropertyValue("CharHeight") >>= points;
                cell->getPropertyValue("CharWeight") >>= weight;
                const double em = points * 35.28;  // a point in hundredths of a millimetre
                // An average letter is taken as 0.55 of the font size, or 0.6 in bold. At 10 pt,
                // em is 352.8 and a normal letter 194.04 wide.
                const double charWidth = em * (weight > css::awt::FontWeight::NORMAL ? 0.6 : 0.55);
                // The margins can make the width of a narrow column negative; one character is
                // then the least it is counted as.
                const int lines = wrappedLineCount(toQ(text), std::max(width, charWidth), charWidth);
                // A line takes 1.2 of the font size, and 120 is added per cell. Two lines at 10 pt
                // need 2 × 352.8 × 1.2 + 120 = 966 after the fraction is dropped. The tallest cell
                // decides for the row.
                needed = std::max(needed, sal_Int32(lines * em * 1.2 + 120));
            }
            Reference<css::beans::XPropertySet> props(rows->getByIndex(row + r), UNO_QUERY_THROW);
            sal_Int32 height = 0;
            props->getPropertyValue("Height") >>= height;
            // Rows only grow: a height that already suffices, set by hand or by the office, is
            // kept.
            if (needed > height)
                props->setPropertyValue("Height", Any(needed));
        }
    });
}

// Changes how numbers are shown, not what the cells hold. Text that looks like a number is not
// affected, so textsToNumbers() has to turn it into numbers for the format to show.
void Workbook::setNumberFormat(int sheet, int column, int row, int lastColumn, int lastRow, const QString& code)
{
    core_->call("Формат чисел", path_, [&] {
        Reference<css::util::XNumberFormatsSupplier> supplier(doc_->component, UNO_QUERY_THROW);
        Reference<css::util::XNumberFormats> formats = supplier->getNumberFormats();
        // The code is read by the rules of this locale, where the decimal separator is a comma, so
        // code has to be written that way.
        const css::lang::Locale russian("ru", "RU", "");
        // A negative key means the document does not have this format yet. It is looked up first
        // because adding one that exists is an error; keys belong to this document and cannot be
        // carried to another.
        sal_Int32 key = formats->queryKey(toO(code), russian, false);
        if (key < 0)
            key = formats->addNew(toO(code), russian);
        auto range = doc_->sheet(sheet)->getCellRangeByPosition(column, row, lastColumn, lastRow);
        Reference<css::beans::XPropertySet>(range, UNO_QUERY_THROW)->setPropertyValue("NumberFormat", Any(key));
    });
}

// Marks rows as a table heading that is printed again at the top of further pages.
void Workbook::repeatRowsOnEveryPage(int sheet, int row, int lastRow)
{
    core_->call("Печать заголовка таблицы", path_, [&] {
        Reference<css::sheet::XPrintAreas> areas(doc_->sheet(sheet), UNO_QUERY_THROW);
        // Only the row numbers of the address matter for title rows; the columns are filled with
        // 0.
        areas->setTitleRows(rangeAddress(sheet, 0, row, 0, lastRow));
        areas->setPrintTitleRows(true);
    });
}

// Copies cells within one sheet, formatting and formulas included. The target is given by its
// upper left cell, since the size follows from the source; what stood there is overwritten, not
// moved away.
void Workbook::copyRange(int sheet, int column, int row, int lastColumn, int lastRow, int toColumn, int toRow)
{
    core_->call("Копирование ячеек", path_, [&] {
        css::table::CellAddress to;
        to.Sheet = static_cast<sal_Int16>(sheet);
        to.Column = toColumn;
        to.Row = toRow;
        Reference<css::sheet::XCellRangeMovement>(doc_->sheet(sheet), UNO_QUERY_THROW)
            ->copyRange(to, rangeAddress(sheet, column, row, lastColumn, lastRow));
    });
}

// Writes mixed texts and numbers in one call. The first row sets the width; unlike in setBlock(),
// a shorter row is filled up with empty cells and the surplus of a longer one is dropped.
void Workbook::setValues(int sheet, int column, int row, const QVector<QVariantList>& rows)
{
    if (rows.isEmpty() || rows.front().isEmpty())
        return;
    const int width = rows.front().size();
    Sequence<Sequence<Any>> data(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        Sequence<Any> line(width);
        for (int c = 0; c < width; ++c) {
            // value() gives an invalid QVariant past the end of the row, which ends up as an empty
            // text below.
            const QVariant& v = rows[r].value(c);
            if (v.typeId() == QMetaType::QString)
                line.getArray()[c] <<= toO(v.toString());
            else if (v.isValid())
                line.getArray()[c] <<= v.toDouble();
            else
                line.getArray()[c] <<= rtl::OUString();
        }
        data.getArray()[r] = line;
    }
    core_->call("Запись в книгу", path_, [&] {
        auto range = doc_->sheet(sheet)->getCellRangeByPosition(column, row, column + width - 1, row + rows.size() - 1);
        Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
    });
}

// Gathers what is needed to redraw a cell elsewhere: its content, borders and merged area.
Workbook::CellInfo Workbook::cellInfo(int sheet, int column, int row)
{
    return core_->call("Чтение ячейки", path_, [&] {
        CellInfo info;
        auto s = doc_->sheet(sheet);
        auto cell = s->getCellByPosition(column, row);
        // True for a typed number only. A formula has a type of its own, so it gives false here
        // even when number holds its result.
        info.isNumber = cell->getType() == css::table::CellContentType_VALUE;
        info.number = cell->getValue();
        info.text = toQ(Reference<css::text::XText>(cell, UNO_QUERY_THROW)->getString());
        Reference<css::beans::XPropertySet> props(cell, UNO_QUERY_THROW);
        // A border counts as present if either width field is above 0. A property that gives no
        // line leaves the fresh one at zero width, which means no border.
        auto has = [&](const char* name) {
            css::table::BorderLine2 line;
            props->getPropertyValue(rtl::OUString::createFromAscii(name)) >>= line;
            return line.LineWidth > 0 || line.OuterLineWidth > 0;
        };
        info.borderTop = has("TopBorder2");
        info.borderBottom = has("BottomBorder2");
        info.borderLeft = has("LeftBorder2");
        info.borderRight = has("RightBorder2");
        // A merged area's first cell: a cursor collapsed to it spreads over the whole area.
        Reference<css::sheet::XSheetCellCursor> cursor =
            s->createCursorByRange(Reference<css::sheet::XSheetCellRange>(s->getCellRangeByPosition(column, row, column, row), UNO_QUERY_THROW));
        cursor->collapseToMergedArea();
        const auto a = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        // 1 for an unmerged cell; a cell merged over B2:D2 gives 3 - 1 + 1 = 3. An area one column
        // wide but several rows high has 1 here as well, and merged tells it apart.
        info.mergedColumns = a.EndColumn - a.StartColumn + 1;
        info.merged = info.mergedColumns > 1 || a.EndRow > a.StartRow;
        return info;
    });
}

namespace {
// The office's filter for a workbook file by its ending; empty for one it does not write here.
QString workbookFilter(const QString& path)
{
    // Only the part after the last dot counts, in any letter case, so "Book.2.XLSX" is taken as
    // xlsx. The names returned are the office's own filter names and have to match exactly.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "xls")
        return "MS Excel 97";
    if (suffix == "xlsx")
        return "Calc MS Excel 2007 XML";
    if (suffix == "ods")
        return "calc8";
    return QString();
}

// What made the office refuse to write a file, in words, from its error code ("0x507": area
// input/output, class 5, access); empty when the code says nothing useful.
QString refusalCause(const QString& detail)
{
    static const QRegularExpression code(QStringLiteral("0x([0-9a-fA-F]+)"));
    const auto m = code.match(detail);
    if (!m.hasMatch())
        return QString();
    // Bits 8 to 12 hold the class: 0x507 shifted by 8 is 5, and 0x2507 gives 0x25, of which the
    // mask leaves 5 too. A number too long for toUInt() becomes 0 and ends in the default branch.
    switch ((m.captured(1).toUInt(nullptr, 16) >> 8) & 0x1f) {
    case 3:
        return QStringLiteral("папка или файл не найдены");
    case 5:
        return QStringLiteral("нет прав на запись");
    case 7:
        return QStringLiteral("файл занят другой программой");
    case 9:
        return SystemErrorText(ENOSPC);
    case 12:
        return SystemErrorText(EIO);
    default:
        return QString();
    }
}

}  // namespace

// Writes the workbook to its own file. Until the last step only the copy is touched, so a failure
// in storing or in beforeReplace leaves the former file as it was.
void Workbook::save(const std::function<void(const QString& staged)>& beforeReplace)
{
    // The office writes a copy beside the file and we put it in the file's place: the office's
    // own store left it unable to store again once it met a file it could not replace, and a file
    // deleted meanwhile is simply written again.
    const QFileInfo info(path_);
    // For book.xls the copy is .book.xls.orderdesk-store in the same folder, which keeps both on
    // one file system. Its ending says nothing about the format, so the filter is chosen by path_.
    const QString staged = info.absoluteDir().filePath("." + info.fileName() + ".orderdesk-store");
    // Left by an office killed in the middle of a store: its copy, and its lock, which would make
    // the next office refuse the name.
    QFile::remove(staged);
    QFile::remove(Office::lockFilePath(staged));
    const QString cannot = QString("Не удалось записать книгу «%1»").arg(path_);
    try {
        core_->call("Сохранение книги", path_,
                    [&] { OfficeCore::storeTo(doc_->component, staged, workbookFilter(path_)); });
    } catch (const OfficeRefusal& e) {
        // The partial copy is removed, then a cause is sought in order: the file system's answer,
        // the office's error code, and last a general sentence.
        QFile::remove(staged);
        // The file system tells the manager what to change better than the office's code does.
        QString cause = WriteFailureCause(staged);
        if (cause.isEmpty())
            cause = refusalCause(e.detail());
        throw OfficeError(cannot + (cause.isEmpty() ? QString(": офис не смог записать файл.") : ": " + cause + "."));
    } catch (...) {
        // Other errors keep their own message; only the copy is cleaned up.
        QFile::remove(staged);
        throw;
    }
    // Here the caller can inspect the finished copy while the former file is still in place. An
    // exception from it cancels the save and is passed on.
    if (beforeReplace) {
        try {
            beforeReplace(staged);
        } catch (...) {
            QFile::remove(staged);
            throw;
        }
    }
    // 0 means the replacement was done; any other result is a system error number.
    if (const int error = ReplaceFileSynced(staged, path_)) {
        // A file made unchangeable (chattr +i) refuses its replacement even to its owner.
        const QString cause = error == EPERM ? QStringLiteral("файл защищён от изменения (атрибут «неизменяемый»)")
                                             : SystemErrorText(error);
        throw OfficeError(cannot + ": " + cause + ".");
    }
}

// Uses the same test as saveCopyAs(), so the two agree. It looks only at the ending, not at
// whether the place can be written to.
bool Workbook::CanSaveAs(const QString& path) { return !workbookFilter(path).isEmpty(); }

// Writes straight to the given path, without the staged copy of save(). path_ stays unchanged, so
// a later save() still goes to the workbook's own file.
void Workbook::saveCopyAs(const QString& path)
{
    const QString filter = workbookFilter(path);
    if (filter.isEmpty())
        throw OfficeError(QString("Книгу можно записать только в файл .xls, .xlsx или .ods, а не «%1».").arg(path));
    core_->call("Сохранение копии книги", path, [&] { OfficeCore::storeTo(doc_->component, path, filter); });
}

// The filter is fixed, so the result is a PDF whatever the ending of path. Errors name the
// workbook, not the PDF.
void Workbook::exportPdf(const QString& path)
{
    core_->call("Сохранение в PDF", path_, [&] { OfficeCore::storeTo(doc_->component, path, "calc_pdf_Export"); });
}

// The row of the first cell containing the marker, counted from 0. Row 0 is a valid answer, which
// is why "not found" is an empty optional and not a number.
std::optional<int> Workbook::rowOf(int sheet, const QString& marker)
{
    return core_->call("Поиск в книге", path_, [&]() -> std::optional<int> {
        Reference<css::util::XSearchable> searchable(doc_->sheet(sheet), UNO_QUERY_THROW);
        Reference<css::sheet::XCellRangeAddressable> found(searchable->findFirst(textSearch(searchable, marker)),
                                                           UNO_QUERY);
        if (!found.is())
            return std::nullopt;
        return int(found->getRangeAddress().StartRow);
    });
}

// Puts a square picture at the cell that holds the marker. Returns false, with the sheet
// unchanged, when there is no such cell.
bool Workbook::placePicture(int sheet, const QString& marker, const QString& imagePath, int sizeMm)
{
    return core_->call("Рисунок в книге", path_, [&] {
        auto s = doc_->sheet(sheet);
        Reference<css::util::XSearchable> searchable(s, UNO_QUERY_THROW);
        auto descriptor = textSearch(searchable, marker);
        Reference<css::table::XCellRange> found(searchable->findFirst(descriptor), UNO_QUERY);
        if (!found.is())
            return false;
        Reference<css::table::XCell> cell = found->getCellByPosition(0, 0);
        Reference<css::text::XText> text(cell, UNO_QUERY_THROW);
        // Only the marker goes; the rest of the cell's text stays, trimmed, so "Pay: {m}" with the
        // marker "{m}" becomes "Pay:".
        text->setString(toO(toQ(text->getString()).remove(marker, Qt::CaseInsensitive).trimmed()));

        Reference<css::drawing::XShape> shape = pictureShape(core_->remote, doc_->component, imagePath);
        Reference<css::container::XIndexAccess> pages(
            Reference<css::drawing::XDrawPagesSupplier>(doc_->component, UNO_QUERY_THROW)->getDrawPages(), UNO_QUERY_THROW);
        // Each sheet has its own draw page under the same index. The shape is added before its
        // size and position are set, since these apply to a shape that is on a page.
        Reference<css::drawing::XShapes>(pages->getByIndex(sheet), UNO_QUERY_THROW)->add(shape);
        Reference<css::beans::XPropertySet> picture(shape, UNO_QUERY_THROW);
        css::awt::Point at;
        Reference<css::beans::XPropertySet>(cell, UNO_QUERY_THROW)->getPropertyValue("Position") >>= at;
        // Shapes are measured in hundredths of a millimetre, so 25 mm becomes 2500. The cell's
        // Position is in the same unit and needs no conversion.
        shape->setSize(css::awt::Size(sizeMm * 100, sizeMm * 100));
        shape->setPosition(at);
        // Moves with its cell when rows are put in above it.
        picture->setPropertyValue("Anchor", Any(cell));
        return true;
    });
}

// Removes the marker from its cell and, if line is true, draws a rule along the bottom in its
// place. Returns false when the marker is not in the sheet; with line false, a true result means
// just the removal.
bool Workbook::replaceWithLine(int sheet, const QString& marker, bool line)
{
    return core_->call("Линия подписи", path_, [&] {
        auto s = doc_->sheet(sheet);
        Reference<css::util::XSearchable> searchable(s, UNO_QUERY_THROW);
        Reference<css::table::XCellRange> found(searchable->findFirst(textSearch(searchable, marker)), UNO_QUERY);
        if (!found.is())
            return false;
        Reference<css::table::XCell> cell = found->getCellByPosition(0, 0);
        Reference<css::text::XText> text(cell, UNO_QUERY_THROW);
        text->setString(toO(toQ(text->getString()).remove(marker, Qt::CaseInsensitive).trimmed()));
        if (line) {
            css::table::BorderLine2 rule;
            rule.LineStyle = css::table::BorderLineStyle::SOLID;
            rule.LineWidth = rule.OuterLineWidth = 18;
            Reference<css::sheet::XSheetCellCursor> cursor =
                s->createCursorByRange(Reference<css::sheet::XSheetCellRange>(found, UNO_QUERY_THROW));
            // The rule has to run under the whole merged area, not only under the cell that holds
            // the text, so the border is set on the spread cursor.
            cursor->collapseToMergedArea();
            Reference<css::beans::XPropertySet>(cursor, UNO_QUERY_THROW)->setPropertyValue("BottomBorder2", Any(rule));
        }
        return true;
    });
}

// Lays a picture over the cells at a fixed place, measured from the upper left corner of the
// sheet. Unlike placePicture(), it looks for no marker and sets no anchor cell, and width and
// height are given separately.
void Workbook::stampAcross(int sheet, const QString& imagePath, int leftMm, int topMm, int widthMm, int heightMm)
{
    core_->call("Надпись поверх книги", path_, [&] {
        Reference<css::drawing::XShape> shape = pictureShape(core_->remote, doc_->component, imagePath);
        Reference<css::container::XIndexAccess> pages(
            Reference<css::drawing::XDrawPagesSupplier>(doc_->component, UNO_QUERY_THROW)->getDrawPages(), UNO_QUERY_THROW);
        Reference<css::drawing::XShapes>(pages->getByIndex(sheet), UNO_QUERY_THROW)->add(shape);
        // Millimetres become hundredths: a width of 210 is passed as 21000.
        shape->setSize(css::awt::Size(widthMm * 100, heightMm * 100));
        shape->setPosition(css::awt::Point(leftMm * 100, topMm * 100));
    });
}

}  // namespace office
