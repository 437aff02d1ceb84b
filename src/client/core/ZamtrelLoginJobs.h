#pragma once

// The connect and reconnect jobs of the login part, shared by the login and reconnection files.
#include "client/core/ZamtrelLogin.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

struct TZamtrelLogin::ConnectJob
{
    // Taken from the settings on the main thread when the attempt starts.
    QStringList servers;
    int port = 0;
    std::atomic<bool> terminated{false};
    std::atomic<bool> finished{false};
    // The login result of this attempt let the user in: the thread only winds down from then on.
    std::atomic<bool> loggedIn{false};
    std::thread thread;
    // The attempt before this one: the link is one object, so this attempt waits until that one has left it.
    std::shared_ptr<ConnectJob> previous;
};

struct TZamtrelLogin::ReconnectJob
{
    int times = 0;
    int interval = 0;
    std::atomic<bool> terminated{false};
    std::atomic<bool> finished{false};
    std::atomic<int> Seconds{0};
    std::atomic<int> Attempts{0};
    std::thread thread;
};
