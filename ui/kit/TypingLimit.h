#pragma once

class QLineEdit;

namespace quillet::ui {

// Limits what the user may type into the box to maxLength characters, while
// a value the program shows may be longer: a 16-bit field in a 3-character
// box still shows 65535. (QLineEdit's own limit would cut the shown value.)
void setTypingLimit(QLineEdit* box, int maxLength);

} // namespace quillet::ui
