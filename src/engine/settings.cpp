// SPDX-License-Identifier: Apache-2.0
#include "engine/settings.h"

namespace pellumo::engine {
namespace {

// Passes reads and writes on to the preferences, a switch under a text key made from its number
// (1072 gives "key1072"), so changing a number in the enum loses touch with the value already
// stored under the old one.
std::string SwitchKey(int iTag) {
    return "key" + std::to_string(iTag);
}

}  // namespace

int Settings::GetSwitchValue(int iTag, int iDefault) const {
    return prefs_ ? prefs_->GetInt(SwitchKey(iTag), iDefault) : iDefault;
}

void Settings::SetSwitchValue(int iTag, int i) {
    if (prefs_) prefs_->SetInt(SwitchKey(iTag), i);
}

std::string Settings::GetString(const std::string& key, const std::string& fallback) const {
    return prefs_ ? prefs_->GetString(key, fallback) : fallback;
}

void Settings::SetString(const std::string& key, const std::string& value) {
    if (prefs_) prefs_->SetString(key, value);
}

}  // namespace pellumo::engine
