#pragma once

#include <cstdint>
#include <optional>

#include <QString>

class QLineEdit;

namespace quillet::ui {

// An optional sign and decimal digits, within the signed 32-bit range.
std::optional<std::int32_t> parseWholeNumber(const QString& text);

// A decimal number with an optional fraction and exponent, truncated toward
// zero and reduced modulo 2^32 (so -1 gives 4294967295).
std::optional<std::uint32_t> parseUnsignedModulo(const QString& text);

// The box's text as a number. A text that is not one is reported with the
// stop icon and the application title, and gives nothing: the handler stops.
std::optional<std::int32_t> wholeNumberIn(QLineEdit* box);
std::optional<std::uint32_t> floatingNumberIn(QLineEdit* box);

// After a refused text: the box shows the stored value again, selected and
// with the focus, so the next keystroke types over it and leaving it
// unchanged applies nothing (the refusal is not shown a second time).
void showStoredAgain(QLineEdit* box, const QString& stored);

} // namespace quillet::ui
