#pragma once

#include <functional>
#include <optional>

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
// names the open windows). Every reply starts with "ok".
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // How long a running editor has to answer before it is taken as gone.
    static constexpr int AnswerTimeoutMs = 1000;

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $QUILLET_INSTANCE when set (tests give each run its own), otherwise a
    // socket in the user's runtime folder named after the display.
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

    // What "list" answers with.
    void setWindowLister(std::function<QStringList()> lister) { m_lister = std::move(lister); }

signals:
    // Another start asked for these files (absolute paths) and the front.
    void openRequested(const QStringList& files);

private:
    void serve(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
    std::function<QStringList()> m_lister;
};

} // namespace quillet::ui
