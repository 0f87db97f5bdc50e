// SPDX-License-Identifier: Apache-2.0
// pellumo-gen-sounds OUT
//
// Synthesises the game's ten sound effects into OUT/sounds/ and prints the
// length and level of each.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "synth.hpp"
#include "wav.hpp"

namespace fs = std::filesystem;
using namespace pellumo::sounds;

namespace {

// Warm, mostly low partials: soft and round.
const std::vector<Partial> kMellow = {{1, 1.0}, {2, 0.22, 6}, {3, 0.08, 10}};
// Odd partials give a hollow, clarinet-like tone for the sad phrases.
const std::vector<Partial> kHollow = {{1, 1.0}, {3, 0.22, 4}, {5, 0.07, 8}};
// Inharmonic partials of a struck bar: bells, chimes, the door bell.
const std::vector<Partial> kBar = {{1, 1.0}, {2.76, 0.35, 9}, {5.40, 0.12, 18}, {8.93, 0.05, 30}};

// A soft tick: a short high blip over a breath of filtered noise.
Track Click() {
    Track t(0.040);
    t.Voice(
        0.0, 0.040, [](double s) { return 1900.0 - 9000.0 * std::min(s, 0.06); },
        {{1, 1.0}, {2, 0.15, 200}}, {0.0006, 0.006, 0.004}, 1.0);
    t.Note(0.0, 0.040, 620.0, {{1, 1.0}}, {0.001, 0.009, 0.006}, 0.45);
    Noise n(11);
    Svf f1, f2;
    t.ForEach(0.0, 0.040, [&](double s) {
        const Envelope e{0.0005, 0.003, 0.004};
        return f2.Step(f1.Step(n.Next(), 3200.0, 0.8), 3200.0, 0.8) * e(s, 0.040) * 0.6;
    });
    return t;
}

// A two-tone toggle, up a fifth.
Track Switch() {
    Track t(0.17);
    const std::vector<Partial> tone = {{1, 1.0}, {2, 0.25, 20}, {3, 0.1, 30}};
    t.Note(0.000, 0.060, Midi(76), tone, {0.003, 0.030, 0.015}, 1.0);
    t.Note(0.070, 0.100, Midi(83), tone, {0.003, 0.035, 0.030}, 0.95);
    return t;
}

// A low, dull "nope": a falling sine with its top rolled off.
Track Bloop() {
    Track t(0.32);
    t.Voice(
        0.0, 0.32, [](double s) { return 120.0 + 150.0 * std::exp(-s / 0.07); },
        {{1, 1.0}, {2, 0.18, 12}}, {0.012, 0.11, 0.08}, 1.0);
    return t;
}

// A bright coin-like chime: a grace note and a ringing one a fourth above.
Track WinPoint() {
    Track t(0.42);
    t.Note(0.000, 0.070, Midi(83), kBar, {0.001, 0.05, 0.02}, 0.55);
    t.Note(0.055, 0.365, Midi(88), kBar, {0.001, 0.12, 0.08}, 1.0);
    t.Fm(0.055, 0.365, Midi(88), 3.5, 1.2, 0.04, {0.001, 0.08, 0.06}, 0.25);
    return t;
}

// A rising major arpeggio that lands on a chord, with sparkles over the tail.
Track WinGame() {
    Track t(1.65);
    const double notes[] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i) {
        const double at = 0.09 * i;
        const double len = 1.65 - at;
        t.Fm(at, len, Midi(notes[i]), 1.0, 1.8, 0.15, {0.004, 0.45, 0.25}, 0.32);
        t.Note(at, len, Midi(notes[i]), kMellow, {0.004, 0.55, 0.25}, 0.22);
    }
    t.Note(0.36, 1.29, Midi(60), kMellow, {0.02, 0.6, 0.3}, 0.25);
    Noise pick(29);
    for (int i = 0; i < 16; ++i) {
        const double at = 0.38 + 0.065 * i + 0.03 * pick.Next();
        const double hz = 2600.0 + 1700.0 * (pick.Next() + 1.0);
        const double gain = 0.16 * (1.0 - 0.05 * i);
        t.Note(at, 0.12, hz, {{1, 1.0}, {2.76, 0.08, 60}}, {0.001, 0.03, 0.03}, gain);
    }
    return t;
}

// A descending phrase in A minor for a lost board.
Track End() {
    Track t(0.92);
    const double notes[] = {76, 74, 72, 69};
    const double at[] = {0.0, 0.17, 0.34, 0.51};
    for (int i = 0; i < 4; ++i) {
        const double len = i < 3 ? 0.19 : 0.41;
        const double hz = Midi(notes[i]);
        t.Voice(
            at[i], len,
            [hz, i](double s) {
                return hz * (1.0 + (i == 3 ? 0.006 * std::sin(kTau * 5.0 * s) : 0.0));
            },
            kHollow, {0.015, i < 3 ? 0.25 : 0.35, i < 3 ? 0.05 : 0.2}, 0.8);
    }
    return t;
}

// A short brass call: three pick-ups and a held chord.
Track Fanfare() {
    Track t(1.30);
    std::vector<Partial> brass;
    for (int k = 1; k <= 12; ++k) brass.push_back({static_cast<double>(k), 1.0 / k, 1.5 * k});
    auto horn = [&](double at, double len, double note, double gain) {
        const double hz = Midi(note);
        // Brass starts a little flat and its vibrato comes in late.
        t.Voice(
            at, len,
            [hz](double s) {
                const double scoop = 1.0 - 0.015 * std::exp(-s / 0.02);
                const double vib = 1.0 + 0.005 * std::min(1.0, s / 0.3) * std::sin(kTau * 5.5 * s);
                return hz * scoop * vib;
            },
            brass, {0.022, len > 0.5 ? 1.2 : 0.0, len > 0.5 ? 0.12 : 0.04}, gain);
    };
    for (int i = 0; i < 3; ++i) {
        horn(0.14 * i, 0.12, 67, 0.5);
        horn(0.14 * i, 0.12, 64, 0.32);
    }
    horn(0.42, 0.88, 72, 0.5);
    horn(0.42, 0.88, 67, 0.34);
    horn(0.42, 0.88, 64, 0.3);
    horn(0.42, 0.88, 48, 0.28);
    // Soften the buzz of the upper harmonics.
    Svf f;
    for (double& s : t.samples()) {
        f.Step(s, 3200.0, 1.2);
        s = f.low();
    }
    return t;
}

// The door bell: a major third down, each note left to ring.
Track DingDong() {
    Track t(0.95);
    t.Note(0.00, 0.95, Midi(76), kBar, {0.002, 0.30, 0.15}, 1.0);
    t.Note(0.32, 0.63, Midi(72), kBar, {0.002, 0.34, 0.15}, 1.0);
    return t;
}

// A whoosh of rising filtered noise that ends in a pop.
Track Whoosh() {
    Track t(0.52);
    Noise n(7);
    Svf f1, f2;
    const double sweep = 0.40;
    t.ForEach(0.0, sweep, [&](double s) {
        const double x = s / sweep;
        const double cutoff = 300.0 * std::pow(14.0, x);
        const double swell = std::pow(std::sin(std::numbers::pi * x), 2.0);
        // Two band-pass stages, so it is air moving and not hiss.
        return f2.Step(f1.Step(n.Next(), cutoff, 0.5), cutoff, 0.5) * swell * 0.8;
    });
    t.Voice(
        0.38, 0.12, [](double s) { return 170.0 + 800.0 * std::exp(-s / 0.012); },
        {{1, 1.0}, {2, 0.3, 40}}, {0.0015, 0.03, 0.03}, 1.0);
    Noise crack(13);
    t.ForEach(0.38, 0.015, [&](double s) { return crack.Next() * std::exp(-s / 0.003) * 0.35; });
    return t;
}

// Two gentle notes falling a minor third, the second sagging a little: oh well.
Track GaveUp() {
    Track t(0.72);
    t.Note(0.00, 0.26, Midi(70), kMellow, {0.035, 0.0, 0.08}, 0.8);
    t.Voice(
        0.24, 0.48,
        [](double s) {
            return Midi(67) * (1.0 - 0.02 * std::min(1.0, s / 0.48)) *
                   (1.0 + 0.004 * std::sin(kTau * 4.5 * s));
        },
        kMellow, {0.04, 0.3, 0.22}, 0.8);
    return t;
}

struct Effect {
    const char* file;
    std::function<Track()> make;
};

// Fades the ends, scales the peak to -3 dBFS and rounds to 16 bits.
std::vector<int16_t> Master(Track& t) {
    std::vector<double>& s = t.samples();
    const size_t fade = std::min<size_t>(s.size() / 4, kRate / 500);
    for (size_t i = 0; i < fade; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(fade);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
    double peak = 0.0;
    for (double v : s) peak = std::max(peak, std::abs(v));
    const double target = std::pow(10.0, -3.0 / 20.0) * 32767.0;
    const double gain = peak > 0 ? target / peak : 0.0;
    std::vector<int16_t> out(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        out[i] = static_cast<int16_t>(std::lround(std::clamp(s[i] * gain, -32767.0, 32767.0)));
    }
    return out;
}

double Dbfs(double v) {
    return v > 0 ? 20.0 * std::log10(v / 32768.0) : -120.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellumo-gen-sounds OUT_DIR\n");
        return 2;
    }
    const fs::path dir = fs::path(argv[1]) / "sounds";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "pellumo-gen-sounds: cannot create %s: %s\n", dir.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    const std::vector<Effect> effects = {
        {"click2.wav", Click},        {"switch3.wav", Switch},
        {"bloop5.wav", Bloop},        {"winpoint.wav", WinPoint},
        {"wingame.wav", WinGame},     {"end.wav", End},
        {"fanfare.wav", Fanfare},     {"ding_dong.wav", DingDong},
        {"rangzidanfei.wav", Whoosh}, {"Qoz_End_Have_Pair.wav", GaveUp},
    };
    for (const Effect& e : effects) {
        Track t = e.make();
        const std::vector<int16_t> pcm = Master(t);
        const fs::path file = dir / e.file;
        if (!WriteWav(file.string(), pcm, kRate)) {
            std::fprintf(stderr, "pellumo-gen-sounds: cannot write %s\n", file.string().c_str());
            return 1;
        }
        double peak = 0.0;
        double energy = 0.0;
        for (int16_t v : pcm) {
            peak = std::max(peak, std::abs(static_cast<double>(v)));
            energy += static_cast<double>(v) * v;
        }
        const double rms = pcm.empty() ? 0.0 : std::sqrt(energy / static_cast<double>(pcm.size()));
        std::printf("%-22s %6.3f s  peak %5.1f dBFS  rms %5.1f dBFS\n", e.file, t.seconds(),
                    Dbfs(peak), Dbfs(rms));
    }
    return 0;
}
