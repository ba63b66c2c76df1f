#include "SingleInstance.h"

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

namespace quillet::ui {

namespace {

// Far above any list of paths a desktop passes; a peer that sends more is
// not an editor and is cut off.
constexpr qsizetype MaxMessageBytes = 1 << 20;

QByteArray encode(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue; // an empty line ends the message
        out += QUrl::toPercentEncoding(line);
        out += '\n';
    }
    out += '\n';
    return out;
}

// The lines of a whole message, or nothing while its end has not arrived.
std::optional<QStringList> decode(const QByteArray& buffer)
{
    qsizetype end = buffer.startsWith('\n') ? 0 : buffer.indexOf("\n\n");
    if (end < 0)
        return std::nullopt;
    QStringList lines;
    if (end > 0) {
        for (const QByteArray& line : buffer.left(end).split('\n'))
            lines << QUrl::fromPercentEncoding(line);
    }
    return lines;
}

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

QString safePart(QString text)
{
    for (QChar& c : text) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return text;
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_name(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    if (const QString forced = qEnvironmentVariable("QUILLET_INSTANCE"); !forced.isEmpty())
        return forced;
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    const QString name = QStringLiteral("quillet-%1-%2").arg(::getuid()).arg(safePart(display));
    // The runtime folder is the user's alone; the temporary one is shared,
    // hence the user's number in the name.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
    return name;
}

std::optional<QStringList> SingleInstance::request(const QString& verb, const QStringList& lines,
                                                   int timeoutMs) const
{
    if (!socketFileIsPrivate(m_name))
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    auto remaining = [&] { return std::max<qint64>(0, timeoutMs - clock.elapsed()); };
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(int(remaining())) || !peerIsThisUser(socket))
        return std::nullopt;
    socket.write(encode(QStringList{verb} + lines));
    socket.flush();
    QByteArray buffer;
    std::optional<QStringList> reply;
    while (!(reply = decode(buffer))) {
        if (buffer.size() > MaxMessageBytes || remaining() == 0 || !socket.waitForReadyRead(int(remaining())))
            return std::nullopt;
        buffer += socket.readAll();
    }
    if (reply->isEmpty() || reply->constFirst() != QLatin1String("ok"))
        return std::nullopt;
    reply->removeFirst();
    return reply;
}

bool SingleInstance::handOver(const QStringList& files) const
{
    QStringList absolute;
    for (const QString& file : files)
        absolute << QFileInfo(file).absoluteFilePath();
    return request(QStringLiteral("open"), absolute).has_value();
}

bool SingleInstance::listen()
{
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
    if (m_server->listen(m_name))
        return true;
    // Left by an editor that crashed, or held by one that no longer answers:
    // the caller has already found nobody answering on it.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError && socketFileIsPrivate(m_name)) {
        QLocalServer::removeServer(m_name);
        if (m_server->listen(m_name))
            return true;
    }
    delete m_server;
    m_server = nullptr;
    return false;
}

bool SingleInstance::isListening() const
{
    return m_server != nullptr && m_server->isListening();
}

QString SingleInstance::fullServerName() const
{
    return m_server != nullptr ? m_server->fullServerName() : QString();
}

void SingleInstance::serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(*socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const std::optional<QStringList> message = decode(*buffer);
        if (!message) {
            if (buffer->size() > MaxMessageBytes)
                socket->abort();
            return;
        }
        buffer->clear();
        const QString verb = message->isEmpty() ? QString() : message->constFirst();
        const QStringList lines = message->mid(1);
        if (verb == QLatin1String("open")) {
            QStringList files;
            for (const QString& line : lines) {
                if (QDir::isAbsolutePath(line))
                    files << QDir::cleanPath(line);
            }
            socket->write(encode({QStringLiteral("ok")}));
            socket->flush();
            socket->disconnectFromServer();
            // After the answer, so the sender can end while the files open.
            emit openRequested(files);
        } else if (verb == QLatin1String("list")) {
            socket->write(encode(QStringList{QStringLiteral("ok")} + (m_lister ? m_lister() : QStringList())));
            socket->flush();
            socket->disconnectFromServer();
        } else {
            socket->abort();
        }
    });
}

} // namespace quillet::ui
