/*
 * Connects the program to the session bus in both directions. Start exports two objects that pass
 * incoming calls to ShellRequests, some at once and some from the event loop after the reply.
 * SetIdentity then claims a bus name derived from the login, and a starting process uses that same
 * name in HandOverToRunningInstance to find and activate the instance that holds it. BroadcastQuit
 * sends the signal that quitSignalled receives in the instances that ran Start.
 */
#include "app/shell/ShellBus.h"

#include "app/shell/ShellBusObjects.h"
#include "app/shell/ShellLogging.h"
#include "app/shell/ShellRequests.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QTimer>

namespace zam::app {

QString LoginBusName(const QString &identity)
{
    // Hex keeps every identity within the permitted characters, and the L keeps the last part from
    // starting with a digit, which bus names forbid. "bob" ends in ".Login.L626f62" and "Bob" in
    // ".Login.L426f62", so case matters.
    return kShellService + QStringLiteral(".Login.L") + QString::fromLatin1(identity.toUtf8().toHex());
}

QString HiddenFormObject::Identity() const
{
    // Read from ShellBus on each request, so the property follows SetIdentity and gives
    // kInitialIdentity before the first login.
    return m_bus.Identity();
}

void HiddenFormObject::Activate()
{
    // Answer first: the window may run a nested loop while it comes forward.
    QTimer::singleShot(0, &m_bus, [bus = &m_bus] {
        if (bus->OnActivate)
            bus->OnActivate();
    });
}

// Requests are answered at once and handled afterwards, like a posted window message: a dialog they open never keeps
// the asking process waiting.
void HiddenFormObject::defer(std::function<void(ShellRequests &)> work)
{
    // The timer is bound to m_bus, so work still waiting is dropped when the ShellBus is
    // destroyed. Callers capture their argument by value, because the reference ends with the
    // slot.
    QTimer::singleShot(0, &m_bus, [r = &m_requests, work = std::move(work)] { work(*r); });
}

void HiddenFormObject::AddFace(const QString &arg)
{
    defer([arg](ShellRequests &r) { r.AddFaceFromFile(arg, true); });
}

void HiddenFormObject::CacheUserCaption(const QString &arg)
{
    // Answered only after the file is written: the asking process reads it next.
    m_requests.CacheUserCaption(arg);
}

void HiddenFormObject::OfferFileToTeam(const QString &arg)
{
    defer([arg](ShellRequests &r) { r.OfferFileToTeam(arg); });
}

void HiddenFormObject::StopTeamUpload(const QString &arg)
{
    // Not deferred: the asking process gets its reply only after the stop request has returned.
    m_requests.StopTeamUpload(arg);
}

void HiddenFormObject::OpenChat(const QString &arg)
{
    defer([arg](ShellRequests &r) { r.OpenChat(arg); });
}

void HiddenFormObject::StartTeamUpload(const QString &arg)
{
    defer([arg](ShellRequests &r) { r.StartTeamUpload(arg); });
}

void AutomationObject::fail(const QString &text)
{
    // Replaces the normal empty reply of the call being handled, so it may only run inside a slot
    // called over the bus.
    sendErrorReply(kShellError, text);
}

void AutomationObject::OpenTalkingForm(const QString &loginName)
{
    if (const auto error = m_requests.AutomationOpenTalkingForm(loginName))
        fail(*error);
}

void AutomationObject::AddFace(const QString &fileName)
{
    // The add-face dialog is modal: the reply goes out when it closes, as the caller expects.
    if (const auto error = m_requests.AutomationAddFace(fileName))
        fail(*error);
}

void AutomationObject::ActiveMainForm()
{
    m_requests.AutomationActiveMainForm();
}

// Nothing is visible on the bus yet; Start does the registering.
ShellBus::ShellBus(QDBusConnection connection, ShellRequests &requests, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(connection))
    , m_requests(requests)
    , m_hidden(std::make_unique<HiddenFormObject>(*this, requests))
    , m_automation(std::make_unique<AutomationObject>(requests))
{
}

ShellBus::~ShellBus()
{
    // m_bus is only a handle to a connection that can outlive this object, so names, objects and
    // the signal are given back one by one.
    if (!m_bus.isConnected())
        return;
    m_bus.unregisterObject(kHiddenFormPath);
    m_bus.unregisterObject(kAutomationPath);
    if (!m_identityName.isEmpty())
        m_bus.unregisterService(m_identityName);
    if (m_ownsShared)
        m_bus.unregisterService(kShellService);
    m_bus.disconnect(QString(), kShellPath, kShellInterface, QStringLiteral("Quit"), this, SLOT(quitSignalled()));
}

bool ShellBus::Start()
{
    if (!m_bus.isConnected()) {
        qCWarning(lcShell) << "no session bus; other programs cannot reach this one";
        return false;
    }
    const auto flags = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
    // The objects are registered before the shared name is claimed, so a caller that finds the
    // name also finds the objects behind it.
    m_bus.registerObject(kHiddenFormPath, m_hidden.get(), flags);
    m_bus.registerObject(kAutomationPath, m_automation.get(), flags);
    // No queueing and no replacement: the first instance keeps the name until it releases it or
    // ends. A later instance is refused, runs on without it, and Start still returns true.
    m_ownsShared = m_bus.interface()
                       ->registerService(kShellService, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement)
                       .value() == QDBusConnectionInterface::ServiceRegistered;
    // The empty service name accepts the signal from any sender, which lets another process ask
    // for the quit.
    m_bus.connect(QString(), kShellPath, kShellInterface, QStringLiteral("Quit"), this, SLOT(quitSignalled()));
    return true;
}

void ShellBus::SetIdentity(const QString &identity)
{
    // Skips only when the name is really held. After a refused claim m_identityName is empty, so a
    // call with the same identity tries again.
    if (identity == m_identity && !m_identityName.isEmpty())
        return;
    // Set before the connection check, so Identity() is right even without a bus.
    m_identity = identity;
    if (!m_bus.isConnected())
        return;
    // The old login's name is released first, so one process never holds two login names.
    if (!m_identityName.isEmpty())
        m_bus.unregisterService(m_identityName);
    m_identityName = LoginBusName(identity);
    const auto reply = m_bus.interface()->registerService(m_identityName, QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        qCWarning(lcShell) << "another instance runs for" << identity;
        // Cleared so that neither the destructor nor the next SetIdentity tries to release a name
        // that another instance owns.
        m_identityName.clear();
    }
}

bool ShellBus::HandOverToRunningInstance(QDBusConnection connection, const QString &identity)
{
    if (!connection.isConnected() || identity.isEmpty())
        return false;
    const QString name = LoginBusName(identity);
    if (!connection.interface()->isServiceRegistered(name).value())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        name, kHiddenFormPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kHiddenFormInterface, QStringLiteral("Identity")});
    const QDBusReply<QDBusVariant> reply = connection.call(get, QDBus::Block, 5000);
    // The exact identity, not a part of it: "bob" never hands over to "bobby".
    if (!reply.isValid() || reply.value().variant().toString() != identity)
        return false;
    QDBusMessage activate =
        QDBusMessage::createMethodCall(name, kHiddenFormPath, kHiddenFormInterface, QStringLiteral("Activate"));
    // True only when Activate was answered. An error or a timeout gives false, as does a failed
    // identity query above; each of the two calls blocks for up to 5000 ms.
    return connection.call(activate, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

void ShellBus::BroadcastQuit(QDBusConnection connection)
{
    // A signal has no single addressee and gets no reply, so this returns without knowing who
    // heard it.
    connection.send(QDBusMessage::createSignal(kShellPath, kShellInterface, QStringLiteral("Quit")));
}

void ShellBus::quitSignalled()
{
    if (OnQuit)
        OnQuit();
}

} // namespace zam::app
