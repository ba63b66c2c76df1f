#pragma once

#include <QString>

#include "BaseTypes.h"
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

} // namespace quillet::ui
