/*
 * Formats a find search as text lines or JSON. Each SearchHit is a pair of indexes: one into
 * result.files, then one into that file's items, which is where the item and its place are read.
 * Text lines escape the path through fileNameText. The JSON decodes it with QFile::decodeName,
 * adds the position, record bytes and flags, and lists the unreadable files with their reasons.
 */
#include "FindReport.h"

#include <QFile>
#include <QJsonArray>

#include "CharacterReport.h"
#include "CharacterText.h"
#include "TerminalText.h"

namespace quillet::cli {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Paths found in folders are the system's bytes, like the ones given.
QString pathText(const std::string& path) { return fileNameText(QByteArray::fromStdString(path)); }

// A negative coordinate means the place has none and becomes null, so a value of -1 is never
// printed.
QJsonValue orNull(int value) { return value < 0 ? QJsonValue() : QJsonValue(value); }

QStringList flagList(const VarkanItem& item)
{
    QStringList flags;
    // The names are string_views, so the length is passed explicitly instead of relying on a
    // terminating NUL.
    for (const std::string_view name : itemFlagNames(item))
        flags << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    return flags;
}

} // namespace

QStringList findText(const ItemSearchResult& result)
{
    QStringList out;
    for (const SearchHit& hit : result.hits) {
        // hit.file indexes the shared file pointers, and hit.item indexes that file's items; both
        // are used unchecked.
        const SearchedFile& file = *result.files[hit.file];
        const SearchedItem& found = file.items[hit.item];
        QStringList details{QStringLiteral("durability %1/%2")
                                .arg(found.item.GetCurrentDurability())
                                .arg(found.item.GetMaxDurability())};
        details << flagList(found.item);
        // The path goes through pathText, so control characters and bytes that are not valid UTF-8
        // print as \xNN.
        out << QStringLiteral("%1: %2: %3 (%4)")
                   .arg(pathText(file.path), fromUtf8(found.place.text),
                        fromUtf8(text::itemTypeName(found.item.GetBaseType())), details.join(u", "));
    }
    return out;
}

QJsonObject findJson(const ItemSearchResult& result)
{
    QJsonArray hits;
    for (const SearchHit& hit : result.hits) {
        const SearchedFile& file = *result.files[hit.file];
        const SearchedItem& found = file.items[hit.item];
        const VarkanItem& item = found.item;
        // The container name is a string_view and is converted with its explicit size, like the
        // flag names.
        const std::string_view container = found.place.containerName();
        hits.append(QJsonObject{
            {QStringLiteral("file"), QFile::decodeName(QByteArray::fromStdString(file.path))},
            {QStringLiteral("character"), fromUtf8(file.character)},
            {QStringLiteral("place"), fromUtf8(found.place.text)},
            {QStringLiteral("container"),
             QString::fromLatin1(container.data(), static_cast<qsizetype>(container.size()))},
            {QStringLiteral("column"), orNull(found.place.column)},
            {QStringLiteral("row"), orNull(found.place.row)},
            {QStringLiteral("slot"), orNull(found.place.slot)},
            {QStringLiteral("type"), fromUtf8(text::itemTypeName(item.GetBaseType()))},
            {QStringLiteral("baseType"), static_cast<qint64>(item.GetBaseType())},
            {QStringLiteral("durability"), item.GetCurrentDurability()},
            {QStringLiteral("maxDurability"), item.GetMaxDurability()},
            {QStringLiteral("quantity"), static_cast<qint64>(item.GetQuantity())},
            {QStringLiteral("flags"), QJsonArray::fromStringList(flagList(item))},
            {QStringLiteral("record"), recordHex(item)},
        });
    }
    QJsonArray unreadable;
    for (const UnreadableFile& file : result.unreadable)
        unreadable.append(QJsonObject{{QStringLiteral("file"), QFile::decodeName(QByteArray::fromStdString(file.path))},
                                      {QStringLiteral("reason"), fileNameText(QByteArray::fromStdString(file.reason))}});
    return QJsonObject{{QStringLiteral("hits"), hits}, {QStringLiteral("unreadable"), unreadable}};
}

} // namespace quillet::cli
