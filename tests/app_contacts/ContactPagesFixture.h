/*
 * Builds a small organisation in a fake client for each test and then a ContactPages over it, so a
 * test can type a filter and read the results or look into the trees without a server. SetUp fills
 * the client before it creates the pages. Chats remembers the logins it was asked to open, and
 * waitUntil runs the event loop for effects that arrive later.
 */
#pragma once

// The contact pages over a client held in memory, with recording chat windows, dialogs and notices: the fixture of
// the contact pages' test files.
#include "FakeContactsClient.h"

#include "FakeContactDialogs.h"
#include "app/contacts/ContactPages.h"
#include "app/contacts/GroupManager.h"
#include "app/contacts/UserCard.h"
#include "app/services/ChatServices.h"
#include "app/services/MyInputBox.h"
#include "app/services/ShellServices.h"
#include "app/settings/FaceSettings.h"
#include "common/FakeUserNotices.h"
#include "controls/buttons/ZamtrelUserCard.h"
#include "controls/contacts/ContacterListView.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace contactstest {

using namespace zam;
using namespace zam::app;

// Each ShowTalkingForm call adds an entry, repeats included, so opening "lisi" twice makes
// TalkingFormCount return 2. HasTalkingForm compares case-sensitively, and CloseAllTalkingForms
// wipes the record too.
struct Chats : IChatWindows
{
    bool ShowTalkingForm(const QString &login, bool) override
    {
        opened << login;
        return true;
    }
    bool HasTalkingForm(const QString &login) const override { return opened.contains(login); }
    ITeamChatWindow *FindTeamTalkingForm(const QString &) override { return nullptr; }
    int TalkingFormCount() const override { return int(opened.size()); }
    void CloseAllTalkingForms() override { opened.clear(); }
    void SetTalkingFormsEnabled(bool) override {}
    void SetTalkingFormsVisible(bool) override {}
    void SetSkinOfTalkingForms(const QString &) override {}
    void ApplyUIColorToTalkingForms(TColor) override {}
    std::unique_ptr<TFace> ExecuteAddFaceDialog(QWidget *, const QString &, const QString &, const QString &) override
    {
        return nullptr;
    }
    QStringList opened;
};

// Runs the event loop in slices of up to 20 ms until done() holds or ms has passed. done() is
// called once more for the return value, so a condition met in the last slice still counts, and it
// must bear repeated calls.
inline bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline QString artifacts()
{
    const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/contacts";
    QDir().mkpath(dir);
    return dir;
}

class ContactPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client.Branch("1", "0", "演示公司");
        client.Branch("2", "1", "研发中心");
        client.Branch("3", "2", "测试组");
        client.Branch("4", "1", "市场部");
        // A parent loop from the server: 5 and 6 name each other.
        client.Branch("5", "6", "甲组");
        client.Branch("6", "5", "乙组");
        client.Add("me", "我自己", "2", 1);
        client.Add("zhangsan", "张三", "2", 1, "写代码");
        client.Add("lisi", "李四", "3", 0);
        // The returned reference is used at once, because the next Add may reallocate the users
        // and leave it dangling.
        client.Add("wangwu", "王五", "4", 3).LeaveMessage = "电话中";
        client.Add("zhaoliu", "赵六", "5", 1);
        client.Add("corp-guest", "访客", "U", 1); // outside the organisation
        client.Add("corp-lost", "迷路", "99", 1); // a branch the server did not list
        pages = std::make_unique<ContactPages>(ContactPages::Environment{client, chats, dialogs, notices, {}});
        pages->resize(280, 520);
    }
    TZamtrelContacterTreeView *org() { return pages->ContacterTreeViews().Find(ViewKeys::MyContacters); }
    TZamtrelContacterTreeView *friends() { return pages->ContacterTreeViews().Find(ViewKeys::Friends); }
    // Gives the event loop one pass for what the new text queued; an effect on a later timer needs
    // waitUntil.
    void type(const QString &text)
    {
        pages->FilterBox()->setText(text);
        QCoreApplication::processEvents();
    }
    QStringList results()
    {
        QStringList out;
        for (int i = 0; i < pages->FilterResultView()->Items.Count(); ++i)
            out << pages->FilterResultView()->Items.Strings(i);
        // Sorted so that expectations don't depend on the view's order; duplicates stay.
        out.sort();
        return out;
    }

    FakeContactsClient client;
    Chats chats;
    zam::test::FakeContactDialogs dialogs;
    zam::test::FakeUserNotices notices;
    // Declared last, so it is destroyed before the fakes it was built with.
    std::unique_ptr<ContactPages> pages;
};

} // namespace contactstest
