#include "synth_dsp.h"

namespace Synth {

namespace {

void WriteLe(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

} // namespace

void Filter(Buffer& buffer, Biquad::Type type, double hz, double q) {
    Biquad filter(type, hz, q);
    for (float& s : buffer) {
        s = static_cast<float>(filter.Process(s));
    }
}

void AddRoom(Buffer& buffer, double wet, double size, double feedback) {
    Room room(size);
    for (float& s : buffer) {
        s = static_cast<float>(s + wet * room.Process(s, feedback));
    }
}

// Rises as a half cosine over `attack` seconds, then decays exponentially with time constant
// `decay`: the shape of a struck or plucked sound, starting from silence so it never clicks.
double Strike(double t, double attack, double decay) {
    if (t < 0.0) {
        return 0.0;
    }
    if (t < attack) {
        return 0.5 - 0.5 * std::cos(kPi * t / attack);
    }
    return std::exp(-(t - attack) / decay);
}

// Rises over `attack`, holds, and falls over `release` to end at `length`.
double Gate(double t, double length, double attack, double release) {
    if (t < 0.0 || t > length) {
        return 0.0;
    }
    double up = t < attack ? 0.5 - 0.5 * std::cos(kPi * t / attack) : 1.0;
    double left = length - t;
    double down = left < release ? 0.5 - 0.5 * std::cos(kPi * left / release) : 1.0;
    return up * down;
}

void SoftClip(Buffer& buffer, double drive) {
    double norm = std::tanh(drive);
    for (float& s : buffer) {
        s = static_cast<float>(std::tanh(s * drive) / norm);
    }
}

double Peak(const Buffer& buffer) {
    double peak = 0.0;
    for (float s : buffer) {
        peak = std::max(peak, static_cast<double>(std::abs(s)));
    }
    return peak;
}

double Rms(const Buffer& buffer) {
    double sum = 0.0;
    for (float s : buffer) {
        sum += static_cast<double>(s) * s;
    }
    return buffer.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(buffer.size()));
}

void Normalize(Buffer& buffer, double peakDb) {
    double peak = Peak(buffer);
    if (peak <= 0.0) {
        return;
    }
    double gain = DbToGain(peakDb) / peak;
    for (float& s : buffer) {
        s = static_cast<float>(s * gain);
    }
}

// Removes any offset (the rumble's brown noise drifts) so the sound starts and ends at rest.
void RemoveDc(Buffer& buffer) {
    Filter(buffer, Biquad::Type::HighPass, 25.0, 0.6);
}

// Fades the first and last moments to exact silence: no click when a sound starts or ends.
void FadeEdges(Buffer& buffer, double inSeconds, double outSeconds) {
    int in = std::min<int>(Samples(inSeconds), static_cast<int>(buffer.size()));
    int out = std::min<int>(Samples(outSeconds), static_cast<int>(buffer.size()));
    for (int i = 0; i < in; ++i) {
        buffer[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / in));
    }
    for (int i = 0; i < out; ++i) {
        buffer[buffer.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / out));
    }
}

// Cuts the silent end of a decaying sound (below -60 dB of its peak), keeping a short fade.
void TrimTail(Buffer& buffer, double fadeSeconds) {
    double floor = Peak(buffer) * DbToGain(-60.0);
    size_t end = buffer.size();
    while (end > 0 && std::abs(buffer[end - 1]) < floor) {
        --end;
    }
    end = std::min(buffer.size(), end + static_cast<size_t>(Samples(fadeSeconds)));
    buffer.resize(end);
    FadeEdges(buffer, 0.0, fadeSeconds);
}

// Interleaves `channels` (one buffer each, all the same length) into a 16-bit PCM WAV.
bool WriteWav(const std::filesystem::path& path, const std::vector<Buffer>& channels) {
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    const auto count = static_cast<std::uint32_t>(channels.size());
    const size_t frames = channels.front().size();
    auto dataBytes = static_cast<std::uint32_t>(frames * 2 * count);
    out.write("RIFF", 4);
    WriteLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    WriteLe(out, 16, 4);
    WriteLe(out, 1, 2); // PCM
    WriteLe(out, count, 2);
    WriteLe(out, kRate, 4);
    WriteLe(out, kRate * 2 * count, 4);
    WriteLe(out, 2 * count, 2);
    WriteLe(out, 16, 2);
    out.write("data", 4);
    WriteLe(out, dataBytes, 4);
    // Triangular dither: quiet fades decay into soft noise instead of a gritty staircase.
    Random dither(7);
    for (size_t i = 0; i < frames; ++i) {
        for (const Buffer& channel : channels) {
            double s = channel[i] * 32767.0;
            // Exact silence stays exact, so the ends of every file are true zeros.
            if (channel[i] != 0.0f) {
                s += (dither.Unit() - dither.Unit());
            }
            auto value = static_cast<std::int16_t>(std::clamp(std::lround(s), -32767L, 32767L));
            WriteLe(out, static_cast<std::uint16_t>(value), 2);
        }
    }
    return static_cast<bool>(out);
}

} // namespace Synth
