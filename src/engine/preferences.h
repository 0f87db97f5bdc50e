// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "engine/log.h"

namespace pellumo::engine {

// Integers and texts by key, kept in one file in the data folder. Every write
// is on disk when the call returns. A damaged file is moved aside, never
// silently overwritten, and the defaults are used.
class Preferences {
  public:
    // An empty path keeps everything in memory (tests of game logic). A
    // damaged file and a failed save are told to `log` (the game's).
    explicit Preferences(std::filesystem::path file = {}, const Logger& log = ProcessLog());

    bool HasKey(const std::string& key) const;
    int GetInt(const std::string& key, int fallback) const;
    std::string GetString(const std::string& key, const std::string& fallback) const;
    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);

    // Where a damaged file was moved, when that happened at load.
    const std::optional<std::filesystem::path>& KeptAside() const { return keptAside_; }

  private:
    struct Value {
        bool isInt = true;
        int i = 0;
        std::string s;
    };
    void Load();
    void Persist();

    std::filesystem::path file_;
    const Logger* log_;
    std::map<std::string, Value> values_;
    std::optional<std::filesystem::path> keptAside_;
};

}  // namespace pellumo::engine
