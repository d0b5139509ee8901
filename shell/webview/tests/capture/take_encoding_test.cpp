#include "capture/take_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarnwick::webview {
namespace {

std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char const byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// The same cases as the page's encoder table: the two must write the same bytes.
TEST(TakeEncoding, HeaderFor24BitMonoAtTheRate)
{
    std::vector<float> const samples { 0, 0 };
    auto const take = encode_take(samples, 48000);
    EXPECT_EQ(hex(std::string_view(take.wav).substr(0, 44)),
        "52494646" "2a000000" "57415645" "666d7420" "10000000" "0100" "0100" "80bb0000" "80320200" "0300" "1800" "64617461" "06000000");
    EXPECT_EQ(take.wav.size(), 50u);
    EXPECT_DOUBLE_EQ(take.seconds, 2.0 / 48000);
}

TEST(TakeEncoding, SamplesClampedScaledAndRounded)
{
    struct Case {
        char const* name;
        float sample;
        char const* bytes;
    };
    Case const cases[] {
        { "silence", 0.0f, "000000" },
        { "exactly -1", -1.0f, "000080" },
        { "exactly 1", 1.0f, "ffff7f" },
        { "above 1 is clamped", 1.5f, "ffff7f" },
        { "below -1 is clamped", -7.0f, "000080" },
        { "one half rounds up", 0.5f, "000040" },
        { "minus one half", -0.5f, "0000c0" },
        { "the smallest step", static_cast<float>(1.0 / 8388607), "010000" },
        { "rounded to the nearest", static_cast<float>(0.6 / 8388607), "010000" },
        { "rounded down below a half", static_cast<float>(0.4 / 8388607), "000000" },
        { "a negative step", static_cast<float>(-1.0 / 8388608), "ffffff" },
        { "not a number is silence", std::numeric_limits<float>::quiet_NaN(), "000000" },
    };
    for (auto const& c : cases) {
        std::vector<float> const samples { c.sample };
        EXPECT_EQ(hex(std::string_view(encode_take(samples, 44100).wav).substr(44)), c.bytes) << c.name;
    }
}

TEST(TakeEncoding, SizesForAnyLength)
{
    for (std::size_t const frames : { 1u, 48u, 4097u }) {
        std::vector<float> const samples(frames);
        auto const take = encode_take(samples, 44100);
        auto const u32 = [&](std::size_t at) {
            std::uint32_t value = 0;
            for (int i = 3; i >= 0; --i)
                value = (value << 8) | static_cast<unsigned char>(take.wav[at + static_cast<std::size_t>(i)]);
            return value;
        };
        EXPECT_EQ(u32(4), 36 + frames * 3) << frames;
        EXPECT_EQ(u32(40), frames * 3) << frames;
        EXPECT_EQ(take.wav.size(), 44 + frames * 3) << frames;
    }
}

TEST(TakeEncoding, FortyEightPeaks)
{
    std::vector<float> one { 0.5f };
    auto peaks = encode_take(one, 48000).peaks;
    EXPECT_EQ(peaks[0], 50);
    for (std::size_t i = 1; i < take_bars; ++i)
        EXPECT_EQ(peaks[i], 0) << i;

    std::vector<float> ramp(96);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = i % 2 ? -static_cast<float>(i) / 100 : 0.0f;
    peaks = encode_take(ramp, 48000).peaks;
    for (std::size_t bar = 0; bar < take_bars; ++bar)
        EXPECT_EQ(peaks[bar], 2 * bar + 1) << bar;

    std::vector<float> loud { 3.0f, -3.0f };
    peaks = encode_take(loud, 48000).peaks;
    EXPECT_EQ(peaks[0], 100);
    EXPECT_EQ(peaks[24], 100);
}

TEST(TakeEncoding, AnswerCarriesTheWavAsBase64)
{
    std::vector<float> const samples { 1.0f };
    std::string const answer = take_answer_json(encode_take(samples, 8000));
    EXPECT_EQ(answer.substr(0, 10), "{\"peaks\":[");
    EXPECT_NE(answer.find("\"seconds\":0.000125,\"wav\":\"" + base64_text(encode_take(samples, 8000).wav) + "\"}"), std::string::npos);
    EXPECT_EQ(base64_text(""), "");
    EXPECT_EQ(base64_text("a"), "YQ==");
    EXPECT_EQ(base64_text("ab"), "YWI=");
    EXPECT_EQ(base64_text("abc"), "YWJj");
}

TEST(TakeEncoding, LevelStepsEveryThirtiethOfASecondInQuanta)
{
    // 48000 / 30 = 1600 samples: the 13th quantum of 128 (1664) ends the stretch.
    LevelSteps steps(48000);
    std::vector<float> samples(1664 * 2, 0.0f);
    samples[10] = -0.75f;
    samples[1664 + 5] = 0.25f;
    std::vector<float> levels;
    steps.feed(samples, [&](float level) { levels.push_back(level); });
    EXPECT_EQ(levels, (std::vector<float> { 0.75f, 0.25f }));
}

}
}
