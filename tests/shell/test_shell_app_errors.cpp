// The program's application object: an error thrown by an event handler (a timer, a posted event, a widget's key
// handler) is logged in the shell's category and dropped, and the program goes on with its next events. This program
// has a main of its own: the application object under test is the program's one.
#include "app/shell/ShellApplication.h"

#include <QEvent>
#include <QLineEdit>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QMutex logLock;
QStringList logLines;

void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QMutexLocker lock(&logLock);
    logLines << QStringLiteral("%1 %2: %3")
                    .arg(type == QtWarningMsg ? QStringLiteral("warning") : QStringLiteral("other"),
                         QString::fromLatin1(context.category ? context.category : ""), message);
}

QString loggedSoFar()
{
    const QMutexLocker lock(&logLock);
    return logLines.join(QLatin1Char('\n'));
}

// Throws what it is told to when its event comes.
class Thrower : public QObject
{
public:
    static inline const QEvent::Type Kind = QEvent::Type(QEvent::registerEventType());
    std::function<void()> onEvent;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == Kind) {
            onEvent();
            return true;
        }
        return QObject::event(e);
    }
};

// A text box whose Enter key fails.
class FailingEdit : public QLineEdit
{
protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return)
            throw std::runtime_error("the box could not take the line");
        QLineEdit::keyPressEvent(e);
    }
};

} // namespace

TEST(ShellApplication, AnErrorFromAnEventHandlerIsLoggedAndTheProgramGoesOn)
{
    ASSERT_NE(qobject_cast<zam::app::ShellApplication *>(QCoreApplication::instance()), nullptr);
    struct Case
    {
        const char *name;
        std::function<void()> fail;
        const char *logged;
    };
    const Case cases[] = {
        {"standard error", [] { throw std::runtime_error("the history store is closed"); },
         "error dropped in the event loop: the history store is closed"},
        {"anything else", [] { throw 42; }, "error dropped in the event loop: an error of unknown kind"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // From a timer, through the event loop the program runs.
        bool after = false;
        QTimer::singleShot(0, qApp, c.fail);
        QTimer::singleShot(10, qApp, [&] { after = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return after; }, 5000)) << "the loop goes on after the error";
        EXPECT_TRUE(loggedSoFar().contains(QStringLiteral("warning zamtrel.shell: ") + c.logged))
            << loggedSoFar().toStdString();

        // From a posted event: the next posted event still arrives.
        Thrower thrower;
        int delivered = 0;
        thrower.onEvent = [&] {
            if (++delivered == 1)
                c.fail();
        };
        QCoreApplication::postEvent(&thrower, new QEvent(Thrower::Kind));
        QCoreApplication::postEvent(&thrower, new QEvent(Thrower::Kind));
        EXPECT_TRUE(QTest::qWaitFor([&] { return delivered == 2; }, 5000));
    }
    EXPECT_TRUE(loggedSoFar().contains(QStringLiteral("to a QObject)"))) << loggedSoFar().toStdString();

    // A window's key handler: the box keeps working after its failing key.
    FailingEdit edit;
    edit.show();
    QTest::keyClicks(&edit, "ab");
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "c");
    EXPECT_EQ(edit.text(), QStringLiteral("abc"));
    EXPECT_TRUE(loggedSoFar().contains(QStringLiteral("the box could not take the line (event 6 to a ")))
        << loggedSoFar().toStdString();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    zam::app::ShellApplication app(argc, argv);
    qInstallMessageHandler(keepLog);
    return RUN_ALL_TESTS();
}
