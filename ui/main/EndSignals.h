#pragma once

#include <QObject>

class QSocketNotifier;

namespace quillet::ui {

// SIGTERM, SIGINT and SIGHUP, told through the event loop instead of ending
// the editor on the spot: the handler only writes the signal's number to a
// pipe, which the loop reads. Nothing is caught on Windows. One at a time;
// the system's handling comes back when it goes.
class EndSignals : public QObject {
    Q_OBJECT

public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

signals:
    void received(int signal);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quillet::ui
