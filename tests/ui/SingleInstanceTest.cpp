#include <chrono>
#include <future>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "main/SingleInstance.h"
#include "main/Startup.h"

using quillet::testing::SaveFileBuilder;
using quillet::testing::TempDir;
using quillet::testing::writeBytes;
using quillet::ui::SingleInstance;

namespace {

// Runs a blocking client call on another thread while this one serves.
template <typename F>
auto whileServing(F call)
{
    auto result = std::async(std::launch::async, call);
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
}

// A socket file with no listener behind it, as a crash leaves one.
void leaveStaleSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

class SingleInstanceTest : public ::testing::Test {
protected:
    TempDir dir;
    QString name = QString::fromStdString(dir.file("instance"));
};

} // namespace

TEST(Startup, EveryArgumentIsAFileAfterALeadingDoubleDash)
{
    using quillet::ui::filesFromArguments;
    EXPECT_EQ(filesFromArguments({"quillet"}), QStringList());
    EXPECT_EQ(filesFromArguments({"quillet", "b.vks", "a.vks"}), QStringList({"b.vks", "a.vks"}));
    EXPECT_EQ(filesFromArguments({"quillet", "--", "-x.vks", "--"}), QStringList({"-x.vks", "--"}));
    EXPECT_EQ(filesFromArguments({"quillet", "-x.vks", "--"}), QStringList({"-x.vks", "--"}));
}

TEST(Startup, FilesAreTakenBeforeQtStartsOnlyWhereNoQtOptionCanBe)
{
    using quillet::ui::filesBeforeStart;
    auto call = [](std::vector<const char*> argv) {
        return filesBeforeStart(int(argv.size()), const_cast<char**>(argv.data()));
    };
    EXPECT_EQ(call({"quillet"}), QStringList());
    EXPECT_EQ(call({"quillet", "a.vks", "b-c.vks"}), QStringList({"a.vks", "b-c.vks"}));
    EXPECT_EQ(call({"quillet", "--", "-style", "x.vks"}), QStringList({"-style", "x.vks"}));
    EXPECT_EQ(call({"quillet", "-style", "fusion", "x.vks"}), std::nullopt);
    EXPECT_EQ(call({"quillet", "x.vks", "-reverse"}), std::nullopt);
    EXPECT_EQ(call({"quillet", "x.vks", "--"}), std::nullopt);
}

TEST_F(SingleInstanceTest, HandsFilesOverAbsoluteAndInOrderAndAnswersTheList)
{
    SingleInstance server(name);
    ASSERT_TRUE(server.listen());
    server.setWindowLister([] { return QStringList{"/w/one.vks", "two\nlines"}; });
    QSignalSpy opened(&server, &SingleInstance::openRequested);

    const bool handed = whileServing([this] {
        return SingleInstance(name).handOver({"b.vks", "/x/new\nline.vks", "sub/../a.vks"});
    });
    EXPECT_TRUE(handed);
    // Emitted by the listener after it answered, before the loop went on.
    ASSERT_EQ(opened.count(), 1);
    const QString here = QDir::currentPath();
    EXPECT_EQ(opened[0][0].toStringList(),
              QStringList({here + "/b.vks", "/x/new\nline.vks", here + "/a.vks"}));

    const auto listed = whileServing([this] { return SingleInstance(name).request("list"); });
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(*listed, QStringList({"/w/one.vks", "two\nlines"}));
}

TEST_F(SingleInstanceTest, SocketIsTheUsersAloneAndOneOthersMayWriteIsNeverUsed)
{
    SingleInstance server(name);
    ASSERT_TRUE(server.listen());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(server.fullServerName()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;

    QLocalServer open;
    open.setSocketOptions(QLocalServer::WorldAccessOption);
    const QString openName = QString::fromStdString(dir.file("open"));
    ASSERT_TRUE(open.listen(openName));
    QSignalSpy connections(&open, &QLocalServer::newConnection);
    const auto reply = whileServing([&] { return SingleInstance(openName).request("list", {}, 300); });
    EXPECT_FALSE(reply.has_value());
    EXPECT_EQ(connections.count(), 0) << "connected to a socket others may write to";
}

TEST_F(SingleInstanceTest, StaleSocketIsFoundDeadAndReplaced)
{
    leaveStaleSocket(name.toStdString());
    ASSERT_TRUE(QFile::exists(name));
    SingleInstance next(name);
    EXPECT_FALSE(next.handOver({"/a.vks"}));
    ASSERT_TRUE(next.listen());
    const auto listed = whileServing([this] { return SingleInstance(name).request("list"); });
    EXPECT_TRUE(listed.has_value());
}

TEST_F(SingleInstanceTest, OneThatAcceptsButNeverAnswersIsTakenAsGone)
{
    QLocalServer silent;
    silent.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(silent.listen(name));

    SingleInstance next(name);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(next.handOver({"/a.vks"}));
    // Its own limit is a second; three leave room for a loaded machine.
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_TRUE(next.listen());
    const auto listed = whileServing([this] { return SingleInstance(name).request("list"); });
    EXPECT_TRUE(listed.has_value());
}

TEST_F(SingleInstanceTest, UnknownRequestsAndRelativePathsAreRefused)
{
    SingleInstance server(name);
    ASSERT_TRUE(server.listen());
    QSignalSpy opened(&server, &SingleInstance::openRequested);
    EXPECT_FALSE(whileServing([this] { return SingleInstance(name).request("delete", {"/a"}); }).has_value());
    EXPECT_TRUE(whileServing([this] { return SingleInstance(name).request("open", {"rel.vks", "/b.vks"}); })
                    .has_value());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toStringList(), QStringList({"/b.vks"}));
}

// The program itself, started as a user starts it.
class ProgramTest : public SingleInstanceTest {
protected:
    ~ProgramTest() override
    {
        for (QProcess* p : started) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
    }

    QProcess* start(const QStringList& arguments)
    {
        auto* process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUILLET_INSTANCE", name);
        env.insert("QUILLET_MESSAGES_TO_STDERR", "1");
        env.insert("XDG_STATE_HOME", QString::fromStdString(dir.file("state")));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(QString::fromStdString(dir.path().string()));
        process->start(QStringLiteral(QUILLET_PROGRAM), arguments);
        started << process;
        return process;
    }

    // The running editor's windows once it has as many, or what it had last.
    QStringList windowsOnceThereAre(qsizetype count)
    {
        QStringList last;
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 15000; QThread::msleep(50)) {
            if (!clock.isValid())
                clock.start();
            if (auto listed = SingleInstance(name).request("list"); listed) {
                last = *listed;
                if (last.size() >= count)
                    break;
            }
        }
        return last;
    }

    QString save(const std::string& file)
    {
        writeBytes(dir.file(file), SaveFileBuilder{}.build());
        return QString::fromStdString(dir.file(file));
    }

    QList<QProcess*> started;
};

TEST_F(ProgramTest, OpensItsArgumentsAndASecondStartHandsItsFileToTheFirst)
{
    const QString a = save("a.vks");
    const QString c = save("c.vks");
    QProcess* first = start({"--", "a.vks", "missing.vks", c});
    ASSERT_TRUE(first->waitForStarted());
    EXPECT_EQ(windowsOnceThereAre(2), QStringList({a, c}));
    // Written before the editor answers at all.
    first->setReadChannel(QProcess::StandardError);
    first->waitForReadyRead(2000);
    EXPECT_EQ(QString::fromUtf8(first->readAllStandardError()).count("message: Error: Failed to open file"), 1);

    const QString d = save("d.vks");
    QProcess* second = start({"d.vks"});
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(windowsOnceThereAre(3), QStringList({a, c, d}));

    // Where Qt's options may stand, the hand-over waits for Qt to take them.
    const QString e = save("e.vks");
    QProcess* third = start({"-platform", "offscreen", "e.vks"});
    ASSERT_TRUE(third->waitForFinished(10000));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_EQ(windowsOnceThereAre(4), QStringList({a, c, d, e}));

    QProcess* bare = start({});
    ASSERT_TRUE(bare->waitForFinished(10000));
    EXPECT_EQ(bare->exitCode(), 0);
    EXPECT_EQ(windowsOnceThereAre(4), QStringList({a, c, d, e}));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramTest, StartsAsTheEditorWhenTheSocketIsStaleOrNeverAnswers)
{
    const QString a = save("a.vks");
    leaveStaleSocket(name.toStdString());
    QProcess* afterCrash = start({"a.vks"});
    ASSERT_TRUE(afterCrash->waitForStarted());
    EXPECT_EQ(windowsOnceThereAre(1), QStringList({a}));
    EXPECT_EQ(afterCrash->state(), QProcess::Running);
    afterCrash->kill();
    afterCrash->waitForFinished(5000);

    QFile::remove(name);
    QLocalServer silent;
    silent.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(silent.listen(name));
    QProcess* next = start({"a.vks"});
    ASSERT_TRUE(next->waitForStarted());
    // Lets the silent server accept (and never answer) while the program waits.
    for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 1500;) {
        if (!clock.isValid())
            clock.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(windowsOnceThereAre(1), QStringList({a}));
    EXPECT_EQ(next->state(), QProcess::Running);
}
