#pragma once

// A take as the page's own capture makes it, for the window's native
// capture: 24-bit mono PCM WAV at the rate the source runs at, its length,
// and 48 peaks of 0 to 100; and the meter's level steps. Same bytes as the
// page's encoder, so the page cannot tell the two apart.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tarnwick::webview {

constexpr std::size_t take_bars = 48;

struct EncodedTake {
    std::string wav;
    double seconds { 0.0 };
    std::array<std::uint8_t, take_bars> peaks {};
};

// Samples clamped to -1..1 (not-a-number is silence), scaled by 0x800000
// below zero and 0x7FFFFF otherwise, rounded, least significant byte first.
[[nodiscard]] EncodedTake encode_take(std::span<float const> samples, std::uint32_t rate);

// Standard base64 with "=" padding.
[[nodiscard]] std::string base64_text(std::string_view bytes);

// The answer of a stop: {"peaks":[…],"seconds":…,"wav":"<base64>"}.
[[nodiscard]] std::string take_answer_json(EncodedTake const& take);

// The loudest absolute sample of each stretch of rate / 30 samples, counted
// in render quanta of 128 as the page's worklet does.
class LevelSteps {
public:
    explicit LevelSteps(std::uint32_t rate)
        : m_stretch(static_cast<double>(rate) / 30.0)
    {
    }
    // Calls `report(level)` for every stretch that ends inside `samples`.
    template<typename Report>
    void feed(std::span<float const> samples, Report&& report)
    {
        for (float const sample : samples) {
            float const loud = sample < 0 ? -sample : sample;
            if (loud > m_peak)
                m_peak = loud;
            if (++m_in_quantum < 128)
                continue;
            m_in_quantum = 0;
            m_since += 128;
            if (static_cast<double>(m_since) < m_stretch)
                continue;
            report(m_peak);
            m_peak = 0;
            m_since = 0;
        }
    }

private:
    double m_stretch;
    float m_peak { 0 };
    std::uint32_t m_in_quantum { 0 };
    std::uint64_t m_since { 0 };
};

}
