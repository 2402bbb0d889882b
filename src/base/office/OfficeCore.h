#pragma once

// The connection to one office process. Shared by the Office and the documents it opened, so a
// document handle never outlives the connection it talks through. Includes UNO: only the office
// bridge's own sources use this header.
#include "office/Office.h"
#include "office/OfficeProcess.h"
#include "office/UnoText.h"
#include "office/Watchdog.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <atomic>
#include <chrono>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/lang/XComponent.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace office {

namespace css = com::sun::star;

// A named argument of an office call; a file's address as the office takes it.
css::beans::PropertyValue prop(const char* name, const css::uno::Any& value);
QString fileUrl(const QString& path);
// A picture shape of the document Component showing the image file at imagePath, not yet placed
// on a page. Raises Refusal when the office cannot read the image.
css::uno::Reference<css::drawing::XShape> pictureShape(const css::uno::Reference<css::uno::XComponentContext>& context,
                                                       const css::uno::Reference<css::lang::XComponent>& component,
                                                       const QString& imagePath);

// Raised inside a call for a request the office cannot serve; call() adds what and which file.
struct Refusal {
    QString text;
};

struct OfficeCore {
    // A private office (a process of our own) when pipeName is empty; otherwise the office that
    // serves that pipe, the manager's own, which is never ended by us.
    OfficeCore(const Office::Options& options, const QString& pipeName);
    ~OfficeCore();

    // Waits up to deadlineMs for the office to listen (0: one attempt, for an office that may
    // already be running).
    void connect(int deadlineMs);
    void shutdown();
    // The documents the office has open.
    std::vector<css::uno::Reference<css::lang::XComponent>> openDocuments();
    bool isPrivate() const { return process != nullptr; }
    bool processEnded() { return process && process->hasExited(); }
    [[noreturn]] void fail(const QString& what, const QString& file, const css::uno::Exception& e, bool disposed);

    // Runs one piece of work against the office under the call bound. Nested calls share the
    // outermost bound.
    template <class F>
    auto call(const QString& what, const QString& file, F&& work, int boundMs = 0) -> decltype(work())
    {
        if (dead)
            throw OfficeError(context(what, file) + ": офис уже остановлен.");
        // One call at a time per office: the register's worker and the windows may share one
        // (tests do), and the bound below counts nested calls of one caller.
        std::lock_guard<std::recursive_mutex> serial(callMutex);
        struct Arm {
            OfficeCore& c;
            Arm(OfficeCore& core, int ms) : c(core)
            {
                if (c.depth++ == 0) {
                    c.armedMs = ms;
                    c.watchdog.arm(std::chrono::milliseconds(ms));
                }
            }
            ~Arm()
            {
                if (--c.depth == 0)
                    c.watchdog.disarm();
            }
        } arm(*this, boundMs > 0 ? boundMs : callTimeoutMs);
        try {
            return work();
        } catch (const Refusal& r) {
            throw OfficeError(context(what, file) + ": " + r.text);
        } catch (const css::lang::DisposedException& e) {
            fail(what, file, e, true);
        } catch (const css::uno::Exception& e) {
            fail(what, file, e, false);
        }
    }

    static QString context(const QString& what, const QString& file);

    // Loads a document with macros off and every dialog answered "abort". Null when the office
    // refused to load it (the caller knows why it asked).
    css::uno::Reference<css::lang::XComponent> load(const QString& path, bool hidden, bool asTemplate);
    // A new untitled document from a template; `isRightKind` tells whether it is what the caller
    // wants. Raises OfficeError naming the file; leaves no half-made document open.
    css::uno::Reference<css::lang::XComponent> fromTemplate(
        const QString& path, bool hidden, const QString& kind,
        const std::function<bool(const css::uno::Reference<css::lang::XComponent>&)>& isRightKind);
    static void storeTo(const css::uno::Reference<css::lang::XComponent>& doc, const QString& path,
                        const QString& filter);
    static void closeDocument(const css::uno::Reference<css::lang::XComponent>& doc);

    int callTimeoutMs;
    std::unique_ptr<OfficeProcess> process;
    QString pipe;
    css::uno::Reference<css::connection::XConnection> connection;
    css::uno::Reference<css::uno::XComponentContext> remote;
    css::uno::Reference<css::frame::XDesktop2> desktop;
    Watchdog watchdog;
    std::recursive_mutex callMutex;
    int depth = 0;
    int armedMs = 0;  // the bound of the call under way
    std::atomic<bool> dead{false};
    // Set by the bridge when the connection ends from the other side (the office closed or
    // crashed); shared with its listener, which may outlive this core.
    std::shared_ptr<std::atomic<bool>> bridgeEnded = std::make_shared<std::atomic<bool>>(false);
    std::atomic<pid_t> group{-1};
};

}  // namespace office
