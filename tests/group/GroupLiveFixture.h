#pragma once

// The group client against the real socket.io 0.9 server: a service seeded with group 1000 (alice, bob, carol;
// alice creates and manages it) and group 2000 (zed), and clients made on demand, each with its own picture folder.

#include "GroupServer.h"
#include "GroupTestClient.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using zamtest::GroupServer;
using zamtest::waitFor;

class GroupLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GroupServer::missingReason().isEmpty()) << GroupServer::missingReason().toStdString();
        server = std::make_unique<GroupServer>();
        ASSERT_TRUE(server->isRunning()) << server->log().toStdString();
        ASSERT_TRUE(seed(*server));
    }

    static bool seed(GroupServer &s)
    {
        return s.seed(QJsonArray{QJsonObject{{"id", "1000"},
                                             {"name", "研发部"},
                                             {"creator", "alice"},
                                             {"auth", 1},
                                             {"notice", "第一行\\r\\n第二行"},
                                             {"managers", QJsonArray{"alice"}},
                                             {"users", QJsonArray{"alice", "bob", "carol"}}},
                                 QJsonObject{{"id", "2000"}, {"name", "other"}, {"users", QJsonArray{"zed"}}}});
    }

    GroupTestClient &client(const QString &login)
    {
        clients.push_back(
            std::make_unique<GroupTestClient>(login, server->port(), server->imagePort(), dir.filePath(login)));
        clients.back()->connectGroup();
        return *clients.back();
    }

    // Waits until the client has the data of group 1000 (its name arrives with group.info.response).
    static bool hasGroupInfo(GroupTestClient &c)
    {
        return c.waitReady(1) &&
               waitFor([&] { return c.team("1000") && c.team("1000")->Members().size() == 3; }, 10000);
    }

    QTemporaryDir dir;
    std::unique_ptr<GroupServer> server;
    std::vector<std::unique_ptr<GroupTestClient>> clients;
};
