#include "InstancePlace.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace quillet::ui {

namespace {

QString safePart(QString text)
{
    for (QChar& c : text) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return text;
}

// Empty when `folder` is a folder (not a link to one) of this user's that no
// one else may write to; otherwise why not. It is made first, mode 0700, when
// it is missing; `ours` (a folder only this program uses) also closes it to
// everyone else when it is not.
QString whyNotPrivate(const QString& folder, bool ours)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        if (errno != ENOENT)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (::lstat(path.constData(), &info) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
    }
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("it is not a folder");
    if (info.st_uid != ::getuid())
        return QStringLiteral("it belongs to another user");
    if (ours && (info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) == 0)
        return {};
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("others may write to it");
    return {};
}

QString cacheFolder()
{
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (QDir::isAbsolutePath(cache))
        return QDir::cleanPath(cache);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.cache"));
}

} // namespace

InstancePlace instancePlace()
{
    if (const QString forced = qEnvironmentVariable("QUILLET_INSTANCE"); !forced.isEmpty())
        return {forced, {}};
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    const QString name = QStringLiteral("quillet-%1-%2").arg(::getuid()).arg(safePart(display));

    InstancePlace place;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime)) {
        // Qt makes a missing runtime folder when a program first asks for
        // it; made here, it is there for the program that hands files over
        // as for the editor.
        const QString why = whyNotPrivate(runtime, false);
        if (why.isEmpty())
            return {QDir(runtime).filePath(name), {}};
        place.problem = QStringLiteral("XDG_RUNTIME_DIR %1 is not used: %2").arg(runtime, why);
    }

    const QString cache = cacheFolder();
    const QString folder = cache + QStringLiteral("/quillet");
    // The cache folder itself may be missing on a new account.
    QDir().mkpath(cache);
    const QString why = whyNotPrivate(folder, true);
    if (why.isEmpty()) {
        place.name = QDir(folder).filePath(name);
    } else {
        const QString problem = QStringLiteral("%1 is not used: %2").arg(folder, why);
        place.problem = place.problem.isEmpty() ? problem : place.problem + QStringLiteral("; ") + problem;
    }
    return place;
}

} // namespace quillet::ui
