#pragma once

// The connection page's proxy test: opens a tunnel through the proxy as typed to the login server as typed, with the
// client's own proxy connectors, on a worker thread, and reports the outcome on the main thread. Nothing is saved:
// a proxy counts as working only for the message shown.

#include "app/dialogs/options/OptionsValues.h"

#include <QString>

#include <functional>
#include <memory>

namespace zam::app::options {

struct ProxyTestResult
{
    bool Ok = false;
    QString Text; // the message for the user
};

// Runs one tunnel attempt synchronously (the worker's body); never throws.
ProxyTestResult TestProxyTunnel(const ConnectionValues &values);

// Starts TestProxyTunnel on a worker thread; done runs on the main thread unless the returned handle was dropped
// first (the page closed), so a late answer never reaches a dead page.
class ProxyTestRun
{
public:
    ~ProxyTestRun();
    static std::unique_ptr<ProxyTestRun> Start(const ConnectionValues &values,
                                               std::function<void(const ProxyTestResult &)> done);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace zam::app::options
