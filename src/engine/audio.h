// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pellumo::engine {

// One audio source: clips loaded by name, played once at a volume scale,
// overlapping freely. The source volume scales everything.
class Audio {
  public:
    virtual ~Audio() = default;
    virtual bool LoadClip(const std::string& name, const std::string& path) = 0;
    virtual void PlayOnce(const std::string& name, float volumeScale) = 0;
    virtual void SetSourceVolume(float volume) = 0;
    virtual float SourceVolume() const = 0;
};

// Plays nothing and remembers what it was asked to play: the headless
// platform's audio, and the desktop's when there is no sound device.
class RecordingAudio : public Audio {
  public:
    bool LoadClip(const std::string& name, const std::string&) override {
        clips_.push_back(name);
        return true;
    }
    void PlayOnce(const std::string& name, float) override {
        // Only the newest names are kept: a run that never asks (a long
        // headless run, a desktop without a sound device) must not grow.
        if (played_.size() >= kKeptNames)
            played_.erase(played_.begin(), played_.begin() + kKeptNames / 2);
        played_.push_back(name);
    }
    void SetSourceVolume(float volume) override { volume_ = volume; }
    float SourceVolume() const override { return volume_; }

    static constexpr std::size_t kKeptNames = 1024;

    // The names played since the last call (the newest kKeptNames at most).
    std::vector<std::string> TakePlayed() { return std::exchange(played_, {}); }
    const std::vector<std::string>& Played() const { return played_; }

  private:
    std::vector<std::string> clips_;
    std::vector<std::string> played_;
    float volume_ = 1.f;
};

}  // namespace pellumo::engine
