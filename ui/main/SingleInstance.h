#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace quillet::ui {

// One editor per user and display. The first to start listens on a local
// socket only its user can reach; a later one hands its files to it and ends.
//
// The protocol is a request and a reply, each lines of percent-encoded UTF-8
// ended by an empty line. Requests: "open" then one absolute path a line
// (the listener opens them and comes to the front), or "list" (the reply
// names the open windows). Every reply starts with "ok". Lines that do not
// fit in one message go ahead in messages of their own that start with
// "more", so no list is ever cut.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // How long a running editor has to answer before it is taken as gone.
    static constexpr int AnswerTimeoutMs = 1000;
    // The longest message either side sends or takes.
    static constexpr qsizetype MaxMessageBytes = 1 << 20;
    // The most messages one request or reply may take.
    static constexpr int MaxParts = 64;
    // Connections held at once; a new one makes room by closing the oldest.
    static constexpr int MaxConnections = 32;
    // A connection that sends no whole message for this long is closed.
    static constexpr int IdleTimeoutMs = 2000;

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket of instancePlace(); empty when there is no private place.
    static QString defaultServerName();

    // Sends a request to a running editor; its reply lines after "ok", or
    // nothing when none answers in time or the socket is not the user's.
    std::optional<QStringList> request(const QString& verb, const QStringList& lines = {},
                                       int timeoutMs = AnswerTimeoutMs) const;

    // Hands the files (made absolute here) to a running editor; false when
    // there is none that answers.
    bool handOver(const QStringList& files) const;

    // Becomes the running editor, replacing a socket nobody answers on.
    bool listen();
    bool isListening() const;
    QString fullServerName() const;
    // Why the last listen() failed.
    QString errorString() const { return m_error; }

    // What "list" answers with.
    void setWindowLister(std::function<QStringList()> lister) { m_lister = std::move(lister); }

signals:
    // Another start asked for these files (absolute paths) and the front.
    void openRequested(const QStringList& files);

private:
    bool startServer(bool replaceStale);
    void stopServer();
    // The server stops listening after one failed accept (at the limit of
    // open files, say): the connections under way are let go, as they may
    // be what used the descriptors up, and the server starts afresh.
    void listenAgain();
    void acceptAll();
    void serve(QLocalSocket* socket);
    void drop(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
    QMetaObject::Connection m_stopWatch;
    QList<QLocalSocket*> m_connections; // oldest first
    QString m_error;
    std::function<QStringList()> m_lister;
};

} // namespace quillet::ui
