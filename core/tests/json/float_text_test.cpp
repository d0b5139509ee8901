/*
 * Compares two ways of converting between doubles and decimal text, the standard library's and the
 * C-library fallback, on random values and on chosen edge cases. Digits are compared as text and
 * parsed values bit by bit. Further tests run the conversions under a locale with a decimal comma
 * and settle which texts overflow, round or underflow.
 */
#include "json/float_text.h"

#include "test_support/environment.h"
#include "test_support/peers.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace tarnwick::json;

// Joins the digits and the exponent into one string so that a single comparison covers both. The
// length comes from count, so the buffer need not end in a null character.
std::string digits_text(float_text::Digits const& d)
{
    return std::string(d.digits, static_cast<std::size_t>(d.count)) + "e" + std::to_string(d.exponent);
}

// The front end's build has no <charconv> float conversions and uses the
// C-library fallbacks; they must give the same digits and values as the
// standard library on every kind of double.
TEST(JsonFloatText, FallbackDigitsMatchTheStandardLibrary)
{
    // A fixed seed gives the same bit patterns on each run, so a failure can be repeated.
    std::mt19937_64 random(20261221);
    // Random bit patterns include infinities and NaNs, which have no digits to compare; these and
    // zero are passed over.
    auto check = [](double value) {
        if (!std::isfinite(value) || value == 0)
            return;
        EXPECT_EQ(digits_text(float_text::shortest_digits_fallback(value)), digits_text(float_text::shortest_digits(value)))
            << "bits " << std::bit_cast<std::uint64_t>(value);
    };
    for (int i = 0; i < 20000; ++i)
        check(std::bit_cast<double>(random()));
    // Powers of two have a narrower gap below them.
    for (int exponent = -1074; exponent <= 1023; ++exponent)
        check(std::ldexp(1.0, exponent));
    // These are values with at most three decimals, such as 0.125, whose short digit strings
    // random bit patterns hardly ever produce.
    std::uniform_int_distribution<int> small(0, 1'000'000);
    for (int i = 0; i < 5000; ++i)
        check(small(random) / 1000.0);
    // The smallest subnormal, the largest finite double and the smallest normal double.
    check(5e-324);
    check(1.7976931348623157e308);
    check(2.2250738585072014e-308);
}

TEST(JsonFloatText, FallbackParseMatchesTheStandardLibrary)
{
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> length(1, 25);
    // The exponents reach past both ends of the double range, so the loop also meets texts that
    // overflow and texts that underflow to zero.
    std::uniform_int_distribution<int> exponent(-330, 310);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (random() & 1)
            text.push_back('-');
        // The first digit is 1 to 9, as JSON allows no leading zero before further digits.
        text.push_back(static_cast<char>('1' + digit(random) % 9));
        int digits = length(random);
        for (int d = 0; d < digits; ++d) {
            // The point goes in before the middle digit: with four digits after a leading 7 the
            // text looks like 712.34.
            if (d == digits / 2)
                text.push_back('.');
            text.push_back(static_cast<char>('0' + digit(random)));
        }
        if (text.back() == '.')
            text.push_back('0');
        text += "e" + std::to_string(exponent(random));
        double fast = 0;
        double fallback = 0;
        bool fast_ok = float_text::parse(text, fast);
        bool fallback_ok = float_text::parse_fallback(text, fallback);
        EXPECT_EQ(fast_ok, fallback_ok) << text;
        if (fast_ok && fallback_ok) {
            // Bits are compared rather than values because -0.0 == 0.0 would hide a lost sign
            // after underflow.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(fallback)) << text;
        }
    }
}

TEST(JsonFloatText, ParseIgnoresTheProcessLocale)
{
    char const* names[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" };
    // setlocale() returns a pointer to storage that later calls may overwrite, so the name is
    // copied before the locale is changed.
    std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    char const* comma_locale = nullptr;
    for (char const* name : names) {
        if (std::setlocale(LC_NUMERIC, name)) {
            comma_locale = name;
            break;
        }
    }
    // None installed: build one from the system's locale sources.
    tarnwick::testing::TempFolder locales;
    tarnwick::testing::ScopedEnvironment locale_path;
    if (!comma_locale) {
        std::string target = (locales.path() / "de_DE.UTF-8").string();
        std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
        // A non-zero status does not settle it, as localedef also reports warnings that way; if
        // the target exists it is tried, and setlocale() below decides.
        if (std::system(command.c_str()) == 0 || std::filesystem::exists(target)) {
            // The C library looks for locales under LOCPATH, so it must be set before the next
            // setlocale() call.
            locale_path.set("LOCPATH", locales.path().string());
            if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
                comma_locale = "de_DE.UTF-8";
        }
    }
    if (!comma_locale)
        TARNWICK_SKIP_WITHOUT_PEER() << "no locale with a decimal comma is available";
    // Without a comma really in force, the checks below would pass and prove nothing.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    double value = 0;
    EXPECT_TRUE(float_text::parse_fallback("3.25", value));
    EXPECT_EQ(value, 3.25) << comma_locale;
    EXPECT_EQ(digits_text(float_text::shortest_digits_fallback(0.1)), "1e-1") << comma_locale;
    std::string written;
    float_text::append_float(written, 1234.5);
    EXPECT_EQ(written, "1234.5");
    // The locale belongs to the whole process, so it is put back for the tests that run later.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(JsonFloatText, Overflow)
{
    struct Case {
        std::string_view text;
        bool ok;
        double value;
    };
    // The largest double is 1.7976931348623157e308; a text ending in 158 still rounds down to it,
    // while 159 rounds past it and is refused. An exponent beyond the range is fine when the
    // digits make up for it: 28 decimals with e330 come to 1e302. Underflow is no error: 1e-324 is
    // less than half the smallest subnormal and becomes 0, while -3e-324 is more than half and
    // rounds to -5e-324.
    Case const cases[] = {
        { "1e309", false, 0 },
        { "-1e309", false, 0 },
        { "1.7976931348623158e308", true, 1.7976931348623157e308 },
        { "1.7976931348623159e308", false, 0 },
        { "0.0000000000000000000000000001e330", true, 1e302 },
        { "100000000000000000000000000000e-330", true, 1e-301 },
        { "1e-324", true, 0.0 },
        { "-3e-324", true, -5e-324 },
    };
    for (auto const& c : cases) {
        for (auto parse : { float_text::parse, float_text::parse_fallback }) {
            // The odd starting value exposes a parse that reports success without storing a
            // result, which a 0 would hide in the underflow row.
            double value = 42;
            bool ok = parse(c.text, value);
            EXPECT_EQ(ok, c.ok) << c.text;
            if (ok && c.ok) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value)) << c.text;
            }
        }
    }
}

}
