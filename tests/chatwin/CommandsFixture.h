/*
 * Holds a chat window over recording fakes and drives its commands from tests. SetUp wires the
 * fakes together and registers the contact lisi, open() then builds and shows the window, and the
 * helpers act on that window, so they need open() first. Scripts reach the page through eval(),
 * which waits for the asynchronous answer; a test that relies on the page calls waitReady() before
 * it.
 */
#pragma once

// The chat window over fake hosts, offscreen, for the tests of its commands and tools; screens go to
// ${build}/artifacts/chatcmds.
#include "../web/WebFake.h"
#include "FakeChatCommands.h"
#include "FakeChatHost.h"
#include "WebEngineSetup.h"
#include "app/chat/CameraSettingsDialog.h"
#include "app/chat/ChatCommands.h"
#include "app/chat/ChatHtml.h"
#include "app/chat/ChatPickers.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormAdvertisement.h"
#include "app/chat/faces/CopyScreenForm.h"
#include "base/Paths.h"
#include "common/TestUtil.h"
#include "controls/richedit/ZamtrelRichEdit.h"
#include "controls/web/WebBrowserWithUI.h"
#include "gfx/FontText.h"
#include "gfx/VclColors.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSlider>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;

namespace {

QString shots()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/chatcmds";
    QDir().mkpath(dir);
    return dir;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so a test should
// compare with the text it expects.
QString readGb18030(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder d(ConversationEncoding);
    return d.decode(f.readAll());
}

struct CommandsFixture : ::testing::Test
{
    FakeChatHost host;
    FakeChatCommands commands;
    QTemporaryDir userFolder;
    // Declared last and so destroyed first, while the fakes it was built over still exist.
    std::unique_ptr<TTalkingForm> form;

    void SetUp() override
    {
        ASSERT_TRUE(chatwintest::kEngineReady);
        host.users.insert("lisi", TChatUserFacts{"lisi", "李四", 1, {}, {}, false, {}});
        host.commands = &commands;
        commands.userFolder = userFolder.path();
    }
    TTalkingForm &open(const QString &id = "lisi", bool team = false)
    {
        // The new window is built before the old one is released, so a second open() has both
        // alive for a moment and leaves earlier references dangling.
        form = std::make_unique<TTalkingForm>(host, TOpenRequest{team, id, &host});
        form->resize(804, 585);
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }
    TTalkingFormCommands &ui() { return form->CommandsUi(); }
    bool waitReady()
    {
        return zamtest::waitFor([&] { return form->IsWebBrowserReady(); }, 60000);
    }
    QString eval(const QString &js)
    {
        QVariant result;
        bool done = false;
        form->Browser().RunWithArguments(js, {}, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        // The callback fills the locals by reference, so its answer must be awaited before the
        // return. A timeout fails the test without stopping it.
        EXPECT_TRUE(zamtest::waitFor([&] { return done; }, 30000));
        return result.toString();
    }
    void shot(QWidget &w, const QString &name)
    {
        // Pending events run first, so that the picture shows the window's current state.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.grab().save(shots() + "/" + name));
    }
};

} // namespace
