#include "app/chat/UnreadBox.h"
#include "app/chat/UnreadBoxModel.h"
#include "app/services/MainRecords.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace zam::app;

TEST(UnreadBox, OneButtonPerEntryInQueueOrder)
{
    NotReadList queue;
    auto one = [] { return std::make_shared<int>(0); };
    queue.Add("li", one());
    queue.Add(TeamMessageKeyPrefix() + "T1", one());
    queue.Add("li", one());
    queue.Add(SystemMessageKeyPrefix() + "7", one());
    queue.Add(SMSMessageKeyPrefix() + "  ", one());
    queue.Add(TeamMessageKeyPrefix() + "gone", one());
    queue.Add("stranger", one());
    queue.Add("blank", one());
    queue.Add(SMSMessageKeyPrefix() + "wang", one());

    TUnreadNames names;
    names.UserCaption = [](const QString &login) -> std::optional<QString> {
        if (login == "li")
            return QStringLiteral(" 李四 ");
        if (login == "blank" || login == "wang")
            return login == "wang" ? QStringLiteral("王五") : QStringLiteral("  ");
        return std::nullopt;
    };
    names.TeamName = [](const QString &id) -> std::optional<QString> {
        return id == "T1" ? std::optional<QString>(QStringLiteral("研发部")) : std::nullopt;
    };
    const auto buttons = UnreadButtons(queue, names);
    QStringList captions;
    QList<int> indexes;
    for (const auto &b : buttons) {
        captions << b.Caption;
        indexes << b.EntryIndex;
    }
    EXPECT_EQ(captions, (QStringList{"李四 (2条)", "群组：研发部 (1条)", "手机短信 (1条)", "群组：gone (1条)",
                                     "stranger (1条)", "blank (1条)", "王五 (1条)"}));
    EXPECT_EQ(indexes, (QList<int>{0, 1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(buttons[1].Icon, "Images/Small/Team.ico");
    EXPECT_EQ(UnreadPanelHeight(int(buttons.size())), 8 * 24 + 2);
    EXPECT_TRUE(UnreadButtons(NotReadList(), names).isEmpty());
}

// The box opened from the tray stays while the pointer is on it or on the way between it and the icon, and goes as
// soon as the pointer is anywhere else (edges: left and top in, right and bottom out).
TEST(UnreadBox, HidesWhenThePointerLeavesTheBoxAndTheWayToTheIcon)
{
    NotReadList queue;
    queue.Add("li", std::make_shared<int>(0));
    TNotReadMessageBoxForm box(queue, {});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint icon(area.center().x(), area.bottom() + 10);
    box.PopupAt(icon);
    ASSERT_TRUE(box.isVisible());
    EXPECT_TRUE(box.LeaveTimer().isActive());
    EXPECT_EQ(box.LeaveTimer().interval(), 100);
    const QRect frame = box.frameGeometry();
    const QRect keep = box.KeepOpenRect();
    EXPECT_TRUE(keep.contains(icon));
    EXPECT_LE(keep.top(), frame.top());

    struct Case
    {
        const char *where;
        QPoint at;
        bool staysOpen;
    };
    const Case cases[] = {
        {"on the icon", icon, true},
        {"in the box", frame.center(), true},
        {"on the way down to the icon", QPoint(icon.x(), frame.top() + frame.height()), true},
        {"at the strip's left edge", QPoint(icon.x() - 20, icon.y()), true},
        {"at the strip's right edge", QPoint(icon.x() + 20, icon.y()), false},
        {"beside the box", QPoint(frame.left() - 1, frame.center().y()), false},
        {"at the box's right edge", QPoint(frame.left() + frame.width(), frame.top()), false},
        {"far away", QPoint(area.left(), area.top()), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        box.PopupAt(icon);
        ASSERT_TRUE(box.isVisible());
        box.CheckPointer(c.at);
        EXPECT_EQ(box.isVisible(), c.staysOpen);
        EXPECT_EQ(box.LeaveTimer().isActive(), c.staysOpen) << "the watch ends with the box";
    }

    // The watch itself, with the real pointer, where the platform lets a test move it.
    box.PopupAt(icon);
    QCursor::setPos(frame.center());
    if (QCursor::pos() != frame.center())
        GTEST_SKIP() << "the platform does not move the pointer";
    QTest::qWait(250);
    EXPECT_TRUE(box.isVisible()) << "the pointer rests on the box";
    QCursor::setPos(area.topLeft());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }, 5000));
}
