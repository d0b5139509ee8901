#include "export/ffmpeg_output.h"

#include "export/export_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

TEST(ProgressFraction, lines_of_a_three_second_film)
{
    struct Case {
        std::string name;
        std::string line;
        std::optional<double> expected;
    };
    std::vector<Case> cases {
        { "milliseconds name carries microseconds", "out_time_ms=1500000", 0.5 },
        { "microseconds name", "out_time_us=750000", 0.25 },
        { "start", "out_time_us=0", 0.0 },
        { "exactly the end", "out_time_us=3000000", 1.0 },
        { "past the end is lowered to 1", "out_time_us=9000000", 1.0 },
        { "negative before the first frame is raised to 0", "out_time_us=-23220", 0.0 },
        { "white space around the number", "out_time_us=  1500000 \t", 0.5 },
        { "plus sign", "out_time_us=+1500000", 0.5 },
        { "decimal fraction", "out_time_us=1500000.0", 0.5 },
        { "exponent", "out_time_us=1.5e6", 0.5 },
        { "huge value", "out_time_us=1e400", 1.0 },
        { "value too small to hold", "out_time_us=1e-400", 0.0 },
        { "two signs", "out_time_us=+-5", std::nullopt },
        { "not available yet", "out_time_us=N/A", std::nullopt },
        { "not a number at all", "out_time_us=nan", std::nullopt },
        { "trailing garbage", "out_time_us=15x", std::nullopt },
        { "empty value", "out_time_us=", std::nullopt },
        { "the clock form is not read", "out_time=00:00:01.500000", std::nullopt },
        { "letter case is exact", "OUT_TIME_US=1500000", std::nullopt },
        { "other keys", "progress=continue", std::nullopt },
        { "leading space before the key", " out_time_us=1500000", std::nullopt },
        { "empty line", "", std::nullopt },
    };
    for (auto const& c : cases) {
        auto fraction = progress_fraction(c.line, 3.0);
        EXPECT_EQ(fraction.has_value(), c.expected.has_value()) << c.name;
        if (fraction && c.expected) {
            EXPECT_DOUBLE_EQ(*fraction, *c.expected) << c.name;
        }
    }
}

TEST(StderrTail, last_four_lines_joined_with_spaces)
{
    struct Case {
        std::string name;
        std::string text;
        std::string expected;
    };
    std::vector<Case> cases {
        { "empty", "", "" },
        { "one line without break", "boom", "boom" },
        { "final break starts no line", "boom\n", "boom" },
        { "six lines keep the last four", "1\n2\n3\n4\n5\n6\n", "3 4 5 6" },
        { "carriage returns dropped", "a\r\nb\r\n", "a b" },
        { "blank lines count", "x\n\n\ny\n\n", "  y " },
        { "lone break is one blank line", "\n", "" },
        { "not UTF-8 counts as empty", "bad \xff byte\n", "" },
        { "UTF-8 kept", "Fehler: Datei fehlt – ü\n", "Fehler: Datei fehlt – ü" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(stderr_tail(c.text), c.expected) << c.name;
}

TEST(ExitCodeDetail, decimal_or_crash_code_in_hexadecimal)
{
    struct Case {
        std::uint32_t code;
        std::string expected;
    };
    std::vector<Case> cases {
        { 1, "exit code: 1" },
        { 255, "exit code: 255" },
        { 0x7fffffffu, "exit code: 2147483647" },
        { 0xc0000005u, "exit code: 0xc0000005" },
        { 0x80000000u, "exit code: 0x80000000" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(exit_code_detail(c.code), c.expected) << c.code;
}

TEST(LineSplitter, lines_split_across_pieces)
{
    struct Case {
        std::string name;
        std::vector<std::string> pieces;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases {
        { "whole lines", { "a=1\nb=2\n" }, { "a=1", "b=2" } },
        { "line cut in the middle", { "out_ti", "me_us=5\npro", "gress=end\n" }, { "out_time_us=5", "progress=end" } },
        { "CR LF cut between CR and LF", { "a=1\r", "\nb=2\r\n" }, { "a=1", "b=2" } },
        { "last line without a break", { "a=1\nb=2" }, { "a=1", "b=2" } },
        { "empty lines kept", { "\n\n" }, { "", "" } },
        { "one byte at a time", { "x", "=", "1", "\n", "y" }, { "x=1", "y" } },
    };
    for (auto const& c : cases) {
        std::vector<std::string> lines;
        LineSplitter splitter([&](std::string_view line) { lines.emplace_back(line); });
        for (auto const& piece : c.pieces)
            splitter.feed(piece);
        splitter.finish();
        EXPECT_EQ(lines, c.expected) << c.name;
    }
}

TEST(ExportError, messages)
{
    struct Case {
        std::string name;
        ExportError error;
        std::string expected;
    };
    std::vector<Case> cases {
        { "ffmpeg missing", ExportError::ffmpeg_missing(),
            "exporting needs ffmpeg, which was not found. Install it with your distribution's package manager "
            "(`sudo apt install ffmpeg` on Debian and Ubuntu, `sudo pacman -S ffmpeg` on Arch) and export again" },
        { "empty timeline", ExportError::empty_timeline(), "the timeline is empty, so there is nothing to export" },
        { "core error keeps its own text", ExportError::core(CoreError::io("disk on fire")), "disk on fire" },
        { "ffmpeg failed", ExportError::ffmpeg_failed("exit code: 1"),
            "ffmpeg could not export the timeline: exit code: 1" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.error.message(), c.expected) << c.name;
    EXPECT_EQ(ExportError::ffmpeg_missing().index(), 0u);
    EXPECT_EQ(ExportError::empty_timeline().index(), 1u);
    EXPECT_EQ(ExportError::core(CoreError::io("x")).index(), 2u);
    EXPECT_EQ(ExportError::ffmpeg_failed("x").index(), 3u);
}

}
}
