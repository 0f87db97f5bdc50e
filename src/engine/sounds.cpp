// SPDX-License-Identifier: Apache-2.0
#include "engine/sounds.h"

#include <algorithm>

namespace pellumo::engine {

// Loads a fixed list of clips and plays them by file name, which is also the name each clip is
// loaded under, so a new sound has to be added to this list.
const std::vector<std::string>& Sounds::Names() {
    static const std::vector<std::string> names = {
        "click2.wav", "switch3.wav", "bloop5.wav",    "winpoint.wav",     "wingame.wav",
        "end.wav",    "fanfare.wav", "ding_dong.wav", "rangzidanfei.wav", "Qoz_End_Have_Pair.wav",
    };
    return names;
}

void Sounds::LoadClips(const std::filesystem::path& folder) const {
    if (!audio_) return;
    for (const auto& name : Names()) audio_->LoadClip(name, (folder / name).string());
}

void Sounds::Play(const std::string& name) const {
    // Read at every play, so a change counts from the next sound; a switch never stored counts as
    // on.
    if (settings_.GetSwitchValue(_iSwitchSound, 1) == 0) return;
    if (!audio_) return;
    const auto& names = Names();
    const bool known = std::find(names.begin(), names.end(), name) != names.end();
    audio_->PlayOnce(known ? name : "click2.wav", 1.f);
}

}  // namespace pellumo::engine
