/*
 * Works out where the list of searched save folders is kept, and reads and writes that list as a
 * small JSON document tagged with a format number. Reading is forgiving: a file that cannot be
 * opened, a wrong format, and entries that are not strings, are empty or repeat all give fewer
 * folders or none. Writing first makes the parent folder, then hands the whole document to
 * fileio::replaceFileContents and turns its failure into text for `why`.
 */
#include "FindFolders.h"

#include <span>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "FileIO.h"
#include "kit/Dialogs.h"

namespace quillet::ui {

QString findFoldersPath()
{
#ifdef _WIN32
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    // Outside Windows, XDG_STATE_HOME counts only when it holds an absolute path; an unset or
    // relative value falls back to ~/.local/state.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/state"));
#endif
    return QDir(base).filePath(QStringLiteral("quillet/find-folders.json"));
}

QStringList readFindFolders(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    // toInt() gives 0 for a missing key, and text that is not JSON gives an empty object, so both
    // read as no folders.
    if (top.value(QLatin1String("format")).toInt() != 1)
        return {};
    QStringList folders;
    // File order is kept and only the first of a repeat survives: ["a", "", "a", 3, "b"] gives a,
    // b.
    for (const QJsonValue& folder : top.value(QLatin1String("folders")).toArray())
        if (folder.isString() && !folder.toString().isEmpty() && !folders.contains(folder.toString()))
            folders << folder.toString();
    return folders;
}

bool writeFindFolders(const QString& fileName, const QStringList& folders, QString* why)
{
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) {
        if (why != nullptr)
            *why = QStringLiteral("The folder of %1 cannot be made.").arg(fileName);
        return false;
    }
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("format"), 1}, {QStringLiteral("folders"), QJsonArray::fromStringList(folders)}})
            .toJson(QJsonDocument::Indented);
    fileio::WriteFailure failure;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(json.constData()), static_cast<std::size_t>(json.size()));
    if (fileio::replaceFileContents(localPath(fileName), bytes, nullptr, &failure) == fileio::WriteStatus::Written)
        return true;
    if (why != nullptr)
        *why = QString::fromStdString(fileio::failureText(failure, localPath(fileName)));
    return false;
}

} // namespace quillet::ui
