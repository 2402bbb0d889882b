/*
 * Opens spreadsheet files in the office and reads, changes and saves their cells.
 * Office::openWorkbook loads the file, turns away what is not a writable spreadsheet and hands the
 * rest to a Workbook, whose Doc holds the references to the document. Cell methods find their
 * sheet through Doc::sheet inside core_->call, where a Refusal can be reported with its context.
 * Sheets, columns and rows count from zero, while messages count from one. Changes stay in the
 * open document until save, and close empties the references.
 */
#include "office/OfficeCore.h"

#include <QFileInfo>

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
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
#include <com/sun/star/util/CloseVetoException.hpp>
#include <com/sun/star/util/XCloseable.hpp>

namespace office {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// component and spreadsheet are two interfaces of one document and are set and cleared together.
// maxRows is 0 until Workbook::maxRows has asked the office.
struct Workbook::Doc {
    Reference<css::lang::XComponent> component;
    Reference<css::sheet::XSpreadsheetDocument> spreadsheet;
    int maxRows = 0;

    // Index 3 in a book of three sheets is refused with a message that there is no sheet 4 and
    // that the book has 3.
    Reference<css::sheet::XSpreadsheet> sheet(int index) const
    {
        // close clears this reference, so later work on a sheet ends here with a plain message.
        if (!spreadsheet.is())
            throw Refusal{"книга уже закрыта."};
        Reference<css::container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY_THROW);
        if (index < 0 || index >= sheets->getCount())
            throw Refusal{QString("в книге нет листа %1 (листов в ней %2).").arg(index + 1).arg(sheets->getCount())};
        return Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(index), UNO_QUERY_THROW);
    }
};

namespace {

QString cellString(const Reference<css::sheet::XSpreadsheet>& sheet, int column, int row)
{
    // The cell's text interface gives what the sheet displays, with the number format applied, and
    // not the stored value.
    Reference<css::text::XText> text(sheet->getCellByPosition(column, row), UNO_QUERY_THROW);
    return toQ(text->getString());
}

// Raised inside a call, so the error names the work and the file.
void checkCell(int column, int row)
{
    // Just the lower bounds are checked here; the office itself refuses a position beyond the
    // sheet's edge.
    if (column < 0 || row < 0)
        throw Refusal{QString("нет ячейки в столбце %1, строке %2.").arg(column + 1).arg(row + 1)};
}

}  // namespace

std::unique_ptr<Workbook> Office::openWorkbook(const QString& path, bool hidden)
{
    // Checked first, so that a missing file gets its own message instead of the one for a book
    // that would not open.
    if (!QFileInfo(path).isFile())
        throw OfficeError(QString("Файл не найден: «%1».").arg(path));
    return core_->call("Открытие книги", path, [&] {
        Reference<css::lang::XComponent> component = core_->load(path, hidden, false);
        if (!component.is())
            throw DocumentInUseError(
                QString("Офис не открыл книгу «%1»: она открыта в другой программе или повреждена.").arg(path));
        // The document is already loaded at this point, so each refusal below has to close it, or
        // it would stay open in the office. When something vetoes the close, dispose ends the
        // document all the same.
        auto closeIt = [&] {
            try {
                Reference<css::util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
            } catch (const css::util::CloseVetoException&) {
                component->dispose();
            }
        };
        // A file of another kind, such as a text document, can load without trouble; this query is
        // what tells it from a spreadsheet.
        Reference<css::sheet::XSpreadsheetDocument> spreadsheet(component, UNO_QUERY);
        if (!spreadsheet.is()) {
            closeIt();
            throw OfficeError(QString("Файл «%1» не является книгой электронной таблицы.").arg(path));
        }
        // Another office holds the file: it would let us read, but every save would fail.
        Reference<css::frame::XStorable> storable(component, UNO_QUERY_THROW);
        if (storable->isReadonly()) {
            closeIt();
            throw DocumentInUseError(QString("Книга «%1» уже открыта в другой программе.").arg(path));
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

// Defined here because unique_ptr needs the complete Doc. It does not close the book; that is left
// to close.
Workbook::~Workbook() = default;

int Workbook::sheetCount()
{
    return core_->call("Чтение книги", path_, [&] {
        return static_cast<int>(Reference<css::container::XIndexAccess>(doc_->spreadsheet->getSheets(), UNO_QUERY_THROW)
                                    ->getCount());
    });
}

int Workbook::maxRows()
{
    // A sheet has at least one row, so 0 can stand for not read yet. The number is the full height
    // of the first sheet, not its filled rows, so later edits do not make the kept value stale.
    if (doc_->maxRows == 0) {
        doc_->maxRows = core_->call("Чтение книги", path_, [&] {
            Reference<css::table::XColumnRowRange> range(doc_->sheet(0), UNO_QUERY_THROW);
            return static_cast<int>(range->getRows()->getCount());
        });
    }
    return doc_->maxRows;
}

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
        // An empty text empties the cell instead of storing an empty string. The flags name
        // contents only, so formatting and notes stay.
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

void Workbook::setBlock(int sheet, int column, int row, const QVector<QStringList>& rows)
{
    if (rows.isEmpty() || rows.front().isEmpty())
        return;
    // The first row sets the width. A row of another length throws before the office is called, so
    // the sheet is left untouched.
    const int width = rows.front().size();
    Sequence<Sequence<Any>> data(rows.size());
    auto* out = data.getArray();
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != width)
            throw OfficeError(OfficeCore::context("Запись в книгу", path_) + ": строки блока разной длины.");
        Sequence<Any> line(width);
        auto* cells = line.getArray();
        for (int c = 0; c < width; ++c)
            cells[c] <<= toO(rows[r][c]);
        out[r] = line;
    }
    core_->call("Запись в книгу", path_, [&] {
        checkCell(column, row);
        // The end position is inclusive, and setDataArray wants a range of exactly the block's
        // size: 2 rows of 13 cells from column 0, row 4 give columns 0 to 12 and rows 4 to 5.
        auto range = doc_->sheet(sheet)->getCellRangeByPosition(column, row, column + width - 1, row + rows.size() - 1);
        // Strings in a data array are stored as text input: no formula, number or date is made of them.
        Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
    });
}

QVector<QStringList> Workbook::readBlock(int sheet, int column, int row, int columns, int rows)
{
    QVector<QStringList> result;
    // A size of 0 would otherwise ask for a range that ends before it starts.
    if (columns <= 0 || rows <= 0)
        return result;
    core_->call("Чтение книги", path_, [&] {
        checkCell(column, row);
        auto s = doc_->sheet(sheet);
        auto range = s->getCellRangeByPosition(column, row, column + columns - 1, row + rows - 1);
        // The whole block comes over in one call; a cell is fetched singly below just when its
        // value is not text. The const matters too: indexing a non-const Sequence first makes sure
        // that it owns its data.
        const Sequence<Sequence<Any>> data =
            Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
        result.reserve(data.getLength());
        for (int r = 0; r < data.getLength(); ++r) {
            QStringList line;
            line.reserve(data[r].getLength());
            for (int c = 0; c < data[r].getLength(); ++c) {
                rtl::OUString text;
                // The order of the tests matters: text is taken as it is, other values are read
                // again as displayed, and a void value becomes an empty string, so the line keeps
                // one entry per column.
                if (data[r][c] >>= text)
                    line << toQ(text);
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

Workbook::Extent Workbook::usedExtent(int sheet)
{
    return core_->call("Чтение книги", path_, [&] {
        auto s = doc_->sheet(sheet);
        Reference<css::sheet::XSheetCellCursor> cursor = s->createCursor();
        // The false moves the cursor to the last used cell instead of stretching it from the
        // start.
        Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
        const auto end = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        // The address counts from zero: an end at column 12, row 40 makes 13 columns and 41 rows.
        Extent extent{end.EndColumn + 1, end.EndRow + 1};
        // A blank sheet also ends at its first cell, so 1 by 1 has two meanings. The type of that
        // cell tells a blank sheet, given back as the default Extent, from one with a single
        // filled cell.
        if (extent.columns == 1 && extent.rows == 1 &&
            s->getCellByPosition(0, 0)->getType() == css::table::CellContentType_EMPTY)
            extent = Extent{};
        return extent;
    });
}

void Workbook::deleteRows(int sheet, int row, int count)
{
    core_->call("Удаление строк", path_, [&] {
        // The row is checked before the count, so a negative row is refused even when there is
        // nothing to delete.
        checkCell(0, row);
        if (count < 1)
            return;
        // The rows below move up by count, so row numbers a caller holds for them are out of date
        // afterwards.
        Reference<css::table::XColumnRowRange>(doc_->sheet(sheet), UNO_QUERY_THROW)->getRows()->removeByIndex(row, count);
    });
}

void Workbook::save()
{
    core_->call("Сохранение книги", path_, [&] {
        // store writes back to the file the book was loaded from, so it depends on openWorkbook
        // having turned read-only books away.
        Reference<css::frame::XStorable>(doc_->component, UNO_QUERY_THROW)->store();
    });
}

void Workbook::close()
{
    // A second close does nothing.
    if (!doc_->component.is())
        return;
    core_->call("Закрытие книги", path_, [&] {
        try {
            Reference<css::util::XCloseable>(doc_->component, UNO_QUERY_THROW)->close(true);
        } catch (const css::util::CloseVetoException&) {
            doc_->component->dispose();
        }
    });
    // Reached only when the call came through; after an exception the references remain and close
    // can be tried again.
    doc_->component.clear();
    doc_->spreadsheet.clear();
}

void Workbook::setVisible(bool visible)
{
    core_->call("Показ книги", path_, [&] {
        Reference<css::frame::XModel> model(doc_->component, UNO_QUERY_THROW);
        auto controller = model->getCurrentController();
        // A document without a view or a window has nothing to show or hide, which is not treated
        // as an error.
        if (!controller.is())
            return;
        auto window = controller->getFrame()->getContainerWindow();
        if (window.is())
            window->setVisible(visible);
    });
}

}  // namespace office
