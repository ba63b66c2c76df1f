#include "FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace quillet::ui {

namespace {

// The local files of a drag, or nothing when any part of it is not one.
QStringList droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

} // namespace

FileDrops::FileDrops(QWidget* window) : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Enter and move events are drop events too.
        auto* drag = static_cast<QDropEvent*>(event);
        // A drag from one of our own windows (an item with its file for a
        // file manager) is not the user handing files over: taking it here
        // would look like a move and only copy.
        const QStringList files = drag->source() == nullptr ? droppedFiles(drag->mimeData()) : QStringList();
        if (files.isEmpty()) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            emit filesDropped(files);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace quillet::ui
