// The contact list: order, hit areas, flashing, events and rows whose user is gone.
#include "FakeContacts.h"

#include "controls/contacts/ContacterListView.h"
#include "controls/contacts/RowHintWindow.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace zam;

namespace {

// The order of the members matters. The pacers turn manual before the view exists and stay so
// until it is gone, and the records outlive the view that reads them through a pointer.
struct ContactList : ::testing::Test
{
    ManualPacers manual;
    FakeContacts users;
    TZamtrelContacterListView view;
    ContactList()
    {
        view.SetSource(&users);
        ApplyContactLook(view, "Vista");
        // The height leaves empty space below a few rows, which the tests use at y 250 for clicks
        // and moves that hit no row.
        view.resize(300, 300);
        view.show();
    }
    // The login names from top to bottom, as the list holds them after sorting.
    QStringList order() const
    {
        QStringList names;
        for (int i = 0; i < view.Items.Count(); ++i)
            names << view.Items.Strings(i);
        return names;
    }
    // The record goes in before the row, because the view looks the user up to sort, count and
    // draw the row.
    void add(const QString &login, const QString &caption, ContactState state = ContactState::Online)
    {
        users.add(login, caption, state);
        view.Items.Add(login);
    }
    // The table does not report its changes, so the view is told afterwards. The login must
    // already be in the table, or the index operator would create a blank record for it.
    void setState(const QString &login, ContactState state)
    {
        users.users[login.toLower()].LoginState = state;
        view.ContactChanged(login);
    }
    // Turns a point measured from the row's corner into viewport coordinates, which the mouse
    // functions take. Part rectangles are measured from the row's corner too.
    QPoint inRow(int index, const QPoint &p) const { return view.ItemRect(index).topLeft() + p; }
};

} // namespace

TEST_F(ContactList, SortsByStateThenChineseNameThenArrival)
{
    add("u-zhang", QString::fromUtf8("张三"));
    add("u-li", QString::fromUtf8("李四"), ContactState::Busy);
    add("u-a", QString::fromUtf8("阿明"));
    add("u-wang", QString::fromUtf8("王五"));
    add("u-off", QString::fromUtf8("陈"), ContactState::Offline);
    add("u-mute", QString::fromUtf8("孙"), ContactState::Mute);
    add("u-leave", QString::fromUtf8("赵"), ContactState::Leave);
    add("u-hid", QString::fromUtf8("白"), ContactState::Hidden);
    add("u-noname", "", ContactState::Online);
    add("u-wang2", QString::fromUtf8("王五"));
    // The on-line rows come first, by pinyin: a, wang, wang, zhang, with the nameless one last and
    // the two equal names in order of arrival. Mute, busy and leave follow, and hidden and offline
    // close the list.
    EXPECT_EQ(order(), QStringList({"u-a", "u-wang", "u-wang2", "u-zhang", "u-noname", "u-mute", "u-li", "u-leave",
                                    "u-hid", "u-off"}));
    // Ten rows less the hidden and the offline one: mute, busy and leave count as on line.
    EXPECT_EQ(view.OnlineCount, 8);

    // Hidden to offline moves nothing and counts nothing.
    setState("u-hid", ContactState::Offline);
    EXPECT_EQ(view.OnlineCount, 8);
    // 白 (bai) sorts before 陈 (chen), so the row keeps index 8 when both are offline. The search
    // also finds the login in capitals.
    EXPECT_EQ(view.Items.IndexOf("U-HID"), 8);
    // Going on line puts the row among the on-line rows by name; the same caption again moves nothing.
    setState("u-off", ContactState::Online);
    EXPECT_EQ(view.Items.IndexOf("u-off"), 1); // 陈 (chen) after 阿明 (a)
    view.ContactChanged("u-off");
    EXPECT_EQ(view.Items.IndexOf("u-off"), 1);
    EXPECT_EQ(view.OnlineCount, 9);
}

TEST_F(ContactList, BatchFillSortsLikeSingleAdds)
{
    // Between BeginUpdate and EndUpdate the rows arrive as b, a, c, d. Afterwards d leads because
    // it alone is on line, and the others follow by name.
    view.Items.BeginUpdate();
    for (const char *name : {"b", "a", "c"})
        add(name, name, ContactState::Offline);
    add("d", "d");
    view.Items.EndUpdate();
    EXPECT_EQ(order(), QStringList({"d", "a", "b", "c"}));
}

TEST_F(ContactList, HitAreasOfEveryPartAsLaidOut)
{
    ContactRecord &r = users.add("p", "P");
    // All the flags are set before the row is added, and nothing is inserted into the table in
    // between, so the reference is still valid.
    r.HasCamera = r.HasTelephone = r.HasMobilePhone = r.HasEmail = r.HasSMS = r.HasAddFriend = true;
    view.Items.Add("p");
    view.ShowAddFriendButton = true;
    // The buttons are placed from the right edge, so their test points are given as distances from
    // the viewport's width.
    const int W = view.viewport()->width();
    struct Case
    {
        TZamtrelContacterListItemStyle style;
        QPoint at;
        RowPart part;
    };
    // Several points sit right at an edge. In the middle style x 30 still belongs to the head
    // image and x 31 does not. The caption reaches W - 129 at y 20, although the add-friend
    // button, higher up at y 10, lies further left at W - 150.
    const Case cases[] = {
        {lsMiddleHeadImage, {3, 4}, RowPart::HeadImage},
        {lsMiddleHeadImage, {30, 31}, RowPart::HeadImage},
        {lsMiddleHeadImage, {31, 31}, RowPart::None},
        {lsMiddleHeadImage, {W - 26, 7}, RowPart::Camera},
        {lsMiddleHeadImage, {W - 50, 26}, RowPart::Tel},
        {lsMiddleHeadImage, {W - 74, 10}, RowPart::Mobile},
        {lsMiddleHeadImage, {W - 98, 10}, RowPart::Email},
        {lsMiddleHeadImage, {W - 122, 10}, RowPart::SMS},
        {lsMiddleHeadImage, {W - 150, 10}, RowPart::AddFriend},
        {lsMiddleHeadImage, {40, 20}, RowPart::Caption},
        {lsMiddleHeadImage, {W - 124 - 4 - 1, 20}, RowPart::Caption},
        {lsMiddleHeadImage, {W - 3, 30}, RowPart::None},
        {lsSmallHeadImage, {3, 4}, RowPart::HeadImage},
        {lsSmallHeadImage, {23, 23}, RowPart::None},
        {lsSmallHeadImage, {W - 26, 4}, RowPart::Camera},
        {lsSmallHeadImage, {W - 121, 4}, RowPart::SMS},
        {lsSmallHeadImage, {W - 144, 4}, RowPart::AddFriend},
        {lsSmallHeadImage, {27, 10}, RowPart::Caption},
        {lsBigHeadImage, {35, 10}, RowPart::Caption},
        {lsBigHeadImage, {W - 4, 10}, RowPart::Caption},
    };
    for (const Case &c : cases) {
        // The rectangles depend on the style, so it is set before they are asked for.
        view.SetStyle(c.style);
        EXPECT_EQ(HitRowPart(view.ItemRects(0), c.at), c.part) << int(c.style) << " " << c.at.x() << "," << c.at.y();
    }
    // Switched off: the telephone is no button any more; an offline contact has no camera.
    view.SetStyle(lsMiddleHeadImage);
    view.ShowTelButton = false;
    EXPECT_EQ(HitRowPart(view.ItemRects(0), {W - 50, 10}), RowPart::None); // a click there is a row click
    // The record is changed without a call to ContactChanged: ItemRects has to read the user's
    // state anew each time.
    users.users["p"].LoginState = ContactState::Offline;
    EXPECT_TRUE(view.ItemRects(0).CameraRect.isNull());
}

TEST_F(ContactList, ClicksFireTheirEventsWithArguments)
{
    ContactRecord &r = users.add("p", "P");
    r.HasTelephone = true;
    view.Items.Add("p");
    add("q", "Q");
    std::vector<std::pair<QString, int>> buttons;
    std::vector<QString> clicks, doubles, enters;
    view.OnItemIconButtonClick = [&](QObject *sender, TZamtrelContacterListItem *item,
                                     TZamtrelContacterListItemIconButtonType type) {
        EXPECT_EQ(sender, &view);
        buttons.push_back({item->LoginName, type});
    };
    // An empty click passes a null item, recorded as "nil" so that it can be told from a row.
    view.OnItemClick = [&](TZamtrelContacterListItem *item) { clicks.push_back(item ? item->LoginName : "nil"); };
    view.OnItemDoubleClick = [&](TZamtrelContacterListItem *item) { doubles.push_back(item->LoginName); };
    view.OnItemMouseEnter = [&](TZamtrelContacterListItem *item) { enters.push_back(item->LoginName); };
    // Keeps the position of the first left release only. -1 means that none has come yet.
    int upX = -1;
    view.OnItemMouseUp = [&](QObject *, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int) {
        if (b == Qt::LeftButton && upX < 0)
            upX = x;
    };
    const int index = view.Items.IndexOf("p");
    const QPoint tel = inRow(index, view.ItemRects(index).TelephoneRect.center());
    QTest::mouseMove(view.viewport(), tel);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, tel);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0], std::make_pair(QString("p"), int(ltTel)));
    EXPECT_EQ(upX, tel.x());
    // A click on an icon button fires the button's event in place of the row's click event.
    EXPECT_TRUE(clicks.empty());

    const QPoint caption = inRow(index, {40, 12});
    QTest::mouseMove(view.viewport(), caption);
    // The pointer has now moved twice inside the same row, yet the enter event came once: it marks
    // the change of row, not each move.
    EXPECT_EQ(enters, std::vector<QString>{"p"});
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(clicks, std::vector<QString>{"p"});
    EXPECT_TRUE(view.Items.Objects(index)->Selected);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(doubles, std::vector<QString>{"p"});

    // Right-clicking an unselected row selects only it; right-clicking empty space clears; left on empty: nil.
    const int other = view.Items.IndexOf("q");
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, inRow(other, {40, 12}));
    EXPECT_EQ(view.GetSelCount(), 1);
    EXPECT_TRUE(view.Items.Objects(other)->Selected);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(40, 250));
    EXPECT_EQ(view.GetSelCount(), 0);
    // The double click also sends ordinary presses and releases, which may have added clicks, so
    // the list starts afresh for the click on empty space.
    clicks.clear();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(40, 250));
    EXPECT_EQ(clicks, std::vector<QString>{"nil"});
}

TEST_F(ContactList, CaptionFlashRunsEighteenStepsThenRestoresTheColour)
{
    view.FlashCaptionOnOnline = true;
    add("f", "F", ContactState::Offline);
    int flashes = 0;
    view.OnItemFlashCaption = [&](TZamtrelContacterListItem *) { ++flashes; };
    // Only the change from offline to on line starts the blinking. The row was added offline for
    // that reason.
    setState("f", ContactState::Online);
    auto *item = view.FindItem("f");
    // Stops here if there is no blinking, since the steps below use its pacer.
    ASSERT_TRUE(item->CaptionFlashing());
    EXPECT_EQ(flashes, 1);
    EXPECT_EQ(item->CaptionFlashThread()->Clock().interval(), 400);
    // The first colour is set at once, without a tick. With the 17 ticks of the loop that makes 18
    // colours, three rounds of six.
    std::vector<TColor> seen{item->CaptionColor};
    for (int i = 0; i < 17; ++i) {
        item->CaptionFlashThread()->Clock().fire();
        seen.push_back(item->CaptionColor);
    }
    // Red is the lowest byte, so the round runs yellow, green, magenta, cyan, blue, red. Entry 7,
    // for example, has to equal round[1], green.
    const std::vector<TColor> round{0x00FFFF, 0x00FF00, 0xFF00FF, 0xFFFF00, 0xFF0000, 0x0000FF};
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], round[i % 6]) << i;
    EXPECT_TRUE(item->CaptionFlashing());
    // The eighteenth tick shows no further colour: it ends the blinking and puts the caption back
    // to white.
    item->CaptionFlashThread()->Clock().fire();
    EXPECT_FALSE(item->CaptionFlashing());
    EXPECT_EQ(item->CaptionColor, 0xFFFFFFu);

    // Leaving the on-line state ends a running blink at once.
    setState("f", ContactState::Offline);
    // A second change to on line starts a new run, which shows that the finished one left nothing
    // in its way.
    setState("f", ContactState::Online);
    EXPECT_TRUE(item->CaptionFlashing());
    setState("f", ContactState::Busy);
    EXPECT_FALSE(item->CaptionFlashing());
    EXPECT_EQ(item->CaptionColor, 0xFFFFFFu);
}

TEST_F(ContactList, ImageFlashCyclesFramesUntilDoubleClicked)
{
    add("m", "M");
    auto *item = view.FindItem("m");
    item->StartFlashImage(false);
    // Frame 2 is set at the start, before any tick. The five ticks then walk through 3, 2, 1, 2,
    // 3, a cycle of four that swings between 1 and 3.
    std::vector<int> frames{item->FlashFrame};
    for (int i = 0; i < 5; ++i) {
        item->ImageFlashThread()->Clock().fire();
        frames.push_back(item->FlashFrame);
    }
    EXPECT_EQ(frames, (std::vector<int>{2, 3, 2, 1, 2, 3}));
    int dx, dy;
    EXPECT_TRUE(FlashImageOffset(1, false, dx, dy));
    EXPECT_EQ(QPoint(dx, dy), QPoint(-1, 1));
    // With a false result the two offsets are not looked at. The flag matters as well as the frame
    // number.
    EXPECT_FALSE(FlashImageOffset(3, true, dx, dy));
    EXPECT_TRUE(FlashImageOffset(2, true, dx, dy));
    // Opening the row by a double click ends the flashing and resets the frame to 0.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, inRow(0, {40, 12}));
    EXPECT_FALSE(item->ImageFlashing());
    EXPECT_EQ(item->FlashFrame, 0);
}

TEST_F(ContactList, HintFollowsThePointerAfterTheDelay)
{
    ContactRecord &r = users.add("dept-wang", QString::fromUtf8("王五"), ContactState::Leave);
    r.LeaveMessage = QString::fromUtf8("开会");
    r.SubCaption = "sig";
    view.Items.Add("dept-wang");
    view.FindItem("dept-wang")->HintLine = "extra";
    QString shown;
    // The handler gets the text by reference, so it can read the built text and change what the
    // window will show.
    view.OnItemShowHint = [&](QObject *, TZamtrelContacterListItem *, QString &text) {
        shown = text;
        text += "!";
    };
    QTest::mouseMove(view.viewport(), inRow(0, {40, 12}));
    EXPECT_TRUE(view.HintTimer().isActive());
    EXPECT_EQ(view.HintTimer().interval(), 600);
    // The pacer is manual, so the 600 ms do not pass by themselves: this call stands for their
    // end.
    view.HintTimer().fire();
    // The login loses its part up to the hyphen and takes the leave message in full-width
    // brackets. The caption, the row's own hint line and the sub-caption follow, each on a new
    // line.
    EXPECT_EQ(shown, QString::fromUtf8("wang（开会）\r\n王五\r\nextra\r\nsig"));
    EXPECT_EQ(view.HintWindow()->Text(), shown + "!");
    // Leaving the row hides the hint at once, without waiting for another tick.
    QTest::mouseMove(view.viewport(), QPoint(40, 250));
    EXPECT_FALSE(view.HintWindow()->isVisible());
}

TEST_F(ContactList, EveryButtonShowsItsOwnHintOnceSet)
{
    add("li", "Li");
    add("wu", "Wu");
    TZamtrelContacterListItem *li = view.FindItem("li");
    const RowPart buttons[] = {RowPart::Camera, RowPart::Tel,       RowPart::Mobile, RowPart::Email,
                               RowPart::SMS,    RowPart::AddFriend, RowPart::SNS};
    for (RowPart part : buttons)
        EXPECT_TRUE(view.HintText(li, part).isEmpty()) << int(part);
    for (RowPart part : buttons)
        li->SetPartHint(part, QString::fromUtf8("按钮%1").arg(int(part)));
    // The check box is not one of the buttons with a hint, so this text is dropped, as the check
    // after the loop shows.
    li->SetPartHint(RowPart::Check, "none");
    for (RowPart part : buttons) {
        EXPECT_EQ(view.HintText(li, part), QString::fromUtf8("按钮%1").arg(int(part)));
        // The other row stays without hints, because the texts belong to the single row and not to
        // the view.
        EXPECT_TRUE(view.HintText(view.FindItem("wu"), part).isEmpty()) << int(part);
    }
    EXPECT_TRUE(li->PartHint(RowPart::Check).isEmpty());
    // An empty text removes the hint of this one button and leaves the others as they are.
    li->SetPartHint(RowPart::Tel, {});
    EXPECT_TRUE(view.HintText(li, RowPart::Tel).isEmpty());
    EXPECT_EQ(view.HintText(li, RowPart::SNS), QString::fromUtf8("按钮%1").arg(int(RowPart::SNS)));
}

TEST_F(ContactList, RowOfAGoneUserDrawsNothingAndTakesNoClick)
{
    add("gone", "G");
    add("stay", "S");
    int clicks = 0;
    // One number tells both cases apart: a click on a row adds 1, a click on empty space adds 100.
    view.OnItemClick = [&](TZamtrelContacterListItem *item) { clicks += item ? 1 : 100; };
    // Only the record goes. The row stays in the list, and the view finds out when its next lookup
    // fails.
    users.users.remove("gone");
    view.ContactChanged("gone");
    const int index = view.Items.IndexOf("gone");
    ASSERT_GE(index, 0);
    EXPECT_EQ(view.ItemAt(inRow(index, {40, 12})), -1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, inRow(index, {40, 12}));
    EXPECT_EQ(clicks, 100); // as empty space
    // DrawnText is written while painting, so the view has to be painted before it is read.
    view.grab();
    EXPECT_TRUE(view.FindItem("gone")->DrawnText.isEmpty());
    EXPECT_FALSE(view.FindItem("stay")->DrawnText.isEmpty());
    // Deleting rows keeps the online count right.
    view.Items.Clear();
    EXPECT_EQ(view.OnlineCount, 0);
}

TEST_F(ContactList, LoginNameAfterTheCaptionIsRedOnlyInTheBigStyle)
{
    add("zhang", "Zhang");
    view.SetCaptionStyle(csDisplayNameAndLoginName);
    const auto redPixels = [&] {
        const QImage img = view.viewport()->grab(view.ItemRect(0)).toImage();
        int red = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // The limits are loose enough to count the smoothed edges of red letters too. The
                // comparison adds 1 for each pixel that passes.
                red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
            }
        return red;
    };
    view.SetStyle(lsBigHeadImage);
    EXPECT_GT(redPixels(), 10);
    EXPECT_EQ(view.FindItem("zhang")->DrawnText, "Zhang<zhang>");
    view.SetStyle(lsMiddleHeadImage);
    // The middle style still writes the login name after the caption, only not in red.
    EXPECT_EQ(redPixels(), 0);
    EXPECT_EQ(view.FindItem("zhang")->DrawnText, "Zhang<zhang>");
    view.SetCaptionStyle(csLoginName);
    // Paints again, since DrawnText would otherwise still hold the text of the previous caption
    // style.
    view.grab();
    EXPECT_EQ(view.FindItem("zhang")->DrawnText, "zhang");
}

TEST_F(ContactList, DroppedFilesReachTheEvent)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    // Nobody listens: the view takes no files.
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, {});
    // The event is refused beforehand, so it can be accepted afterwards only if the view does so.
    refused.setAccepted(false);
    QCoreApplication::sendEvent(view.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    QStringList got;
    QObject *from = nullptr;
    view.OnDropFiles = [&](QObject *sender, const QStringList &files) {
        from = sender;
        got = files;
    };
    QMimeData mime;
    // Only local files are handed on, as plain paths. The web address in the middle is left out,
    // and the blank in the last name survives.
    mime.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl("https://example.org/x"), QUrl::fromLocalFile("/tmp/b c")});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    // The enter event goes before the drop, as in a real drag, and both go to the viewport, the
    // widget under the pointer in a scrolling view.
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    EXPECT_EQ(from, &view);
    EXPECT_EQ(got, QStringList({"/tmp/a.txt", "/tmp/b c"}));
}

TEST_F(ContactList, SkinColourRecoloursTheLookAndMoveToTopKeepsTheRow)
{
    add("a", "A");
    add("b", "B");
    const TColor before = view.SelectedItemBackColor;
    const QImage arrow = view.ScrollPictures.at(ScrollBarPictures::TopButton, ScrollBarPictures::Normal);
    view.ChangeSkinColor(0x0000A000);
    EXPECT_NE(view.SelectedItemBackColor, before);
    EXPECT_NE(view.ScrollPictures.at(ScrollBarPictures::TopButton, ScrollBarPictures::Normal), arrow);
    // Moving to the top sets the sorted order aside: b now stands above a, although both are on
    // line and a comes first by name.
    view.FindItem("b")->MoveToTop();
    EXPECT_EQ(view.Items.IndexOf("b"), 0);
    view.Items.Move(0, 1);
    EXPECT_EQ(view.Items.Strings(0), "a");
}

TEST_F(ContactList, HandlerThatRemovesItsRowLeavesNothingDangling)
{
    add("a", "A");
    add("b", "B");
    // The row is deleted while the view is still handling its change of state, so the view must
    // not use the item once the handler returns.
    view.OnItemOffline = [&](TZamtrelContacterListItem *item) { view.Items.Delete(item->GetIndex()); };
    setState("a", ContactState::Offline);
    EXPECT_EQ(view.Items.IndexOf("a"), -1);
    // Only b is left to count: a must be taken off once, not for the state change and again for
    // the deletion.
    EXPECT_EQ(view.OnlineCount, 1);
    view.grab();
}

TEST_F(ContactList, KeyboardMovesAndExtendsTheSelection)
{
    for (const char *name : {"a", "b", "c", "d"})
        add(name, name);
    // The click sets the row from which the keys move on.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, inRow(0, {40, 12}));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_TRUE(view.Items.Objects(1)->Selected);
    EXPECT_EQ(view.GetSelCount(), 1);
    // Shift extends from the current row 1 to the last row 3, which makes three selected rows.
    // Home without Shift then drops them and selects row 0 alone.
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view.GetSelCount(), 3);
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.GetSelCount(), 1);
    EXPECT_TRUE(view.Items.Objects(0)->Selected);
}

TEST_F(ContactList, ANewSourceIsReadAgainByEveryRow)
{
    add("a", "A", ContactState::Offline);
    add("b", "B");
    // The second table swaps the two states, so the order has to turn from b, a to a, b. The count
    // stays at 1, which shows that the old rows were not counted on top.
    FakeContacts other;
    other.add("a", "A");
    other.add("b", "B", ContactState::Offline);
    view.SetSource(&other);
    EXPECT_EQ(order(), QStringList({"a", "b"}));
    EXPECT_EQ(view.OnlineCount, 1);
}
