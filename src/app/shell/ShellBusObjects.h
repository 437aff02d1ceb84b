/*
 * Turns incoming bus calls into calls on ShellRequests. HiddenFormObject also reaches back into
 * ShellBus for the identity and the activation, while AutomationObject can answer a call with an
 * error text. Both keep plain references, so the ShellBus and ShellRequests they are given must
 * outlive them.
 */
#pragma once

// The two objects ShellBus exports; every slot is a bus method, every property a bus property.

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>

namespace zam::app {

class ShellBus;
class ShellRequests;

// The interface text in Q_CLASSINFO must stay equal to kHiddenFormInterface, by which a starting
// instance reads Identity and calls Activate.
class HiddenFormObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zamtrel.Zamtrel.HiddenForm")
    Q_PROPERTY(QString Identity READ Identity)
public:
    HiddenFormObject(ShellBus &bus, ShellRequests &requests)
        : m_bus(bus)
        , m_requests(requests)
    {
    }
    QString Identity() const;

public slots:
    void Activate();
    void AddFace(const QString &fileName);
    void CacheUserCaption(const QString &loginName);
    void OfferFileToTeam(const QString &request);
    void StopTeamUpload(const QString &request);
    void OpenChat(const QString &loginName);
    void StartTeamUpload(const QString &request);

private:
    // For requests whose caller must not wait for the work.
    void defer(std::function<void(ShellRequests &)> work);
    ShellBus &m_bus;
    ShellRequests &m_requests;
};

class AutomationObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zamtrel.Zamtrel.Automation")
public:
    explicit AutomationObject(ShellRequests &requests)
        : m_requests(requests)
    {
    }

public slots:
    void OpenTalkingForm(const QString &loginName);
    void AddFace(const QString &fileName);
    void ActiveMainForm();

private:
    void fail(const QString &text);
    ShellRequests &m_requests;
};

} // namespace zam::app
