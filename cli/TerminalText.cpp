/*
 * Turns text and raw file-name bytes into printable strings. escapeControls replaces each control
 * code point with \xNN. fileNameText walks the bytes as UTF-8 with utf8Length: each valid sequence
 * is decoded and passed through escapeControls, and each byte that starts no valid sequence is
 * written as \xNN alone.
 */
#include "TerminalText.h"

namespace quillet::cli {

namespace {

// The value is zero-padded to two lowercase hex digits: 0x1B becomes "\x1b", 0x07 becomes "\x07".
QString hexEscape(unsigned value) { return QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0')); }

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The length of the valid UTF-8 sequence at `at`, or 0 when its bytes form
// none (a stray continuation, an overlong form, a surrogate, a cut sequence).
qsizetype utf8Length(const QByteArray& bytes, qsizetype at)
{
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(at);
    qsizetype length = 0;
    // These bounds limit the first continuation byte. Lead E0 raises the floor to A0 to refuse
    // overlong forms, ED caps it at 9F to refuse surrogates, F0 raises it to 90, and F4 caps it at
    // 8F. E0 80 80 fails because 80 is below A0. Leads C0, C1 and F5 and above fall into the final
    // else.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes counts as invalid rather than being read past the
    // end.
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const unsigned char next = byteAt(at + i);
        if (next < low || next > high)
            return 0;
        // Only the first continuation byte has the narrowed range; every later one must lie in
        // 80–BF.
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

} // namespace

QString escapeControls(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // The loop walks UTF-16 units. Surrogate halves are at least 0xD800, so isControl never marks
    // them.
    for (const QChar c : text) {
        if (isControl(c.unicode()))
            out += hexEscape(c.unicode());
        else
            out += c;
    }
    return out;
}

QString fileNameText(const QByteArray& name)
{
    QString out;
    for (qsizetype at = 0; at < name.size();) {
        // Each valid sequence is decoded alone, so a control character inside it is still escaped.
        // An invalid byte such as 0xFF prints as "\xff", and decoding resumes at the next byte.
        if (const qsizetype length = utf8Length(name, at)) {
            out += escapeControls(QString::fromUtf8(name.constData() + at, length));
            at += length;
        } else {
            out += hexEscape(static_cast<unsigned char>(name[at]));
            ++at;
        }
    }
    return out;
}

} // namespace quillet::cli
