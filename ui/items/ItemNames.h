#pragma once

#include <QString>
#include <QStringList>

#include "BaseTypes.h"
#include "CharacterText.h"
#include "VarkanItem.h"

namespace quillet::ui {

// What a screen reader says for a place: "Inventory 2,0: Ring (0x119)",
// "Head: empty". The type's text without its size.
inline QString spokenPlace(const QString& place, const VarkanItem* item)
{
    if (item == nullptr)
        return place + QStringLiteral(": empty");
    const unsigned type = item->GetBaseType();
    if (type >= BaseTypeCount)
        return place + QStringLiteral(": type %1").arg(type);
    const std::string_view text = baseTypeTexts()[type];
    const std::string_view name = text.substr(0, text.rfind(':'));
    return place + QStringLiteral(": ") + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// A filled place's tooltip: type, durability, quantity and flags, one a line
// ("Ring (0x119)\nDurability 12/20\nQuantity 1\nMagic, identified").
inline QString itemToolTip(const VarkanItem& item)
{
    QStringList flags;
    const std::pair<bool, const char*> bits[] = {
        {item.IsMagic(), "magic"},   {item.IsSetItem(), "set"},       {item.IsRare(), "rare"},
        {item.IsSocketed(), "socketed"}, {item.IsIdentified(), "identified"}, {item.IsNewbie(), "newbie"},
    };
    for (const auto& [on, word] : bits)
        if (on)
            flags << QLatin1String(word);
    QString flagText = flags.isEmpty() ? QStringLiteral("no flags") : flags.join(QStringLiteral(", "));
    flagText[0] = flagText[0].toUpper();
    return QStringLiteral("%1\nDurability %2/%3\nQuantity %4\n%5")
        .arg(QString::fromStdString(text::itemTypeName(item.GetBaseType())))
        .arg(item.GetCurrentDurability())
        .arg(item.GetMaxDurability())
        .arg(item.GetQuantity())
        .arg(flagText);
}

// An item's bytes, each as two upper-case hexadecimal digits and a blank,
// so a narrow line can break between them.
inline QString rawBytesText(const ItemRecord& raw)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString text(3 * static_cast<qsizetype>(raw.size()), QLatin1Char(' '));
    for (std::size_t i = 0; i < raw.size(); ++i) {
        text[static_cast<qsizetype>(3 * i)] = QLatin1Char(Digits[raw[i] >> 4]);
        text[static_cast<qsizetype>(3 * i + 1)] = QLatin1Char(Digits[raw[i] & 0x0F]);
    }
    return text;
}

} // namespace quillet::ui
