/*
 * Runs a real group client over the network for one user, with a recording window in place of the
 * real one. Calls from the client reach the form, whose hooks lead back into the current client or
 * on to the picture transfer. The hooks look up the group pointer when they run, so they keep
 * working after a reconnect has replaced the client.
 */
#pragma once

#include "RecordingMainForm.h"

#include "client/group/Group.h"
#include "client/group/GroupPictures.h"
#include "client/group/GroupReconnectTimer.h"
#include "client/group/GroupRequests.h"
#include "common/TestUtil.h"

#include <QFileInfo>

#include <memory>

// One logged-in user's side of the group service, wired the way the main window wires it: subscribe on open,
// request each group's data, fetch and send pictures, and a reconnect timer that makes a new group client.
class GroupTestClient
{
public:
    GroupTestClient(const QString &login, int port, int imagePort, const QString &pictureFolder)
        : login(login)
        , port(port)
        , pictures(QStringLiteral("127.0.0.1"), imagePort, pictureFolder)
    {
        form.onRequestInfo = [this](const QString &id) { group->RequestGroupInfo(id); };
        // The member is named through this because the constructor's parameter login hides it, and
        // the lambda captures no parameter.
        form.onSubscribe = [this] { group->SendText(zam::group::requests::subscribe(this->login)); };
        form.onReconnectTimer = [this](bool on) { reconnect.SetEnabled(on); };
        form.onDownload = [this](const QString &hash, const QString &name) {
            pictures.Download(hash, name, [this](bool ok, const QString &path, const QString &error) {
                (ok ? downloaded : failures) << (ok ? path : error);
            });
        };
        form.onUpload = [this](const QString &groupId, const QString &file, const QString &hash) {
            pictures.Upload(
                groupId, file, hash, [this, groupId, file, hash](bool ok, const QString &, const QString &e) {
                    // The group is told about the picture only after the upload succeeded; a
                    // failure leaves just its error text.
                    if (!ok) {
                        failures << e;
                        return;
                    }
                    uploaded << hash;
                    group->SendText(zam::group::requests::groupFile(groupId, {{hash, QFileInfo(file).fileName()}}));
                });
        };
        reconnect.IsClientConnected = [this] { return clientConnected; };
        reconnect.OnReconnect = [this] {
            ++reconnects;
            connectGroup();
        };
        reconnect.SetInterval(100);
    }

    void connectGroup()
    {
        // The new client is built before the assignment destroys the old one, so both exist for a
        // moment.
        group = std::make_unique<TGroup>(form, &form);
        group->Host = QStringLiteral("127.0.0.1");
        group->Port = port;
        group->LoginName = login;
        group->SetHandshakeTimeout(2000);
        // Zero keeps the client's own interval; set heartbeatMs before calling connectGroup.
        if (heartbeatMs > 0)
            group->SetHeartbeatInterval(heartbeatMs);
        group->OnConnectFailed = [this](const QString &) { ++connectFailures; };
        group->Connect();
        group->SetOnRequestGroupInfo([this](const QString &id) { form.RequestWebGroupInfo(id); });
    }

    bool waitOpen(int ms = 10000)
    {
        return zamtest::waitFor([&] { return group && group->IsOpen(); }, ms);
    }
    // Open and subscribed: the service has answered the subscription with this many groups.
    bool waitReady(int groups, int ms = 10000)
    {
        // Each of the two waits gets the full ms, so this can take up to twice that time.
        return waitOpen(ms) && zamtest::waitFor([&] { return group->GetTeamList().Count() == groups; }, ms);
    }
    TZamtrelTeamNew *team(const QString &id) { return group->GetTeamList().Find(id); }

    QString login;
    int port;
    int heartbeatMs = 0;
    bool clientConnected = true;
    int reconnects = 0;
    int connectFailures = 0;
    // Declared before group and therefore destroyed after it, since the client holds a reference
    // to the form.
    RecordingMainForm form;
    TGroupPictures pictures;
    TGroupReconnectTimer reconnect;
    std::unique_ptr<TGroup> group;
    QStringList downloaded, uploaded, failures;
};
