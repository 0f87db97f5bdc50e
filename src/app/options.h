// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellumo {

struct GameOptions {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool verbose = false;  // every log line on the console, not only warnings and errors
    std::string script;    // empty: commands from standard input
    std::optional<uint64_t> seed;
    int width = 540;
    int height = 960;
    bool sizeGiven = false;  // --size: the window opens at it, not at the remembered size
    float dpi = 160.f;
    bool dpiGiven = false;
    std::filesystem::path dataDir;
    std::filesystem::path assetsDir;
    std::string lang;
    std::optional<double> clock;  // headless: the simulated clock's start, seconds since 1970
    // Over pellumo.conf: the advertisements (house, none, fail), the
    // installer package to pretend ("" for none), the score server.
    std::optional<std::string> ads;
    std::optional<std::string> store;
    std::optional<std::string> serverUrl;
    std::string renderer = "auto";  // the window's: auto, software or accelerated
    // --daily N: the daily deal's page opens at the start, on deal N (the
    // address a shared daily result carries).
    std::optional<int64_t> dailyDeal;
    std::optional<std::string> challengeCode;
};

// Nothing and a one-line reason for a flag it does not know or a bad value.
std::optional<GameOptions> ParseOptions(const std::vector<std::string>& args, std::string* error);
std::string UsageText();

// $XDG_DATA_HOME/pellumo, else ~/.local/share/pellumo.
std::filesystem::path DefaultDataDir();

}  // namespace pellumo
