// SPDX-License-Identifier: Apache-2.0
// A tiny additive/FM synthesiser for the game's sound effects.
//
// Everything is computed in double precision from fixed inputs and a fixed
// noise seed, so every build writes the very same samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace pellumo::sounds {

constexpr uint32_t kRate = 44100;
constexpr double kTau = 2.0 * std::numbers::pi;

inline double Midi(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Raised-cosine attack and release around an exponential decay; tau 0 holds.
struct Envelope {
    double attack = 0.005;
    double tau = 0.0;
    double release = 0.02;

    double operator()(double t, double duration) const {
        if (t < 0 || t >= duration) return 0.0;
        double v = 1.0;
        if (t < attack) v = 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack);
        if (tau > 0 && t > attack) v *= std::exp(-(t - attack) / tau);
        const double r0 = duration - release;
        if (release > 0 && t > r0) v *= 0.5 + 0.5 * std::cos(std::numbers::pi * (t - r0) / release);
        return v;
    }
};

struct Partial {
    double ratio;  // of the fundamental
    double amp;
    double damping = 0.0;  // extra decay per second, so upper partials die first
};

// Deterministic white noise in -1..1.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed != 0 ? seed : 1) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483647.5 - 1.0;
    }

  private:
    uint32_t state_;
};

// Chamberlin state-variable filter; fine for the mid-range cut-offs used here.
class Svf {
  public:
    // Returns the band-pass output; low() holds the low-pass one.
    double Step(double in, double cutoff, double damping) {
        const double f = 2.0 * std::sin(std::numbers::pi * std::min(cutoff, kRate / 6.0) / kRate);
        low_ += f * band_;
        const double high = in - low_ - damping * band_;
        band_ += f * high;
        return band_;
    }
    double low() const { return low_; }

  private:
    double low_ = 0.0;
    double band_ = 0.0;
};

class Track {
  public:
    explicit Track(double seconds)
        : samples_(static_cast<size_t>(std::lround(seconds * kRate)), 0.0) {}

    std::vector<double>& samples() { return samples_; }
    size_t size() const { return samples_.size(); }
    double seconds() const { return static_cast<double>(samples_.size()) / kRate; }

    // One note of summed partials; freq(t) may glide, t counted from the note's start.
    template <class Freq>
    void Voice(double start, double duration, Freq freq, const std::vector<Partial>& partials,
               const Envelope& env, double gain) {
        std::vector<double> phase(partials.size(), 0.0);
        ForEach(start, duration, [&](double t) {
            const double f = freq(t);
            const double e = env(t, duration) * gain;
            double v = 0.0;
            for (size_t k = 0; k < partials.size(); ++k) {
                const Partial& p = partials[k];
                const double fk = f * p.ratio;
                phase[k] += kTau * fk / kRate;
                if (fk >= kRate * 0.45) continue;
                v += p.amp * std::exp(-p.damping * t) * std::sin(phase[k]);
            }
            return v * e;
        });
    }

    void Note(double start, double duration, double hz, const std::vector<Partial>& partials,
              const Envelope& env, double gain) {
        Voice(
            start, duration, [hz](double) { return hz; }, partials, env, gain);
    }

    // Two-operator FM: a bell or electric-piano colour whose brightness fades.
    void Fm(double start, double duration, double hz, double ratio, double index, double index_tau,
            const Envelope& env, double gain) {
        double pc = 0.0;
        double pm = 0.0;
        ForEach(start, duration, [&](double t) {
            pm += kTau * hz * ratio / kRate;
            pc += kTau * hz / kRate;
            const double i = index * std::exp(-t / index_tau);
            return std::sin(pc + i * std::sin(pm)) * env(t, duration) * gain;
        });
    }

    // Sample-by-sample generator fn(t) added from `start` for `duration` seconds.
    template <class Fn>
    void ForEach(double start, double duration, Fn fn) {
        const auto first = static_cast<size_t>(std::lround(start * kRate));
        const auto count = static_cast<size_t>(std::lround(duration * kRate));
        for (size_t i = 0; i < count && first + i < samples_.size(); ++i) {
            samples_[first + i] += fn(static_cast<double>(i) / kRate);
        }
    }

  private:
    std::vector<double> samples_;
};

}  // namespace pellumo::sounds
