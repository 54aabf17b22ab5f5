// What a number field takes: finite numbers in range, the C way; everything else is refused with
// one message that names the field.
#include "platform/ui/NumberField.h"
#include "platform/ui/ScriptedResponder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Each case gets its own ScriptedResponder, made before the read, so the messages checked are only
// those shown for that text.
TEST(NumberField, TakesFiniteNumbersInRangeAndRefusesTheRestNamingTheField)
{
    struct Case {
        const char* text;
        // Refused texts also expect exactly one message, whose caption is checked below.
        std::optional<double> taken; // nothing: refused with a message
    };
    const Case cases[] = {
        { "1.5", 1.5 }, { "  -2 ", -2.0 }, { "3e2", 300.0 }, { "-0", 0.0 }, { "0", 0.0 },
        { "3.4e38", 3.4e38 }, { "-3.4e38", -3.4e38 },
        { "abc", std::nullopt }, { "", std::nullopt }, { "   ", std::nullopt }, { "1e40", std::nullopt },
        { "-1e40", std::nullopt }, { "nan", std::nullopt }, { "NaN", std::nullopt }, { "inf", std::nullopt },
        { "-inf", std::nullopt }, { "2x", std::nullopt }, { "1,5", std::nullopt }, { "0x10", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ui::ScriptedResponder responder;
        const std::optional<double> v = ui::ReadNumber(nullptr, QStringLiteral("Y"), QString::fromLatin1(c.text));
        ASSERT_EQ(v.has_value(), c.taken.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.taken);
            // A text of "-0" must come back as positive zero, which EXPECT_EQ alone would not tell
            // apart.
            if (*c.taken == 0.0)
                EXPECT_FALSE(std::signbit(*v)) << "no negative zero";
            EXPECT_TRUE(responder.messages.empty());
        } else {
            ASSERT_EQ(responder.messages.size(), 1u);
            // Either wording passes, as long as the field name appears as "Y: " at the start or as
            // "for Y.".
            EXPECT_TRUE(responder.messages[0].text.startsWith(QStringLiteral("Y: "))
                        || responder.messages[0].text.contains(QStringLiteral("for Y.")))
                << responder.messages[0].text.toStdString();
            EXPECT_EQ(responder.messages[0].caption, QStringLiteral("Not a Number"));
        }
    }
}

// The range 1 to 3 is inclusive. "2.0" counts as 2, while "1.5" is not whole and "-0" is below 1,
// so both are refused.
TEST(NumberField, WholeNumbersMustCountWithinTheRange)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> taken;
    };
    const Case cases[] = {
        { "1", 1 }, { "3", 3 }, { " 2 ", 2 }, { "2.0", 2 }, { "0", std::nullopt }, { "4", std::nullopt },
        { "1.5", std::nullopt }, { "-0", std::nullopt }, { "abc", std::nullopt }, { "", std::nullopt },
        { "1e40", std::nullopt }, { "nan", std::nullopt }, { "inf", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ui::ScriptedResponder responder;
        const std::optional<std::int64_t> v =
            ui::ReadWholeNumber(nullptr, QStringLiteral("Count"), QString::fromLatin1(c.text), 1, 3);
        EXPECT_EQ(v, c.taken);
        // A message appears exactly when the text is refused, and its wording states the range.
        EXPECT_EQ(responder.messages.size(), c.taken ? 0u : 1u);
        if (!responder.messages.empty())
            EXPECT_TRUE(responder.messages[0].text.contains(QStringLiteral("from 1 to 3")));
    }
}

} // namespace
