// Renders the contact list and the organisation tree in both shipped skins, with states, hover, selection and
// flashing, into ${build}/artifacts/contacts/*.png so that people can look at them.
#include "FakeContacts.h"

#include "base/Paths.h"
#include "common/TestUtil.h"
#include "controls/contacts/ContacterListView.h"
#include "controls/contacts/ContacterTreeView.h"
#include "controls/scrollbar/SkinScrollBar.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zam;

namespace {

// Draws the contact list and the tree from one set of fake contacts and saves the pictures, then
// compares the shipped picture files with what the drawing code makes. The source is filled once
// and shared by every view, so a state changed for one picture has to be put back before the next.
// Most of the result is for the eye; the checks in code cover saving, the bar width, one pixel of
// the selection colour and the picture files.
QString artifactDir()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir =
        (build.isEmpty() ? QStringLiteral(ZAM_TEST_BUILD_DIR) : QString::fromLocal8Bit(build)) + "/artifacts/contacts";
    // Creates missing parent folders too and accepts a folder that is already there. If it can't
    // be made, the tests notice when a picture fails to save.
    QDir().mkpath(dir);
    return dir;
}

// Covers the states on line, busy, leave, mute, off line and hidden, with and without a second
// line or a leave message, and one text long enough to strain the layout.
void fill(FakeContacts &data)
{
    struct U
    {
        const char *login, *name, *sub;
        ContactState state;
        const char *leave;
    };
    const U users[] = {
        {"zs", "张三", "今天也要加油", ContactState::Online, ""},
        {"ls", "李四", "", ContactState::Busy, "开会中"},
        {"ww", "王五", "出差", ContactState::Leave, "午饭"},
        {"zl", "赵六", "", ContactState::Mute, ""},
        {"sq", "孙七", "签名很长很长很长很长很长很长", ContactState::Offline, ""},
        {"zb", "周八", "", ContactState::Online, ""},
        {"wj", "吴九", "", ContactState::Hidden, ""},
        {"zs2", "郑十", "", ContactState::Online, ""},
    };
    for (const U &u : users) {
        ContactRecord &r = data.add(u.login, QString::fromUtf8(u.name), u.state);
        r.SubCaption = QString::fromUtf8(u.sub);
        r.LeaveMessage = QString::fromUtf8(u.leave);
        r.HasTelephone = r.HasEmail = r.HasCamera = true;
        // Wrapped in QByteArray to compare the text; == on two char pointers would compare
        // addresses. Only zs gets the SMS button.
        r.HasSMS = QByteArray(u.login) == "zs";
    }
}

} // namespace

TEST(ContactsRender, ListsAndTreesInBothSkins)
{
    // Declared first, so it is destroyed after every view made below.
    ManualPacers manual;
    FakeContacts data;
    fill(data);
    // Brings the source to 38 contacts, more than a list 330 pixels high can show, so the scroll
    // bar has something to scroll.
    for (int i = 0; i < 30; ++i)
        data.add(QString("more%1").arg(i), QString::fromUtf8("同事%1").arg(i), ContactState::Offline);
    for (const QString &skin : {QStringLiteral("Vista"), QStringLiteral("Graphite")}) {
        // A fresh list for each skin and style, six pictures in all, so no hover, flash or
        // selection carries over.
        for (const auto style : {lsMiddleHeadImage, lsSmallHeadImage, lsBigHeadImage}) {
            TZamtrelContacterListView list;
            list.SetSource(&data);
            ApplyContactLook(list, skin);
            list.SetStyle(style);
            list.FlashCaptionOnOnline = true;
            list.resize(260, 330);
            list.Items.BeginUpdate();
            for (const auto &login : data.users.keys())
                list.Items.Add(login);
            list.Items.EndUpdate();
            list.show();
            // Selected, hovered over a button, flashing caption and shaking image.
            list.Items.Objects(list.Items.IndexOf("zb"))->Selected = true;
            const int zs = list.Items.IndexOf("zs");
            // The button's rectangle is relative to its item, so the item's top left corner is
            // added to reach the viewport.
            QTest::mouseMove(list.viewport(), list.ItemRect(zs).topLeft() + list.ItemRects(zs).TelephoneRect.center());
            list.FindItem("zl")->StartFlashImage(false);
            // sq starts off line, and coming on line is what starts the caption flash. One tick by
            // hand then moves it on before the picture is taken.
            data.users["sq"].LoginState = ContactState::Online;
            list.ContactChanged("sq");
            list.FindItem("sq")->CaptionFlashThread()->Clock().fire();
            const QImage img = list.grab().toImage();
            const QString name = QString("%1/list-%2-%3.png").arg(artifactDir(), skin.toLower()).arg(int(style));
            ASSERT_TRUE(img.save(name)) << name.toStdString();
            // The selected row carries the selection colour; the bar stands at the right.
            EXPECT_EQ(list.ScrollBar()->BarWidth(), 16);
            const QRect sel = list.ItemRect(list.Items.IndexOf("zb"));
            // A single pixel, 4 below the top edge and half way across, stands for the row's fill.
            // The setting is a TColor and has to be converted before it can be compared.
            EXPECT_EQ(img.pixelColor(sel.center().x(), sel.top() + 4), TColorToQColor(list.SelectedItemBackColor));
            // The source outlives this list. Were sq left on line, the next list would see no
            // change of state and draw no flash.
            data.users["sq"].LoginState = ContactState::Offline;
        }

        TZamtrelContacterTreeView tree;
        tree.SetSource(&data);
        ApplyContactLook(tree, skin);
        tree.resize(300, 420);
        // The records come before the nodes, since AddBranch is given only an id. Branch 4 lies in
        // 2, and 2 and 3 lie in 1.
        data.branches["1"] = {QString::fromUtf8("总公司"), ""};
        data.branches["2"] = {QString::fromUtf8("研发部"), "1"};
        data.branches["3"] = {QString::fromUtf8("市场部"), "1"};
        data.branches["4"] = {QString::fromUtf8("测试组"), "2"};
        for (const char *id : {"1", "2", "3", "4"})
            tree.AddBranch(id);
        for (const char *login : {"zs", "ls", "ww"})
            tree.AddEmployee(login, "2");
        for (const char *login : {"zl", "sq", "zb"})
            tree.AddEmployee(login, "3");
        tree.AddEmployee("wj", "4");
        tree.AddEmployee("zs2", "4");
        // Branch 4 stays closed, so the picture has a collapsed branch as well and wj and zs2
        // don't show.
        for (const char *id : {"1", "2", "3"})
            tree.SetExpanded(tree.FindBranch(id), true);
        tree.show();
        tree.Select(tree.FindEmployee("ls"));
        // Worked out after ls is selected, because the attached row of ls can push ww down by one
        // row.
        const QPoint hover(150, (tree.RowOf(tree.FindEmployee("ww")) - tree.GetTopIndex()) * 26 + 13);
        QTest::mouseMove(tree.viewport(), hover);
        tree.FindEmployee("zb")->StartFlashImage(false);
        ASSERT_TRUE(tree.grab().toImage().save(QString("%1/tree-%2.png").arg(artifactDir(), skin.toLower())));

        tree.ShowCheckBox = true;
        tree.AllowSelAll = true;
        tree.FindBranch("2")->Checked = true;
        tree.FindEmployee("zs")->Checked = true;
        // The settings and checks were assigned directly, not clicked, so the view is refreshed
        // before the second picture.
        tree.RefreshView();
        ASSERT_TRUE(tree.grab().toImage().save(QString("%1/tree-check-%2.png").arg(artifactDir(), skin.toLower())));
    }
}

TEST(ContactsPictures, ShippedPicturesAreTheDrawingsAndMissingOnesAreDrawn)
{
    QMap<QString, QImage> drawn = DrawContactPictures();
    const QString root = zamtest::sourceDir() + "/assets/" + ContactArtFolder;
    for (auto it = drawn.cbegin(); it != drawn.cend(); ++it) {
        // A missing or unreadable file loads as a null image, which differs from the drawing and
        // fails here too. Both sides go to one format, so only the pixels decide, not how the file
        // stores them.
        const QImage shipped(root + "/" + it.key());
        EXPECT_EQ(shipped.convertToFormat(QImage::Format_ARGB32), it.value().convertToFormat(QImage::Format_ARGB32))
            << it.key().toStdString() << ": run contactart again";
    }
    for (const QString &skin : {QStringLiteral("Vista"), QStringLiteral("Graphite")}) {
        const QMap<QString, QImage> scroll = DrawScrollPictures(skin);
        EXPECT_EQ(scroll.size(), 19); // six pieces in three states, and the grip
        for (auto it = scroll.cbegin(); it != scroll.cend(); ++it)
            EXPECT_EQ(QImage(root + "/" + skin + "/" + it.key()).convertToFormat(QImage::Format_ARGB32),
                      it.value().convertToFormat(QImage::Format_ARGB32))
                << it.key().toStdString();
    }
    // Without the asset folder the views still get every picture.
    const QString saved = paths::assetRoot();
    // The asset root is shared by the whole program. It is put back right after the load, with no
    // check in between that could leave early.
    paths::setAssetRoot(QDir::tempPath() + "/no-such-assets");
    const QMap<QString, QImage> fallback = LoadContactPictures("Vista");
    paths::setAssetRoot(saved);
    // One head picture and one scroll bar picture stand for the two groups that have to be drawn
    // when there are no files.
    EXPECT_FALSE(fallback.value("HeadMiddle.png").isNull());
    EXPECT_FALSE(fallback.value("ScrollTopButtonPictureNormal.png").isNull());
}
