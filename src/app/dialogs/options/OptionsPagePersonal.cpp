// Pages 0 "个人信息" and 7 "个人资料/名片": the own user's data held by the server.

#include "app/dialogs/options/OptionsForm.h"

#include "app/dialogs/options/OptionsRules.h"
#include "controls/buttons/ZamtrelButton.h"
#include "controls/buttons/ZamtrelUserCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::options {

namespace {

// QLineEdit cuts text at maxLength for setText as well as for typing, so a value loaded from the
// store is held to the same limit as one entered by hand.
QLineEdit *makeEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

// Changes only the Text colour in a copy of the palette and hands the copy back. It goes with
// setReadOnly, which leaves the edit enabled, so the grey text can still be selected and copied.
void greyText(QLineEdit *e)
{
    QPalette pal = e->palette();
    pal.setColor(QPalette::Text, Qt::gray);
    e->setPalette(pal);
}

} // namespace

// Builds the widgets and connects them but reads no settings. LoadPersonalPage fills them later,
// and SavePersonalPage reads them back.
void TOptionsForm::buildPersonalPage()
{
    QWidget *page = addPage(QStringLiteral("tsPersonalSet"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);

    auto *g1 = new QGroupBox(QStringLiteral(" 我的显示名称 "), page);
    g1->setObjectName(QStringLiteral("GroupBox1"));
    auto *g1l = new QGridLayout(g1);
    g1l->addWidget(new QLabel(QStringLiteral("姓名:"), g1), 0, 0);
    edDisplayName = makeEdit(g1, QStringLiteral("edDisplayName"), 50);
    edDisplayName->setReadOnly(true);
    greyText(edDisplayName);
    g1l->addWidget(edDisplayName, 0, 1);
    g1l->addWidget(new QLabel(QStringLiteral("个性签名（此处键入让其他人看到的关于您的简短说明）:"), g1), 1, 0, 1, 2);
    edWatchword = makeEdit(g1, QStringLiteral("edWatchword"), 200);
    g1l->addWidget(edWatchword, 2, 0, 1, 2);
    v->addWidget(g1);

    auto *g2 = new QGroupBox(QStringLiteral(" 我的显示图片(头像) "), page);
    g2->setObjectName(QStringLiteral("GroupBox2"));
    auto *g2l = new QGridLayout(g2);
    auto *hint = new QLabel(QStringLiteral("可选择上传格式为BMP、JPG、GIF的图片文件，图片的大小不能超过50K。"), g2);
    hint->setWordWrap(true);
    g2l->addWidget(hint, 0, 1, 1, 2);
    auto *pnlHeadImage = new QWidget(g2);
    pnlHeadImage->setObjectName(QStringLiteral("pnlHeadImage"));
    pnlHeadImage->setFixedSize(64, 64);
    imgHead = new QLabel(pnlHeadImage);
    imgHead->setObjectName(QStringLiteral("imgHead"));
    imgHead->setGeometry(0, 0, 64, 64);
    // The picture is stretched to fill the 64 by 64 label whatever its proportions, so a 200 by
    // 100 image appears square.
    imgHead->setScaledContents(true);
    imgHead->setFrameShape(QFrame::Box);
    g2l->addWidget(pnlHeadImage, 0, 0, 2, 1);
    btSelectHeadImage = new TZamtrelButton(QStringLiteral("浏览..."), g2);
    btSelectHeadImage->setObjectName(QStringLiteral("btSelectHeadImage"));
    btDelHeadImage = new TZamtrelButton(QStringLiteral("删除图片"), g2);
    btDelHeadImage->setObjectName(QStringLiteral("btDelHeadImage"));
    auto *hb = new QHBoxLayout;
    hb->addWidget(btSelectHeadImage);
    hb->addWidget(btDelHeadImage);
    hb->addStretch(1);
    g2l->addLayout(hb, 1, 1, 1, 2);
    v->addWidget(g2);

    auto *g3 = new QGroupBox(QStringLiteral(" 我的状态 "), page);
    g3->setObjectName(QStringLiteral("GroupBox3"));
    auto *g3l = new QGridLayout(g3);
    cbAutoLeave = new QCheckBox(QStringLiteral("如果我在"), g3);
    cbAutoLeave->setObjectName(QStringLiteral("cbAutoLeave"));
    edAutoLeaveInterval = new QSpinBox(g3);
    edAutoLeaveInterval->setObjectName(QStringLiteral("edAutoLeaveInterval"));
    // The range also bounds what LoadPersonalPage sets: a stored 0 becomes 1 minute and a stored
    // 90 becomes 60.
    edAutoLeaveInterval->setRange(1, 60);
    edAutoLeaveInterval->setValue(5);
    auto *hl = new QHBoxLayout;
    hl->addWidget(cbAutoLeave);
    hl->addWidget(edAutoLeaveInterval);
    hl->addWidget(new QLabel(QStringLiteral("分钟内没有操作计算机，则将状态更改为“离开”。"), g3));
    hl->addStretch(1);
    g3l->addLayout(hl, 0, 0);
    cbAutoBusy = new QCheckBox(QStringLiteral("如果正在运行全屏程序，自动将状态更改为“忙碌”。"), g3);
    cbAutoBusy->setObjectName(QStringLiteral("cbAutoBusy"));
    g3l->addWidget(cbAutoBusy, 1, 0);
    v->addWidget(g3);

    auto *g4 = new QGroupBox(QStringLiteral(" 摄像头 "), page);
    g4->setObjectName(QStringLiteral("GroupBox4"));
    auto *g4l = new QVBoxLayout(g4);
    cbShareCamera = new QCheckBox(QStringLiteral("允许其他人看到我有摄像头。"), g4);
    cbShareCamera->setObjectName(QStringLiteral("cbShareCamera"));
    g4l->addWidget(cbShareCamera);
    v->addWidget(g4);
    v->addStretch(1);

    // Connected after the starting values are set, so building the page reports no change.
    // textChanged and valueChanged also fire when the program sets a new value, while clicked
    // fires only for the user. Loading can therefore reach SetsChanged through the edits and the
    // spin box, but not through the two boxes connected with clicked.
    connect(edWatchword, &QLineEdit::textChanged, this, &TOptionsForm::SetsChanged);
    connect(edDisplayName, &QLineEdit::textChanged, this, &TOptionsForm::SetsChanged);
    connect(edAutoLeaveInterval, &QSpinBox::valueChanged, this, &TOptionsForm::SetsChanged);
    connect(cbAutoBusy, &QCheckBox::clicked, this, &TOptionsForm::SetsChanged);
    connect(cbShareCamera, &QCheckBox::clicked, this, &TOptionsForm::SetsChanged);
    // toggled, unlike clicked, also fires for setChecked, so the spin box follows the box during
    // loading too. The isEnabled test keeps the interval locked while the check box itself is
    // disabled.
    connect(cbAutoLeave, &QCheckBox::toggled, this, [this] {
        edAutoLeaveInterval->setEnabled(cbAutoLeave->isChecked() && cbAutoLeave->isEnabled());
        SetsChanged();
    });
    connect(btSelectHeadImage, &QPushButton::clicked, this, &TOptionsForm::selectHeadImage);
    connect(btDelHeadImage, &QPushButton::clicked, this, &TOptionsForm::deleteHeadImage);
}

// Offline, only the online rule is applied and the widgets keep what they held. Online, they are
// all filled from one read of the store, except the picture, which ShowHeadImage reads for itself.
void TOptionsForm::LoadPersonalPage()
{
    const bool isOnline = online();
    applyOnlineRule(m_pages[0], isOnline);
    if (!isOnline)
        return;
    const PersonalValues p = m_store.LoadPersonal();
    edDisplayName->setText(p.DisplayName);
    edWatchword->setText(p.Signature);
    ShowHeadImage();
    cbAutoLeave->setChecked(p.AutoLeave);
    edAutoLeaveInterval->setValue(p.AutoLeaveInterval);
    cbAutoBusy->setChecked(p.AutoBusy);
    cbShareCamera->setChecked(p.ShareCamera);
    // Needed because setChecked emits toggled only when the state changes. If the box is already
    // clear and the stored value is false, the handler does not run, and the spin box would keep
    // its previous enabled state.
    edAutoLeaveInterval->setEnabled(cbAutoLeave->isChecked());
}

// Changes only what the label shows. The callers keep m_headImageFile, the path that
// SavePersonalPage compares with the store, in step themselves. An empty file name clears the
// picture.
void TOptionsForm::showHeadPicture(const QString &file, bool gif)
{
    if (m_headMovie) {
        // The label only refers to the movie and does not own it, so it has to let go before the
        // movie is deleted.
        imgHead->setMovie(nullptr);
        delete m_headMovie;
        m_headMovie = nullptr;
    }
    imgHead->clear();
    if (file.isEmpty())
        return;
    if (gif && m_look.ShowGIFInMailForm) {
        // The empty format lets QMovie detect the type from the data. If the file proves not to be
        // a playable animation, the movie is dropped and the still picture code below takes over.
        m_headMovie = new QMovie(file, QByteArray(), this);
        if (m_headMovie->isValid()) {
            imgHead->setMovie(m_headMovie);
            m_headMovie->start();
            return;
        }
        delete m_headMovie;
        m_headMovie = nullptr;
    }
    // A still picture (a GIF without animation shows its first frame); one that cannot be read leaves it empty.
    QImageReader reader(file);
    // Goes by the file's content instead of its extension, so a JPEG named photo.bmp still loads.
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (!picture.isNull())
        imgHead->setPixmap(QPixmap::fromImage(picture));
}

// Sets the shown picture, the remembered path and the delete button from the store, replacing a
// picture chosen but not yet saved. If the stored file is missing on disk, the label is empty and
// the button disabled, but the path is kept. SavePersonalPage then sees no difference and neither
// resets nor uploads anything.
void TOptionsForm::ShowHeadImage()
{
    const PersonalValues p = m_store.LoadPersonal();
    m_headImageFile = p.HeadImageFile;
    if (!m_headImageFile.isEmpty() && QFileInfo(m_headImageFile).isFile()) {
        showHeadPicture(m_headImageFile, p.HeadImageIsGif);
        btDelHeadImage->setEnabled(true);
    } else {
        showHeadPicture(QString(), false);
        btDelHeadImage->setEnabled(false);
    }
}

// Previews the chosen file and remembers its path. Nothing is sent until SavePersonalPage finds
// that the path differs from the stored one.
void TOptionsForm::selectHeadImage()
{
    if (!m_hooks.ChooseFile)
        return;
    const QString filter = QStringLiteral(
        "All (*.jpg;*.jpeg;*.bmp;*.gif)|*.jpg;*.jpeg;*.bmp;*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File "
        "(*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|GIF Image File (*.gif)|*.gif");
    // The form may be destroyed while the chooser is open. The pointer then becomes null and must
    // be tested before any member is touched.
    QPointer<TOptionsForm> self(this);
    const QString file = m_hooks.ChooseFile(this, QString(), m_headImageFile, filter);
    if (!self || file.isEmpty())
        return;
    // The animation flag comes from the extension alone, in any case: both a.gif and a.GIF count.
    // showHeadPicture still checks whether the file can be played.
    showHeadPicture(file, QFileInfo(file).suffix().compare(QLatin1String("GIF"), Qt::CaseInsensitive) == 0);
    m_headImageFile = file;
    btDelHeadImage->setEnabled(true);
    SetsChanged();
}

// Clears the preview and the path only. The empty path is the mark that makes SavePersonalPage
// call ResetHeadImage, provided the store still names a picture.
void TOptionsForm::deleteHeadImage()
{
    showHeadPicture(QString(), false);
    m_headImageFile.clear();
    btDelHeadImage->setEnabled(false);
    SetsChanged();
}

void TOptionsForm::SavePersonalPage()
{
    if (!online())
        return;
    const PersonalValues stored = m_store.LoadPersonal();
    // Four outcomes: an unchanged path does nothing, an emptied one resets the picture, an
    // existing file is converted and uploaded, and a path to a file that is gone is ignored. Paths
    // that differ only in letter case count as the same picture.
    if (m_headImageFile.compare(stored.HeadImageFile, Qt::CaseInsensitive) != 0) {
        if (m_headImageFile.isEmpty()) {
            m_store.ResetHeadImage();
        } else if (QFileInfo(m_headImageFile).isFile()) {
            // The member takes over the converted file's path, so that path is the one the next
            // save compares with the store.
            m_headImageFile = MakeHeadImageJpeg(m_headImageFile);
            m_store.UploadHeadImage(m_headImageFile);
        }
    }
    const QString name = edDisplayName->text().trimmed();
    const QString signature = edWatchword->text().trimmed();
    if (name.compare(stored.DisplayName, Qt::CaseInsensitive) != 0 ||
        signature.compare(stored.Signature, Qt::CaseInsensitive) != 0)
        m_store.ChangeWatchword(name, signature);
    // Sent on each online save without a comparison. The four values are passed by position, so
    // their order must match the fields of the receiving type.
    m_store.SavePersonalStates(
        {cbAutoLeave->isChecked(), edAutoLeaveInterval->value(), cbAutoBusy->isChecked(), cbShareCamera->isChecked()});
}

void TOptionsForm::buildPersonalCardPage()
{
    QWidget *page = addPage(QStringLiteral("tsPersonalExInformation"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    // edit holds the address of the form's own member pointer, so the loop below can create each
    // line edit and store it in the right member from one table.
    struct Row
    {
        const char *label;
        QLineEdit **edit;
        const char *name;
        int max;
    };
    const Row rows[] = {
        {"姓    名", &edTrueName, "edTrueName", 20},
        {"单    位", &edCompany, "edCompany", 40},
        {"处    室", &edBranch, "edBranch", 20},
        {"职    务", &edDuty, "edDuty", 20},
        {"办公室号", &edOfficeID, "edOfficeID", 20},
        {"办公电话", &edTel, "edTel", 20},
        {"手机短号", &edShortMobile, "edShortMobile", 11},
        {"手机号码", &edMobile, "edMobile", 11},
        {"公务邮箱", &edEmail, "edEmail", 50},
        {"联系地址", &edAddress, "edAddress", 60},
    };
    // r keeps counting after the loop: ten table rows take 0 to 9, the two combo boxes take 10 and
    // 11, and the stretch lands on the empty row 12, which pushes everything upwards. A new table
    // row shifts the rest by itself.
    int r = 0;
    for (const Row &row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), page), r, 0);
        *row.edit = makeEdit(page, QString::fromLatin1(row.name), row.max);
        grid->addWidget(*row.edit, r, 1);
        ++r;
    }
    edTrueName->setReadOnly(true);
    edCompany->setReadOnly(true);
    greyText(edTrueName);
    greyText(edCompany);
    grid->addWidget(new QLabel(QStringLiteral("性    别"), page), r, 0);
    cmbSex = new QComboBox(page);
    cmbSex->setObjectName(QStringLiteral("cmbSex"));
    // The position in this list is the stored value: SavePersonalCardPage writes currentIndex and
    // LoadPersonalCardPage selects by it. Reordering the entries would change the meaning of data
    // already saved. The same holds for cbbTelIsVisible below.
    cmbSex->addItems({QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("未设置")});
    grid->addWidget(cmbSex, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("电话、手机是否可见"), page), r, 0);
    cbbTelIsVisible = new QComboBox(page);
    cbbTelIsVisible->setObjectName(QStringLiteral("cbbTelIsVisible"));
    cbbTelIsVisible->addItems(
        {QStringLiteral("仅同一单位或者好友可见"), QStringLiteral("所有人可见"), QStringLiteral("仅自己可见")});
    grid->addWidget(cbbTelIsVisible, r++, 1);
    cardPreview = new TZamtrelUserCard(page);
    cardPreview->setObjectName(QStringLiteral("cardPreview"));
    cardPreview->SetBorderColor(TColor(10513231));
    cardPreview->SetBackColor(TColor(0xFFFFFF));
    cardPreview->SetRoundValue(6);
    cardPreview->setMinimumSize(190, 150);
    grid->addWidget(cardPreview, 0, 2, 7, 1, Qt::AlignTop);
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(1, 1);

    for (QLineEdit *e : {edTrueName, edCompany, edBranch, edDuty, edOfficeID, edTel, edShortMobile, edMobile, edEmail})
        connect(e, &QLineEdit::textChanged, this, [this] {
            refreshPreview();
            SetsChanged();
        });
    // Connected after addItems, because adding the first item to an empty combo box moves its
    // index from -1 to 0 and would report a change.
    connect(cmbSex, &QComboBox::currentIndexChanged, this, [this] {
        refreshPreview();
        SetsChanged();
    });
    // The address and the visibility choice are not part of the preview card, so they report a
    // change without redrawing it.
    connect(edAddress, &QLineEdit::textChanged, this, &TOptionsForm::SetsChanged);
    connect(cbbTelIsVisible, &QComboBox::currentIndexChanged, this, &TOptionsForm::SetsChanged);
    for (QLineEdit *e : {edTel, edShortMobile, edMobile})
        e->installEventFilter(this);
}

// Online, each call replaces the fields with the stored values. Offline, it only applies the
// online rule.
void TOptionsForm::personalCardShown()
{
    LoadPersonalCardPage();
}

void TOptionsForm::LoadPersonalCardPage()
{
    const bool isOnline = online();
    applyOnlineRule(m_pages[7], isOnline);
    if (!isOnline)
        return;
    // Filling the edits fires their change handlers, which call SetsChanged. The button's state is
    // remembered here and put back at the end, so that loading does not count as an edit by the
    // user.
    const bool applyWasEnabled = btApply->isEnabled();
    m_store.RequestOwnExInformation();
    const PersonalCardValues c = m_store.LoadPersonalCard();
    edTrueName->setText(c.TrueName);
    edCompany->setText(c.Company);
    edBranch->setText(c.Branch);
    edDuty->setText(c.Duty);
    edOfficeID->setText(c.OfficeID);
    edTel->setText(c.Tel);
    edShortMobile->setText(c.ShortMobile);
    edMobile->setText(c.Mobile);
    edEmail->setText(c.Email);
    edAddress->setText(c.Address);
    // Out-of-range values are pulled in: a Sex of 7 becomes 2, and -5 becomes -1, which leaves the
    // box without a selection. The visibility below has a lower bound of 0, so it ends up with a
    // choice selected.
    cmbSex->setCurrentIndex(qBound(-1, c.Sex, 2));
    cbbTelIsVisible->setCurrentIndex(qBound(0, c.TelVisible, 2));
    // Until this flag is set, the handlers fired by the first filling return early from
    // refreshPreview, so the card is drawn once from complete data. The explicit call is also
    // needed because fields whose text did not change emit no signal.
    m_previewMade = true;
    refreshPreview();
    m_personalCardLoadedOnline = true;
    btApply->setEnabled(applyWasEnabled);
}

// Takes the text from the edits and not from the store, so the card shows typing that has not been
// saved.
void TOptionsForm::refreshPreview()
{
    if (!m_previewMade)
        return;
    TUserCardInfo info;
    info.Caption = edTrueName->text();
    info.Company = edCompany->text();
    info.Branch = edBranch->text();
    info.Duty = edDuty->text();
    info.Tel = edTel->text();
    info.Mobile = edMobile->text();
    info.Email = edEmail->text();
    cardPreview->SetUser(info);
}

// Sends the whole card without comparing it with the store. The read-only name and company go back
// as they were loaded, apart from trimming.
void TOptionsForm::SavePersonalCardPage()
{
    if (!online())
        return;
    PersonalCardValues c;
    c.TrueName = edTrueName->text().trimmed();
    c.Company = edCompany->text().trimmed();
    c.Branch = edBranch->text().trimmed();
    c.Duty = edDuty->text().trimmed();
    c.OfficeID = edOfficeID->text().trimmed();
    c.Tel = edTel->text().trimmed();
    c.ShortMobile = edShortMobile->text().trimmed();
    c.Mobile = edMobile->text().trimmed();
    c.Email = edEmail->text().trimmed();
    c.Address = edAddress->text().trimmed();
    c.Sex = cmbSex->currentIndex();
    c.TelVisible = cbbTelIsVisible->currentIndex();
    m_store.SavePersonalCard(c);
}

// One filter serves the widgets of several pages, so each branch tests watched first. Returning
// true swallows the event, and whatever is not handled here must reach the base class.
bool TOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    // A hot-key edit takes every key itself, so Alt+A there is captured rather than clicking Apply.
    if (event->type() == QEvent::ShortcutOverride && (watched == edHotKey || watched == edCopyScreenHotKey)) {
        event->accept();
        return true;
    }
    // The null test comes first because events can arrive before the message page has built its
    // list. Returning false lets the list handle the press as well.
    if (event->type() == QEvent::MouseButtonPress && lvSysMsgInterface && watched == lvSysMsgInterface->viewport()) {
        SysMsgClick(static_cast<QMouseEvent *>(event)->position().toPoint());
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == edHotKey || watched == edCopyScreenHotKey)
            return hotKeyKeyDown(static_cast<QLineEdit *>(watched), key);
        if (watched == edTel || watched == edShortMobile || watched == edMobile) {
            // Only digits are typed into the phone numbers; keys without a character (arrows, Backspace) pass.
            const QString text = key->text();
            const QChar c = text.isEmpty() ? QChar() : text.at(0);
            // Typing 5 passes, while a letter, a plus sign or a space is printable and gets
            // swallowed. An empty text gives a null character, which is not printable, so arrow
            // keys pass.
            if (c.isPrint() && !(c >= u'0' && c <= u'9'))
                return true;
        }
    }
    return ModalSkinForm::eventFilter(watched, event);
}

} // namespace zam::app::options
