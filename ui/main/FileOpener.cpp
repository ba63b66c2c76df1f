/*
 * Queues absolute paths and opens one per tick of a zero-interval timer, so each opening gets its
 * own event-loop pass; allOpened is emitted after the last one.
 */
#include "FileOpener.h"

#include <QFileInfo>

#include "TMainForm.h"
#include "Workspace.h"
#include "kit/Dialogs.h"

namespace quillet::ui {

FileOpener::FileOpener(TMainForm& form, QObject* parent) : QObject(parent), m_form(form)
{
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &FileOpener::openNext);
}

bool FileOpener::open(const QStringList& files)
{
    if (files.size() > AskAbove
        && !askYesNo(&m_form, QString::fromLatin1(ApplicationTitle),
                     QStringLiteral("Open %1 files?").arg(files.size())))
        return false;
    for (const QString& file : files)
        m_waiting.push_back(QFileInfo(file).absoluteFilePath());
    if (!m_waiting.empty())
        m_next.start();
    return true;
}

void FileOpener::openNext()
{
    if (m_waiting.empty()) {
        m_next.stop();
        return;
    }
    const QString file = std::move(m_waiting.front());
    m_waiting.pop_front();
    // Stopped before opening; an open call made during the opening queues more and starts the
    // timer again.
    if (m_waiting.empty())
        m_next.stop();
    m_form.workspace().openOrShow(file);
    if (m_waiting.empty())
        emit allOpened();
}

} // namespace quillet::ui
