/*
 * Copies option values between the page structs and the client, in both directions. The two
 * OfClient functions read the getters into a fresh struct, and the two Save functions pass each
 * field to its setter without comparing it with the old value. Connection values are split: login
 * server, reconnect and listening settings live in the client's settings, while the proxy fields
 * live in the TProxy object passed beside them.
 */
#include "app/dialogs/options/ClientOptions.h"

#include "client/net/Proxy.h"
#include "client/settings/ClientSettings.h"

#include <algorithm>

namespace zam::app::options {

ConnectionValues ConnectionOfClient(const settings::TZamtrelClientSettings &s, const TProxy &proxy)
{
    ConnectionValues c;
    c.ServerAddress = s.LoginServerAddress();
    c.ServerPort = s.LoginServerPort();
    c.ProxyType = int(proxy.ProxyType());
    c.ProxyAddress = proxy.Address();
    c.ProxyPort = proxy.Port();
    c.ProxyUserName = proxy.Username();
    c.ProxyPassword = proxy.Password();
    c.ProxyDomain = proxy.Domain();
    c.AutoConnect = s.AutoConnect();
    c.AutoConnectInterval = s.AutoConnectInterval();
    c.AutoConnectTimes = s.AutoConnectTimes();
    c.MainListenPort = s.MainListenPort();
    c.UsePort80 = s.UsePort80();
    c.UsePort443 = s.UsePort443();
    return c;
}

void SaveConnectionToClient(settings::TZamtrelClientSettings &s, TProxy &proxy, const ConnectionValues &v)
{
    s.SetLoginServerAddress(v.ServerAddress);
    s.SetLoginServerPort(v.ServerPort);
    // The clamp keeps the cast inside 0 to 2: a type of 7 becomes 2 and -1 becomes 0.
    proxy.SetProxyType(TProxyType(std::clamp(v.ProxyType, 0, 2)));
    proxy.SetAddress(v.ProxyAddress);
    proxy.SetPort(v.ProxyPort);
    proxy.SetUsername(v.ProxyUserName);
    proxy.SetPassword(v.ProxyPassword);
    proxy.SetDomain(v.ProxyDomain);
    s.SetAutoConnect(v.AutoConnect);
    s.SetAutoConnectInterval(v.AutoConnectInterval);
    s.SetAutoConnectTimes(v.AutoConnectTimes);
    s.SetMainListenPort(v.MainListenPort);
    s.SetUsePort80(v.UsePort80);
    s.SetUsePort443(v.UsePort443);
}

PersonalStates PersonalStatesOfClient(const settings::TZamtrelClientSettings &s)
{
    // Filled by position, so these four must stay in the order in which PersonalStates declares
    // its fields.
    return {s.AutoLeave(), s.AutoLeaveInterval(), s.AutoBusy(), s.ShareCamera()};
}

void SavePersonalStatesToClient(settings::TZamtrelClientSettings &s, const PersonalStates &states)
{
    s.SetAutoLeave(states.AutoLeave);
    s.SetAutoLeaveInterval(states.AutoLeaveInterval);
    s.SetAutoBusy(states.AutoBusy);
    s.SetShareCamera(states.ShareCamera);
}

} // namespace zam::app::options
