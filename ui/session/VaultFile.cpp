/*
 * Turns the vault's pages into one indented JSON document and reads such a document back.
 * vaultJson writes the format number, each page's name and size, and each item's record as hex,
 * its cell and, when present, its mark, with ids as decimal strings. parseVault checks the same
 * shape step by step and returns at the first problem, naming the page and item by their 1-based
 * position; only then does Vault::problemOf judge the placements against the item sizes. Callers
 * go by whether the problem is empty.
 */
#include "VaultFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace quillet::ui {

namespace {

// An integer member, or nothing for a missing, fractional or huge one.
std::optional<int> intMember(const QJsonObject& object, const char* name)
{
    // A JSON number is a double; only a whole value from -1e6 to 1e6 passes. Example: 7.0 gives 7,
    // while 2.5, 5e6 or the string "7" give nothing.
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != static_cast<double>(static_cast<int>(number)) || number < -1e6 || number > 1e6)
        return std::nullopt;
    return static_cast<int>(number);
}

// The kind is written as the word taken or given, the two counts as plain numbers, and the file
// name as a string.
QJsonObject markJson(const VaultMark& mark)
{
    // Ids are 64 bits, more than a JSON number holds exactly.
    return QJsonObject{{"kind", mark.kind == VaultMark::Kind::Taken ? "taken" : "given"},
                       {"file", QString::fromStdString(mark.file)},
                       {"base", static_cast<qint64>(mark.base)},
                       {"fileBase", static_cast<qint64>(mark.fileBase)},
                       {"editor", QString::number(mark.editor)},
                       {"holder", QString::number(mark.holder)}};
}

// Every member is read first and the mark is refused whole if any is wrong: an unknown kind, a
// count that is missing, negative or not whole, a file that is not a string, or an editor or
// holder that is not a decimal string.
std::optional<VaultMark> markOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QString kind = object.value(QLatin1String("kind")).toString();
    const auto base = intMember(object, "base");
    const auto fileBase = intMember(object, "fileBase");
    bool editorOk = false;
    bool holderOk = false;
    VaultMark mark;
    // A missing or non-string member reads as an empty string, which fails to convert and leaves
    // the flag false.
    mark.editor = object.value(QLatin1String("editor")).toString().toULongLong(&editorOk);
    mark.holder = object.value(QLatin1String("holder")).toString().toULongLong(&holderOk);
    if ((kind != QLatin1String("taken") && kind != QLatin1String("given")) || !base || *base < 0 || !fileBase || *fileBase < 0
        || !object.value(QLatin1String("file")).isString() || !editorOk || !holderOk)
        return std::nullopt;
    mark.kind = kind == QLatin1String("taken") ? VaultMark::Kind::Taken : VaultMark::Kind::Given;
    mark.file = object.value(QLatin1String("file")).toString().toStdString();
    mark.base = static_cast<std::uint32_t>(*base);
    mark.fileBase = static_cast<std::uint32_t>(*fileBase);
    return mark;
}

} // namespace

QString vaultFilePath()
{
    // The platform's generic data folder, with quillet/vault.json under it.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("quillet/vault.json"));
}

QByteArray vaultJson(const std::vector<VaultPage>& pages)
{
    QJsonArray pageArray;
    for (const VaultPage& page : pages) {
        QJsonArray items;
        for (const VaultItem& item : page.items) {
            // The record goes as a hex string, the cell as two numbers.
            QJsonObject object{{"record", QString::fromStdString(recordHex(item.record))},
                               {"column", item.column},
                               {"row", item.row}};
            if (item.mark)
                object.insert(QLatin1String("mark"), markJson(*item.mark));
            items.append(object);
        }
        pageArray.append(QJsonObject{{"name", QString::fromStdString(page.name)},
                                     {"columns", page.columns},
                                     {"rows", page.rows},
                                     {"items", items}});
    }
    // The format number sits at the top, so a reader can refuse a layout it does not know before
    // looking at any page.
    return QJsonDocument(QJsonObject{{"format", VaultFormat}, {"pages", pageArray}}).toJson(QJsonDocument::Indented);
}

VaultRead parseVault(const QByteArray& json, const ItemSizeTables& sizes)
{
    VaultRead read;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt's error text and the byte offset where parsing stopped.
        read.problem = QStringLiteral("it is not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
        return read;
    }
    if (!document.isObject()) {
        read.problem = QStringLiteral("it is not a vault (no object at the top)");
        return read;
    }
    const QJsonObject top = document.object();
    const auto format = intMember(top, "format");
    if (!format) {
        read.problem = QStringLiteral("it names no format");
        return read;
    }
    // A higher number means a newer program wrote it, a lower one is unknown; either way nothing
    // is read.
    if (*format != VaultFormat) {
        read.problem = *format > VaultFormat
                           ? QStringLiteral("it was written in format %1 by a newer Quillet").arg(*format)
                           : QStringLiteral("format %1 is not one Quillet knows").arg(*format);
        return read;
    }
    if (!top.value(QLatin1String("pages")).isArray()) {
        read.problem = QStringLiteral("it has no list of pages");
        return read;
    }
    const QJsonArray pages = top.value(QLatin1String("pages")).toArray();
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QString where = QStringLiteral("page %1").arg(p + 1);
        // A page that is not an object gives an empty object here, so reading its members does no
        // harm; the isObject test below refuses it.
        const QJsonObject page = pages.at(p).toObject();
        const auto columns = intMember(page, "columns");
        const auto rows = intMember(page, "rows");
        if (!pages.at(p).isObject() || !page.value(QLatin1String("name")).isString() || !columns || !rows
            || !page.value(QLatin1String("items")).isArray()) {
            read.problem = where + QStringLiteral(" is not whole (a name, columns, rows and items)");
            return read;
        }
        // The page starts with no items; each item is added once it has passed its checks.
        VaultPage kept{page.value(QLatin1String("name")).toString().toStdString(), *columns, *rows, {}};
        const QJsonArray items = page.value(QLatin1String("items")).toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString what = QStringLiteral("item %1 on %2").arg(i + 1).arg(where);
            const QJsonObject item = items.at(i).toObject();
            const auto column = intMember(item, "column");
            const auto row = intMember(item, "row");
            // The record is read with the rest, but a bad one is reported only after the item's
            // shape, so a broken item is named as not whole first.
            const auto record = recordFromHex(item.value(QLatin1String("record")).toString().toStdString());
            if (!items.at(i).isObject() || !column || !row) {
                read.problem = what + QStringLiteral(" is not whole (a record, a column and a row)");
                return read;
            }
            if (!record) {
                read.problem = what + QStringLiteral(" has a record that is not 54 hex digits");
                return read;
            }
            // Items start with no mark; one is set only when the mark member is present.
            VaultItem keptItem{*record, *column, *row, 0, std::nullopt};
            if (item.contains(QLatin1String("mark"))) {
                keptItem.mark = markOf(item.value(QLatin1String("mark")));
                // A mark member that is present but not whole refuses the whole document, rather
                // than leaving the item unmarked.
                if (!keptItem.mark) {
                    read.problem = what + QStringLiteral(" has a mark that is not whole");
                    return read;
                }
            }
            kept.items.push_back(std::move(keptItem));
        }
        read.pages.push_back(std::move(kept));
    }
    // Shape alone is not enough: items outside their page or on one another are found here, and on
    // a problem no page is returned.
    if (const auto problem = Vault::problemOf(read.pages, sizes)) {
        read.problem = QString::fromStdString(*problem);
        read.pages.clear();
    }
    return read;
}

} // namespace quillet::ui
