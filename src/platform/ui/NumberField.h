// What a field that takes a number accepts: a finite number in the field's range, written the C
// way ("1.5", "-2", "3e2"), blanks around it allowed. Anything else ("abc", "", "nan", "inf",
// "1e40" where a float is meant, "2x") is refused with a message naming the field, through the
// modal seam, and the caller changes nothing. "-0" is 0.
#pragma once

#include <QString>
#include <cfloat>
#include <cstdint>
#include <optional>

class QWidget;

namespace ui {

struct NumberRange {
    double minimum = -double(FLT_MAX);
    double maximum = double(FLT_MAX);
};

// The range of a 32-bit float: what a coordinate or a material value can hold.
inline constexpr NumberRange kFloatRange{};

// The number `text` holds, or nothing when it holds none in `range` (after a message box owned by
// `owner` that names `field`, e.g. "X").
std::optional<double> ReadNumber(QWidget* owner, const QString& field, const QString& text,
                                 NumberRange range = kFloatRange);
// The same for a field that counts: the text must be a whole number from `minimum` to `maximum`.
std::optional<std::int64_t> ReadWholeNumber(QWidget* owner, const QString& field, const QString& text,
                                            std::int64_t minimum, std::int64_t maximum);

} // namespace ui
