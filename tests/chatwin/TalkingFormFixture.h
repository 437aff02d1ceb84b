/*
 * Opens the chat window over a fake host and lets tests act on it as a user would: typing,
 * pressing Enter and following links. SetUp fills in one contact and a few faces, open() builds
 * the window from them, and the other helpers need that window. What the window shows is read by
 * running scripts in its page, whose answers come later through a callback and are waited for.
 * What it sends is read from the host's lists.
 */
#pragma once

// The chat window offscreen over a fake host, opened for one contact or team: the fixture of the window's tests.
#include "FakeChatHost.h"
#include "FakeFileRoad.h"
#include "WebEngineSetup.h"
#include "app/chat/ChatHtml.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormFiles.h"
#include "app/chat/TalkingFormTeam.h"
#include "app/chat/files/FolderDialogs.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/protocol/MessageFrame.h"
#include "common/TestUtil.h"
#include "controls/richedit/ZamtrelRichEdit.h"
#include "controls/web/WebBrowserWithUI.h"
#include "controls/web/ZamtrelUrlScheme.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>

#include <QClipboard>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;

// A named namespace, not an anonymous one: the window's test files share one fixture type.
namespace formtest {

using chatwintest::artifactDir;
using chatwintest::kEngineReady;

inline QString faceFile(int n)
{
    return zamtest::sourceDir() + QStringLiteral("/assets/Faces/%1.gif").arg(n);
}

struct FormFixture : ::testing::Test
{
    FakeChatHost host;
    // Comes after the host, so it is destroyed before the host it refers to.
    std::unique_ptr<TTalkingForm> form;

    void SetUp() override
    {
        ASSERT_TRUE(kEngineReady);
        host.users.insert("lisi", TChatUserFacts{"lisi", "李四", 1, {}, {}, false, {}});
        host.standard = {{"/wx", faceFile(0)}, {"/dy", faceFile(1)}};
        // A copy: a test that changes one of the two lists later has to change the other as well.
        host.faces.DefaultFaces = host.standard;
        host.inputFaces.insert(0, TInputFace{"/wx", faceFile(0)});
        host.inputFaces.insert(10000, TInputFace{"[IMG:0123456789ABCDEF0123456789ABCDEF]", faceFile(2)});
    }
    TTalkingForm &open(const QString &id = "lisi", bool team = false)
    {
        // Calling open() again replaces the window, and references to the earlier one or its parts
        // are then no longer valid.
        form = std::make_unique<TTalkingForm>(host, TOpenRequest{team, id, &host});
        form->resize(804, 585);
        form->show();
        QCoreApplication::processEvents();
        // The layout is computed again once the show and resize events have run, so tests measure
        // the final geometry.
        form->RefreshLayout();
        return *form;
    }
    // Keys with their text, as an input method delivers Chinese characters.
    void type(const QString &text)
    {
        for (const QChar ch : text) {
            // The key code is 0, so only the text can tell the input what was typed. The loop goes
            // by UTF-16 unit: a character such as an emoji arrives as two presses, one for each
            // surrogate.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&form->Input(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&form->Input(), &release);
        }
    }
    void enter(Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&form->Input(), Qt::Key_Return, m); }
    bool waitReady()
    {
        return zamtest::waitFor([&] { return form->IsWebBrowserReady(); }, 60000);
    }
    QString pageText()
    {
        QVariant result;
        bool done = false;
        // The body of a function is passed, so the script needs its return to give a value.
        // innerText is the text as rendered, without markup.
        form->Browser().RunWithArguments("return document.body.innerText;", {}, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(zamtest::waitFor([&] { return done; }, 30000));
        return result.toString();
    }
    QString eval(const QString &js)
    {
        QVariant result;
        bool done = false;
        form->Browser().RunWithArguments(js, {}, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(zamtest::waitFor([&] { return done; }, 30000));
        return result.toString();
    }
    // Runs the command of the first link whose href holds part, as a click on it does.
    bool clickLink(const QString &part)
    {
        // The part is pasted into a quoted selector inside a quoted script string, so it must hold
        // no quotes or backslashes. getAttribute gives the href as written, not resolved against
        // the page's address.
        const QString href = eval(QStringLiteral("var a = document.querySelector('a[href*=\"%1\"]');"
                                                 "return a ? a.getAttribute('href') : '';")
                                      .arg(part));
        const qsizetype colon = href.indexOf(QLatin1Char(':'));
        // The command is what follows the first colon, percent-decoded: "x:a%20b" runs "a b". With
        // no matching link the href is empty, no colon is found, and the result is false without
        // anything being run.
        return colon > 0 && form->View().DispatchCommand(QUrl::fromPercentEncoding(href.mid(colon + 1).toUtf8()));
    }
    int count(const QString &js)
    {
        QVariant result;
        bool done = false;
        form->Browser().RunWithArguments(js, {}, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(zamtest::waitFor([&] { return done; }, 30000));
        // An answer that is not a number becomes 0, so a script without a return looks the same as
        // a count of none.
        return result.toInt();
    }
};

} // namespace formtest

using chatwintest::artifactDir;
using chatwintest::kEngineReady;
using formtest::faceFile;
using formtest::FormFixture;
