/*
 * Turns a field's text into a number or refuses it: Parse reads the trimmed text in the C locale
 * and drops anything that is not finite, ReadNumber and ReadWholeNumber then test the range (and,
 * for counts, wholeness), and every failure goes to Refuse, which shows one warning box through
 * the modal seam before the reader yields nothing.
 */
#include "platform/ui/NumberField.h"

#include "platform/ui/Modal.h"

#include <QLocale>
#include <cmath>

namespace ui {

namespace {

const QString kCaption = QStringLiteral("Not a Number");

// Seven significant digits, so the default float bounds read as -3.402823e+38 and 3.402823e+38 in
// the message rather than in full.
QString Shown(double v)
{
    return QLocale::c().toString(v, 'g', 7);
}

void Refuse(QWidget* owner, const QString& field, const QString& text, const QString& wanted)
{
    const QString typed = text.trimmed();
    // A blank or all-space entry gets its own sentence, since quoting an empty text would tell the
    // user nothing.
    const QString what = typed.isEmpty()
        ? QStringLiteral("No number was typed for %1.").arg(field)
        : QStringLiteral("%1: \"%2\" is not a number this field can take.").arg(field, typed);
    (void)MessageBox(owner, QStringLiteral("%1\n\nType %2. Nothing was changed.").arg(what, wanted), kCaption,
                     MB_OK | MB_ICONWARNING); // OK only
}

// The C locale's reading of the whole text; it refuses "nan" and "inf" below, not here.
std::optional<double> Parse(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v == 0.0 ? 0.0 : v; // "-0" is 0
}

} // namespace

std::optional<double> ReadNumber(QWidget* owner, const QString& field, const QString& text, NumberRange range)
{
    const std::optional<double> v = Parse(text);
    if (v && *v >= range.minimum && *v <= range.maximum)
        return v;
    Refuse(owner, field, text,
           QStringLiteral("a number from %1 to %2").arg(Shown(range.minimum), Shown(range.maximum)));
    return std::nullopt;
}

std::optional<std::int64_t> ReadWholeNumber(QWidget* owner, const QString& field, const QString& text,
                                            std::int64_t minimum, std::int64_t maximum)
{
    const std::optional<double> v = Parse(text);
    // The floor test lets "3.0" or "3e0" through as 3 but refuses "2.5"; the bounds are compared
    // as doubles.
    if (v && std::floor(*v) == *v && *v >= double(minimum) && *v <= double(maximum))
        return std::int64_t(*v);
    Refuse(owner, field, text, QStringLiteral("a whole number from %1 to %2").arg(minimum).arg(maximum));
    return std::nullopt;
}

} // namespace ui
