// The connection page over the client's real settings files: what the page saves is what a restarted client reads.

#include "settings/SettingsFixture.h"

#include "FakeOptionsStore.h"
#include "app/dialogs/options/ClientOptions.h"
#include "app/dialogs/options/OptionsForm.h"
#include "client/net/Proxy.h"
#include "client/net/SocketException.h"
#include "common/FakeUserNotices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

using namespace zam::app::options;

namespace {

// The proxy of the server link as the client wires it: its change event saves the values with the settings.
void wireProxy(zam::TProxy &proxy, zam::settings::TZamtrelClientSettings &s)
{
    // The saved values are gathered in a second TProxy and handed over in one Assign. OnChange is
    // attached after that, so loading cannot save through it.
    const auto &saved = s.Proxy();
    zam::TProxy copy;
    copy.SetProxyType(zam::TProxyType(saved.Type));
    copy.SetAddress(saved.Address);
    copy.SetPort(saved.Port);
    copy.SetUsername(saved.UserName);
    copy.SetPassword(saved.Password);
    copy.SetDomain(saved.Domain);
    proxy.Assign(copy);
    // The handler keeps a reference to s, so the settings must live as long as the proxy can still
    // change.
    proxy.OnChange = [&s](zam::TProxy *p) {
        s.SetProxy({int(p->ProxyType()), p->Address(), p->Port(), p->Username(), p->Password(), p->Domain()});
    };
}

// The program's store for page 6 only, over the real settings.
struct ClientConnectionStore : zam::test::FakeOptionsStore
{
    // Holds references only: the settings and the proxy must outlive the store.
    ClientConnectionStore(zam::settings::TZamtrelClientSettings &s, zam::TProxy &p)
        : settings(s)
        , proxy(p)
    {
    }
    ConnectionValues LoadConnection() override { return ConnectionOfClient(settings, proxy); }
    // Goes past the in-memory connection, so here the save is not logged in calls and
    // connectionError has no effect.
    void SaveConnection(const ConnectionValues &v) override { SaveConnectionToClient(settings, proxy, v); }
    zam::settings::TZamtrelClientSettings &settings;
    zam::TProxy &proxy;
};

class OptionsOverClientSettings : public SettingsFixture
{
};

} // namespace

// The second round uses new settings, a new proxy and a new store, so no value can carry over in
// those objects.
TEST_F(OptionsOverClientSettings, TheConnectionPageSurvivesARestart)
{
    auto s = makeSettings();
    // Has to come before wireProxy, which copies the proxy values once and would otherwise take
    // those from before the load.
    s->LoadClientConfig();
    zam::TProxy proxy;
    wireProxy(proxy, *s);
    ClientConnectionStore store(*s, proxy);
    zam::test::FakeUserNotices notices;
    {
        TOptionsForm form(store, notices, {}, {});
        form.SetStartPage(6);
        form.LoadSettings();
        EXPECT_EQ(form.edServerAddress->text(), s->LoginServerAddress());
        form.edServerAddress->setText("10.2.0.1,10.2.0.2");
        form.edServerPort->setValue(9100);
        // The type is set before the port: changing it fills in the type's default port, 808 for
        // type 2, which would overwrite a 3128 set earlier.
        form.cbProxyType->setCurrentIndex(2);
        form.edProxyAddress->setText("10.2.0.9");
        form.edProxyPort->setValue(3128);
        form.edProxyUserName->setText("corp-user");
        form.edProxyPassword->setText("Proxy-Secret-9");
        form.edProxyDomain->setText("CORP");
        form.edMainListenPort->setValue(7070);
        form.cbUserPort443->setChecked(true);
        ASSERT_TRUE(form.Apply());
    }
    // The password is kept the client's way, never as typed.
    EXPECT_FALSE(zamtest::readFile(clientFile()).contains("Proxy-Secret-9"));

    auto again = makeSettings();
    again->LoadClientConfig();
    zam::TProxy restarted;
    wireProxy(restarted, *again);
    ClientConnectionStore after(*again, restarted);
    TOptionsForm form(after, notices, {}, {});
    form.SetStartPage(6);
    form.LoadSettings();
    EXPECT_EQ(form.edServerAddress->text(), "10.2.0.1,10.2.0.2");
    EXPECT_EQ(form.edServerPort->value(), 9100);
    EXPECT_EQ(form.cbProxyType->currentIndex(), 2);
    EXPECT_EQ(form.edProxyAddress->text(), "10.2.0.9");
    EXPECT_EQ(form.edProxyPort->value(), 3128);
    EXPECT_EQ(form.edProxyUserName->text(), "corp-user");
    EXPECT_EQ(form.edProxyPassword->text(), "Proxy-Secret-9");
    EXPECT_EQ(form.edProxyDomain->text(), "CORP");
    EXPECT_EQ(form.edMainListenPort->value(), 7070);
    EXPECT_TRUE(form.cbUserPort443->isChecked());
}

// 70000 is above 65535, the highest port number, so the save must throw and the proxy must not
// take the value. The other values come from the client itself, so the type and the port are the
// only ones the test changes.
TEST_F(OptionsOverClientSettings, AProxyPortTheClientRefusesStopsTheApply)
{
    auto s = makeSettings();
    s->LoadClientConfig();
    zam::TProxy proxy;
    wireProxy(proxy, *s);
    ConnectionValues v = ConnectionOfClient(*s, proxy);
    v.ProxyType = 1;
    v.ProxyPort = 70000;
    EXPECT_THROW(SaveConnectionToClient(*s, proxy, v), zam::TSocketException);
    EXPECT_NE(proxy.Port(), 70000);
}
