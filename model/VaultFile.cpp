/*
 * Turns a vault's pages into one JSON document and reads such a document back, refusing it whole
 * at the first thing wrong. vaultJson writes each item's record as hex, its column and row, and
 * its mark when it has one. Ids are not written, so parsed items come back with id 0, which
 * Vault::name treats as unnamed. parseVault checks size, syntax and format, then the shape of
 * every page, item and mark through the small member readers. It leaves placement to
 * Vault::problemOf.
 */
#include "VaultFile.h"

#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include "Json.h"

namespace quillet {

namespace {

// An integer member, or nothing for a missing, fractional or huge one.
std::optional<int> intMember(const json::Value& object, std::string_view name)
{
    const json::Value* value = object.member(name);
    const double* number = value != nullptr ? value->number() : nullptr;
    // The range test runs before the cast, so the cast to int cannot overflow. A value such as 3.5
    // casts to 3, which differs from 3.5, so it is refused.
    if (number == nullptr || *number < -1e6 || *number > 1e6 || *number != static_cast<double>(static_cast<int>(*number)))
        return std::nullopt;
    return static_cast<int>(*number);
}

const std::string* stringMember(const json::Value& object, std::string_view name)
{
    const json::Value* value = object.member(name);
    return value != nullptr ? value->string() : nullptr;
}

// Ids are 64 bits, more than a JSON number holds exactly: they are written
// as decimal text.
std::optional<std::uint64_t> idMember(const json::Value& object, std::string_view name)
{
    const std::string* text = stringMember(object, name);
    // Empty text is refused here. from_chars then rejects a sign or spaces, any trailing character
    // through stop != end, and a value beyond 64 bits through its status.
    if (text == nullptr || text->empty())
        return std::nullopt;
    std::uint64_t id = 0;
    const char* end = text->data() + text->size();
    const auto [stop, status] = std::from_chars(text->data(), end, id);
    if (status != std::errc() || stop != end)
        return std::nullopt;
    return id;
}

json::Value markJson(const VaultMark& mark)
{
    // editor and holder are written as decimal strings so that idMember can read them back. The
    // kind is "taken" for Taken and "given" for anything else.
    return json::Value::Object{{"kind", mark.kind == VaultMark::Kind::Taken ? "taken" : "given"},
                               {"file", mark.file},
                               {"base", mark.base},
                               {"fileBase", mark.fileBase},
                               {"editor", std::to_string(mark.editor)},
                               {"holder", std::to_string(mark.holder)}};
}

std::optional<VaultMark> markOf(const json::Value& value)
{
    const std::string* kind = stringMember(value, "kind");
    const std::string* file = stringMember(value, "file");
    const auto base = intMember(value, "base");
    const auto fileBase = intMember(value, "fileBase");
    const auto editor = idMember(value, "editor");
    const auto holder = idMember(value, "holder");
    // Every field must be present, the kind must be one of the two words and both bases must be
    // non-negative. Together with intMember's bound, this means the casts to 32 bits below keep
    // each value.
    if (kind == nullptr || (*kind != "taken" && *kind != "given") || file == nullptr || !base || *base < 0
        || !fileBase || *fileBase < 0 || !editor || !holder)
        return std::nullopt;
    VaultMark mark;
    mark.kind = *kind == "taken" ? VaultMark::Kind::Taken : VaultMark::Kind::Given;
    mark.file = *file;
    mark.base = static_cast<std::uint32_t>(*base);
    mark.fileBase = static_cast<std::uint32_t>(*fileBase);
    mark.editor = *editor;
    mark.holder = *holder;
    return mark;
}

} // namespace

std::string vaultJson(const std::vector<VaultPage>& pages)
{
    json::Value::Array pageArray;
    for (const VaultPage& page : pages) {
        json::Value::Array items;
        for (const VaultItem& item : page.items) {
            json::Value::Object object{{"record", recordHex(item.record)}, {"column", item.column}, {"row", item.row}};
            // The mark member is added only when the item has a mark, so an unmarked item has no
            // mark member at all.
            if (item.mark)
                object.push_back({"mark", markJson(*item.mark)});
            items.emplace_back(std::move(object));
        }
        pageArray.emplace_back(json::Value::Object{
            {"name", page.name}, {"columns", page.columns}, {"rows", page.rows}, {"items", std::move(items)}});
    }
    return json::write(json::Value::Object{{"format", VaultFormat}, {"pages", std::move(pageArray)}});
}

VaultRead parseVault(std::string_view text, const ItemSizeTables& sizes)
{
    VaultRead read;
    if (text.size() > VaultFileMaxSize) {
        // The size is checked before any parsing. With VaultFileMaxSize at 64 << 20 bytes, the
        // shift gives 64 and the message says "larger than 64 MiB"; the parser gets the same limit
        // below.
        read.problem = "it is larger than " + std::to_string(VaultFileMaxSize >> 20) + " MiB";
        return read;
    }
    json::ParseError error;
    const std::optional<json::Value> document = json::parse(text, &error, {.maxBytes = VaultFileMaxSize});
    if (!document) {
        read.problem = "it is not JSON (" + error.reason + " at byte " + std::to_string(error.offset) + ")";
        return read;
    }
    // A vault must be a JSON object at the top level.
    if (document->object() == nullptr) {
        read.problem = "it is not a vault (no object at the top)";
        return read;
    }
    const auto format = intMember(*document, "format");
    if (!format) {
        read.problem = "it names no format";
        return read;
    }
    if (*format != VaultFormat) {
        // With VaultFormat 1, a format of 2 reads "written in format 2 by a newer Quillet", while
        // 0 or a negative format is simply unknown.
        read.problem = *format > VaultFormat
                           ? "it was written in format " + std::to_string(*format) + " by a newer Quillet"
                           : "format " + std::to_string(*format) + " is not one Quillet knows";
        return read;
    }
    const json::Value* pagesValue = document->member("pages");
    const json::Value::Array* pages = pagesValue != nullptr ? pagesValue->array() : nullptr;
    if (pages == nullptr) {
        read.problem = "it has no list of pages";
        return read;
    }
    // Kept apart until all is read: a vault is read whole or not at all.
    std::vector<VaultPage> found;
    for (std::size_t p = 0; p < pages->size(); ++p) {
        const std::string where = "page " + std::to_string(p + 1);
        const json::Value& page = (*pages)[p];
        const std::string* name = stringMember(page, "name");
        const auto columns = intMember(page, "columns");
        const auto rows = intMember(page, "rows");
        const json::Value* itemsValue = page.member("items");
        const json::Value::Array* items = itemsValue != nullptr ? itemsValue->array() : nullptr;
        // All four members are required; a page whose items list is empty is still whole.
        if (name == nullptr || !columns || !rows || items == nullptr) {
            read.problem = where + " is not whole (a name, columns, rows and items)";
            return read;
        }
        VaultPage kept{*name, *columns, *rows, {}};
        for (std::size_t i = 0; i < items->size(); ++i) {
            const std::string what = "item " + std::to_string(i + 1) + " on " + where;
            const json::Value& item = (*items)[i];
            const auto column = intMember(item, "column");
            const auto row = intMember(item, "row");
            // Each item must be an object with integer column and row; the record is checked
            // separately so that its own message can be given.
            if (item.object() == nullptr || !column || !row) {
                read.problem = what + " is not whole (a record, a column and a row)";
                return read;
            }
            const std::string* recordText = stringMember(item, "record");
            // A missing or non-string record becomes an empty view, which fails recordFromHex's
            // length check and gets the same message as a malformed one.
            const auto record = recordFromHex(recordText != nullptr ? *recordText : std::string_view());
            if (!record) {
                read.problem = what + " has a record that is not 54 hex digits";
                return read;
            }
            VaultItem keptItem{*record, *column, *row, 0, std::nullopt};
            // A missing mark leaves the item unmarked, but a mark that is present must read whole
            // or the vault is refused.
            if (const json::Value* mark = item.member("mark")) {
                keptItem.mark = markOf(*mark);
                if (!keptItem.mark) {
                    read.problem = what + " has a mark that is not whole";
                    return read;
                }
            }
            kept.items.push_back(std::move(keptItem));
        }
        found.push_back(std::move(kept));
    }
    // Geometry is checked last, against the size tables. Pages are handed out only when that check
    // passes, so pages are filled only when problem is empty. An empty page list passes.
    if (auto problem = Vault::problemOf(found, sizes))
        read.problem = std::move(*problem);
    else
        read.pages = std::move(found);
    return read;
}

} // namespace quillet
