#include "capture/take_encoding.h"

#include "json/json.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>

namespace tarnwick::webview {

namespace {

void put_u32(std::string& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void put_u16(std::string& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<char>(value & 0xff);
    out[at + 1] = static_cast<char>(value >> 8);
}

}

EncodedTake encode_take(std::span<float const> samples, std::uint32_t rate)
{
    auto const frames = samples.size();
    auto const data = static_cast<std::uint32_t>(frames * 3);
    EncodedTake take;
    take.wav.assign(44 + frames * 3, '\0');
    std::string& wav = take.wav;
    wav.replace(0, 4, "RIFF");
    put_u32(wav, 4, 36 + data);
    wav.replace(8, 8, "WAVEfmt ");
    put_u32(wav, 16, 16);
    put_u16(wav, 20, 1);
    put_u16(wav, 22, 1);
    put_u32(wav, 24, rate);
    put_u32(wav, 28, rate * 3);
    put_u16(wav, 32, 3);
    put_u16(wav, 34, 24);
    wav.replace(36, 4, "data");
    put_u32(wav, 40, data);

    std::array<double, take_bars> bars {};
    std::size_t at = 44;
    for (std::size_t i = 0; i < frames; ++i) {
        double sample = samples[i];
        if (std::isnan(sample))
            sample = 0;
        sample = std::clamp(sample, -1.0, 1.0);
        // Halves round up, as the page's Math.round does.
        auto const value = static_cast<std::int32_t>(std::floor((sample < 0 ? sample * 8388608.0 : sample * 8388607.0) + 0.5));
        auto const bits = static_cast<std::uint32_t>(value);
        wav[at] = static_cast<char>(bits & 0xff);
        wav[at + 1] = static_cast<char>((bits >> 8) & 0xff);
        wav[at + 2] = static_cast<char>((bits >> 16) & 0xff);
        at += 3;
        auto const bar = std::min(take_bars - 1, static_cast<std::size_t>(std::floor(static_cast<double>(i) / static_cast<double>(frames) * take_bars)));
        bars[bar] = std::max(bars[bar], std::abs(sample));
    }
    for (std::size_t i = 0; i < take_bars; ++i)
        take.peaks[i] = static_cast<std::uint8_t>(std::floor(std::min(1.0, bars[i]) * 100 + 0.5));
    take.seconds = rate == 0 ? 0.0 : static_cast<double>(frames) / rate;
    return take;
}

std::string base64_text(std::string_view bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    // In pieces: EVP_EncodeBlock takes an int length.
    constexpr std::size_t piece = 3 * (1 << 20);
    std::size_t written = 0;
    for (std::size_t start = 0; start < bytes.size(); start += piece) {
        auto const length = std::min(piece, bytes.size() - start);
        written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
            reinterpret_cast<unsigned char const*>(bytes.data() + start), static_cast<int>(length)));
    }
    out.resize(written);
    return out;
}

std::string take_answer_json(EncodedTake const& take)
{
    json::Value peaks = json::Value::array();
    for (auto const peak : take.peaks)
        peaks.push(json::Value(static_cast<std::uint64_t>(peak)));
    json::Value head = json::Value::object();
    head.push("peaks", std::move(peaks));
    head.push("seconds", json::Value(take.seconds));
    std::string text = json::write(head);
    // The WAV's base64 needs no escaping; it is appended as it is rather
    // than copied through the writer.
    text.pop_back();
    text += ",\"wav\":\"";
    text += base64_text(take.wav);
    text += "\"}";
    return text;
}

}
