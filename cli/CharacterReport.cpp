/*
 * Builds what the show and diff commands print, as text lines or as a JSON object, from a
 * CharacterDocument or a list of Change. The helpers in the unnamed namespace turn single values
 * into strings: a field, a skill label, a quest word's status captions and an item's flags. The
 * text and JSON forms for a character read the document only through its getters and share no
 * state. They cover the same parts, but the text keeps only non-zero skills and open acts, while
 * the JSON lists every skill slot and every act. The diff functions only format the changes they
 * are handed.
 */
#include "CharacterReport.h"

#include <cstdint>
#include <utility>

#include <QJsonArray>

#include "CharacterFields.h"
#include "CharacterText.h"
#include "GameNames.h"

namespace quillet::cli {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Both tables are indexed unchecked, so callers keep d below names::DifficultyCount and act below
// names::Acts, as every loop here does.
QString difficultyName(int d) { return QString::fromLatin1(names::DifficultyNames[static_cast<std::size_t>(d)]); }
QString actName(int act) { return QString::fromLatin1(names::ActNames[static_cast<std::size_t>(act)]); }

// The field's value in JSON: text for a name, a number otherwise, null for
// an optional field that is absent.
QJsonValue jsonValue(const CharacterField& field, const CharacterDocument& doc)
{
    // An absent optional field becomes null before its shape is looked at, so a missing number
    // never shows up as 0.
    if (!isPresent(field, doc))
        return QJsonValue();
    switch (field.shape) {
    case FieldShape::Text:
    case FieldShape::ClassName:
    case FieldShape::DifficultyName: return fromUtf8(fieldText(field, doc));
    // Number and Hex both reach the integer path below, so a Hex field is a plain number in JSON
    // and only its text form is hexadecimal.
    case FieldShape::Number:
    case FieldShape::Hex: break;
    }
    // The value is widened to qint64 so that QJsonValue takes its integer constructor.
    return QJsonValue(static_cast<qint64>(fieldNumber(field, doc)));
}

QString skillLabel(const CharacterDocument& doc, int slot)
{
    // The slot number is always shown. The name is added only when names::skillName knows one for
    // this class and slot: "Skill 3 (Name)", or just "Skill 3".
    QString label = QStringLiteral("Skill %1").arg(slot);
    if (const char* name = names::skillName(doc.GetCharClass(), slot))
        label += QStringLiteral(" (%1)").arg(QString::fromLatin1(name));
    return label;
}

QStringList questStatus(std::uint16_t word)
{
    QStringList status;
    // Each table entry is tested at its own bit, and captions come out in table order. For word
    // 0x0005 with entries at bits 0 and 2, both captions appear. A set bit with no entry adds
    // nothing.
    for (const NamedBit& named : QuestStatusBitTable)
        if ((word >> named.bit) & 1U)
            status << QString::fromLatin1(named.caption);
    return status;
}

const char* containerName(ItemContainer container)
{
    // None is answered here, so text::containerWord is never asked about it.
    return container == ItemContainer::None ? "unknown" : text::containerWord(container);
}

QStringList itemFlags(const VarkanItem& item)
{
    QStringList flags;
    // The order of this array is the order in which the flags print.
    const std::pair<bool, const char*> all[] = {
        {item.IsIdentified(), "identified"}, {item.IsSocketed(), "socketed"},     {item.IsMagic(), "magic"},
        {item.IsSetItem(), "set item"},      {item.IsRare(), "special flag 1"},   {item.IsNewbie(), "newbie"},
        {item.IsFlag2(), "special flag 2"},
    };
    for (const auto& [on, name] : all)
        if (on)
            flags << QString::fromLatin1(name);
    return flags;
}

} // namespace

QString recordHex(const VarkanItem& item)
{
    QByteArray bytes;
    // The record's bytes are copied into a QByteArray so that toHex(' ') can write them as
    // lowercase pairs with one space between: {0x00, 0x1f} becomes "00 1f".
    for (const std::uint8_t byte : item.Raw())
        bytes.append(static_cast<char>(byte));
    return QString::fromLatin1(bytes.toHex(' '));
}

QStringList showText(const CharacterDocument& doc)
{
    QStringList out;
    // There is one line per field, in characterFields() order. The text form is used whether or
    // not an optional field is present.
    for (const CharacterField& field : characterFields())
        out << QStringLiteral("%1: %2").arg(QString::fromLatin1(field.caption), fromUtf8(fieldText(field, doc)));

    out << QStringLiteral("Skills (level above 0):");
    // Slots whose level is 0 are left out. The if both reads the level and tests it.
    for (int slot = 0; slot < names::SkillSlots; ++slot)
        if (const int level = doc.GetSkillLevel(slot))
            out << QStringLiteral("  %1: %2").arg(skillLabel(doc, slot)).arg(level);

    out << QStringLiteral("Acts open:");
    for (int d = 0; d < names::DifficultyCount; ++d) {
        QStringList open;
        for (int act = 0; act < names::Acts; ++act)
            if (doc.IsActOpen(static_cast<Difficulty>(d), act))
                open << actName(act);
        // Each difficulty gets a line even when no act is open; NoValue stands in for the empty
        // list.
        out << QStringLiteral("  %1: %2").arg(difficultyName(d),
                                              open.isEmpty() ? QString::fromLatin1(NoValue) : open.join(u", "));
    }

    out << QStringLiteral("Waypoints found:");
    for (int d = 0; d < names::DifficultyCount; ++d) {
        QStringList found;
        const std::uint32_t bits = doc.GetWaypointBits(static_cast<Difficulty>(d));
        // All 32 bits are scanned. A set bit with no waypoint name prints as "bit N", for example
        // "bit 17", so unknown bits are still shown.
        for (int bit = 0; bit < 32; ++bit) {
            if (!((bits >> bit) & 1U))
                continue;
            const char* name = text::waypointName(bit);
            found << (name ? QString::fromLatin1(name) : QStringLiteral("bit %1").arg(bit));
        }
        out << QStringLiteral("  %1: %2").arg(difficultyName(d),
                                              found.isEmpty() ? QString::fromLatin1(NoValue) : found.join(u", "));
    }

    out << QStringLiteral("Quests (words not zero):");
    for (int d = 0; d < names::DifficultyCount; ++d) {
        for (int act = 0; act < names::Acts; ++act) {
            // questCount takes the act counted from 1, while QuestNames and GetQuestWord take it
            // counted from 0, hence act + 1.
            for (int quest = 0; quest < names::questCount(act + 1); ++quest) {
                const std::uint16_t word = doc.GetQuestWord(static_cast<Difficulty>(d), act, quest);
                if (word == 0)
                    continue;
                // The word is written through text::hex with width 4, and its status captions
                // follow in parentheses only when some bit matched.
                QString line = QStringLiteral("  %1, %2: %3")
                                   .arg(difficultyName(d),
                                        QString::fromLatin1(names::QuestNames[static_cast<std::size_t>(act)]
                                                                             [static_cast<std::size_t>(quest)]),
                                        fromUtf8(text::hex(word, 4)));
                const QStringList status = questStatus(word);
                if (!status.isEmpty())
                    line += QStringLiteral(" (%1)").arg(status.join(u", "));
                out << line;
            }
        }
    }

    out << QStringLiteral("Items:");
    // Items are printed in document order, each as place, type, durability, quantity, gem count
    // and flags.
    for (std::size_t i = 0; i < doc.itemListCount(); ++i) {
        const VarkanItem& item = doc.Item(i);
        QStringList parts{fromUtf8(text::itemTypeName(item.GetBaseType())),
                          QStringLiteral("durability %1/%2").arg(item.GetCurrentDurability()).arg(item.GetMaxDurability()),
                          QStringLiteral("quantity %1").arg(item.GetQuantity()),
                          QStringLiteral("gems %1").arg(item.GetGemCount())};
        parts << itemFlags(item);
        out << QStringLiteral("  %1: %2").arg(fromUtf8(text::placeText(item)), parts.join(u", "));
    }
    return out;
}

QJsonObject showJson(const QString& file, const CharacterDocument& doc)
{
    QJsonObject character;
    for (const CharacterField& field : characterFields())
        character.insert(QString::fromLatin1(field.jsonKey), jsonValue(field, doc));
    // The class number is added as a plain number, next to whatever the field table gives for the
    // class.
    character.insert(QStringLiteral("classNumber"), doc.GetCharClass());

    QJsonArray skills;
    // Unlike the text form, every slot is listed, level 0 included, and the name is null when
    // names::skillName has none.
    for (int slot = 0; slot < names::SkillSlots; ++slot) {
        const char* name = names::skillName(doc.GetCharClass(), slot);
        skills.append(QJsonObject{{QStringLiteral("slot"), slot},
                                  {QStringLiteral("name"), name ? QJsonValue(QString::fromLatin1(name)) : QJsonValue()},
                                  {QStringLiteral("level"), doc.GetSkillLevel(slot)}});
    }

    QJsonArray acts;
    QJsonArray waypoints;
    QJsonArray quests;
    // Acts, quests and waypoints are filled in one pass per difficulty, so each array is ordered
    // by difficulty. Acts get every act, open or not; quests keep only words that are not zero.
    for (int d = 0; d < names::DifficultyCount; ++d) {
        const auto difficulty = static_cast<Difficulty>(d);
        for (int act = 0; act < names::Acts; ++act) {
            acts.append(QJsonObject{{QStringLiteral("difficulty"), difficultyName(d)},
                                    {QStringLiteral("act"), actName(act)},
                                    {QStringLiteral("open"), doc.IsActOpen(difficulty, act)}});
            for (int quest = 0; quest < names::questCount(act + 1); ++quest) {
                const std::uint16_t word = doc.GetQuestWord(difficulty, act, quest);
                if (word == 0)
                    continue;
                quests.append(QJsonObject{
                    {QStringLiteral("difficulty"), difficultyName(d)},
                    {QStringLiteral("act"), actName(act)},
                    {QStringLiteral("quest"), QString::fromLatin1(names::QuestNames[static_cast<std::size_t>(act)]
                                                                                   [static_cast<std::size_t>(quest)])},
                    {QStringLiteral("word"), word},
                    {QStringLiteral("status"), QJsonArray::fromStringList(questStatus(word))}});
            }
        }
        const std::uint32_t bits = doc.GetWaypointBits(difficulty);
        for (int bit = 0; bit < 32; ++bit) {
            if (!((bits >> bit) & 1U))
                continue;
            const char* name = text::waypointName(bit);
            waypoints.append(QJsonObject{{QStringLiteral("difficulty"), difficultyName(d)},
                                         {QStringLiteral("bit"), bit},
                                         {QStringLiteral("name"), name ? QJsonValue(QString::fromLatin1(name))
                                                                       : QJsonValue()}});
        }
    }

    QJsonArray items;
    for (std::size_t i = 0; i < doc.itemListCount(); ++i) {
        const VarkanItem& item = doc.Item(i);
        // These start values are what the entry reads below if GetPosition leaves its outputs as
        // they are.
        ItemContainer container = ItemContainer::None;
        int row = 0;
        int column = 0;
        item.GetPosition(container, row, column);
        QJsonObject entry{
            {QStringLiteral("place"), fromUtf8(text::placeText(item))},
            {QStringLiteral("container"), QString::fromLatin1(containerName(container))},
            {QStringLiteral("baseType"), static_cast<qint64>(item.GetBaseType())},
            {QStringLiteral("type"), fromUtf8(text::itemTypeName(item.GetBaseType()))},
            {QStringLiteral("durability"), item.GetCurrentDurability()},
            {QStringLiteral("maxDurability"), item.GetMaxDurability()},
            {QStringLiteral("quantity"), static_cast<qint64>(item.GetQuantity())},
            {QStringLiteral("gems"), static_cast<qint64>(item.GetGemCount())},
            {QStringLiteral("flags"), QJsonArray::fromStringList(itemFlags(item))},
            {QStringLiteral("record"), recordHex(item)},
        };
        // An equipped item's slot is carried in row, so it is written as "slot". Items in other
        // known containers get column and row. An item with no container gets none of the three
        // keys.
        if (container == ItemContainer::Equipped) {
            entry.insert(QStringLiteral("slot"), row);
        } else if (container != ItemContainer::None) {
            entry.insert(QStringLiteral("column"), column);
            entry.insert(QStringLiteral("row"), row);
        }
        items.append(entry);
    }

    return QJsonObject{{QStringLiteral("file"), file},     {QStringLiteral("character"), character},
                       {QStringLiteral("skills"), skills}, {QStringLiteral("acts"), acts},
                       {QStringLiteral("waypoints"), waypoints}, {QStringLiteral("quests"), quests},
                       {QStringLiteral("items"), items}};
}

QStringList diffText(const std::vector<Change>& changes)
{
    // An empty list gives the single line "No changes" rather than no output.
    if (changes.empty())
        return {QStringLiteral("No changes")};
    QStringList out;
    std::string area;
    for (const Change& change : changes) {
        // A heading is written whenever the area differs from the previous change's area. The
        // grouping therefore relies on changes arriving grouped by area: the areas A, A, B, A
        // print the headings A, B and A again.
        if (change.area != area) {
            area = change.area;
            out << fromUtf8(area);
        }
        out << QStringLiteral("  ") + fromUtf8(change.text());
    }
    return out;
}

QJsonObject diffJson(const QString& a, const QString& b, const std::vector<Change>& changes)
{
    QJsonArray list;
    // Each change carries both its separate parts and its composed text(), so readers can use
    // either.
    for (const Change& change : changes)
        list.append(QJsonObject{{QStringLiteral("area"), fromUtf8(change.area)},
                                {QStringLiteral("what"), fromUtf8(change.what)},
                                {QStringLiteral("before"), fromUtf8(change.before)},
                                {QStringLiteral("after"), fromUtf8(change.after)},
                                {QStringLiteral("text"), fromUtf8(change.text())}});
    return QJsonObject{{QStringLiteral("a"), a}, {QStringLiteral("b"), b}, {QStringLiteral("changes"), list}};
}

} // namespace quillet::cli
