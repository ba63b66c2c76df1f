#pragma once

#include <deque>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace quillet::ui {

class TMainForm;

// Opens the files a start names or a later start hands over, each in a
// character window of its own, in order. Each file opens in a pass of the
// event loop of its own: Qt looks through every event still posted when it
// posts another, so a queue left to grow with the windows would make opening
// many files cost the square of their number, and the editor would not
// answer the next start meanwhile.
class FileOpener : public QObject {
    Q_OBJECT

public:
    // Longer lists are asked about first.
    static constexpr qsizetype AskAbove = 64;

    explicit FileOpener(TMainForm& form, QObject* parent = nullptr);

    // Queues the files behind any still waiting; false, and nothing queued,
    // when the user declines to open a long list.
    bool open(const QStringList& files);
    qsizetype waiting() const { return qsizetype(m_waiting.size()); }

signals:
    // The last file waiting has been opened (or refused).
    void allOpened();

private:
    void openNext();

    TMainForm& m_form;
    std::deque<QString> m_waiting;
    QTimer m_next;
};

} // namespace quillet::ui
