// Pages 6 "网络连接", 8 "热键设置" and 9 "窗口设置": the client's connection settings with the proxy test, the two
// global hot keys and the send key, and the main window's docking, topmost and daily-news options.

#include "app/dialogs/options/OptionsForm.h"

#include "app/dialogs/options/OptionsRules.h"
#include "app/dialogs/options/ProxyTest.h"
#include "app/services/UserNotices.h"
#include "controls/buttons/ZamtrelButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zam::app::options {

namespace {

QSpinBox *makeSpin(QWidget *parent, const QString &name, int min, int max)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    // setValue clips to this range without a message, so a stored port of 0 shows as 1 and 70000
    // as 65535. Without a range of its own the spin box would stop at its default maximum of 99.
    s->setRange(min, max);
    return s;
}

QLineEdit *makeEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // Text set from the store is cut as well: with a limit of 100, a stored address of 120
    // characters loses its last 20.
    e->setMaxLength(maxLength);
    return e;
}

QRadioButton *makeRadio(QWidget *parent, const QString &name, const QString &caption)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    return r;
}

} // namespace

// Builds page 6 as four group boxes: server, proxy, reconnect and listening ports. The signals are
// connected only after every control exists, because the handlers reach across the page and
// filling a control already fires signals: addItems moves the empty combo box from index -1 to 0,
// which would run proxyTypeChange while edProxyAddress is still null.
void TOptionsForm::buildConnectionPage()
{
    QWidget *page = addPage(QStringLiteral("tsConnectSet"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);

    auto *g5 = new QGroupBox(QStringLiteral("服务器设置 "), page);
    g5->setObjectName(QStringLiteral("GroupBox5"));
    auto *g5l = new QGridLayout(g5);
    edServerAddress = makeEdit(g5, QStringLiteral("edServerAddress"), 100);
    // 65535 is the highest port there is: a larger number would be stored and never connect.
    edServerPort = makeSpin(g5, QStringLiteral("edServerPort"), 1, 65535);
    g5l->addWidget(new QLabel(QStringLiteral("服务器地址"), g5), 0, 0);
    g5l->addWidget(edServerAddress, 0, 1);
    g5l->addWidget(new QLabel(QStringLiteral("端口"), g5), 0, 2);
    g5l->addWidget(edServerPort, 0, 3);
    g5l->setColumnStretch(1, 1);
    v->addWidget(g5);

    auto *g6 = new QGroupBox(QStringLiteral(" 代理设置 "), page);
    g6->setObjectName(QStringLiteral("GroupBox6"));
    auto *g6l = new QGridLayout(g6);
    cbProxyType = new QComboBox(g6);
    cbProxyType->setObjectName(QStringLiteral("cbProxyType"));
    // The position is the stored ProxyType: 0 none, 1 Socks5, 2 HTTP. proxyTypeChange,
    // StartProxyTest and LoadConnectionPage work with these numbers, so a new entry belongs at the
    // end, together with a change of the upper limit of 2 in LoadConnectionPage and
    // SaveConnectionToClient.
    cbProxyType->addItems(
        {QStringLiteral("不使用代理服务器"), QStringLiteral("Socks5代理服务器"), QStringLiteral("HTTP代理服务器")});
    edProxyAddress = makeEdit(g6, QStringLiteral("edProxyAddress"), 100);
    edProxyPort = makeSpin(g6, QStringLiteral("edProxyPort"), 1, 65535);
    edProxyUserName = makeEdit(g6, QStringLiteral("edProxyUserName"), 100);
    edProxyPassword = makeEdit(g6, QStringLiteral("edProxyPassword"), 100);
    edProxyPassword->setEchoMode(QLineEdit::Password);
    edProxyDomain = makeEdit(g6, QStringLiteral("edProxyDomain"), 100);
    btTestProxy = new TZamtrelButton(QStringLiteral("测试代理"), g6);
    btTestProxy->setObjectName(QStringLiteral("btTestProxy"));
    g6l->addWidget(new QLabel(QStringLiteral("代理类型"), g6), 0, 0);
    g6l->addWidget(cbProxyType, 0, 1);
    g6l->addWidget(btTestProxy, 0, 2, 1, 2);
    g6l->addWidget(new QLabel(QStringLiteral("服务器地址"), g6), 1, 0);
    g6l->addWidget(edProxyAddress, 1, 1);
    g6l->addWidget(new QLabel(QStringLiteral("端口"), g6), 1, 2);
    g6l->addWidget(edProxyPort, 1, 3);
    g6l->addWidget(new QLabel(QStringLiteral("用户名"), g6), 2, 0);
    g6l->addWidget(edProxyUserName, 2, 1);
    g6l->addWidget(new QLabel(QStringLiteral("密码"), g6), 2, 2);
    g6l->addWidget(edProxyPassword, 2, 3);
    g6l->addWidget(new QLabel(QStringLiteral("域"), g6), 3, 0);
    g6l->addWidget(edProxyDomain, 3, 1);
    g6l->setColumnStretch(1, 1);
    v->addWidget(g6);

    auto *g7 = new QGroupBox(QStringLiteral(" 掉线设置 "), page);
    g7->setObjectName(QStringLiteral("GroupBox7"));
    auto *g7l = new QGridLayout(g7);
    cbAutoConnect = new QCheckBox(QStringLiteral("连接异常断开后自动重新尝试建立连接。"), g7);
    cbAutoConnect->setObjectName(QStringLiteral("cbAutoConnect"));
    edAutoConnectInterval = makeSpin(g7, QStringLiteral("edAutoConnectInterval"), 1, 30);
    edAutoConnectTimes = makeSpin(g7, QStringLiteral("edAutoConnectTimes"), 1, 30);
    g7l->addWidget(cbAutoConnect, 0, 0, 1, 4);
    g7l->addWidget(new QLabel(QStringLiteral("重试间隔（秒）"), g7), 1, 0);
    g7l->addWidget(edAutoConnectInterval, 1, 1);
    g7l->addWidget(new QLabel(QStringLiteral("重试次数"), g7), 1, 2);
    g7l->addWidget(edAutoConnectTimes, 1, 3);
    v->addWidget(g7);

    auto *g8 = new QGroupBox(QStringLiteral(" 接入连接（TCP） "), page);
    g8->setObjectName(QStringLiteral("GroupBox8"));
    auto *g8l = new QGridLayout(g8);
    edMainListenPort = makeSpin(g8, QStringLiteral("edMainListenPort"), 1, 65535);
    cbUserPort80 = new QCheckBox(QStringLiteral("将80端口做为接入连接的备用端口。"), g8);
    cbUserPort80->setObjectName(QStringLiteral("cbUserPort80"));
    cbUserPort443 = new QCheckBox(QStringLiteral("将443端口做为接入连接的备用端口。"), g8);
    cbUserPort443->setObjectName(QStringLiteral("cbUserPort443"));
    g8l->addWidget(new QLabel(QStringLiteral("接入连接端口号"), g8), 0, 0);
    g8l->addWidget(edMainListenPort, 0, 1);
    g8l->setColumnStretch(2, 1);
    g8l->addWidget(cbUserPort80, 1, 0, 1, 3);
    g8l->addWidget(cbUserPort443, 2, 0, 1, 3);
    v->addWidget(g8);
    v->addStretch(1);

    for (QLineEdit *e : {edServerAddress, edProxyAddress, edProxyUserName, edProxyPassword, edProxyDomain})
        connect(e, &QLineEdit::textChanged, this, &TOptionsForm::SetsChanged);
    for (QSpinBox *s : {edServerPort, edProxyPort, edAutoConnectInterval, edAutoConnectTimes, edMainListenPort})
        connect(s, &QSpinBox::valueChanged, this, &TOptionsForm::SetsChanged);
    connect(cbProxyType, &QComboBox::currentIndexChanged, this, &TOptionsForm::proxyTypeChange);
    // The two port boxes share the handler: it works out the retry fields from cbAutoConnect
    // whichever box was toggled, so for them it only marks a change.
    for (QCheckBox *b : {cbAutoConnect, cbUserPort80, cbUserPort443})
        connect(b, &QCheckBox::toggled, this, &TOptionsForm::autoConnectClick);
    connect(btTestProxy, &QPushButton::clicked, this, &TOptionsForm::StartProxyTest);
}

// Brings the proxy fields in line with the chosen type. Type 0 disables them all, type 1 enables
// all but the domain, and type 2 enables the domain too. It runs on a user's choice and from
// LoadConnectionPage.
void TOptionsForm::proxyTypeChange()
{
    const int type = cbProxyType->currentIndex();
    const bool useProxy = type > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{edProxyAddress, edProxyPort, edProxyUserName, edProxyPassword})
        w->setEnabled(useProxy);
    edProxyDomain->setEnabled(type == 2);
    btTestProxy->setEnabled(useProxy && !m_proxyTest);
    // A type with a default port overwrites whatever the port field holds; a type without one
    // leaves it alone. Code that wants to keep a port must set it afterwards.
    if (const auto port = DefaultProxyPort(type))
        edProxyPort->setValue(*port);
    SetsChanged();
}

// Lets the retry interval and count follow the reconnect box; their values stay while disabled and
// are still saved.
void TOptionsForm::autoConnectClick()
{
    edAutoConnectInterval->setEnabled(cbAutoConnect->isChecked());
    edAutoConnectTimes->setEnabled(cbAutoConnect->isChecked());
    SetsChanged();
}

// A snapshot of page 6 as it stands on screen, including disabled fields and edits not yet saved.
// SaveConnectionPage and the proxy test both take their values from here, so a new field must be
// added here and in LoadConnectionPage.
ConnectionValues TOptionsForm::connectionOfControls() const
{
    ConnectionValues c;
    c.ServerAddress = edServerAddress->text();
    c.ServerPort = edServerPort->value();
    c.ProxyType = cbProxyType->currentIndex();
    c.ProxyAddress = edProxyAddress->text();
    c.ProxyPort = edProxyPort->value();
    c.ProxyUserName = edProxyUserName->text();
    c.ProxyPassword = edProxyPassword->text();
    c.ProxyDomain = edProxyDomain->text();
    c.AutoConnect = cbAutoConnect->isChecked();
    c.AutoConnectInterval = edAutoConnectInterval->value();
    c.AutoConnectTimes = edAutoConnectTimes->value();
    c.MainListenPort = edMainListenPort->value();
    c.UsePort80 = cbUserPort80->isChecked();
    c.UsePort443 = cbUserPort443->isChecked();
    return c;
}

void TOptionsForm::LoadConnectionPage()
{
    const ConnectionValues c = m_store.LoadConnection();
    m_loadedConnection = c;
    edServerAddress->setText(c.ServerAddress);
    edServerPort->setValue(c.ServerPort);
    // Setting the same index fires no change: run the handler either way, so the fields follow the type.
    {
        QSignalBlocker block(cbProxyType);
        cbProxyType->setCurrentIndex(qBound(0, c.ProxyType, 2));
    }
    // Must run before the port is filled in. With type 1 and a stored port of 9000, it may first
    // put the type's default port in the field, and the setValue below then restores 9000; the
    // other way round the stored port would be lost.
    proxyTypeChange();
    edProxyDomain->setText(c.ProxyDomain);
    edProxyAddress->setText(c.ProxyAddress);
    edProxyPort->setValue(c.ProxyPort);
    edProxyUserName->setText(c.ProxyUserName);
    edProxyPassword->setText(c.ProxyPassword);
    cbAutoConnect->setChecked(c.AutoConnect);
    edAutoConnectInterval->setValue(c.AutoConnectInterval);
    edAutoConnectTimes->setValue(c.AutoConnectTimes);
    edMainListenPort->setValue(c.MainListenPort);
    cbUserPort80->setChecked(c.UsePort80);
    cbUserPort443->setChecked(c.UsePort443);
    // setChecked fires toggled only when the state changes, so the retry fields are brought in
    // line by a direct call.
    autoConnectClick();
}

void TOptionsForm::SaveConnectionPage()
{
    // Read before the save, as the comparison needs the old listening port and flags; afterwards
    // the store would give the new ones.
    const ConnectionValues before = m_store.LoadConnection();
    const ConnectionValues now = connectionOfControls();
    const bool listenChanged = now.MainListenPort != before.MainListenPort || now.UsePort80 != before.UsePort80 ||
                               now.UsePort443 != before.UsePort443;
    const bool wasOnline = online();
    m_store.SaveConnection(now);
    // Changing the listening port from 5000 to 5001 while online shows the notice; a change of
    // server or proxy alone, or one made offline, does not.
    if (listenChanged && wasOnline)
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("接入连接设置的更改，将会在下次启动软件时生效！"));
}

// Tests the proxy with the values on screen, so nothing has to be applied first. m_proxyTest is
// the running mark: a second call while it is set, or a call with type 0, returns at once. The
// callback clears it, restores the caption and reports the result.
void TOptionsForm::StartProxyTest()
{
    if (m_proxyTest || cbProxyType->currentIndex() == 0)
        return;
    btTestProxy->setEnabled(false);
    btTestProxy->setText(QStringLiteral("正在测试..."));
    m_proxyTest = ProxyTestRun::Start(connectionOfControls(), [this](const ProxyTestResult &result) {
        // The run is over; the handle goes with it (this runs only while the dialog lives).
        m_proxyTest.reset();
        btTestProxy->setText(QStringLiteral("测试代理"));
        // The type may have been changed during the test, so the button is enabled by the present
        // choice and not simply switched back on.
        btTestProxy->setEnabled(cbProxyType->currentIndex() > 0 && cbProxyType->isEnabled());
        m_notices.Information(result.Ok ? QStringLiteral("提示") : QStringLiteral("错误"), result.Text);
    });
}

void TOptionsForm::buildHotKeyPage()
{
    QWidget *page = addPage(QStringLiteral("TabSheet1"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);

    // Makes one hot-key group with a default radio, a custom radio and an edit. The pointers come
    // in by reference so that the form's members are filled; the lambdas connected below keep
    // copies of the pointers they need.
    auto hotKeyGroup = [&](const QString &groupName, const QString &caption, QRadioButton *&def, const QString &defName,
                           const QString &defCaption, QRadioButton *&custom, const QString &customName,
                           const QString &customCaption, QLineEdit *&edit, const QString &editName) {
        auto *g = new QGroupBox(caption, page);
        g->setObjectName(groupName);
        auto *gl = new QGridLayout(g);
        // Both radios have the group box as parent, and Qt makes radios of one parent exclusive,
        // so the two hot-key choices and the send-key choice do not affect each other.
        def = makeRadio(g, defName, defCaption);
        custom = makeRadio(g, customName, customCaption);
        edit = new QLineEdit(g);
        edit->setObjectName(editName);
        // No context menu, so its Paste entry cannot put uncaptured text in the edit.
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->installEventFilter(this);
        gl->addWidget(def, 0, 0, 1, 2);
        gl->addWidget(custom, 1, 0);
        gl->addWidget(edit, 1, 1);
        gl->setColumnStretch(1, 1);
        v->addWidget(g);
        connect(edit, &QLineEdit::textChanged, this, &TOptionsForm::SetsChanged);
        // clicked does not fire for setChecked, so LoadHotKeyPage sets the edit's enabled state
        // itself.
        connect(def, &QRadioButton::clicked, this, [this, custom, edit] {
            edit->setEnabled(custom->isChecked());
            SetsChanged();
        });
        connect(custom, &QRadioButton::clicked, this, [custom, edit] { edit->setEnabled(custom->isChecked()); });
    };
    hotKeyGroup(QStringLiteral("GroupBox19"), QStringLiteral(" 查看未读消息(提取消息) "), rbUserDefaultHotKey,
                QStringLiteral("rbUserDefaultHotKey"), QStringLiteral("默认热键: Ctrl + Alt + X"), rbUserCustomHotKey,
                QStringLiteral("rbUserCustomHotKey"), QStringLiteral("自定义热键: "), edHotKey,
                QStringLiteral("edHotKey"));

    auto *g20 = new QGroupBox(QStringLiteral(" 发送消息 "), page);
    g20->setObjectName(QStringLiteral("GroupBox20"));
    auto *g20l = new QVBoxLayout(g20);
    rbPressEnterSendMessage =
        makeRadio(g20, QStringLiteral("rbPressEnterSendMessage"), QStringLiteral("按 Enter 键发送消息"));
    rbPressCtrlEnterSendMessage =
        makeRadio(g20, QStringLiteral("rbPressCtrlEnterSendMessage"), QStringLiteral("按 Ctrl + Enter 键发送消息"));
    g20l->addWidget(rbPressEnterSendMessage);
    g20l->addWidget(rbPressCtrlEnterSendMessage);
    v->addWidget(g20);
    for (QRadioButton *r : {rbPressEnterSendMessage, rbPressCtrlEnterSendMessage})
        connect(r, &QRadioButton::clicked, this, &TOptionsForm::SetsChanged);

    hotKeyGroup(QStringLiteral("GroupBox21"), QStringLiteral(" 屏幕截取 "), rbUserDefaultCopyScreenHotKey,
                QStringLiteral("rbUserDefaultCopyScreenHotKey"), QStringLiteral("默认热键: Ctrl + Alt + S"),
                rbUserCustomCopyScreenHotKey, QStringLiteral("rbUserCustomCopyScreenHotKey"),
                QStringLiteral("自定义热键:"), edCopyScreenHotKey, QStringLiteral("edCopyScreenHotKey"));
    v->addStretch(1);
}

// Handles one key press in a hot-key edit; true means the press is used up, false lets it go on.
// Pressing Alt is only remembered and leaves the text, X with Alt held then gives "ALT+X", and
// Backspace gives an empty string, which still counts as a new text and clears the edit. A letter
// without a held modifier changes nothing.
bool TOptionsForm::hotKeyKeyDown(QLineEdit *edit, QKeyEvent *event)
{
    // Focus still moves with Tab.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return false;
    if (const auto text = m_hotKeyCapture.KeyDown(event->key(), event->modifiers()))
        edit->setText(*text);
    edit->end(false);
    // Every typed character is dropped: the edit shows captured keys only.
    return true;
}

// Fills page 8 from the store. Offline, the controls are disabled and keep what they held, and
// SaveHotKeyPage skips the page as well.
void TOptionsForm::LoadHotKeyPage()
{
    const bool isOnline = online();
    for (QWidget *w : std::initializer_list<QWidget *>{
             rbUserDefaultHotKey, rbUserCustomHotKey, edHotKey, rbUserDefaultCopyScreenHotKey,
             rbUserCustomCopyScreenHotKey, edCopyScreenHotKey, rbPressEnterSendMessage, rbPressCtrlEnterSendMessage})
        w->setEnabled(isOnline);
    if (!isOnline)
        return;
    const HotKeyValues h = m_store.LoadHotKeys();
    const bool readDefault = IsDefaultHotKey(h.ReadMessageHotKey, DefaultReadMessageHotKey);
    // The checked radio of an exclusive pair ignores setChecked(false), so both are set: whichever
    // gets true takes the mark from the other.
    rbUserDefaultHotKey->setChecked(readDefault);
    rbUserCustomHotKey->setChecked(!readDefault);
    if (!readDefault)
        edHotKey->setText(h.ReadMessageHotKey.toUpper());
    // The loop above enabled the edit, so it is switched off again for the default key.
    edHotKey->setEnabled(rbUserCustomHotKey->isChecked());
    const bool screenDefault = IsDefaultHotKey(h.CopyScreenHotKey, DefaultCopyScreenHotKey);
    rbUserDefaultCopyScreenHotKey->setChecked(screenDefault);
    rbUserCustomCopyScreenHotKey->setChecked(!screenDefault);
    if (!screenDefault)
        edCopyScreenHotKey->setText(h.CopyScreenHotKey.toUpper());
    edCopyScreenHotKey->setEnabled(rbUserCustomCopyScreenHotKey->isChecked());
    rbPressEnterSendMessage->setChecked(!h.CtrlEnterSendMessage);
    rbPressCtrlEnterSendMessage->setChecked(h.CtrlEnterSendMessage);
}

void TOptionsForm::SaveHotKeyPage()
{
    // Offline the page may never have been filled: no radio would be checked and the edits would
    // be empty, and saving would replace the user's hot keys with empty texts.
    if (!online())
        return;
    HotKeyValues h;
    // The default is stored as its fixed text, a custom key as the edit shows it without outer
    // spaces. LoadHotKeyPage passes the same constant to IsDefaultHotKey to choose the radio.
    h.ReadMessageHotKey = rbUserDefaultHotKey->isChecked() ? DefaultReadMessageHotKey : edHotKey->text().trimmed();
    h.CopyScreenHotKey =
        rbUserDefaultCopyScreenHotKey->isChecked() ? DefaultCopyScreenHotKey : edCopyScreenHotKey->text().trimmed();
    h.CtrlEnterSendMessage = rbPressCtrlEnterSendMessage->isChecked();
    m_store.SaveHotKeys(h);
}

void TOptionsForm::buildWindowPage()
{
    QWidget *page = addPage(QStringLiteral("TabSheet3"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto *g22 = new QGroupBox(QStringLiteral(" 主窗体 "), page);
    g22->setObjectName(QStringLiteral("GroupBox22"));
    auto *g22l = new QVBoxLayout(g22);
    cbAutoHide = new QCheckBox(QStringLiteral("自动隐藏主窗体"), g22);
    cbAutoHide->setObjectName(QStringLiteral("cbAutoHide"));
    cbAlwaysOnTop = new QCheckBox(QStringLiteral("主窗体总在最前端"), g22);
    cbAlwaysOnTop->setObjectName(QStringLiteral("cbAlwaysOnTop"));
    g22l->addWidget(cbAutoHide);
    g22l->addWidget(cbAlwaysOnTop);
    v->addWidget(g22);
    auto *g23 = new QGroupBox(QStringLiteral(" 系统消息 "), page);
    g23->setObjectName(QStringLiteral("GroupBox23"));
    auto *g23l = new QVBoxLayout(g23);
    cbAutoShowRequestMessage = new QCheckBox(QStringLiteral("收到添加好友、申请加入群组等请求时自动弹出窗口"), g23);
    cbAutoShowRequestMessage->setObjectName(QStringLiteral("cbAutoShowRequestMessage"));
    g23l->addWidget(cbAutoShowRequestMessage);
    v->addWidget(g23);
    // The group is hidden, but LoadWindowPage and SaveWindowPage still handle its box, so the
    // stored value goes back as it was loaded.
    g23->hide();
    gbxMiniPage = new QGroupBox(QStringLiteral(" 每日新闻 "), page);
    gbxMiniPage->setObjectName(QStringLiteral("gbxMiniPage"));
    auto *gml = new QVBoxLayout(gbxMiniPage);
    cbShowMiniPage = new QCheckBox(QStringLiteral("显示每日新闻"), gbxMiniPage);
    cbShowMiniPage->setObjectName(QStringLiteral("cbShowMiniPage"));
    rbShowMiniPageWhenEverDay =
        makeRadio(gbxMiniPage, QStringLiteral("rbShowMiniPageWhenEverDay"), QStringLiteral("每天显示一次"));
    rbShowMiniPageWhenEverLogin =
        makeRadio(gbxMiniPage, QStringLiteral("rbShowMiniPageWhenEverLogin"), QStringLiteral("每次登录均显示"));
    gml->addWidget(cbShowMiniPage);
    gml->addWidget(rbShowMiniPageWhenEverDay);
    gml->addWidget(rbShowMiniPageWhenEverLogin);
    v->addWidget(gbxMiniPage);
    // Hidden until LoadWindowPage finds the news offered and the client online.
    gbxMiniPage->hide();
    v->addStretch(1);

    for (QCheckBox *b : {cbAutoHide, cbAlwaysOnTop, cbAutoShowRequestMessage})
        connect(b, &QCheckBox::clicked, this, &TOptionsForm::SetsChanged);
    for (QRadioButton *r : {rbShowMiniPageWhenEverDay, rbShowMiniPageWhenEverLogin})
        connect(r, &QRadioButton::clicked, this, &TOptionsForm::SetsChanged);
    // toggled also fires when LoadWindowPage changes the box, so this can mark a change during
    // loading; LoadSettings disables Apply at its end.
    connect(cbShowMiniPage, &QCheckBox::toggled, this, [this] {
        rbShowMiniPageWhenEverDay->setEnabled(cbShowMiniPage->isChecked());
        rbShowMiniPageWhenEverLogin->setEnabled(cbShowMiniPage->isChecked());
        SetsChanged();
    });
}

void TOptionsForm::LoadWindowPage()
{
    const WindowValues w = m_store.LoadWindow();
    cbAutoHide->setChecked(w.AutoHideMainForm);
    cbAlwaysOnTop->setChecked(w.AlwaysOnTop);
    cbAutoShowRequestMessage->setChecked(w.AutoShowRequestMessage);
    gbxMiniPage->setVisible(w.MiniPageOffered && online());
    cbShowMiniPage->setChecked(w.ShowMiniPage);
    rbShowMiniPageWhenEverDay->setChecked(!w.MiniPageEveryLogin);
    rbShowMiniPageWhenEverLogin->setChecked(w.MiniPageEveryLogin);
    rbShowMiniPageWhenEverDay->setEnabled(cbShowMiniPage->isChecked());
    rbShowMiniPageWhenEverLogin->setEnabled(cbShowMiniPage->isChecked());
}

// Writes back only what differs from the store, apart from the request-message flag, which is
// saved each time. The store is read again here, so the comparison uses its present values and not
// those from loading.
void TOptionsForm::SaveWindowPage()
{
    const WindowValues stored = m_store.LoadWindow();
    if (cbAutoHide->isChecked() != stored.AutoHideMainForm)
        m_store.SetAutoHideMainForm(cbAutoHide->isChecked());
    // The store offers a toggle here, so an unneeded call would do harm: with the box and the
    // store both on, it would switch the option off.
    if (cbAlwaysOnTop->isChecked() != stored.AlwaysOnTop)
        m_store.ToggleAlwaysOnTop();
    m_store.SaveAutoShowRequestMessage(cbAutoShowRequestMessage->isChecked());
    if (cbShowMiniPage->isChecked() != stored.ShowMiniPage ||
        rbShowMiniPageWhenEverLogin->isChecked() != stored.MiniPageEveryLogin)
        m_store.SetMiniPageSet(cbShowMiniPage->isChecked(), rbShowMiniPageWhenEverLogin->isChecked());
}

} // namespace zam::app::options
