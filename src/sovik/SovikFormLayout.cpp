// The wizard's controls: where they sit and what they say before a language file speaks.
#include "sovik/LevelMeter.h"
#include "sovik/SidePicture.h"
#include "sovik/SovikForm.h"
#include "sovik/VideoPreview.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zam::sovik {

namespace {

// Adds one text line to a page. The object name is the key under which the language file finds the
// label, so renaming it loses the translation.
QLabel *addLabel(QVBoxLayout *layout, const char *name, const char *text, int indent = 0)
{
    // Made without a parent; the layout hands it to the page it is installed on.
    auto *label = new QLabel(QString::fromUtf8(text));
    label->setObjectName(QString::fromLatin1(name));
    // A longer translation then breaks into more lines instead of running out of the fixed page
    // width.
    label->setWordWrap(true);
    label->setIndent(indent);
    layout->addWidget(label);
    return label;
}

// Takes the caption label as buddy, so the letter after "&" in that label moves the focus to the
// list: "(&C)" makes it Alt+C.
QComboBox *addList(QVBoxLayout *layout, const char *name, QLabel *buddy)
{
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(false);
    // Fits the page: Notebook1 is 346 wide, and the 8 + 8 margins of pageLayout leave 330.
    box->setFixedWidth(300);
    buddy->setBuddy(box);
    layout->addWidget(box);
    return box;
}

// Puts a volume slider in a titled group box. Both get object names, since the group carries the
// translatable title while the code works with the slider.
QSlider *addVolumeSlider(QVBoxLayout *layout, const char *groupName, const char *title, const char *sliderName)
{
    auto *group = new QGroupBox(QString::fromUtf8(title));
    group->setObjectName(QString::fromLatin1(groupName));
    auto *inner = new QVBoxLayout(group);
    inner->setContentsMargins(8, 4, 8, 4);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromLatin1(sliderName));
    // Percent; TSovikForm divides by 100.0 on the way to the device and multiplies by 100 on the
    // way back.
    slider->setRange(0, 100);
    slider->setTickInterval(10); // eleven marks from 0 to 100
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setPageStep(10);
    slider->setFixedSize(313, 41);
    inner->addWidget(slider);
    layout->addWidget(group);
    return slider;
}

// Installs the common margins and spacing on a page; SetCamera tightens them afterwards.
QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 4);
    layout->setSpacing(8);
    return layout;
}

} // namespace

// Builds the window once, from the constructor. It must run before signals are connected and
// before the language file is applied, because both need the widgets, and buildPage is what sets
// most of the member pointers.
void TSovikForm::buildControls()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    m_client->setFixedSize(ClientSize);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0); // the skin's frame is margin enough
    outer->setSpacing(0);
    outer->addWidget(m_client);
    // The skin's frame lies outside the client area, so the window grows by it: with margins of 4
    // on the left and right, the width would be 504 + 8 = 512.
    const QMargins frame = contentsMargins();
    setFixedSize(ClientSize.width() + frame.left() + frame.right(), ClientSize.height() + frame.top() + frame.bottom());

    Image1 = new QLabel(m_client);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Fixed positions on the 504 x 327 client area: the picture ends at x 142, the pages run from
    // 150 to 496, and 8 stay free on the right.
    Image1->setGeometry(8, 8, 134, 274);
    Image1->setScaledContents(true);
    // Drawn at the label's size, so the geometry has to be set before this.
    Image1->setPixmap(DrawSidePicture(Image1->size()));

    Notebook1 = new QStackedWidget(m_client);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->setGeometry(150, 8, 346, 274);
    // Pages are added in the order of the Page enum, so that a stack index equals its Page value.
    // GoToPage and ShowPage depend on this.
    for (int i = 0; i <= LastPage; ++i)
        Notebook1->addWidget(buildPage(i));

    auto *bevel = new QFrame(m_client);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 286, 488, 2);

    // All buttons share one row from y 294 to 319, 8 above the bottom edge. With a width of 80,
    // BTPrev covers 246 to 326, BTNext 328 to 408 and BTCancel 416 to 496, in line with the right
    // edge of the pages.
    auto button = [this](const char *name, const char *text, int x) {
        auto *b = new QPushButton(QString::fromUtf8(text), m_client);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 294, 80, 25);
        // In a dialog a focused button would otherwise take the default role, and with it the
        // Enter key, from BTNext.
        b->setAutoDefault(false);
        return b;
    };
    BTPrev = button("BTPrev", "上一步(&B)", 246);
    // The same caption stands in SovikTexts::BuiltIn as NextStr, which ShowPage puts back on
    // TestMic; change both together.
    BTNext = button("BTNext", "下一步(&N)", 328);
    BTCancel = button("BTCancel", "取消", 416);
    // The constructor shows First without calling ShowPage, so the state for that page is set
    // here.
    BTPrev->setEnabled(false);
    BTNext->setDefault(true);
}

// Returns a page without a parent; adding it to Notebook1 hands over ownership. An index outside
// the enum gives a blank page.
QWidget *TSovikForm::buildPage(int index)
{
    auto *page = new QWidget;
    auto *layout = pageLayout(page);
    switch (index) {
    case First:
        page->setObjectName(QStringLiteral("First"));
        addLabel(layout, "Label1", "此向导可以帮助您验证摄像机、扬声器和麦克风是否工作正常。");
        layout->addSpacing(8);
        addLabel(layout, "Label2", "继续之前：");
        // The indent of 12 sets the numbered steps in from the line that introduces them.
        addLabel(layout, "Label3", "1. 关闭显示视频、播放或记录声音的所有其他程序。", 12);
        addLabel(layout, "Label4", "2. 确保您的摄像机、扬声器和麦克风已经插好并打开。", 12);
        // Takes up the spare height, which pushes the last line to the bottom of the page.
        layout->addStretch();
        addLabel(layout, "Label5", "若要继续，请单击“下一步”。");
        break;
    case SelCamera: {
        page->setObjectName(QStringLiteral("SelCamera"));
        addLabel(layout, "Label6", "请选择要使用的摄像机。");
        layout->addSpacing(16);
        QLabel *caption = addLabel(layout, "Label7", "摄像机(&C):");
        CBCamera = addList(layout, "CBCamera", caption);
        layout->addStretch();
        break;
    }
    case SetCamera: {
        page->setObjectName(QStringLiteral("SetCamera"));
        // The preview needs the room: 240 plus 2 for the panel's border and 2 for its margins is
        // 244. Of the page height of 274 these margins leave 268, while the usual 8 and 4 would
        // leave 262 for preview, spacing and label.
        layout->setContentsMargins(8, 4, 8, 2);
        layout->setSpacing(4);
        addLabel(layout, "Label8", "调整您的摄像机使下面显示的图像正是您所需要的。");
        auto *panel = new QFrame;
        panel->setObjectName(QStringLiteral("Panel1"));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setLineWidth(1);
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(1, 1, 1, 1);
        // Its video sink is what ShowPage passes to StartPreview.
        VideoCap = new VideoPreview;
        VideoCap->setObjectName(QStringLiteral("VideoCap"));
        VideoCap->setFixedSize(320, 240);
        panelLayout->addWidget(VideoCap);
        layout->addWidget(panel, 0, Qt::AlignHCenter);
        layout->addStretch();
        break;
    }
    case AudioSetAttension:
        page->setObjectName(QStringLiteral("AudioSetAttension"));
        addLabel(layout, "Label9", "为了获得最佳效果，请按如下方式调整您的扬声器和麦克风：");
        layout->addSpacing(8);
        addLabel(layout, "Label10", "1. 将麦克风靠近您的嘴部 -- 通常情况下 3 到 5 英寸。", 12);
        addLabel(layout, "Label11", "2. 使麦克风远离扬声器（或使用耳机）以避免回声。", 12);
        layout->addStretch();
        addLabel(layout, "Label12", "若要继续，请单击“下一步”。");
        break;
    case SelAudioDevice: {
        page->setObjectName(QStringLiteral("SelAudioDevice"));
        addLabel(layout, "Label13", "请选择您要使用的麦克风和扬声器：");
        layout->addSpacing(16);
        QLabel *mic = addLabel(layout, "Label14", "麦克风(&M):");
        CBMic = addList(layout, "CBMic", mic);
        layout->addSpacing(8);
        QLabel *speaker = addLabel(layout, "Label15", "扬声器(&S):");
        CBSpeaker = addList(layout, "CBSpeaker", speaker);
        layout->addStretch();
        break;
    }
    case TestSpeaker: {
        page->setObjectName(QStringLiteral("TestSpeaker"));
        addLabel(layout, "Label16", "确保您的扬声器或耳机已插好且音量合适。");
        addLabel(layout, "Label17", "使音量保持合适大小以避免回声。");
        layout->addSpacing(8);
        // Must read like TestSpeaker in SovikTexts::BuiltIn, which replaces this caption once a
        // test sound has stopped.
        BTTestSpeaker = new QPushButton(QString::fromUtf8("单击测试扬声器(&T)"));
        BTTestSpeaker->setObjectName(QStringLiteral("BTTestSpeaker"));
        BTTestSpeaker->setAutoDefault(false);
        BTTestSpeaker->setMinimumSize(160, 25);
        layout->addWidget(BTTestSpeaker, 0, Qt::AlignLeft);
        layout->addSpacing(8);
        MMMixerSlider1 = addVolumeSlider(layout, "GroupBox1", "扬声器音量(&V)", "MMMixerSlider1");
        layout->addStretch();
        break;
    }
    case TestMic:
        page->setObjectName(QStringLiteral("TestMic"));
        addLabel(layout, "Label18", "请对着麦克风以正常说话的语音阅读以下文字：");
        addLabel(layout, "Label19",
                 "“如果当我说话时指示进入黄色区域，说明麦克风调整得合适。如果不是，则需要我把麦克风移近一些。”", 12);
        MMLevel = new LevelMeter;
        MMLevel->setObjectName(QStringLiteral("MMLevel"));
        // As wide as the volume slider below it.
        MMLevel->setFixedSize(313, 24);
        layout->addWidget(MMLevel, 0, Qt::AlignHCenter);
        MMMixerSlider2 = addVolumeSlider(layout, "GroupBox2", "麦克风量(&M)", "MMMixerSlider2");
        layout->addStretch();
        break;
    case Competed:
        page->setObjectName(QStringLiteral("Competed"));
        addLabel(layout, "Label20", "“音频和视频调节向导”现在已经运行完毕。");
        layout->addSpacing(8);
        addLabel(layout, "Label21",
                 "如果以后摄像机、扬声器或麦克风出现问题，或者需要更改其他程序中的音频或视频设置，"
                 "请再次运行此向导。");
        layout->addStretch();
        // The quoted word is the caption BTNext gets from OKStr on this page; a change to one
        // needs the other.
        addLabel(layout, "Label22", "若要关闭该向导，请单击“完成”。");
        break;
    default:
        break;
    }
    return page;
}

} // namespace zam::sovik
