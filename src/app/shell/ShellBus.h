#pragma once

// The running program on the session bus. Other processes reach it here instead of through window messages and COM:
//
//   org.zamtrel.Zamtrel                     owned by the first instance of the desktop session; the automation
//                                           object lives there and D-Bus activation starts the program for it
//   org.zamtrel.Zamtrel.Login.L<hex>        one name per logged-in identity (hex of its UTF-8 text), claimed after
//                                           each successful login; a second start for the same identity hands over
//   /org/zamtrel/Zamtrel/HiddenForm         interface org.zamtrel.Zamtrel.HiddenForm: property Identity, Activate(),
//                                           and the requests AddFace, CacheUserCaption, OfferFileToTeam,
//                                           StopTeamUpload, OpenChat, StartTeamUpload
//   /org/zamtrel/Zamtrel/Automation         interface org.zamtrel.Zamtrel.Automation: OpenTalkingForm, AddFace,
//                                           ActiveMainForm (errors as org.zamtrel.Zamtrel.Error.Failed + text)
//   /org/zamtrel/Zamtrel  signal Quit       interface org.zamtrel.Zamtrel.Shell: every running instance quits without
//                                           a question
//
// Every call arrives on the main thread through Qt's event loop.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace zam::app {

class ShellRequests;

inline const QString kShellService = QStringLiteral("org.zamtrel.Zamtrel");
inline const QString kHiddenFormPath = QStringLiteral("/org/zamtrel/Zamtrel/HiddenForm");
inline const QString kAutomationPath = QStringLiteral("/org/zamtrel/Zamtrel/Automation");
inline const QString kShellPath = QStringLiteral("/org/zamtrel/Zamtrel");
inline const QString kHiddenFormInterface = QStringLiteral("org.zamtrel.Zamtrel.HiddenForm");
inline const QString kAutomationInterface = QStringLiteral("org.zamtrel.Zamtrel.Automation");
inline const QString kShellInterface = QStringLiteral("org.zamtrel.Zamtrel.Shell");
inline const QString kShellError = QStringLiteral("org.zamtrel.Zamtrel.Error.Failed");
inline const QString kInitialIdentity = QStringLiteral("RTQJKJ_VEK_0X0001");

// The bus name of a login identity (bus names take only letters, digits, "_" and "-").
QString LoginBusName(const QString &identity);

class HiddenFormObject;
class AutomationObject;

class ShellBus : public QObject
{
    Q_OBJECT
public:
    ShellBus(QDBusConnection connection, ShellRequests &requests, QObject *parent = nullptr);
    ~ShellBus() override;

    // Registers the objects, takes the shared name when it is free and listens for the quit signal. False when no
    // session bus is there (the program then runs without being reachable).
    bool Start();
    bool OwnsSharedName() const { return m_ownsShared; }

    // After a successful login: the hidden form's identity and the name of that identity.
    void SetIdentity(const QString &identity);
    QString Identity() const { return m_identity; }

    // Asked by a starting instance: when another instance already runs for exactly this identity, it is brought
    // forward and true is returned.
    static bool HandOverToRunningInstance(QDBusConnection connection, const QString &identity);
    // Asks every running instance to quit.
    static void BroadcastQuit(QDBusConnection connection);

    std::function<void()> OnActivate;
    std::function<void()> OnQuit;

private slots:
    void quitSignalled();

private:
    QDBusConnection m_bus;
    ShellRequests &m_requests;
    std::unique_ptr<HiddenFormObject> m_hidden;
    std::unique_ptr<AutomationObject> m_automation;
    QString m_identity = kInitialIdentity;
    QString m_identityName;
    bool m_ownsShared = false;
    friend class HiddenFormObject;
};

} // namespace zam::app
