/*
 * Fills, searches, stamps and exports a text document that lives in the office process. A handle
 * is made from a template and shares the connection core, so the connection stays up while the
 * handle exists. The UNO work of each operation runs as a lambda inside OfficeCore::call(), which
 * lets one caller in at a time, puts a time bound on the work and turns UNO exceptions into errors
 * naming the template's path. Two walkers carry most of the work: one visits the texts of drawing
 * shapes, the other hands over each table as a grid of strings read before the visitor may change
 * it.
 */
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include "office/OfficeCore.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/RelOrientation.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/WrapTextMode.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFrame.hpp>
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>

#include <QRegularExpression>

#include <functional>

namespace office {

using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// Keeps the UNO reference inside this source, behind a pointer.
struct TextDocument::Doc {
    Reference<css::lang::XComponent> component;
};

namespace {

// Literal text in any letter case, as a word processor's plain search does.
void plainSearch(const Reference<css::util::XSearchDescriptor>& descriptor, const QString& what, bool regex)
{
    // The flags are set on the descriptor itself, so replaceAll() and count() match alike. A
    // replace descriptor is a search descriptor too and can be passed here.
    descriptor->setSearchString(toO(what));
    Reference<css::beans::XPropertySet> props(descriptor, UNO_QUERY_THROW);
    props->setPropertyValue("SearchCaseSensitive", Any(false));
    props->setPropertyValue("SearchRegularExpression", Any(regex));
}

// Calls `visit` for the text of every drawing shape (text boxes, groups opened up): the word
// processor's own search does not reach them.
void forEachShapeText(const Reference<css::container::XIndexAccess>& shapes,
                      const std::function<void(const Reference<css::text::XText>&)>& visit)
{
    // Ends the recursion: a shape that is not a group gives an empty reference when asked for
    // XIndexAccess.
    if (!shapes.is())
        return;
    for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
        const Any shape = shapes->getByIndex(i);
        Reference<css::text::XText> text(shape, UNO_QUERY);
        if (text.is())
            visit(text);
        // One shape may be both a text and a container, so its children are visited whether or not
        // it had text of its own.
        forEachShapeText(Reference<css::container::XIndexAccess>(shape, UNO_QUERY), visit);
    }
}

// Starts the walk at the document's draw page. A document that supplies no draw page is passed
// over without an error.
void forEachShapeText(const Reference<css::lang::XComponent>& doc,
                      const std::function<void(const Reference<css::text::XText>&)>& visit)
{
    Reference<css::drawing::XDrawPageSupplier> pages(doc, UNO_QUERY);
    if (pages.is())
        forEachShapeText(Reference<css::container::XIndexAccess>(pages->getDrawPage(), UNO_QUERY), visit);
}

// Replaces inside one shape's text through a cursor, so the text keeps its formatting.
int replaceInShape(const Reference<css::text::XText>& text, const QString& what, const QString& with)
{
    int replaced = 0;
    for (int from = 0;;) {
        // The string is read again on every round because the previous replacement has shifted
        // what follows it.
        const int at = toQ(text->getString()).indexOf(what, from, Qt::CaseInsensitive);
        // The cursor moves by sal_Int16 counts, so a match must end at or before position 32767 to
        // be selected; the first one past that ends the pass.
        if (at < 0 || at + what.size() > SAL_MAX_INT16)
            return replaced;
        auto cursor = text->createTextCursor();
        cursor->gotoStart(false);
        cursor->goRight(static_cast<sal_Int16>(at), false);
        // The first move only positions the cursor, this one extends the selection over the match,
        // and setString() then replaces just that. For "No {x}" and what = "{x}", it goes right 3,
        // then selects 3.
        cursor->goRight(static_cast<sal_Int16>(what.size()), true);
        cursor->setString(toO(with));
        ++replaced;
        // Continues after the inserted text, so a replacement that contains the searched text is
        // not replaced again by this loop. With a match at 3 and "12" put in, the next search
        // starts at 5.
        from = at + with.size();
    }
}

}  // namespace

std::unique_ptr<TextDocument> Office::newTextFromTemplate(const QString& path, bool hidden)
{
    // The query gives an empty reference for a component that is no text document, which is how
    // fromTemplate() learns that the template is of the wrong kind.
    auto component = core_->fromTemplate(path, hidden, "договора", [](const Reference<css::lang::XComponent>& c) {
        return Reference<css::text::XTextDocument>(c, UNO_QUERY).is();
    });
    auto doc = std::make_unique<TextDocument::Doc>();
    doc->component = component;
    return std::unique_ptr<TextDocument>(new TextDocument(core_, std::move(doc), path));
}

TextDocument::TextDocument(std::shared_ptr<OfficeCore> core, std::unique_ptr<Doc> doc, const QString& path)
    : core_(std::move(core)), doc_(std::move(doc)), path_(path)
{
}

// Defaulted here, where Doc is a complete type, because unique_ptr needs that to delete it. It
// does not call close().
TextDocument::~TextDocument() = default;

int TextDocument::replaceAll(const QString& what, const QString& with)
{
    return core_->call("Замена в документе", path_, [&] {
        Reference<css::util::XReplaceable> replaceable(doc_->component, UNO_QUERY_THROW);
        auto descriptor = replaceable->createReplaceDescriptor();
        plainSearch(Reference<css::util::XSearchDescriptor>(descriptor, UNO_QUERY_THROW), what, false);
        descriptor->setReplaceString(toO(with));
        // Counts what the office replaced itself; the walk over the shapes adds its own
        // replacements to the same total.
        int replaced = replaceable->replaceAll(Reference<css::util::XSearchDescriptor>(descriptor, UNO_QUERY_THROW));
        forEachShapeText(doc_->component, [&](const Reference<css::text::XText>& text) {
            replaced += replaceInShape(text, what, with);
        });
        return replaced;
    });
}

int TextDocument::count(const QString& what, bool regex)
{
    return core_->call("Поиск в документе", path_, [&] {
        Reference<css::util::XSearchable> searchable(doc_->component, UNO_QUERY_THROW);
        auto descriptor = searchable->createSearchDescriptor();
        plainSearch(descriptor, what, regex);
        // The result may be an empty reference, which counts as no matches.
        Reference<css::container::XIndexAccess> found = searchable->findAll(descriptor);
        int n = found.is() ? static_cast<int>(found->getCount()) : 0;
        // Shape texts are matched by Qt, not by the office, so a regular expression has to mean
        // the same to both engines. Literal text is escaped, so "1.5" does not match "1x5".
        const QRegularExpression pattern(regex ? what : QRegularExpression::escape(what),
                                         QRegularExpression::CaseInsensitiveOption);
        forEachShapeText(doc_->component, [&](const Reference<css::text::XText>& text) {
            // Text frames are reached by the document's search already.
            if (!Reference<css::text::XTextFrame>(text, UNO_QUERY).is())
                n += static_cast<int>(toQ(text->getString()).count(pattern));
        });
        return n;
    });
}

namespace {

// Text comes back as it is; a number gets up to 15 significant digits and a point whatever the
// locale, so 3250.5 reads "3250.5". A value of another type, or none, gives an empty string.
QString cellString(const Any& value)
{
    rtl::OUString text;
    if (value >>= text)
        return toQ(text);
    double number = 0;
    if (value >>= number)
        return QString::number(number, 'g', 15);
    return QString();
}

using Grid = QVector<QStringList>;

// Calls `visit` for every table of the document with the texts of its cells, row by row. A table
// with split or merged cells has no plain grid: it is passed with no rows.
void forEachTable(const Reference<css::lang::XComponent>& doc,
                  const std::function<void(const Reference<css::text::XTextTable>&, const Grid&)>& visit)
{
    Reference<css::text::XTextTablesSupplier> supplier(doc, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> tables(supplier->getTextTables(), UNO_QUERY_THROW);
    for (sal_Int32 t = 0; t < tables->getCount(); ++t) {
        Reference<css::text::XTextTable> table(tables->getByIndex(t), UNO_QUERY_THROW);
        Grid grid;
        try {
            for (const auto& row : Reference<css::sheet::XCellRangeData>(table, UNO_QUERY_THROW)->getDataArray()) {
                QStringList texts;
                for (const Any& value : row)
                    texts << cellString(value);
                grid << texts;
            }
        } catch (const css::uno::RuntimeException&) {
            // Drops rows already read, so the visitor gets either the whole grid or an empty one.
            grid.clear();
        }
        visit(table, grid);
    }
}

}  // namespace

// Finds the rows holding `marker` and puts in place of each one row per entry of `lines`, with the
// keys replaced by their values. Returns the number of marker rows found, not of rows written;
// tables passed without a grid are left as they are.
int TextDocument::fillRepeatedRows(const QString& marker, const QVector<Fields>& lines)
{
    return core_->call("Заполнение таблицы документа", path_, [&] {
        // The text is laid out once, after every row is in: laid out at every cell, 200 lines
        // took 1.4 s.
        Reference<css::document::XActionLockable> lockable(doc_->component, UNO_QUERY);
        Reference<css::frame::XModel> model(doc_->component, UNO_QUERY);
        if (lockable.is())
            lockable->addActionLock();
        if (model.is())
            model->lockControllers();
        // Releases both locks on every way out, including an exception from the filling, in the
        // reverse order of taking them.
        struct Unlock {
            Reference<css::document::XActionLockable> lockable;
            Reference<css::frame::XModel> model;
            ~Unlock()
            {
                // An exception leaving a destructor would end the program, so a failed unlock is
                // swallowed.
                try {
                    if (model.is())
                        model->unlockControllers();
                    if (lockable.is())
                        lockable->removeActionLock();
                } catch (...) {
                }
            }
        } unlock{lockable, model};
        int found = 0;
        forEachTable(doc_->component, [&](const Reference<css::text::XTextTable>& table, const Grid& grid) {
            // A table can hold several such rows (two lists of goods, say): the last first, so
            // that the rows found stay where they were.
            QVector<sal_Int32> rows;
            for (sal_Int32 r = 0; r < grid.size(); ++r)
                for (const QString& text : grid[r])
                    if (text.contains(marker, Qt::CaseInsensitive)) {
                        // Marker rows 1 and 4 are kept as 4, 1: filling row 4 moves only the rows
                        // below it, so index 1 still fits both the table and the grid.
                        rows.prepend(r);
                        // A row is listed once even when several of its cells hold the marker;
                        // otherwise it would be expanded twice.
                        break;
                    }
            for (sal_Int32 r : rows) {
                ++found;
                const QStringList& templates = grid[r];
                // With nothing to list the marker row itself goes, and it still counts as found.
                if (lines.isEmpty()) {
                    table->getRows()->removeByIndex(r, 1);
                    continue;
                }
                const sal_Int32 n = lines.size();
                const sal_Int32 columns = templates.size();
                // The marker row takes the first line, so only n - 1 rows are added. For r = 2 and
                // three lines, two rows go in at 3 and the block covers rows 2 to 4.
                if (n > 1)
                    table->getRows()->insertByIndex(r + 1, n - 1);  // formatted as the row above
                // All rows are written in one call. setDataArray() needs a block of exactly the
                // range's size, here n rows by `columns`.
                css::uno::Sequence<css::uno::Sequence<Any>> block(n);
                auto* blockRows = block.getArray();
                for (sal_Int32 i = 0; i < n; ++i) {
                    css::uno::Sequence<Any> row(columns);
                    auto* values = row.getArray();
                    for (sal_Int32 c = 0; c < columns; ++c) {
                        // A fresh copy for each line, so the placeholders are still there for the
                        // next one.
                        QString text = templates[c];
                        for (const auto& [key, value] : lines[i])
                            text.replace(key, value, Qt::CaseInsensitive);
                        values[c] <<= toO(text);
                    }
                    blockRows[i] = row;
                }
                Reference<css::table::XCellRange> cells(table, UNO_QUERY_THROW);
                Reference<css::sheet::XCellRangeData>(cells->getCellRangeByPosition(0, r, columns - 1, r + n - 1),
                                                      UNO_QUERY_THROW)
                    ->setDataArray(block);
            }
        });
        return found;
    });
}

QVector<QVector<QStringList>> TextDocument::tableTexts()
{
    return core_->call("Чтение таблиц документа", path_, [&] {
        QVector<QVector<QStringList>> result;
        // A table without a plain grid still adds an empty entry, so positions in the result match
        // the document's tables.
        forEachTable(doc_->component, [&](const Reference<css::text::XTextTable>&, const Grid& grid) { result << grid; });
        return result;
    });
}

void TextDocument::exportPdf(const QString& path)
{
    // `path` is the file written; an error names path_, the template the document came from.
    core_->call("Сохранение в PDF", path_, [&] { OfficeCore::storeTo(doc_->component, path, "writer_pdf_Export"); });
}

void TextDocument::close()
{
    core_->call("Закрытие документа", path_, [&] { OfficeCore::closeDocument(doc_->component); });
    // Reached only when closing succeeded; after a failure the reference is kept. Once it is
    // cleared, operations that query it with UNO_QUERY_THROW, such as replaceAll(), raise an
    // error.
    doc_->component.clear();
}

void TextDocument::stampAcross(const QString& imagePath, int leftMm, int topMm, int widthMm, int heightMm)
{
    core_->call("Надпись поверх документа", path_, [&] {
        Reference<css::drawing::XShape> shape = pictureShape(core_->remote, doc_->component, imagePath);
        // Placed on the page first: the word processor sets a new shape's layer when it is added.
        Reference<css::drawing::XDrawPageSupplier>(doc_->component, UNO_QUERY_THROW)->getDrawPage()->add(shape);
        Reference<css::beans::XPropertySet> props(shape, UNO_QUERY_THROW);
        // Tied to page 1 and not to a paragraph, so edits to the text do not move the picture.
        props->setPropertyValue("AnchorType", Any(css::text::TextContentAnchorType_AT_PAGE));
        props->setPropertyValue("AnchorPageNo", Any(sal_Int16(1)));
        // Over the text, which keeps its place and shows through the pale letters: behind it, the
        // white cells of a table would hide them.
        props->setPropertyValue("Opaque", Any(true));
        props->setPropertyValue("TextWrap", Any(css::text::WrapTextMode_THROUGH));
        // NONE turns automatic alignment off, so the explicit positions below apply; PAGE_FRAME
        // measures them from the page's edge, not from the text margins.
        props->setPropertyValue("HoriOrient", Any(css::text::HoriOrientation::NONE));
        props->setPropertyValue("VertOrient", Any(css::text::VertOrientation::NONE));
        props->setPropertyValue("HoriOrientRelation", Any(css::text::RelOrientation::PAGE_FRAME));
        props->setPropertyValue("VertOrientRelation", Any(css::text::RelOrientation::PAGE_FRAME));
        // The office measures in hundredths of a millimetre: 25 mm becomes 2500.
        props->setPropertyValue("HoriOrientPosition", Any(sal_Int32(leftMm * 100)));
        props->setPropertyValue("VertOrientPosition", Any(sal_Int32(topMm * 100)));
        shape->setSize(css::awt::Size(widthMm * 100, heightMm * 100));
    });
}

}  // namespace office
