/*
 * Turns the text of line edits into numbers. Each parser first checks the text against an anchored
 * pattern and only then converts it. The box wrappers report a refused text in a stop message and
 * return nothing; showStoredAgain puts the stored text back.
 */
#include "NumberText.h"

#include <cmath>

#include <QLineEdit>
#include <QRegularExpression>

#include "Dialogs.h"

namespace quillet::ui {

std::optional<std::int32_t> parseWholeNumber(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Sign and digits alone can exceed the 32-bit range: "2147483648" converts but is refused
    // here.
    if (!ok || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::uint32_t> parseUnsignedModulo(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text can match the pattern and still be too large for a double, such as "1e400"; that is
    // refused.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // fmod is exact, so even a huge value keeps its true low 32 bits.
    double low = std::fmod(std::trunc(value), 4294967296.0);
    if (low < 0)
        low += 4294967296.0;
    return static_cast<std::uint32_t>(low);
}

namespace {

void reject(QLineEdit* box, const char* kind)
{
    showMessage(box, QString::fromLatin1(ApplicationTitle),
                QStringLiteral("'%1' is not a valid %2 value.").arg(box->text(), QLatin1String(kind)), MessageIcon::Stop);
}

} // namespace

std::optional<std::int32_t> wholeNumberIn(QLineEdit* box)
{
    const auto value = parseWholeNumber(box->text());
    if (!value)
        reject(box, "integer");
    return value;
}

std::optional<std::uint32_t> floatingNumberIn(QLineEdit* box)
{
    const auto value = parseUnsignedModulo(box->text());
    if (!value)
        reject(box, "floating point");
    return value;
}

void showStoredAgain(QLineEdit* box, const QString& stored)
{
    box->setText(stored);
    box->selectAll();
    box->setFocus(Qt::OtherFocusReason);
}

} // namespace quillet::ui
