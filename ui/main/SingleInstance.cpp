#include "SingleInstance.h"

#include <algorithm>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include "InstancePlace.h"

namespace quillet::ui {

namespace {

const QString MoreVerb = QStringLiteral("more");

// While the descriptors are still used up, listening again waits this long
// between tries.
constexpr int ListenRetryMs = 250;

// The lines as messages of at most MaxMessageBytes, every one but the last
// starting with "more"; nothing when a single line cannot fit in one.
std::optional<QList<QByteArray>> encode(const QString& verb, const QStringList& lines)
{
    const QByteArray last = QUrl::toPercentEncoding(verb) + '\n';
    const qsizetype head = std::max<qsizetype>(last.size(), MoreVerb.size() + 1);
    QList<QByteArray> messages;
    QByteArray body;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue; // an empty line ends a message
        const QByteArray encoded = QUrl::toPercentEncoding(line) + '\n';
        if (head + encoded.size() + 1 > SingleInstance::MaxMessageBytes)
            return std::nullopt;
        if (head + body.size() + encoded.size() + 1 > SingleInstance::MaxMessageBytes) {
            messages << MoreVerb.toLatin1() + '\n' + body + '\n';
            body.clear();
        }
        body += encoded;
    }
    messages << last + body + '\n';
    if (messages.size() > SingleInstance::MaxParts)
        return std::nullopt;
    return messages;
}

// Takes whole messages off the front of what has arrived.
class MessageReader {
public:
    void add(const QByteArray& bytes)
    {
        m_buffer.remove(0, m_start);
        m_start = 0;
        m_buffer += bytes;
    }

    // The lines of the next whole message, or nothing while it has not all
    // arrived.
    std::optional<QStringList> next()
    {
        if (m_start < m_buffer.size() && m_buffer[m_start] == '\n') {
            ++m_start;
            return QStringList();
        }
        const qsizetype end = m_buffer.indexOf("\n\n", m_start);
        if (end < 0)
            return std::nullopt;
        QStringList lines;
        for (const QByteArray& line : m_buffer.mid(m_start, end - m_start).split('\n'))
            lines << QUrl::fromPercentEncoding(line);
        m_start = end + 2;
        return lines;
    }

    // What has arrived of the next message is already more than one may be.
    bool overflowing() const { return m_buffer.size() - m_start > SingleInstance::MaxMessageBytes; }

private:
    QByteArray m_buffer;
    qsizetype m_start = 0; // where the next message begins
};

// Joins the "more" parts of a request or reply to the message that ends it.
class PartJoiner {
public:
    enum class Step { Waiting, Whole, Refused };

    Step add(QStringList message)
    {
        if (message.isEmpty())
            return Step::Refused;
        const QString verb = message.takeFirst();
        m_lines += message;
        if (verb == MoreVerb)
            return ++m_parts < SingleInstance::MaxParts ? Step::Waiting : Step::Refused;
        m_verb = verb;
        return Step::Whole;
    }

    // Once Whole: the verb of the last message and every line before it.
    const QString& verb() const { return m_verb; }
    QStringList takeLines()
    {
        m_parts = 0;
        return std::exchange(m_lines, {});
    }

private:
    QStringList m_lines;
    QString m_verb;
    int m_parts = 0;
};

bool peerIsThisUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

QString socketPath(const QString& name)
{
    return QDir::isAbsolutePath(name) ? name : QDir::temp().filePath(name);
}

// A socket file of another user, or one others may write to, is never used.
bool socketFileIsPrivate(const QString& name)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(socketPath(name)).constData(), &info) != 0)
        return true; // nothing there yet
    return S_ISSOCK(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_name(std::move(serverName))
{
}

SingleInstance::~SingleInstance()
{
    stopServer();
}

QString SingleInstance::defaultServerName()
{
    return instancePlace().name;
}

std::optional<QStringList> SingleInstance::request(const QString& verb, const QStringList& lines,
                                                   int timeoutMs) const
{
    if (m_name.isEmpty() || !socketFileIsPrivate(m_name))
        return std::nullopt;
    const std::optional<QList<QByteArray>> messages = encode(verb, lines);
    if (!messages)
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    auto remaining = [&] { return int(std::max<qint64>(0, timeoutMs - clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(remaining()) || !peerIsThisUser(socket))
        return std::nullopt;
    for (const QByteArray& message : *messages)
        socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (remaining() == 0 || !socket.waitForBytesWritten(remaining()))
            return std::nullopt;
    }
    MessageReader reader;
    PartJoiner reply;
    for (;;) {
        while (std::optional<QStringList> message = reader.next()) {
            switch (reply.add(std::move(*message))) {
            case PartJoiner::Step::Waiting: continue;
            case PartJoiner::Step::Refused: return std::nullopt;
            case PartJoiner::Step::Whole:
                if (reply.verb() != QLatin1String("ok"))
                    return std::nullopt;
                return reply.takeLines();
            }
        }
        if (reader.overflowing() || remaining() == 0 || !socket.waitForReadyRead(remaining()))
            return std::nullopt;
        reader.add(socket.readAll());
    }
}

bool SingleInstance::handOver(const QStringList& files) const
{
    QStringList absolute;
    absolute.reserve(files.size());
    for (const QString& file : files)
        absolute << QFileInfo(file).absoluteFilePath();
    return request(QStringLiteral("open"), absolute).has_value();
}

bool SingleInstance::listen()
{
    return startServer(true);
}

bool SingleInstance::startServer(bool replaceStale)
{
    stopServer();
    if (m_name.isEmpty()) {
        m_error = QStringLiteral("no private folder for the socket");
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptAll);
    bool listening = m_server->listen(m_name);
    // Left by an editor that crashed, or held by one that no longer answers:
    // the caller has already found nobody answering on it.
    if (!listening && replaceStale && m_server->serverError() == QAbstractSocket::AddressInUseError
        && socketFileIsPrivate(m_name)) {
        QLocalServer::removeServer(m_name);
        listening = m_server->listen(m_name);
    }
    if (!listening) {
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    m_error.clear();
    // The server gives up its descriptor's notifier when it stops listening,
    // which it does on its own after a failed accept.
    if (auto* notifier = m_server->findChild<QSocketNotifier*>()) {
        m_stopWatch = connect(notifier, &QObject::destroyed, this, [this] {
            QTimer::singleShot(0, this, &SingleInstance::listenAgain);
        });
    }
    return true;
}

void SingleInstance::stopServer()
{
    disconnect(m_stopWatch);
    delete m_server;
    m_server = nullptr;
}

void SingleInstance::listenAgain()
{
    if (isListening())
        return;
    for (QLocalSocket* socket : QList<QLocalSocket*>(m_connections))
        drop(socket);
    if (startServer(false))
        return;
    // Another editor took the name meanwhile: it is the running one now.
    if (QFileInfo::exists(socketPath(m_name)))
        return;
    QTimer::singleShot(ListenRetryMs, this, &SingleInstance::listenAgain);
}

bool SingleInstance::isListening() const
{
    return m_server != nullptr && m_server->isListening();
}

QString SingleInstance::fullServerName() const
{
    return m_server != nullptr ? m_server->fullServerName() : QString();
}

void SingleInstance::acceptAll()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Held here, not by the server, which is replaced after a failure.
        socket->setParent(this);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_connections.size() >= MaxConnections)
            drop(m_connections.constFirst());
        serve(socket);
    }
}

void SingleInstance::drop(QLocalSocket* socket)
{
    m_connections.removeOne(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::serve(QLocalSocket* socket)
{
    m_connections << socket;
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        m_connections.removeOne(socket);
        socket->deleteLater();
    });
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, this, [this, socket] { drop(socket); });
    idle->start(IdleTimeoutMs);

    auto reader = std::make_shared<MessageReader>();
    auto request = std::make_shared<PartJoiner>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle, reader, request] {
        reader->add(socket->readAll());
        while (std::optional<QStringList> message = reader->next()) {
            idle->start(IdleTimeoutMs);
            const PartJoiner::Step step = request->add(std::move(*message));
            if (step == PartJoiner::Step::Waiting)
                continue;
            if (step == PartJoiner::Step::Refused) {
                drop(socket);
                return;
            }
            const QString verb = request->verb();
            const QStringList lines = request->takeLines();
            std::optional<QList<QByteArray>> reply;
            QStringList files;
            if (verb == QLatin1String("open")) {
                files.reserve(lines.size());
                for (const QString& line : lines) {
                    if (QDir::isAbsolutePath(line))
                        files << QDir::cleanPath(line);
                }
                reply = encode(QStringLiteral("ok"), {});
            } else if (verb == QLatin1String("list")) {
                reply = encode(QStringLiteral("ok"), m_lister ? m_lister() : QStringList());
            }
            if (!reply) {
                drop(socket);
                return;
            }
            for (const QByteArray& part : *reply)
                socket->write(part);
            socket->flush();
            socket->disconnectFromServer();
            // After the answer, so the sender can end while the files open.
            if (verb == QLatin1String("open"))
                emit openRequested(files);
            return;
        }
        if (reader->overflowing())
            drop(socket);
    });
}

} // namespace quillet::ui
