#include "app/chat/UnreadBoxModel.h"
#include "app/shell/MainRecords.h"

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
