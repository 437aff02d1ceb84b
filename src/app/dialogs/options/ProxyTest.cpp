/*
 * Opens one real tunnel through the typed proxy to the typed server, closes it at once, and puts
 * the outcome into words for the user. The attempt blocks, so Start runs it on a detached thread
 * and posts the result to the application object's thread. Worker and handle share a State;
 * destroying the handle empties the callback in it, which silences a pending result but does not
 * stop the attempt.
 */
#include "app/dialogs/options/ProxyTest.h"

#include "client/net/Proxy.h"
#include "client/net/SocketException.h"
#include "client/net/SocketUtil.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <thread>

namespace zam::app::options {

ProxyTestResult TestProxyTunnel(const ConnectionValues &values)
{
    if (values.ProxyType != ptSocks5 && values.ProxyType != ptHttp)
        return {false, QStringLiteral("没有设置代理服务器。")};
    // Of several addresses separated by commas the first is tried: "a.example, b.example" gives
    // "a.example".
    const QString host = values.ServerAddress.section(QLatin1Char(','), 0, 0).trimmed();
    if (host.isEmpty())
        return {false, QStringLiteral("请先填写服务器地址，代理服务器测试将连接到该服务器。")};
    // Keeps the uint16_t casts below exact; 65536 would wrap to 0.
    if (values.ServerPort < 1 || values.ServerPort > 65535 || values.ProxyPort < 1 || values.ProxyPort > 65535)
        return {false, QStringLiteral("端口号必须为1-65535之间的数值。")};
    try {
        int fd = -1;
        if (values.ProxyType == ptSocks5) {
            sockaddr_in bound{};
            fd = ConnectViaSocks5(host, uint16_t(values.ServerPort), values.ProxyAddress.trimmed(),
                                  uint16_t(values.ProxyPort), values.ProxyUserName, values.ProxyPassword, scConnect,
                                  bound);
        } else {
            fd = ConnectViaHttpProxy(host, uint16_t(values.ServerPort), values.ProxyAddress.trimmed(),
                                     uint16_t(values.ProxyPort), values.ProxyUserName, values.ProxyPassword,
                                     values.ProxyDomain);
        }
        closeSocket(fd);
    } catch (const std::exception &e) {
        const auto *own = dynamic_cast<const zam::Exception *>(&e);
        const QString why = own ? own->message() : QString::fromUtf8(e.what());
        return {false, QStringLiteral("代理服务器测试失败：%1").arg(why)};
    }
    return {true, QStringLiteral("代理服务器测试成功，已通过代理连接到 %1:%2。").arg(host).arg(values.ServerPort)};
}

struct ProxyTestRun::State
{
    // Touched on the main thread only: the worker hands its result over through the application object.
    std::function<void(const ProxyTestResult &)> done;
};

ProxyTestRun::~ProxyTestRun()
{
    if (m_state)
        m_state->done = nullptr;
}

std::unique_ptr<ProxyTestRun> ProxyTestRun::Start(const ConnectionValues &values,
                                                  std::function<void(const ProxyTestResult &)> done)
{
    std::unique_ptr<ProxyTestRun> run(new ProxyTestRun);
    run->m_state = std::make_shared<State>();
    run->m_state->done = std::move(done);
    // The thread owns a reference to State and a copy of values, so neither the handle nor the
    // caller has to outlive it.
    std::thread([state = run->m_state, values] {
        const ProxyTestResult result = TestProxyTunnel(values);
        // A program that ended meanwhile has no one left to tell.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(app, [state, result] {
            // Moved out of State before the call, so done may destroy the run handle while it
            // runs.
            if (auto done = state->done) {
                state->done = nullptr;
                done(result);
            }
        });
    }).detach();
    return run;
}

} // namespace zam::app::options
