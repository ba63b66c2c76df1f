/*
 * Resolves a path through QFileInfo: the canonical name when the file exists, else its absolute
 * name.
 */
#include "FilePaths.h"

#include <QFileInfo>

namespace quillet::ui {

QString canonicalFileName(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

} // namespace quillet::ui
