#pragma once

#include <QString>
#include <QStringList>

namespace quillet::ui {

// The save folders Find Items searches, kept between runs as state (not a
// setting): $XDG_STATE_HOME/quillet/find-folders.json, or
// ~/.local/state/quillet/ (on Windows under %LOCALAPPDATA%).
QString findFoldersPath();

// The folders as last written: {"format": 1, "folders": [...]}. A file that
// is missing or not such a document gives none.
QStringList readFindFolders(const QString& fileName);
// Written whole through the save files' writer; false with `why` set.
bool writeFindFolders(const QString& fileName, const QStringList& folders, QString* why = nullptr);

} // namespace quillet::ui
