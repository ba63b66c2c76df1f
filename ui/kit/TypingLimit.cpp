/*
 * Attaches a validator, owned by the box, that rejects any edit whose text would be longer than
 * the limit; with a limit of 3, typing a fourth character is refused.
 */
#include "TypingLimit.h"

#include <QLineEdit>
#include <QValidator>

namespace quillet::ui {

namespace {

class TypingLimit final : public QValidator {
public:
    TypingLimit(int maxLength, QObject* parent) : QValidator(parent), m_maxLength(maxLength) {}

    State validate(QString& input, int&) const override
    {
        // The cursor position is ignored and the text is never corrected, only accepted or refused
        // whole.
        return input.size() <= m_maxLength ? Acceptable : Invalid;
    }

private:
    int m_maxLength;
};

} // namespace

void setTypingLimit(QLineEdit* box, int maxLength)
{
    box->setValidator(new TypingLimit(maxLength, box));
}

} // namespace quillet::ui
