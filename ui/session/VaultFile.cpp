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
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != static_cast<double>(static_cast<int>(number)) || number < -1e6 || number > 1e6)
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

QString vaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("quillet/vault.json"));
}

QByteArray vaultJson(const std::vector<VaultPage>& pages)
{
    QJsonArray pageArray;
    for (const VaultPage& page : pages) {
        QJsonArray items;
        for (const VaultItem& item : page.items)
            items.append(QJsonObject{{"record", QString::fromStdString(recordHex(item.record))},
                                     {"column", item.column},
                                     {"row", item.row}});
        pageArray.append(QJsonObject{{"name", QString::fromStdString(page.name)},
                                     {"columns", page.columns},
                                     {"rows", page.rows},
                                     {"items", items}});
    }
    return QJsonDocument(QJsonObject{{"format", VaultFormat}, {"pages", pageArray}}).toJson(QJsonDocument::Indented);
}

VaultRead parseVault(const QByteArray& json, const ItemSizeTables& sizes)
{
    VaultRead read;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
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
        const QJsonObject page = pages.at(p).toObject();
        const auto columns = intMember(page, "columns");
        const auto rows = intMember(page, "rows");
        if (!pages.at(p).isObject() || !page.value(QLatin1String("name")).isString() || !columns || !rows
            || !page.value(QLatin1String("items")).isArray()) {
            read.problem = where + QStringLiteral(" is not whole (a name, columns, rows and items)");
            return read;
        }
        VaultPage kept{page.value(QLatin1String("name")).toString().toStdString(), *columns, *rows, {}};
        const QJsonArray items = page.value(QLatin1String("items")).toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString what = QStringLiteral("item %1 on %2").arg(i + 1).arg(where);
            const QJsonObject item = items.at(i).toObject();
            const auto column = intMember(item, "column");
            const auto row = intMember(item, "row");
            const auto record = recordFromHex(item.value(QLatin1String("record")).toString().toStdString());
            if (!items.at(i).isObject() || !column || !row) {
                read.problem = what + QStringLiteral(" is not whole (a record, a column and a row)");
                return read;
            }
            if (!record) {
                read.problem = what + QStringLiteral(" has a record that is not 54 hex digits");
                return read;
            }
            kept.items.push_back(VaultItem{*record, *column, *row});
        }
        read.pages.push_back(std::move(kept));
    }
    if (const auto problem = Vault::problemOf(read.pages, sizes)) {
        read.problem = QString::fromStdString(*problem);
        read.pages.clear();
    }
    return read;
}

} // namespace quillet::ui
