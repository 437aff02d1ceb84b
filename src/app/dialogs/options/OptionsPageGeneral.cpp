// Pages 1 "常规", 2 "提示和声音", 3 "文件传输", 4 "自动更新" and 5 "安全": options the main window keeps in its
// settings files, plus the client's run-at-logon flag.

#include "app/dialogs/options/OptionsForm.h"

#include "app/dialogs/options/OptionsRules.h"
#include "app/services/UserNotices.h"
#include "controls/buttons/ZamtrelButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zam::app::options {

namespace {

// The parent widget owns the new box, so the member pointers that keep it need no delete. The
// object name equals the member name, which lets Qt lookups such as findChild reach the control.
QCheckBox *makeBox(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    return b;
}

// Read-only stops typing but not setText, so the text changes through the load methods and the
// file or folder choosers.
QLineEdit *makeReadOnlyEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

TZamtrelButton *makeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new TZamtrelButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// Value, limits and step come from the caller. The value should lie within min and max, because
// QSpinBox silently clips anything outside its range.
QSpinBox *makeGeneralSpin(QWidget *parent, const QString &name, int min, int max, int value, int step = 1)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    // The range has to be set before the value. A new QSpinBox spans 0 to 99, so setting 1000
    // first would store 99 and the later range could not bring the 1000 back.
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setValue(value);
    return s;
}

// Adds a slash unless one is there: "/home/a" becomes "/home/a/" and "/" stays as it is. An empty
// string would turn into "/", the root folder, so callers have to rule it out first.
QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

// Creates the controls without values; LoadGeneralPage fills them in. Nothing on this page depends
// on being online, unlike pages 2, 3 and 5.
void TOptionsForm::buildGeneralPage()
{
    QWidget *page = addPage(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto *g = new QGroupBox(QStringLiteral(" 登录 "), page);
    g->setObjectName(QStringLiteral("GroupBox9"));
    auto *gl = new QVBoxLayout(g);
    cbAutoStart =
        makeBox(g, QStringLiteral("cbAutoStart"),
                QStringLiteral("当我登录到 Windows 时自动运行 ") + m_look.ApplicationTitle + QStringLiteral("(&R)"));
    cbShowMainFormOnStart = makeBox(g, QStringLiteral("cbShowMainFormOnStart"),
                                    m_look.ApplicationTitle + QStringLiteral(" 启动时打开主窗口(&O)"));
    gl->addWidget(cbAutoStart);
    gl->addWidget(cbShowMainFormOnStart);
    v->addWidget(g);
    v->addStretch(1);
    // toggled also fires when code changes a box, so SetsChanged runs while LoadGeneralPage fills
    // the page as well as on a user's click. A load that leaves a box as it was emits nothing.
    for (QCheckBox *b : {cbAutoStart, cbShowMainFormOnStart})
        connect(b, &QCheckBox::toggled, this, &TOptionsForm::SetsChanged);
}

// Loads without asking online(), so both boxes show stored values in either state.
void TOptionsForm::LoadGeneralPage()
{
    const GeneralValues g = m_store.LoadGeneral();
    cbAutoStart->setChecked(g.AutoStart);
    cbShowMainFormOnStart->setChecked(g.ShowMainFormOnStart);
}

void TOptionsForm::SaveGeneralPage()
{
    // The two values are passed by position. Both are bool, so swapping them would still compile
    // and would store each option under the other one's field.
    m_store.SaveGeneral({cbAutoStart->isChecked(), cbShowMainFormOnStart->isChecked()});
}

// Builds three groups: pop-up notices, sounds and highlights. The four sound rows share one
// table-driven loop, while the plain boxes are made one by one.
void TOptionsForm::buildHintAndSoundPage()
{
    QWidget *page = addPage(QStringLiteral("tsHintAndSoundSet"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);

    auto *g10 = new QGroupBox(QStringLiteral(" 通知 "), page);
    g10->setObjectName(QStringLiteral("GroupBox10"));
    auto *g10l = new QVBoxLayout(g10);
    cbShowHintOnOnline =
        makeBox(g10, QStringLiteral("cbShowHintOnOnline"), QStringLiteral("当好友上线时显示提示窗口(&U)"));
    cbShowHintOnOffline =
        makeBox(g10, QStringLiteral("cbShowHintOnOffline"), QStringLiteral("当好友离线时显示提示窗口(&D)"));
    cbDontShowHintOnBusy = makeBox(g10, QStringLiteral("cbDontShowHintOnBusy"),
                                   QStringLiteral("当我的状态为“忙碌”时不显示上下线提示窗口(&B)"));
    for (QCheckBox *b : {cbShowHintOnOnline, cbShowHintOnOffline, cbDontShowHintOnBusy})
        g10l->addWidget(b);
    v->addWidget(g10);

    auto *g11 = new QGroupBox(QStringLiteral(" 声音 "), page);
    g11->setObjectName(QStringLiteral("GroupBox11"));
    auto *g11l = new QGridLayout(g11);
    g11l->setVerticalSpacing(3);
    // One table row per sound event. The double pointers hold the addresses of the form's members,
    // so the loop below can create a control and store it in the right member without repeating
    // the code four times.
    struct SoundRow
    {
        QCheckBox **box;
        const char *boxName;
        const char *caption;
        QLineEdit **edit;
        const char *editName;
        TZamtrelButton **sel;
        const char *selName;
        TZamtrelButton **play;
        const char *playName;
    };
    // The order here is the order on screen. A fifth sound would need its own branch in
    // soundRowClick too, since the last branch there takes every box it does not recognise.
    const SoundRow rows[] = {
        {&cbPlaySoundOnOnline, "cbPlaySoundOnOnline", "当好友上线时发出声音(&P)", &edOnlineEventSound,
         "edOnlineEventSound", &sbSelOnlineEventSound, "sbSelOnlineEventSound", &sbPlayOnlineEventSound,
         "sbPlayOnlineEventSound"},
        {&cbPlaySoundOnOffline, "cbPlaySoundOnOffline", "当好友离线时发出声音(&Q)", &edOfflineEventSound,
         "edOfflineEventSound", &sbSelOfflineEventSound, "sbSelOfflineEventSound", &sbPlayOfflineEventSound,
         "sbPlayOfflineEventSound"},
        {&cbPlaySoundOnGetMessage, "cbPlaySoundOnGetMessage", "当收到消息时发出声音(&S)", &edMessageEventSound,
         "edMessageEventSound", &sbSelMessageEventSound, "sbSelMessageEventSound", &sbPlayMessageEventSound,
         "sbPlayMessageEventSound"},
        {&cbPlaySoundOnGetSystemMessage, "cbPlaySoundOnGetSystemMessage", "当收到系统消息时发出声音(&S)",
         &edSystemMessageEventSound, "edSystemMessageEventSound", &sbSelSystemMessageEventSound,
         "sbSelSystemMessageEventSound", &sbPlaySystemMessageEventSound, "sbPlaySystemMessageEventSound"},
    };
    // Grid row of the current sound's check box; the file line goes one below it. Each sound uses
    // two grid rows, so the first takes 0 and 1 and the fourth takes 6 and 7.
    int r = 0;
    for (const SoundRow &row : rows) {
        // Names are plain ASCII, but the captions hold Chinese text in UTF-8. Reading them as
        // Latin-1 would turn each Chinese character into several wrong ones.
        QCheckBox *box = makeBox(g11, QString::fromLatin1(row.boxName), QString::fromUtf8(row.caption));
        QLineEdit *edit = makeReadOnlyEdit(g11, QString::fromLatin1(row.editName));
        TZamtrelButton *sel = makeButton(g11, QString::fromLatin1(row.selName), QStringLiteral("..."));
        TZamtrelButton *play = makeButton(g11, QString::fromLatin1(row.playName), QStringLiteral("▶"));
        sel->setFixedWidth(28);
        play->setFixedWidth(28);
        sel->setToolTip(QStringLiteral("选择声音文件"));
        play->setToolTip(QStringLiteral("播放"));
        *row.box = box;
        *row.edit = edit;
        *row.sel = sel;
        *row.play = play;
        // The box spans all three columns, so a long caption does not widen the column that the
        // path field shares with the two buttons below.
        g11l->addWidget(box, r, 0, 1, 3);
        // Stops the layout from squeezing the field below its normal height when the page is short
        // of room.
        edit->setMinimumHeight(edit->sizeHint().height());
        g11l->addWidget(edit, r + 1, 0);
        g11l->addWidget(sel, r + 1, 1);
        g11l->addWidget(play, r + 1, 2);
        r += 2;
        // The lambda copies the box pointer. Capturing row by reference would leave it pointing
        // into the local table, which is gone once this method returns.
        connect(box, &QCheckBox::toggled, this, [this, box] { soundRowClick(box); });
        connect(sel, &QPushButton::clicked, this, [this, edit] { chooseSound(edit); });
        // Plays the file now shown in the field, even if it has not been saved yet. Without a
        // PlaySound hook the click does nothing.
        connect(play, &QPushButton::clicked, this, [this, edit] {
            if (m_hooks.PlaySound)
                m_hooks.PlaySound(edit->text());
        });
        // textChanged reports setText calls as well. textEdited would not work here: it fires on
        // user typing only, and the field is read-only.
        connect(edit, &QLineEdit::textChanged, this, &TOptionsForm::SetsChanged);
    }
    v->addWidget(g11);

    auto *g12 = new QGroupBox(QStringLiteral(" 提示 "), page);
    g12->setObjectName(QStringLiteral("GroupBox12"));
    auto *g12l = new QVBoxLayout(g12);
    cbFlashCaptionOnOnline = makeBox(g12, QStringLiteral("cbFlashCaptionOnOnline"),
                                     QStringLiteral("当联系人转为在线状态时高亮显示联系人名称(&H)"));
    cbFlashImageOnGetMessage =
        makeBox(g12, QStringLiteral("cbFlashImageOnGetMessage"), QStringLiteral("当收到消息时闪烁联系人图标(&F)"));
    cbShowShakeWindow = makeBox(g12, QStringLiteral("cbShowShakeWindow"), QStringLiteral("允许接收闪屏震动消息(&X)"));
    cbShowCustomMessage =
        makeBox(g12, QStringLiteral("cbShowCustomMessage"), QStringLiteral("允许接收公文到达提示(&Z)"));
    cbShowFileTrans = makeBox(g12, QStringLiteral("cbShowFileTrans"), QStringLiteral("允许接收离线文件到达提示(&Y)"));
    for (QCheckBox *b :
         {cbFlashCaptionOnOnline, cbFlashImageOnGetMessage, cbShowShakeWindow, cbShowCustomMessage, cbShowFileTrans})
        g12l->addWidget(b);
    // The two boxes are hidden but still take part in loading and saving. That way their stored
    // values pass through the page unchanged rather than being reset on save.
    cbShowCustomMessage->hide();
    cbShowFileTrans->hide();
    v->addWidget(g12);
    v->addStretch(1);
    // The four sound boxes are left out because soundRowClick already ends with SetsChanged;
    // adding them would report each click twice.
    for (QCheckBox *b : {cbShowHintOnOnline, cbShowHintOnOffline, cbDontShowHintOnBusy, cbFlashCaptionOnOnline,
                         cbFlashImageOnGetMessage, cbShowShakeWindow, cbShowCustomMessage, cbShowFileTrans})
        connect(b, &QCheckBox::toggled, this, &TOptionsForm::SetsChanged);
    // Ten options and four sound files fill the page: with the style's spacing they would not fit its height, and
    // the rows would be drawn over each other.
    v->setSpacing(4);
    // The list type is spelled out because the layouts are of different classes, two vertical
    // boxes and a grid, and the compiler could not deduce a common element type.
    for (QLayout *l : std::initializer_list<QLayout *>{g10l, g11l, g12l}) {
        l->setContentsMargins(9, 2, 9, 4);
        l->setSpacing(2);
    }
}

// Makes the choose and play buttons of one sound row follow its check box. It runs on a toggle and
// again at the end of LoadHintAndSoundPage.
void TOptionsForm::soundRowClick(QCheckBox *box)
{
    // Finds the button pair by comparing pointers. The system message pair is the fallback, so the
    // method must be called with one of the four sound boxes.
    const std::pair<TZamtrelButton *, TZamtrelButton *> buttons =
        box == cbPlaySoundOnOnline       ? std::pair{sbSelOnlineEventSound, sbPlayOnlineEventSound}
        : box == cbPlaySoundOnOffline    ? std::pair{sbSelOfflineEventSound, sbPlayOfflineEventSound}
        : box == cbPlaySoundOnGetMessage ? std::pair{sbSelMessageEventSound, sbPlayMessageEventSound}
                                         : std::pair{sbSelSystemMessageEventSound, sbPlaySystemMessageEventSound};
    // Only the buttons are switched. The path stays in its field while the sound is off, and is
    // still saved, so ticking the box again brings back the earlier file.
    buttons.first->setEnabled(box->isChecked());
    buttons.second->setEnabled(box->isChecked());
    SetsChanged();
}

// Lets the user pick a .wav file, passing the current path to the chooser. An empty result leaves
// the field as it was; a new path reaches SetsChanged through the field's textChanged signal.
void TOptionsForm::chooseSound(QLineEdit *edit)
{
    if (!m_hooks.ChooseFile)
        return;
    // The chooser may run its own event loop, during which the form can be destroyed. The edit
    // field is a child of the form and would go with it, so the guard is tested before the field
    // is touched.
    QPointer<TOptionsForm> self(this);
    const QString file = m_hooks.ChooseFile(this, QString(), edit->text(), QStringLiteral("声音文件(*.wav)|*.wav"));
    if (self && !file.isEmpty())
        edit->setText(file);
}

// Fills the page from the store when online. When offline it applies the online rule and returns,
// leaving the controls with whatever they held before.
void TOptionsForm::LoadHintAndSoundPage()
{
    const bool isOnline = online();
    // Comes before the early return so that the rule is applied in both states. The index 2 is
    // this page's number and must match its place in m_pages.
    applyOnlineRule(m_pages[2], isOnline);
    if (!isOnline)
        return;
    const HintAndSoundValues h = m_store.LoadHintAndSound();
    cbShowHintOnOnline->setChecked(h.ShowHintOnOnline);
    cbShowHintOnOffline->setChecked(h.ShowHintOnOffline);
    cbDontShowHintOnBusy->setChecked(h.DontShowHintOnBusy);
    cbPlaySoundOnOnline->setChecked(h.PlaySoundOnOnline);
    cbPlaySoundOnOffline->setChecked(h.PlaySoundOnOffline);
    cbPlaySoundOnGetMessage->setChecked(h.PlaySoundOnGetMessage);
    cbPlaySoundOnGetSystemMessage->setChecked(h.PlaySoundOnGetSystemMessage);
    edOnlineEventSound->setText(h.OnlineSound);
    edOfflineEventSound->setText(h.OfflineSound);
    edMessageEventSound->setText(h.GetMessageSound);
    edSystemMessageEventSound->setText(h.SystemMessageSound);
    cbFlashCaptionOnOnline->setChecked(h.FlashCaptionOnOnline);
    cbFlashImageOnGetMessage->setChecked(h.FlashImageOnGetMessage);
    cbShowShakeWindow->setChecked(h.ShowShakeWindow);
    cbShowCustomMessage->setChecked(h.ShowCustomMessage);
    cbShowFileTrans->setChecked(h.ShowFileTransCompleted);
    // setChecked emits toggled only on a real change. A new box is unticked and its buttons are
    // enabled, so loading false would emit nothing and leave them enabled; calling the handler
    // directly sets them in every case.
    for (QCheckBox *b :
         {cbPlaySoundOnGetSystemMessage, cbPlaySoundOnGetMessage, cbPlaySoundOnOffline, cbPlaySoundOnOnline})
        soundRowClick(b);
}

// Offline, the load method skips filling the controls, so they may still hold their build-time
// state. Returning here keeps that state from replacing the stored options.
void TOptionsForm::SaveHintAndSoundPage()
{
    if (!online())
        return;
    // The struct starts from its defaults, not from the stored values. A field added to it must
    // also be filled below, or each save would write its default.
    HintAndSoundValues h;
    h.ShowHintOnOnline = cbShowHintOnOnline->isChecked();
    h.ShowHintOnOffline = cbShowHintOnOffline->isChecked();
    h.DontShowHintOnBusy = cbDontShowHintOnBusy->isChecked();
    h.PlaySoundOnOnline = cbPlaySoundOnOnline->isChecked();
    h.PlaySoundOnOffline = cbPlaySoundOnOffline->isChecked();
    h.PlaySoundOnGetMessage = cbPlaySoundOnGetMessage->isChecked();
    h.PlaySoundOnGetSystemMessage = cbPlaySoundOnGetSystemMessage->isChecked();
    h.OnlineSound = edOnlineEventSound->text();
    h.OfflineSound = edOfflineEventSound->text();
    h.GetMessageSound = edMessageEventSound->text();
    h.SystemMessageSound = edSystemMessageEventSound->text();
    h.FlashCaptionOnOnline = cbFlashCaptionOnOnline->isChecked();
    h.FlashImageOnGetMessage = cbFlashImageOnGetMessage->isChecked();
    h.ShowShakeWindow = cbShowShakeWindow->isChecked();
    h.ShowCustomMessage = cbShowCustomMessage->isChecked();
    h.ShowFileTransCompleted = cbShowFileTrans->isChecked();
    m_store.SaveHintAndSound(h);
}

// Builds the receive folder, cache and virus scan groups, then connects the signals once all the
// controls exist. The handlers use several controls at once, so none may run before the last one
// is created.
void TOptionsForm::buildFileTransferPage()
{
    QWidget *page = addPage(QStringLiteral("tsReceiveFileSet"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);

    auto *g13 = new QGroupBox(QStringLiteral(" 文件存放目录 "), page);
    g13->setObjectName(QStringLiteral("GroupBox13"));
    auto *g13l = new QGridLayout(g13);
    g13l->addWidget(new QLabel(QStringLiteral("默认将接收到的文件保存至以下文件夹中:"), g13), 0, 0, 1, 2);
    edRecvFileDir = makeReadOnlyEdit(g13, QStringLiteral("edRecvFileDir"));
    btChangeRecvDir = makeButton(g13, QStringLiteral("btChangeRecvDir"), QStringLiteral("更改目录..."));
    g13l->addWidget(edRecvFileDir, 1, 0);
    g13l->addWidget(btChangeRecvDir, 1, 1);
    v->addWidget(g13);

    auto *g14 = new QGroupBox(QStringLiteral(" 断点续传选项"), page);
    g14->setObjectName(QStringLiteral("GroupBox14"));
    auto *g14l = new QGridLayout(g14);
    // This box governs the whole cache group: its handler switches the three folder buttons and
    // the three option boxes, and through these the spin boxes.
    cbUseCacheDir =
        makeBox(g14, QStringLiteral("cbUseCacheDir"), QStringLiteral("使用断点续传机制接收文件（推荐）(&F)"));
    g14l->addWidget(cbUseCacheDir, 0, 0, 1, 4);
    g14l->addWidget(new QLabel(QStringLiteral("Cache目录位置(&P):"), g14), 1, 0, 1, 4);
    edCacheDir = makeReadOnlyEdit(g14, QStringLiteral("edCacheDir"));
    g14l->addWidget(edCacheDir, 2, 0, 1, 4);
    btChangeCacheDir = makeButton(g14, QStringLiteral("btChangeCacheDir"), QStringLiteral("更改目录..."));
    btClearCacheDir = makeButton(g14, QStringLiteral("btClearCacheDir"), QStringLiteral("清空目录"));
    btOpenCacheDir = makeButton(g14, QStringLiteral("btOpenCacheDir"), QStringLiteral("打开目录"));
    auto *hb = new QHBoxLayout;
    hb->addStretch(1);
    hb->addWidget(btChangeCacheDir);
    hb->addWidget(btClearCacheDir);
    hb->addWidget(btOpenCacheDir);
    g14l->addLayout(hb, 3, 0, 1, 4);
    // Builds one line that reads as a sentence around a number: check box, spin box, closing
    // words. The box and spin parameters are references to member pointers, so the call also fills
    // those members.
    auto spinRow = [&](int row, QCheckBox *&box, const char *boxName, const char *caption, QSpinBox *&spin,
                       const char *spinName, int min, int max, int value, int step, const char *tail) {
        box = makeBox(g14, QString::fromLatin1(boxName), QString::fromUtf8(caption));
        spin = makeGeneralSpin(g14, QString::fromLatin1(spinName), min, max, value, step);
        auto *h = new QHBoxLayout;
        h->addWidget(box);
        h->addWidget(spin);
        h->addWidget(new QLabel(QString::fromUtf8(tail), g14));
        h->addStretch(1);
        g14l->addLayout(h, row, 0, 1, 4);
    };
    // Ranges from 100 to 10000 MB in steps of 100 and starts at 1000. A stored value outside the
    // range is clipped on load, so 50 would show as 100 and be saved as 100.
    spinRow(4, cbLimitCacheDirSize, "cbLimitCacheDirSize", "当Cache目录空间大小超过", seMaxCacheDirSize,
            "seMaxCacheDirSize", 100, 10000, 1000, 100, "MB时提醒我清理空间。");
    spinRow(5, cbAutoDeleteCacheFile, "cbAutoDeleteCacheFile", "自动删除Cache目录中", seAutoDeleteCacheFileDate,
            "seAutoDeleteCacheFileDate", 1, 365, 30, 1, "天内未使用过的临时文件。");
    spinRow(6, cbDontUseCacheFileOnBigFile, "cbDontUseCacheFileOnBigFile", "因移动文件需要时间,故不将超过",
            seDontUseCacheFileOnBigFileSize, "seDontUseCacheFileOnBigFileSize", 10, 500, 30, 1,
            "MB的文件保存至Cache目录。");
    v->addWidget(g14);

    auto *g15 = new QGroupBox(QStringLiteral(" 病毒扫描 "), page);
    g15->setObjectName(QStringLiteral("GroupBox15"));
    auto *g15l = new QGridLayout(g15);
    cbScanVirus = makeBox(g15, QStringLiteral("cbScanVirus"), QStringLiteral("使用下列程序扫描文件中的病毒(&V)"));
    edScanVirusProgram = makeReadOnlyEdit(g15, QStringLiteral("edScanVirusProgram"));
    btSelScanVirusProgram = makeButton(g15, QStringLiteral("btSelScanVirusProgram"), QStringLiteral("选择文件..."));
    g15l->addWidget(cbScanVirus, 0, 0, 1, 2);
    g15l->addWidget(edScanVirusProgram, 1, 0);
    g15l->addWidget(btSelScanVirusProgram, 1, 1);
    v->addWidget(g15);
    v->addStretch(1);

    connect(cbUseCacheDir, &QCheckBox::toggled, this, [this] {
        const bool use = cbUseCacheDir->isChecked();
        for (QWidget *w :
             std::initializer_list<QWidget *>{btChangeCacheDir, btClearCacheDir, btOpenCacheDir, cbLimitCacheDirSize,
                                              cbAutoDeleteCacheFile, cbDontUseCacheFileOnBigFile})
            w->setEnabled(use);
        // Must follow the loop above, because cacheBoxesClick reads whether the option boxes are
        // enabled. Called earlier, with the cache just switched on and the limit box ticked, it
        // would still see that box disabled and keep its spin box off.
        cacheBoxesClick();
        SetsChanged();
    });
    // Each option box governs just its own spin box, but the shared handler works out all three,
    // which gives the same result for the two that did not change.
    for (QCheckBox *b : {cbLimitCacheDirSize, cbAutoDeleteCacheFile, cbDontUseCacheFileOnBigFile})
        connect(b, &QCheckBox::toggled, this, [this] {
            cacheBoxesClick();
            SetsChanged();
        });
    // The scan box controls the choose button alone; the program path stays visible and is saved
    // even when scanning is off.
    connect(cbScanVirus, &QCheckBox::toggled, this, [this] {
        btSelScanVirusProgram->setEnabled(cbScanVirus->isChecked());
        SetsChanged();
    });
    // These signals fire on programmatic changes too, so loading different numbers or paths also
    // reaches SetsChanged.
    for (QSpinBox *s : {seMaxCacheDirSize, seAutoDeleteCacheFileDate, seDontUseCacheFileOnBigFileSize})
        connect(s, &QSpinBox::valueChanged, this, &TOptionsForm::SetsChanged);
    for (QLineEdit *e : {edRecvFileDir, edCacheDir, edScanVirusProgram})
        connect(e, &QLineEdit::textChanged, this, &TOptionsForm::SetsChanged);
    connect(btChangeRecvDir, &QPushButton::clicked, this,
            [this] { chooseFolder(edRecvFileDir, QStringLiteral("请选择默认的接收文件目录")); });
    connect(btChangeCacheDir, &QPushButton::clicked, this,
            [this] { chooseFolder(edCacheDir, QStringLiteral("请选择Cache目录的位置")); });
    connect(btClearCacheDir, &QPushButton::clicked, this, [this] {
        // The saved cache folder, not one chosen here and not yet applied.
        ClearCacheFolder(m_store.LoadFileTransfer().CacheDir);
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("已清空Cache目录中的临时文件"));
    });
    // Opens the cache folder as stored, like the clear button. After a new folder is chosen but
    // not yet saved, the field and the opened folder differ.
    connect(btOpenCacheDir, &QPushButton::clicked, this, [this] {
        if (m_hooks.OpenFolder)
            m_hooks.OpenFolder(m_store.LoadFileTransfer().CacheDir);
    });
    connect(btSelScanVirusProgram, &QPushButton::clicked, this, [this] {
        if (!m_hooks.ChooseFile)
            return;
        // Same guard as in chooseSound: the form, and the field with it, may be gone when the
        // chooser returns.
        QPointer<TOptionsForm> self(this);
        // Linux programs carry no extension: any file may be chosen.
        const QString file =
            m_hooks.ChooseFile(this, QString(), edScanVirusProgram->text(), QStringLiteral("可执行文件(*)|*"));
        if (self && !file.isEmpty())
            edScanVirusProgram->setText(file);
    });
}

// A spin box is usable when its option box is both ticked and enabled. Qt also reports a box as
// disabled while a parent widget is, so call this after any step that enables the page or the
// boxes.
void TOptionsForm::cacheBoxesClick()
{
    seMaxCacheDirSize->setEnabled(cbLimitCacheDirSize->isChecked() && cbLimitCacheDirSize->isEnabled());
    seAutoDeleteCacheFileDate->setEnabled(cbAutoDeleteCacheFile->isChecked() && cbAutoDeleteCacheFile->isEnabled());
    seDontUseCacheFileOnBigFileSize->setEnabled(cbDontUseCacheFileOnBigFile->isChecked() &&
                                                cbDontUseCacheFileOnBigFile->isEnabled());
}

// Shared by the receive and cache folder buttons. The new path is just placed in the field; it is
// stored when SaveFileTransferPage runs.
void TOptionsForm::chooseFolder(QLineEdit *edit, const QString &caption)
{
    if (!m_hooks.ChooseFolder)
        return;
    QPointer<TOptionsForm> self(this);
    const QString folder = m_hooks.ChooseFolder(this, caption, edit->text());
    // The empty check must come before the slash is added. Otherwise a cancelled choice would
    // become "/" and silently select the root folder.
    if (self && !folder.isEmpty())
        edit->setText(withTrailingSlash(folder));
}

// Works in two passes: first the stored values, then the enabled states. Handlers fired during the
// first pass may see boxes not yet loaded, and the second pass settles the result.
void TOptionsForm::LoadFileTransferPage()
{
    const bool isOnline = online();
    applyOnlineRule(m_pages[3], isOnline);
    if (!isOnline)
        return;
    const FileTransferValues f = m_store.LoadFileTransfer();
    edRecvFileDir->setText(f.RecvFileDir);
    cbUseCacheDir->setChecked(f.UseCacheDir);
    edCacheDir->setText(f.CacheDir);
    cbLimitCacheDirSize->setChecked(f.LimitCacheDirSize);
    seMaxCacheDirSize->setValue(f.MaxCacheDirSize);
    cbAutoDeleteCacheFile->setChecked(f.AudoDeleteCacheFile);
    seAutoDeleteCacheFileDate->setValue(f.AutoDeleteCacheFileDays);
    cbDontUseCacheFileOnBigFile->setChecked(f.DontUseCacheFileOnBigFile);
    seDontUseCacheFileOnBigFileSize->setValue(f.BigFileSize);
    cbScanVirus->setChecked(f.ScanVirus);
    edScanVirusProgram->setText(f.ScanVirusProgram);
    // The click handlers: the cache controls follow the cache box, the program button the scan box.
    const bool use = cbUseCacheDir->isChecked();
    // Done by hand because the cache box emits no signal when its loaded value equals the one it
    // had. The option boxes are switched first, since cacheBoxesClick depends on their state.
    for (QWidget *w :
         std::initializer_list<QWidget *>{btChangeCacheDir, btClearCacheDir, btOpenCacheDir, cbLimitCacheDirSize,
                                          cbAutoDeleteCacheFile, cbDontUseCacheFileOnBigFile})
        w->setEnabled(use);
    cacheBoxesClick();
    btSelScanVirusProgram->setEnabled(cbScanVirus->isChecked());
}

void TOptionsForm::SaveFileTransferPage()
{
    // As on page 2, controls that may not have been loaded while offline are not written over the
    // stored settings.
    if (!online())
        return;
    FileTransferValues f;
    // Folders picked through chooseFolder end in a slash. A path that was only loaded goes back
    // exactly as it came from the store.
    f.RecvFileDir = edRecvFileDir->text();
    f.UseCacheDir = cbUseCacheDir->isChecked();
    f.CacheDir = edCacheDir->text();
    f.LimitCacheDirSize = cbLimitCacheDirSize->isChecked();
    f.MaxCacheDirSize = seMaxCacheDirSize->value();
    f.AudoDeleteCacheFile = cbAutoDeleteCacheFile->isChecked();
    f.AutoDeleteCacheFileDays = seAutoDeleteCacheFileDate->value();
    f.DontUseCacheFileOnBigFile = cbDontUseCacheFileOnBigFile->isChecked();
    f.BigFileSize = seDontUseCacheFileOnBigFileSize->value();
    f.ScanVirus = cbScanVirus->isChecked();
    f.ScanVirusProgram = edScanVirusProgram->text();
    m_store.SaveFileTransfer(f);
}

// A single option with no online condition: its load and save methods pass the value straight
// between the box and the store.
void TOptionsForm::buildAutoUpdatePage()
{
    QWidget *page = addPage(QStringLiteral("TabSheet5"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto *g = new QGroupBox(QStringLiteral(" 自动更新 "), page);
    g->setObjectName(QStringLiteral("GroupBox18"));
    auto *gl = new QVBoxLayout(g);
    cbAutoUpdate = makeBox(g, QStringLiteral("cbAutoUpdate"), QStringLiteral("启用自动更新（推荐）"));
    gl->addWidget(cbAutoUpdate);
    v->addWidget(g);
    v->addStretch(1);
    connect(cbAutoUpdate, &QCheckBox::toggled, this, &TOptionsForm::SetsChanged);
}

void TOptionsForm::LoadAutoUpdatePage()
{
    cbAutoUpdate->setChecked(m_store.LoadAutoUpdate());
}

void TOptionsForm::SaveAutoUpdatePage()
{
    m_store.SaveAutoUpdate(cbAutoUpdate->isChecked());
}

void TOptionsForm::buildSafetyPage()
{
    QWidget *page = addPage(QStringLiteral("tsSafe"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto *g16 = new QGroupBox(QStringLiteral(" 文件传输安全 "), page);
    g16->setObjectName(QStringLiteral("GroupBox16"));
    auto *g16l = new QGridLayout(g16);
    // Makes the grey explanation beside a security level. Only the text colour of a copied palette
    // is changed, so the label keeps its other colours.
    auto note = [g16](const QString &text) {
        auto *l = new QLabel(text, g16);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::gray);
        l->setPalette(pal);
        return l;
    };
    // The three radio buttons exclude one another because they share the parent g16. Giving one of
    // them another parent would let two levels be ticked together.
    rbRecvFileSafeHigh = new QRadioButton(QStringLiteral("安全级别 - 高"), g16);
    rbRecvFileSafeHigh->setObjectName(QStringLiteral("rbRecvFileSafeHigh"));
    rbRecvFileSafeMiddle = new QRadioButton(QStringLiteral("安全级别 - 中（推荐）"), g16);
    rbRecvFileSafeMiddle->setObjectName(QStringLiteral("rbRecvFileSafeMiddle"));
    rbRecvFileSafeLow = new QRadioButton(QStringLiteral("安全级别 - 低"), g16);
    rbRecvFileSafeLow->setObjectName(QStringLiteral("rbRecvFileSafeLow"));
    g16l->addWidget(rbRecvFileSafeHigh, 0, 0);
    g16l->addWidget(note(QStringLiteral("阻止接收任何文件")), 0, 1);
    g16l->addWidget(rbRecvFileSafeMiddle, 1, 0);
    g16l->addWidget(note(QStringLiteral("阻止接收任何可执行文件")), 1, 1);
    g16l->addWidget(rbRecvFileSafeLow, 2, 0);
    g16l->addWidget(note(QStringLiteral("允许接收任何文件")), 2, 1);
    v->addWidget(g16);
    auto *g17 = new QGroupBox(QStringLiteral(" 消息安全 "), page);
    g17->setObjectName(QStringLiteral("GroupBox17"));
    auto *g17l = new QVBoxLayout(g17);
    cbAllowURL = makeBox(g17, QStringLiteral("cbAllowURL"), QStringLiteral("允许在对话窗口中显示链接"));
    cbAutoSaveMessage = makeBox(g17, QStringLiteral("cbAutoSaveMessage"), QStringLiteral("自动保存对话历史记录"));
    cbShowHistoryInNewWindow =
        makeBox(g17, QStringLiteral("cbShowHistoryInNewWindow"), QStringLiteral("在新对话窗口中显示最近的对话记录"));
    for (QCheckBox *b : {cbAllowURL, cbAutoSaveMessage, cbShowHistoryInNewWindow}) {
        g17l->addWidget(b);
        connect(b, &QCheckBox::toggled, this, &TOptionsForm::SetsChanged);
    }
    v->addWidget(g17);
    v->addStretch(1);
    // Switching level toggles two buttons, the old one off and the new one on, so SetsChanged runs
    // twice for one choice and must cope with repeated calls.
    for (QRadioButton *b : {rbRecvFileSafeHigh, rbRecvFileSafeMiddle, rbRecvFileSafeLow})
        connect(b, &QRadioButton::toggled, this, &TOptionsForm::SetsChanged);
}

void TOptionsForm::LoadSafetyPage()
{
    const bool isOnline = online();
    applyOnlineRule(m_pages[5], isOnline);
    if (!isOnline)
        return;
    const SafetyValues s = m_store.LoadSafety();
    // Levels 0, 1 and 2 stand for high, middle and low. Going from 0 to 2, Qt ignores unticking
    // High while it is the checked button of its set; ticking Low then clears it. Any other level
    // ticks nothing, so a new page shows no choice.
    rbRecvFileSafeHigh->setChecked(s.RecvFileSafeLevel == 0);
    rbRecvFileSafeMiddle->setChecked(s.RecvFileSafeLevel == 1);
    rbRecvFileSafeLow->setChecked(s.RecvFileSafeLevel == 2);
    cbAllowURL->setChecked(s.AllowURL);
    cbAutoSaveMessage->setChecked(s.AutoSaveMessage);
    cbShowHistoryInNewWindow->setChecked(s.ShowHistoryInNewWindow);
}

void TOptionsForm::SaveSafetyPage()
{
    if (!online())
        return;
    // Starts from the stored values, unlike the other save methods. If no level is ticked, the
    // stored one is kept: a stored 5 stays 5 rather than becoming a default.
    SafetyValues s = m_store.LoadSafety();
    s.AllowURL = cbAllowURL->isChecked();
    s.AutoSaveMessage = cbAutoSaveMessage->isChecked();
    s.ShowHistoryInNewWindow = cbShowHistoryInNewWindow->isChecked();
    // Reverses the mapping in LoadSafetyPage; the two must change together, or a saved level would
    // come back as a different one.
    if (rbRecvFileSafeHigh->isChecked())
        s.RecvFileSafeLevel = 0;
    else if (rbRecvFileSafeMiddle->isChecked())
        s.RecvFileSafeLevel = 1;
    else if (rbRecvFileSafeLow->isChecked())
        s.RecvFileSafeLevel = 2;
    m_store.SaveSafety(s);
}

} // namespace zam::app::options
