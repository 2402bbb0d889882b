/*
 * Fills in, searches and exports text documents made from templates. Office::newTextFromTemplate
 * has the core create the document and wraps it in a TextDocument, whose methods run their work
 * through core_->call with path_, the template's path, as the file concerned. Replacing and
 * counting take two passes, first the office's own search and then the shapes on the draw page;
 * both ignore letter case, so their results can be added. close comes last, since it gives up the
 * component the other methods work on.
 */
#include "office/OfficeCore.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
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

struct TextDocument::Doc {
    Reference<css::lang::XComponent> component;
};

namespace {

// Literal text in any letter case, as a word processor's plain search does.
void plainSearch(const Reference<css::util::XSearchDescriptor>& descriptor, const QString& what, bool regex)
{
    descriptor->setSearchString(toO(what));
    Reference<css::beans::XPropertySet> props(descriptor, UNO_QUERY_THROW);
    // Must agree with the case-insensitive matching that replaceInShape and count apply to shapes.
    props->setPropertyValue("SearchCaseSensitive", Any(false));
    props->setPropertyValue("SearchRegularExpression", Any(regex));
}

// Calls `visit` for the text of every drawing shape (text boxes, groups opened up): the word
// processor's own search does not reach them.
void forEachShapeText(const Reference<css::container::XIndexAccess>& shapes,
                      const std::function<void(const Reference<css::text::XText>&)>& visit)
{
    // A shape that is no container arrives here as an empty reference, which ends the recursion.
    if (!shapes.is())
        return;
    for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
        const Any shape = shapes->getByIndex(i);
        // A shape may hold text, contain further shapes, or both, so both interfaces are tried.
        Reference<css::text::XText> text(shape, UNO_QUERY);
        if (text.is())
            visit(text);
        forEachShapeText(Reference<css::container::XIndexAccess>(shape, UNO_QUERY), visit);
    }
}

void forEachShapeText(const Reference<css::lang::XComponent>& doc,
                      const std::function<void(const Reference<css::text::XText>&)>& visit)
{
    // A document without a draw page is passed over without an error.
    Reference<css::drawing::XDrawPageSupplier> pages(doc, UNO_QUERY);
    if (pages.is())
        forEachShapeText(Reference<css::container::XIndexAccess>(pages->getDrawPage(), UNO_QUERY), visit);
}

// Replaces inside one shape's text through a cursor, so the text keeps its formatting.
int replaceInShape(const Reference<css::text::XText>& text, const QString& what, const QString& with)
{
    int replaced = 0;
    // The text is read anew each round, because the last replacement moved what follows. The
    // search goes on after the inserted text: with a replaced by ab, a-a becomes ab-a, from is 2,
    // the next match is at 3, and the result is ab-ab with 2 replacements instead of an endless
    // loop.
    for (int from = 0;;) {
        const int at = toQ(text->getString()).indexOf(what, from, Qt::CaseInsensitive);
        // goRight takes a 16-bit count, so a match that ends past position 32767 is left as it is
        // and the work on this shape stops there.
        if (at < 0 || at + what.size() > SAL_MAX_INT16)
            return replaced;
        auto cursor = text->createTextCursor();
        cursor->gotoStart(false);
        cursor->goRight(static_cast<sal_Int16>(at), false);
        // The true stretches the selection over the found text, which setString then replaces.
        cursor->goRight(static_cast<sal_Int16>(what.size()), true);
        cursor->setString(toO(with));
        ++replaced;
        from = at + with.size();
    }
}

}  // namespace

std::unique_ptr<TextDocument> Office::newTextFromTemplate(const QString& path, bool hidden)
{
    // The lambda tells whether a component is a text document: the query gives an empty reference
    // for other kinds.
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

// Defined here, where Doc is complete, as unique_ptr needs in order to delete it. It does not
// close the document; that takes a call to close.
TextDocument::~TextDocument() = default;

int TextDocument::replaceAll(const QString& what, const QString& with)
{
    return core_->call("Замена в документе", path_, [&] {
        Reference<css::util::XReplaceable> replaceable(doc_->component, UNO_QUERY_THROW);
        auto descriptor = replaceable->createReplaceDescriptor();
        plainSearch(Reference<css::util::XSearchDescriptor>(descriptor, UNO_QUERY_THROW), what, false);
        descriptor->setReplaceString(toO(with));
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
        Reference<css::container::XIndexAccess> found = searchable->findAll(descriptor);
        int n = found.is() ? static_cast<int>(found->getCount()) : 0;
        // A literal search is escaped, so a dot in it matches just a dot, as in the office's
        // search. A regex runs in two engines, the office's and Qt's, so it has to mean the same
        // in both.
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

void TextDocument::exportPdf(const QString& path)
{
    // path is where the PDF goes; path_ is still the template's path.
    core_->call("Сохранение в PDF", path_, [&] { OfficeCore::storeTo(doc_->component, path, "writer_pdf_Export"); });
}

void TextDocument::close()
{
    // The reference is dropped only after the call has succeeded; if it throws, the component is
    // still there and close can be called again.
    core_->call("Закрытие документа", path_, [&] { OfficeCore::closeDocument(doc_->component); });
    doc_->component.clear();
}

}  // namespace office
