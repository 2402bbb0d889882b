/*
 * Runs LibreOffice as a separate process and talks to it over a named pipe through UNO, for
 * loading, storing, converting and closing documents. Office is the outward handle and OfficeCore
 * does the work: connect must succeed before load, storeTo or the other document steps, and
 * shutdown ends the session. Exchanges with the office go through call, so that a watchdog can
 * break a hang, and failures surface as OfficeError. A core with a process object owns a private
 * office and may kill it; a core without one is attached to the manager's office and only drops
 * its connection. The dead flag, once set, marks a core as finished, and a new core is needed to
 * connect again.
 */
#include "office/OfficeCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/util/CloseVetoException.hpp>
#include <com/sun/star/util/PathSubstitution.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace office {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// How long connect keeps retrying the pipe after an office was launched.
constexpr int kConnectTimeoutMs = 60000;
// How long shutdown waits for the process to leave after asking it to terminate; then it is
// killed.
constexpr int kEndGraceMs = 5000;
// The office asks to be started again after it has set up a new profile.
constexpr int kRestartExitCode = 81;

// Builds the local UNO context on first use and hands the same one to later callers. The mutex
// covers both the check and the creation, so two threads cannot bootstrap twice. If the bootstrap
// throws, the reference stays empty and the next caller tries again. URE_BOOTSTRAP has to be set
// before the bootstrap, which reads it.
Reference<css::uno::XComponentContext> localContext()
{
    static std::mutex m;
    // Never released: tearing down UNO's local runtime at process exit races its own threads.
    static auto* context = new Reference<css::uno::XComponentContext>();
    std::lock_guard<std::mutex> lock(m);
    if (!context->is()) {
        ::setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" LO_PROGRAM_DIR "/fundamentalrc", 1);
        *context = cppu::defaultBootstrap_InitialComponentContext();
    }
    return *context;
}

// Marks the connection ended when the bridge goes: an office we did not start has no process of
// ours to watch.
class BridgeEndListener : public cppu::WeakImplHelper1<css::lang::XEventListener> {
public:
    explicit BridgeEndListener(std::shared_ptr<std::atomic<bool>> ended) : ended_(std::move(ended)) {}
    void SAL_CALL disposing(const css::lang::EventObject&) override { *ended_ = true; }

private:
    // Shared with the core rather than pointed to: the bridge holds this listener and may call
    // disposing after the core is gone.
    std::shared_ptr<std::atomic<bool>> ended_;
};

// The office must never wait for an answer from a dialog nobody can see.
class AbortingInteractionHandler : public cppu::WeakImplHelper1<css::task::XInteractionHandler> {
public:
    // Selects the first continuation that means abort, so the pending load fails instead of
    // waiting. A request that offers no abort is left unanswered.
    void SAL_CALL handle(const Reference<css::task::XInteractionRequest>& request) override
    {
        const auto continuations = request->getContinuations();
        for (const auto& c : continuations) {
            Reference<css::task::XInteractionAbort> abort(c, UNO_QUERY);
            if (abort.is()) {
                abort->select();
                return;
            }
        }
    }
};

}  // namespace

// The name has to be plain ASCII, because createFromAscii does not decode anything else.
css::beans::PropertyValue prop(const char* name, const css::uno::Any& value)
{
    css::beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// Loads the image through the office and wraps it in a new shape. The shape is not placed on any
// page yet: the caller inserts, positions and sizes it. An image the office cannot read raises
// Refusal.
css::uno::Reference<css::drawing::XShape> pictureShape(const css::uno::Reference<css::uno::XComponentContext>& context,
                                                       const css::uno::Reference<css::lang::XComponent>& component,
                                                       const QString& imagePath)
{
    using css::uno::Reference;
    using css::uno::UNO_QUERY_THROW;
    Reference<css::graphic::XGraphicProvider> provider = css::graphic::GraphicProvider::create(context);
    const css::beans::PropertyValue source[] = {prop("URL", css::uno::Any(toO(fileUrl(imagePath))))};
    Reference<css::graphic::XGraphic> graphic =
        provider->queryGraphic(css::uno::Sequence<css::beans::PropertyValue>(source, 1));
    if (!graphic.is())
        throw Refusal{QString("рисунок «%1» не читается.").arg(imagePath)};
    // Shapes are made by the document's own factory, not by the global service manager, because
    // they belong to that document's model.
    Reference<css::lang::XMultiServiceFactory> factory(component, UNO_QUERY_THROW);
    Reference<css::drawing::XShape> shape(factory->createInstance("com.sun.star.drawing.GraphicObjectShape"),
                                          UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet>(shape, UNO_QUERY_THROW)->setPropertyValue("Graphic", css::uno::Any(graphic));
    return shape;
}

QString fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// ---------------------------------------------------------------- OfficeCore

OfficeCore::OfficeCore(const Office::Options& o, const QString& pipeName)
    : callTimeoutMs(o.callTimeoutMs),
      process(pipeName.isEmpty() ? std::make_unique<OfficeProcess>(o.headless, o.holder) : nullptr),
      pipe(process ? process->pipeName() : pipeName),
      watchdog([this] {
          dead = true;
          // A private office is ended whole. The manager's office is not ours to end: cutting
          // our connection is enough to free the call.
          const pid_t g = group.load();
          // A negative pid signals the whole process group, so helper processes started by the
          // office go too. The group is only set by a launch of our own, which is why an attached
          // office takes the other branch.
          if (g > 0)
              ::kill(-g, SIGKILL);
          else if (connection.is())
              try {
                  connection->close();
              } catch (...) {
              }
      })
{
}

OfficeCore::~OfficeCore() { shutdown(); }

QString OfficeCore::context(const QString& what, const QString& file)
{
    return file.isEmpty() ? what : QString("%1 (файл «%2»)").arg(what, file);
}

// Turns a UNO exception into the error the caller sees, and never returns. The order of the checks
// matters: a fired watchdog has itself killed the office or cut the connection, so testing for a
// lost office first would report a hang as a crash. Only when the office is still there does the
// failure count as a refusal of this one request, and the core stays usable.
void OfficeCore::fail(const QString& what, const QString& file, const css::uno::Exception& e, bool disposed)
{
    if (watchdog.fired())
        throw OfficeError(QString("%1: офис не ответил за %2 с и был остановлен.")
                              .arg(context(what, file))
                              .arg(armedMs / 1000.0, 0, 'g', 3));
    if (disposed || processEnded()) {
        dead = true;
        throw OfficeError(context(what, file) + ": офис неожиданно завершился.");
    }
    const QString detail = toQ(e.Message).trimmed();
    throw OfficeRefusal(context(what, file) + (detail.isEmpty() ? QString(".") : ": " + detail), detail);
}

// Launches the private office if there is one, then tries the pipe every 100 ms until it answers
// or the deadline passes. With a deadline of 0 there is exactly one attempt and no sleep, which
// attachShared uses as a probe. On failure the core is left dead and an OfficeError is thrown.
void OfficeCore::connect(int deadlineMs)
{
    auto local = localContext();
    auto connector = css::connection::Connector::create(local);
    auto bridges = css::bridge::BridgeFactory::create(local);
    const rtl::OUString description = toO("pipe,name=" + pipe);
    auto launch = [this] {
        process->launch();
        // Refreshed on every launch: after a restart the watchdog must aim at the new process
        // group, not the old one.
        group = process->pid();
    };
    if (process)
        launch();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    int restarts = 0;
    // Always throws, so the code after a call to it can rely on the failure not having happened.
    auto giveUp = [this](const QString& text) {
        if (process)
            process->kill();
        dead = true;
        throw OfficeError(text);
    };
    for (;;) {
        if (process && process->hasExited()) {
            // Up to three restarts are granted; a fourth exit with code 81 gives up. Other exit
            // codes give up at once. The deadline is not extended by a restart.
            if (process->exitCode() == kRestartExitCode && restarts++ < 3) {
                launch();
                continue;
            }
            giveUp(QString("Не удалось запустить офис: процесс завершился с кодом %1.").arg(process->exitCode()));
        }
        try {
            connection = connector->connect(description);
        } catch (const css::connection::NoConnectException&) {
            // not listening yet
        } catch (const css::uno::Exception& e) {
            giveUp("Не удалось подключиться к офису: " + toQ(e.Message));
        }
        if (connection.is())
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            giveUp(QString("Не удалось подключиться к офису за %1 с.").arg(deadlineMs / 1000));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    try {
        remote = call("Подключение к офису", QString(), [&] {
            auto bridge = bridges->createBridge(rtl::OUString(), "urp", connection, nullptr);
            // Registered before the first object is requested, so a connection lost from then on
            // is noted in bridgeEnded.
            Reference<css::lang::XComponent>(bridge, UNO_QUERY_THROW)
                ->addEventListener(new BridgeEndListener(bridgeEnded));
            return Reference<css::uno::XComponentContext>(bridge->getInstance("StarOffice.ComponentContext"),
                                                          UNO_QUERY_THROW);
        });
        if (process) {
            // A pipe name that some other office already serves would connect us to that office.
            const QString user = call("Подключение к офису", QString(), [&] {
                return toQ(css::util::PathSubstitution::create(remote)->getSubstituteVariableValue("$(user)"));
            });
            const QString expected = QDir::cleanPath(QUrl(process->profileUrl()).toLocalFile() + "/user");
            if (QDir::cleanPath(QUrl(user).toLocalFile()) != expected)
                giveUp("Не удалось подключиться к офису: по каналу ответил чужой офис.");
        }
        desktop = call("Подключение к офису", QString(), [&] { return css::frame::Desktop::create(remote); });
    } catch (const OfficeError&) {
        remote.clear();
        if (process)
            process->kill();
        dead = true;
        throw;
    }
}

// Takes a snapshot of the open components, so the caller can close them without disturbing a
// running enumeration. An element without XComponent becomes an empty reference, which
// closeDocument skips. It talks to the office, so run it inside call.
std::vector<Reference<css::lang::XComponent>> OfficeCore::openDocuments()
{
    std::vector<Reference<css::lang::XComponent>> docs;
    auto components = desktop->getComponents()->createEnumeration();
    while (components->hasMoreElements())
        docs.emplace_back(components->nextElement(), UNO_QUERY);
    return docs;
}

// Ends the session in one of two ways, depending on who owns the office. A repeated call finds
// dead set and makes no further requests.
void OfficeCore::shutdown()
{
    if (!process) {
        // The manager's office and its documents stay; only our connection goes.
        desktop.clear();
        remote.clear();
        if (connection.is() && !dead)
            try {
                connection->close();
            } catch (...) {
            }
        connection.clear();
        dead = true;
        return;
    }
    // Closing and terminating are separate calls with 10 seconds each, so a document that fails to
    // close does not keep the office from being asked to end. Errors are swallowed because the
    // kill below settles the matter.
    if (!dead && !process->hasExited()) {
        try {
            call("Закрытие документов", QString(), [&] {
                for (const auto& doc : openDocuments())
                    closeDocument(doc);
            }, 10000);
        } catch (const OfficeError&) {
        }
        try {
            call("Завершение офиса", QString(), [&] { desktop->terminate(); }, 10000);
        } catch (const OfficeError&) {
        }
    }
    desktop.clear();
    remote.clear();
    connection.clear();
    // A dead office gets no grace period. The flag may also have been set by the calls just above.
    if (!process->waitForExit(dead ? 0 : kEndGraceMs))
        process->kill();
    dead = true;
}

// ---------------------------------------------------------------- Office

Office::Office(std::shared_ptr<OfficeCore> core) : core_(std::move(core)) {}

// Shuts down explicitly instead of leaving it to the core's destructor: open Workbook and
// TextDocument objects share the core and can keep it alive longer than this handle.
Office::~Office() { shutdown(); }

// If connect throws, the core's destructor still runs and cleans up the process.
std::shared_ptr<Office> Office::start(const Options& options)
{
    auto core = std::make_shared<OfficeCore>(options, QString());
    core->connect(kConnectTimeoutMs);
    return std::shared_ptr<Office>(new Office(std::move(core)));
}

std::shared_ptr<Office> Office::attachShared(const QString& pipeName, const Options& options)
{
    auto core = std::make_shared<OfficeCore>(options, pipeName);
    bool started = false;
    try {
        // One immediate try: an office already listening on the pipe is used as it is.
        core->connect(0);
    } catch (const OfficeError&) {
        OfficeProcess::launchDetached(pipeName);
        started = true;
        // A failed connect leaves its core dead for good, so the second attempt needs a fresh one.
        core = std::make_shared<OfficeCore>(options, pipeName);
        core->connect(kConnectTimeoutMs);
    }
    std::shared_ptr<Office> office(new Office(std::move(core)));
    office->startedByUs_ = started;
    return office;
}

void Office::shutdown() { core_->shutdown(); }

// Has to run before shutdown, which marks the core dead and clears the desktop. The check for
// documents and the termination share one call.
void Office::endIfUnused()
{
    if (core_->isPrivate() || !startedByUs_ || core_->dead)
        return;
    try {
        core_->call("Завершение офиса", QString(), [&] {
            if (core_->openDocuments().empty())
                core_->desktop->terminate();
        }, 10000);
    } catch (const OfficeError&) {
    }
}

int Office::documentCount()
{
    return core_->call("Чтение списка документов", QString(),
                       [&] { return static_cast<int>(core_->openDocuments().size()); });
}

bool Office::isRunning() const { return !core_->dead && !*core_->bridgeEnded && !core_->processEnded(); }

// Gives -1 for an attached office, which has no process of ours.
pid_t Office::processGroup() const { return core_->process ? core_->process->pid() : -1; }

void Office::setCallTimeout(int ms) { core_->callTimeoutMs = ms; }

// Follows LibreOffice's naming: "/data/a.ods" has its lock at "/data/.~lock.a.ods#".
QString Office::lockFilePath(const QString& path)
{
    const QFileInfo fi(path);
    return fi.absoluteDir().filePath(".~lock." + fi.fileName() + "#");
}

namespace {

// The fields of the office's lock beside `path`: "user name,system user,host,date time,profile
// URL;". Empty when there is no lock.
QStringList lockFields(const QString& path)
{
    QFile lock(Office::lockFilePath(path));
    // A lock that cannot be opened reads the same as no lock. An empty lock file still gives one
    // empty field, so it counts as a lock with an unknown holder.
    if (!lock.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(lock.readAll()).split(',');
}

}  // namespace

QString Office::lockHolder(const QString& path)
{
    const QStringList fields = lockFields(path);
    if (fields.isEmpty())
        return QString();
    // value() gives an empty string for an index past the end, so a shortened lock only loses
    // parts of the text.
    const QString name = fields.value(0).trimmed();
    const QString systemUser = fields.value(1).trimmed();
    const QString host = fields.value(2).trimmed();
    const QString since = fields.value(3).trimmed();
    QString who = !name.isEmpty() ? name : systemUser;
    if (who.isEmpty())
        who = QStringLiteral("неизвестный пользователь");
    QString text = QString("«%1»").arg(who);
    if (!host.isEmpty())
        text += QString(", компьютер %1").arg(host);
    if (!since.isEmpty())
        text += QString(", с %1").arg(since);
    return text;
}

void Office::removeStaleLock(const QString& path)
{
    const QStringList fields = lockFields(path);
    if (fields.isEmpty())
        return;
    // The lock's last field is the profile URL of the office that wrote it. Only a lock of one of
    // our private profiles, on which no office runs any more, is stale for sure; any other lock
    // (the manager's own office, say) is left for its office to answer for.
    const QString ownerUrl = fields.last().section(';', 0, 0).trimmed();
    const QString ownerPath = QUrl(ownerUrl).toLocalFile();
    const QString prefix = QString::fromLatin1(OfficeProcess::profilePrefix());
    QString profile;
    // Looks for a path component that starts with the private profile prefix; the last match wins.
    // An owner that is not a local file URL gives an empty path, hence no match, and the lock
    // stays.
    for (const QString& part : ownerPath.split('/', Qt::SkipEmptyParts))
        if (part.startsWith(prefix))
            profile = part;
    if (profile.isEmpty() || OfficeProcess::runningOnProfile(profile))
        return;
    QFile::remove(lockFilePath(path));
}

// Opens the file in a new frame with macros disabled and questions aborted. The result may be an
// empty reference, so callers check it. With asTemplate the document comes up untitled and the
// source file is not its storage location.
Reference<css::lang::XComponent> OfficeCore::load(const QString& path, bool hidden, bool asTemplate)
{
    Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
    const css::beans::PropertyValue args[] = {
        prop("Hidden", css::uno::Any(hidden)),
        prop("MacroExecutionMode", css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        prop("InteractionHandler",
             css::uno::Any(Reference<css::task::XInteractionHandler>(new AbortingInteractionHandler))),
        prop("AsTemplate", css::uno::Any(asTemplate)),
    };
    return loader->loadComponentFromURL(toO(fileUrl(path)), "_blank", 0,
                                        css::uno::Sequence<css::beans::PropertyValue>(args, 4));
}

void CheckTemplateExists(const QString& path, const QString& kind)
{
    if (!QFileInfo(path).isFile())
        throw OfficeError(QString("Не найден шаблон %1: «%2».").arg(kind, path));
}

// storeToURL writes a copy: the document keeps its own location and modified state. An existing
// target is overwritten.
void OfficeCore::storeTo(const Reference<css::lang::XComponent>& doc, const QString& path, const QString& filter)
{
    const css::beans::PropertyValue args[] = {prop("FilterName", css::uno::Any(toO(filter))),
                                               prop("Overwrite", css::uno::Any(true))};
    Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
        ->storeToURL(toO(fileUrl(path)), css::uno::Sequence<css::beans::PropertyValue>(args, 2));
}

void OfficeCore::closeDocument(const Reference<css::lang::XComponent>& doc)
{
    if (!doc.is())
        return;
    try {
        // Passing true hands responsibility for closing to whoever vetoes. The office's veto is
        // not waited out: the document is disposed of straight away.
        Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
    } catch (const css::util::CloseVetoException&) {
        doc->dispose();
    }
}

// Creates an untitled document from the template and lets isRightKind decide whether it is the
// expected type. A document of the wrong type is closed before the refusal is thrown, so it does
// not linger in the office.
Reference<css::lang::XComponent> OfficeCore::fromTemplate(
    const QString& path, bool hidden, const QString& kind,
    const std::function<bool(const Reference<css::lang::XComponent>&)>& isRightKind)
{
    CheckTemplateExists(path, kind);
    try {
        return call("Создание документа по шаблону", path, [&] {
            Reference<css::lang::XComponent> doc = load(path, hidden, true);
            if (!doc.is())
                throw Refusal{QString("офис не смог открыть шаблон %1.").arg(kind)};
            if (!isRightKind(doc)) {
                closeDocument(doc);
                throw Refusal{QString("файл не является шаблоном %1.").arg(kind)};
            }
            return doc;
        });
    } catch (const OfficeError&) {
        // The manager's office started for this document alone would stay without a window.
        if (!process && !dead) {
            // A failure of this clean-up is dropped, so the caller gets the original error about
            // the template.
            try {
                call("Завершение офиса", QString(), [&] {
                    if (openDocuments().empty())
                        desktop->terminate();
                }, 10000);
            } catch (const OfficeError&) {
            }
        }
        throw;
    }
}

void Office::convert(const QString& source, const QString& target, const QString& filter)
{
    if (!QFileInfo::exists(source))
        throw OfficeError(QString("Файл не найден: «%1».").arg(source));
    core_->call("Преобразование документа", source, [&] {
        Reference<css::lang::XComponent> doc = core_->load(source, true, false);
        if (!doc.is())
            throw Refusal{"офис не смог открыть файл."};
        // The hidden document has to be closed on failure as well, since nobody could see it to
        // close it by hand. The exception then goes on to call.
        try {
            OfficeCore::storeTo(doc, target, filter);
        } catch (...) {
            OfficeCore::closeDocument(doc);
            throw;
        }
        OfficeCore::closeDocument(doc);
    });
}

}  // namespace office
