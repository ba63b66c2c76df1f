/*
 * Exercises the single-instance hand-over: a SingleInstance listening on a private local socket,
 * clients that hand it files or ask it for the window list, and the built program started as
 * separate processes. The raw Unix-socket helpers stand in for a crashed editor's socket file, for
 * clients that connect and stay silent, and for floods of connections. whileServing runs a
 * blocking client call on another thread while this thread pumps Qt events, so a server and its
 * client can share one process. The Startup tests check which arguments count as files and when
 * they can be taken before Qt starts. ProgramTest starts the editor offscreen with its own socket
 * name and state folder, then reads its windows back through "list" requests until they appear.
 */
#include <chrono>
#include <functional>
#include <filesystem>
#include <future>
#include <set>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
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
    // std::launch::async forces a separate thread; if the call ran on this thread, the server here
    // would never handle its events and the client would block until its own timeout.
    auto result = std::async(std::launch::async, call);
    // Pumps events in 5 ms slices so the server's socket notifications are handled between checks
    // of the future.
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // get() returns the call's value, or rethrows what it threw.
    return result.get();
}

// A socket file with no listener behind it, as a crash leaves one.
void leaveStaleSocket(const std::string& path)
{
    // bind creates the socket file, and closing without ever calling listen leaves it with nothing
    // to accept, so any connect to it is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most sun_path size minus one bytes are copied, so the zeroed last byte keeps the path
    // terminated; a longer path would be cut short.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// A client that connects and then says nothing; -1 when it cannot connect.
int connectSilently(const QString& name)
{
    // SOCK_CLOEXEC keeps these descriptors out of the programs ProgramTest starts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A blocking connect to a Unix socket whose backlog is full waits for room; on Linux the send
    // timeout bounds that wait.
    const timeval limit{2, 0}; // a listener that stopped accepting must not hang the test
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The instance name is used as the socket's filesystem path, cut at the same length as above.
    name.toStdString().copy(address.sun_path, sizeof address.sun_path - 1);
    // On failure the caller gets -1, which the tests assert against and closeAll skips.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the other end has closed the connection.
bool closedByPeer(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    // A zero timeout makes poll return at once; no readable event means the peer has neither
    // closed nor sent anything.
    if (::poll(&entry, 1, 0) <= 0)
        return false;
    char byte = 0;
    // MSG_PEEK leaves any waiting byte in place; recv gives 0 on an orderly close and a negative
    // value on an error such as a reset, while a waiting byte counts as still open.
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

// Skips the -1 entries of failed connects and empties the vector, so a second call does nothing.
void closeAll(std::vector<int>& fds)
{
    for (const int fd : fds) {
        if (fd >= 0)
            ::close(fd);
    }
    fds.clear();
}

// Keeps the event loop turning for the given time so the server in this process can accept, read
// and time out connections.
void serveFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// An open-file limit under which only `count` more descriptors can be had:
// new ones take the lowest free numbers, and none may reach the limit.
rlim_t limitLeaving(int count)
{
    // Numbers of the descriptors open now, as listed in /proc/self/fd.
    std::set<int> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        open.insert(std::stoi(entry.path().filename().string()));
    int number = 0;
    // Counts free numbers upward and stops at the one after the count-th. With 0, 1, 2 and 5 open
    // and a count of 3, the numbers 3, 4 and 6 are free, and 7 is returned as the limit.
    for (int free = 0;; ++number) {
        if (!open.contains(number) && free++ == count)
            return rlim_t(number);
    }
}

// Each test gets a fresh folder and a socket path inside it; name is declared after dir, so dir
// exists when name is built from it.
class SingleInstanceTest : public ::testing::Test {
protected:
    TempDir dir;
    QString name = QString::fromStdString(dir.file("instance"));
};

} // namespace

// Everything after the program name is a file; a leading "--" is dropped, and arguments that begin
// with a dash are files too.
TEST(Startup, EveryArgumentIsAFileAfterALeadingDoubleDash)
{
    using quillet::ui::filesFromArguments;
    EXPECT_EQ(filesFromArguments({"quillet"}), QStringList());
    EXPECT_EQ(filesFromArguments({"quillet", "b.vks", "a.vks"}), QStringList({"b.vks", "a.vks"}));
    EXPECT_EQ(filesFromArguments({"quillet", "--", "-x.vks", "--"}), QStringList({"-x.vks", "--"}));
    EXPECT_EQ(filesFromArguments({"quillet", "-x.vks", "--"}), QStringList({"-x.vks", "--"}));
}

// nullopt means an argument might be a Qt option, because it begins with a dash and no leading
// "--" came first, so the files have to wait until Qt has taken its options.
TEST(Startup, FilesAreTakenBeforeQtStartsOnlyWhereNoQtOptionCanBe)
{
    using quillet::ui::filesBeforeStart;
    auto call = [](std::vector<const char*> argv) {
        // argc counts the program name, as main would pass it.
        return filesBeforeStart(int(argv.size()), const_cast<char**>(argv.data()));
    };
    EXPECT_EQ(call({"quillet"}), QStringList());
    EXPECT_EQ(call({"quillet", "a.vks", "b-c.vks"}), QStringList({"a.vks", "b-c.vks"}));
    EXPECT_EQ(call({"quillet", "--", "-style", "x.vks"}), QStringList({"-style", "x.vks"}));
    EXPECT_EQ(call({"quillet", "-style", "fusion", "x.vks"}), std::nullopt);
    EXPECT_EQ(call({"quillet", "x.vks", "-reverse"}), std::nullopt);
    EXPECT_EQ(call({"quillet", "x.vks", "--"}), std::nullopt);
}

// Relative paths come out absolute against the client's working directory with "sub/.." folded
// away, and a name containing a newline arrives whole.
TEST_F(SingleInstanceTest, HandsFilesOverAbsoluteAndInOrderAndAnswersTheList)
{
    SingleInstance server(name);
    ASSERT_TRUE(server.listen());
    server.setWindowLister([] { return QStringList{"/w/one.vks", "two\nlines"}; });
    QSignalSpy opened(&server, &SingleInstance::openRequested);

    // The client runs on the async thread while the server here is served by the events pumped on
    // this one.
    const bool handed = whileServing([this] {
        return SingleInstance(name).handOver({"b.vks", "/x/new\nline.vks", "sub/../a.vks"});
    });
    EXPECT_TRUE(handed);
    // Emitted by the listener after it answered, before the loop went on.
    ASSERT_EQ(opened.count(), 1);
    const QString here = QDir::currentPath();
    EXPECT_EQ(opened[0][0].toStringList(),
              QStringList({here + "/b.vks", "/x/new\nline.vks", here + "/a.vks"}));

    // The answer is whatever the window lister returns, with the newline inside an entry kept.
    const auto listed = whileServing([this] { return SingleInstance(name).request("list"); });
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(*listed, QStringList({"/w/one.vks", "two\nlines"}));
}

// The socket file must belong to this user and give no permission bits to group or others.
TEST_F(SingleInstanceTest, SocketIsTheUsersAloneAndOneOthersMayWriteIsNeverUsed)
{
    SingleInstance server(name);
    ASSERT_TRUE(server.listen());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(server.fullServerName()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;

    // The world-writable server stands where a client might connect; the client must refuse it
    // before connecting, so the spy sees no connection at all.
    QLocalServer open;
    open.setSocketOptions(QLocalServer::WorldAccessOption);
    const QString openName = QString::fromStdString(dir.file("open"));
    ASSERT_TRUE(open.listen(openName));
    QSignalSpy connections(&open, &QLocalServer::newConnection);
    // The third argument bounds the wait for an answer, here 300 ms.
    const auto reply = whileServing([&] { return SingleInstance(openName).request("list", {}, 300); });
    EXPECT_FALSE(reply.has_value());
    EXPECT_EQ(connections.count(), 0) << "connected to a socket others may write to";
}

TEST_F(SingleInstanceTest, StaleSocketIsFoundDeadAndReplaced)
{
    // handOver fails because nothing accepts; listen must then replace the stale file, which the
    // answered request proves.
    leaveStaleSocket(name.toStdString());
    ASSERT_TRUE(QFile::exists(name));
    SingleInstance next(name);
    EXPECT_FALSE(next.handOver({"/a.vks"}));
    ASSERT_TRUE(next.listen());
    const auto listed = whileServing([this] { return SingleInstance(name).request("list"); });
    EXPECT_TRUE(listed.has_value());
}

// The silent server accepts connections but never answers, so handOver has to give up on its own
// limit, and listen then takes over the name.
TEST_F(SingleInstanceTest, OneThatAcceptsButNeverAnswersIsTakenAsGone)
{
    QLocalServer silent;
    silent.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(silent.listen(name));

    SingleInstance next(name);
    QElapsedTimer clock;
    clock.start();
    // The silent server gets no events here, so the connection waits unaccepted and only the
    // client's limit ends the call.
    EXPECT_FALSE(next.handOver({"/a.vks"}));
    // Its own limit is a second; three leave room for a loaded machine.
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_TRUE(next.listen());
    const auto listed = whileServing([this] { return SingleInstance(name).request("list"); });
    EXPECT_TRUE(listed.has_value());
}

// The raw request path does no resolving: an unknown verb gets no answer, and "open" passes on
// only absolute paths.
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

TEST_F(SingleInstanceTest, ListsLongerThanOneMessageArriveWholeAndInOrder)
{
    SingleInstance server(name);
    ASSERT_TRUE(server.listen());
    QSignalSpy opened(&server, &SingleInstance::openRequested);
    // Three messages' worth, with lines that percent-encoding makes longer.
    QStringList files;
    // Each entry adds about 240 bytes, so the loop stops once the list holds about three maximal
    // messages.
    for (qsizetype bytes = 0; bytes < 3 * SingleInstance::MaxMessageBytes; bytes += 240)
        files << QStringLiteral("/saves/%1/%2 100%.vks").arg(files.size()).arg(QString(200, u'x'));
    // However many messages the hand-over takes, the server emits a single openRequested with
    // every path in order.
    EXPECT_TRUE(whileServing([&] { return SingleInstance(name).handOver(files); }));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toStringList(), files);

    server.setWindowLister([&] { return files; });
    // What counts here is that the answer arrives whole: built with the
    // sanitizers on a loaded machine, three messages can take longer than the
    // second a request is usually given.
    const auto listed =
        whileServing([this] { return SingleInstance(name).request("list", {}, 10 * SingleInstance::AnswerTimeoutMs); });
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(*listed, files);
}

// One client sends nothing, and the other sends a message that never gets its closing empty line;
// both must still be open at half the idle timeout and closed soon after the full one.
TEST_F(SingleInstanceTest, AClientWithoutAWholeMessageIsDroppedAfterItsTime)
{
    SingleInstance server(name);
    ASSERT_TRUE(server.listen());
    std::vector<int> clients{connectSilently(name), connectSilently(name)};
    ASSERT_GE(clients[0], 0);
    ASSERT_GE(clients[1], 0);
    // sizeof minus one leaves out the terminating zero byte.
    const char partial[] = "open\n/a.vks\n"; // the empty line that ends it never comes
    ASSERT_EQ(::write(clients[1], partial, sizeof partial - 1), ssize_t(sizeof partial - 1));

    serveFor(SingleInstance::IdleTimeoutMs / 2);
    EXPECT_FALSE(closedByPeer(clients[0]));
    EXPECT_FALSE(closedByPeer(clients[1]));
    QElapsedTimer clock;
    clock.start();
    while (!(closedByPeer(clients[0]) && closedByPeer(clients[1])) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(closedByPeer(clients[0]));
    EXPECT_TRUE(closedByPeer(clients[1]));
    closeAll(clients);
}

// Opening 8 more than MaxConnections must close exactly the 8 oldest while the rest stay open,
// long before any idle timeout.
TEST_F(SingleInstanceTest, TooManyConnectionsAtOnceCloseTheOldest)
{
    SingleInstance server(name);
    ASSERT_TRUE(server.listen());
    const int extra = 8;
    std::vector<int> clients;
    for (int i = 0; i < SingleInstance::MaxConnections + extra; ++i)
        clients.push_back(connectSilently(name));
    // Until the last of the oldest is closed, well within the others' time.
    QElapsedTimer clock;
    clock.start();
    // The wait stops once the eighth client is closed, or at half the idle timeout so that
    // timeouts cannot be what closed it.
    while (!closedByPeer(clients[extra - 1]) && clock.elapsed() < SingleInstance::IdleTimeoutMs / 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A further 50 ms lets any wrongful extra closing show before the check.
    serveFor(50);
    for (int i = 0; i < int(clients.size()); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(clients[i], 0);
        EXPECT_EQ(closedByPeer(clients[i]), i < extra);
    }
    // A real request still gets through while the rest wait out their time.
    EXPECT_TRUE(whileServing([this] { return SingleInstance(name).request("list"); }).has_value());
    closeAll(clients);
}

// Twenty connections wait in the backlog while the limit leaves only three more descriptors, so
// accepting must fail; once the limit is restored, the server must still be listening and
// answering.
TEST_F(SingleInstanceTest, ListensAgainAfterAnAcceptFailsForWantOfDescriptors)
{
    SingleInstance server(name);
    ASSERT_TRUE(server.listen());
    std::vector<int> clients;
    for (int i = 0; i < 20; ++i)
        clients.push_back(connectSilently(name)); // waiting in the backlog
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // The limit is counted from this process's own open descriptors, since the server runs in the
    // same process.
    tight.rlim_cur = limitLeaving(3);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    serveFor(300); // accepts until the limit, then one fails
    // Restored first, or every later socket the test opens would fail as well.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    closeAll(clients);

    std::optional<QStringList> listed;
    QElapsedTimer clock;
    clock.start();
    // Retries short requests for up to 5 s, as the server may take a moment before it accepts
    // again.
    while (!listed && clock.elapsed() < 5000)
        listed = whileServing([this] { return SingleInstance(name).request("list", {}, 200); });
    EXPECT_TRUE(listed.has_value());
    EXPECT_TRUE(server.isListening());
}

// The program itself, started as a user starts it.
class ProgramTest : public SingleInstanceTest {
protected:
    // Kills and reaps every started editor, so none outlives the test with its socket; this runs
    // before the base class's temporary folder is removed.
    ~ProgramTest() override
    {
        for (QProcess* p : started) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
    }

    // `adjust` may change the environment the program gets and what it
    // does before it runs.
    QProcess* start(const QStringList& arguments,
                    const std::function<void(QProcessEnvironment&, QProcess&)>& adjust = {})
    {
        // Owned through started and deleted in the destructor.
        auto* process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen, with this test's socket name, messages on stderr and a state folder inside
        // the temporary folder.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUILLET_INSTANCE", name);
        env.insert("QUILLET_MESSAGES_TO_STDERR", "1");
        env.insert("XDG_STATE_HOME", QString::fromStdString(dir.file("state")));
        // adjust runs after the defaults, so it can override or remove them.
        if (adjust)
            adjust(env, *process);
        process->setProcessEnvironment(env);
        // Relative arguments such as "a.vks" resolve against the temporary folder.
        process->setWorkingDirectory(QString::fromStdString(dir.path().string()));
        process->start(QStringLiteral(QUILLET_PROGRAM), arguments);
        started << process;
        return process;
    }

    // The running editor's windows once it has as many, or what it had last.
    QStringList windowsOnceThereAre(qsizetype count, const QString& socket = {})
    {
        QStringList last;
        // Polls every 50 ms for up to 15 s; the clock starts on the first pass. No event loop is
        // needed, because the editor is another process.
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 15000; QThread::msleep(50)) {
            if (!clock.isValid())
                clock.start();
            // A request that fails, for example before the editor listens, is simply retried.
            if (auto listed = SingleInstance(socket.isEmpty() ? name : socket).request("list"); listed) {
                last = *listed;
                if (last.size() >= count)
                    break;
            }
        }
        return last;
    }

    // The absolute path is returned, because the editor lists its windows by absolute path.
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
    // After "--", "a.vks" resolves in the working folder and "missing.vks" opens no window, so
    // only a and c are expected.
    QProcess* first = start({"--", "a.vks", "missing.vks", c});
    ASSERT_TRUE(first->waitForStarted());
    EXPECT_EQ(windowsOnceThereAre(2), QStringList({a, c}));
    // Written before the editor answers at all.
    first->setReadChannel(QProcess::StandardError);
    // The failed open is reported on stderr exactly once.
    first->waitForReadyRead(2000);
    EXPECT_EQ(QString::fromUtf8(first->readAllStandardError()).count("message: Error: Failed to open file"), 1);

    const QString d = save("d.vks");
    // The second start finds the first listening, hands d over and exits with 0.
    QProcess* second = start({"d.vks"});
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(windowsOnceThereAre(3), QStringList({a, c, d}));

    // Where Qt's options may stand, the hand-over waits for Qt to take them.
    const QString e = save("e.vks");
    // "-platform offscreen" is a Qt option, so the files cannot be taken early; only e.vks may
    // arrive.
    QProcess* third = start({"-platform", "offscreen", "e.vks"});
    ASSERT_TRUE(third->waitForFinished(10000));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_EQ(windowsOnceThereAre(4), QStringList({a, c, d, e}));

    // A start with no files still exits with 0 and opens nothing in the running editor.
    QProcess* bare = start({});
    ASSERT_TRUE(bare->waitForFinished(10000));
    EXPECT_EQ(bare->exitCode(), 0);
    EXPECT_EQ(windowsOnceThereAre(4), QStringList({a, c, d, e}));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramTest, StartsAsTheEditorWhenTheSocketIsStaleOrNeverAnswers)
{
    // First a stale socket file and then a server that never answers: in both cases the start has
    // to become the editor itself.
    const QString a = save("a.vks");
    leaveStaleSocket(name.toStdString());
    QProcess* afterCrash = start({"a.vks"});
    ASSERT_TRUE(afterCrash->waitForStarted());
    EXPECT_EQ(windowsOnceThereAre(1), QStringList({a}));
    EXPECT_EQ(afterCrash->state(), QProcess::Running);
    afterCrash->kill();
    afterCrash->waitForFinished(5000);

    // The killed editor's socket file is removed so the silent server can listen on the name.
    QFile::remove(name);
    QLocalServer silent;
    silent.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(silent.listen(name));
    QProcess* next = start({"a.vks"});
    ASSERT_TRUE(next->waitForStarted());
    // Lets the silent server accept (and never answer) while the program waits.
    for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 1500;) {
        // Pumps events so the silent server accepts the new editor's connection and leaves it
        // unanswered.
        if (!clock.isValid())
            clock.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(windowsOnceThereAre(1), QStringList({a}));
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST_F(ProgramTest, AStartStillHandsOverAfterAFloodOfIdleConnections)
{
    const QString a = save("a.vks");
    // Fewer descriptors than the flood has connections.
    QProcess* editor = start({"a.vks"}, [](QProcessEnvironment&, QProcess& process) {
        // Runs in the child before the program starts, capping it at 1024 descriptors, fewer than
        // the 1100 connections.
        process.setChildProcessModifier([] {
            const rlimit limit{1024, 1024};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    });
    ASSERT_TRUE(editor->waitForStarted());
    ASSERT_EQ(windowsOnceThereAre(1), QStringList({a}));
    std::vector<int> flood;
    // The editor has to keep dropping idle connections so that the later start still gets through.
    for (int i = 0; i < 1100; ++i)
        flood.push_back(connectSilently(name));

    const QString b = save("b.vks");
    QProcess* next = start({"b.vks"});
    ASSERT_TRUE(next->waitForFinished(10000));
    EXPECT_EQ(next->exitCode(), 0);
    EXPECT_EQ(windowsOnceThereAre(2), QStringList({a, b}));
    EXPECT_EQ(editor->state(), QProcess::Running);
    closeAll(flood);
}

// Without QUILLET_INSTANCE the place comes from the user's folders: a start
// and the editor it hands over to always meet there, and a folder passed over
// is reported once.
TEST_F(ProgramTest, StartsMeetInAPrivateFolderWhateverTheRuntimeFolderIs)
{
    const QString here = QString::fromStdString(dir.path().string());
    const QString socketName = QStringLiteral("quillet-%1-_quillet-test").arg(::getuid());
    const QString cache = here + "/cache";
    // Hands the path to another user's id, which needs the right to change ownership.
    const auto ownedByNobody = [](const QString& path) {
        return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
    };
    // The name an editor used in the shared temporary folder before, taken
    // by another user first.
    ASSERT_TRUE(QDir().mkpath(here + "/tmp"));
    // A socket with the editor's name in the shared temporary folder, owned by someone else, must
    // not be used.
    leaveStaleSocket((here + "/tmp/" + socketName).toStdString());
    ASSERT_TRUE(ownedByNobody(here + "/tmp/" + socketName));
    ASSERT_TRUE(QDir().mkpath(here + "/other"));
    ASSERT_TRUE(ownedByNobody(here + "/other"));
    // Left open to others by hand: the editor's own folder is closed again.
    ASSERT_TRUE(QDir().mkpath(cache + "/quillet"));
    // Group and others get read and search here; the check below expects the editor to close its
    // cache folder to them entirely.
    ASSERT_EQ(::chmod(QFile::encodeName(cache + "/quillet").constData(), 0755), 0);

    // Unset runtime folder: the cache folder. A missing one whose parent exists: created and used.
    // One whose parent is missing too, or another user's folder: the cache folder, with one
    // report.
    const struct {
        const char* name;
        QString runtime; // empty: unset
        QString socketFolder;
        int reports;
    } cases[] = {
        {"unset", {}, cache + "/quillet", 0},
        {"missing", here + "/run", here + "/run", 0},
        {"missingWithItsParent", here + "/none/run", cache + "/quillet", 1},
        {"anotherUsers", here + "/other", cache + "/quillet", 1},
    };
    const QString a = save("a.vks");
    const QString b = save("b.vks");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The instance override is removed so the editor picks its own socket place; the display
        // and temporary folder are fixed so every case sees the same name and the prepared tmp
        // folder.
        const auto environment = [&](QProcessEnvironment& env, QProcess&) {
            env.remove("QUILLET_INSTANCE");
            env.remove("WAYLAND_DISPLAY");
            env.insert("DISPLAY", ":quillet-test");
            env.insert("TMPDIR", here + "/tmp");
            env.insert("XDG_CACHE_HOME", cache);
            if (c.runtime.isEmpty())
                env.remove("XDG_RUNTIME_DIR");
            else
                env.insert("XDG_RUNTIME_DIR", c.runtime);
        };
        const QString socket = c.socketFolder + "/" + socketName;
        QProcess* editor = start({"a.vks"}, environment);
        ASSERT_TRUE(editor->waitForStarted());
        ASSERT_EQ(windowsOnceThereAre(1, socket), QStringList({a}));
        struct stat folder {};
        // lstat, so a symbolic link standing in for the folder would not pass as a directory.
        ASSERT_EQ(::lstat(QFile::encodeName(c.socketFolder).constData(), &folder), 0);
        EXPECT_TRUE(S_ISDIR(folder.st_mode));
        EXPECT_EQ(folder.st_uid, ::getuid());
        // The cache folder must be closed to group and others, while a runtime folder only needs
        // to deny them write.
        const mode_t othersMayNot = c.socketFolder == cache + "/quillet" ? 077 : 022;
        EXPECT_EQ(folder.st_mode & othersMayNot, 0u) << std::oct << folder.st_mode;

        QProcess* next = start({"b.vks"}, environment);
        ASSERT_TRUE(next->waitForFinished(10000));
        EXPECT_EQ(next->exitCode(), 0);
        EXPECT_EQ(windowsOnceThereAre(2, socket), QStringList({a, b}));

        editor->kill();
        editor->waitForFinished(5000);
        // Reports are counted by their "quillet: " prefix once the editor is gone.
        const QString errors = QString::fromUtf8(editor->readAllStandardError());
        EXPECT_EQ(errors.count(QStringLiteral("quillet: ")), c.reports) << errors.toStdString();
        // Removes the killed editor's socket so each case starts clean.
        QFile::remove(socket);
    }
}
