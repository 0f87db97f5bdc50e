// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/settings.h"

namespace pellumo::engine {

// The game's sound effects on the device's audio: played only while the
// player's sound switch is on; a name the game does not know plays the click.
class Sounds {
  public:
    Sounds(Audio* audio, Settings settings) : audio_(audio), settings_(settings) {}

    static const std::vector<std::string>& Names();
    // Every clip from `folder`, once per audio source.
    void LoadClips(const std::filesystem::path& folder) const;
    void Play(const std::string& name) const;

  private:
    Audio* audio_;
    Settings settings_;
};

}  // namespace pellumo::engine
