// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "services/services.h"
#include "services/services_config.h"

namespace pellumo::services {
namespace {

// Checks how the game's service settings come about from defaults, configuration text and command
// line overrides. The first tests parse text in memory and pass it to ResolveServicesConfig, which
// derives the addresses and reports bad values. The later ones write real files into a temporary
// folder and go through LoadServicesConfig, which also has to cope with missing, damaged and
// oversized files and with a second file for the whole machine. An optional field without a value
// means "not said", which is different from an empty string.
common::Config File(const char* text) {
    common::Config c;
    EXPECT_TRUE(c.Parse(text).ok());
    return c;
}

TEST(ServicesConfig, NothingConfiguredIsOffline) {
    const ServicesConfig c = ResolveServicesConfig(File(""), {});
    EXPECT_EQ(c.serverUrl, "");
    EXPECT_EQ(c.webUrl, "");
    EXPECT_EQ(c.checkUrl, "");
    // No value leaves the choice of store open; an empty string would be a choice, as the override
    // further down shows.
    EXPECT_FALSE(c.installer.has_value());
    EXPECT_EQ(c.ads, AdsMode::House);
}

TEST(ServicesConfig, PagesAndHealthFollowTheServer) {
    const ServicesConfig c =
        ResolveServicesConfig(File("server_url = http://127.0.0.1:8746/\n"), {});
    // The slash at the end is dropped, so that adding "/health" gives one slash and not two.
    EXPECT_EQ(c.serverUrl, "http://127.0.0.1:8746");
    EXPECT_EQ(c.webUrl, "http://127.0.0.1:8746");
    EXPECT_EQ(c.checkUrl, "http://127.0.0.1:8746/health");
}

TEST(ServicesConfig, FileKeysAndCommandLineOverrides) {
    // Each address has a port of its own, so a result shows which key it came from: 1 for the
    // server, 2 for the pages, 3 for the check.
    const auto file = File(
        "server_url = http://127.0.0.1:1\nweb_url = http://127.0.0.1:2\ncheck_url = "
        "http://127.0.0.1:3/ok\n"
        "store = com.amazon.venezia\nads = none\nad_load_seconds = 0.25\n");
    ServicesConfig c = ResolveServicesConfig(file, {});
    EXPECT_EQ(c.webUrl, "http://127.0.0.1:2");
    EXPECT_EQ(c.checkUrl, "http://127.0.0.1:3/ok");
    EXPECT_EQ(c.installer, "com.amazon.venezia");
    EXPECT_EQ(c.ads, AdsMode::None);
    EXPECT_DOUBLE_EQ(c.adLoadSeconds, 0.25);

    // --server moves the pages and the check with it; --store "" is "none".
    c = ResolveServicesConfig(file, {"http://127.0.0.1:9", std::string(), AdsMode::Fail});
    // The file's own web_url and check_url on ports 2 and 3 give way, although the command line
    // named just a server: both now follow port 9.
    EXPECT_EQ(c.webUrl, "http://127.0.0.1:9");
    EXPECT_EQ(c.checkUrl, "http://127.0.0.1:9/health");
    // The override was present but empty, so it replaces the file's store and is not taken as "no
    // override".
    EXPECT_EQ(c.installer, "");
    EXPECT_EQ(c.ads, AdsMode::Fail);
}

TEST(ServicesConfig, BadValuesKeepDefaultsAndAreNamed) {
    std::string problems;
    const ServicesConfig c =
        ResolveServicesConfig(File("ads = lots\nad_load_seconds = soon\n"), {}, &problems);
    EXPECT_EQ(c.ads, AdsMode::House);
    EXPECT_DOUBLE_EQ(c.adLoadSeconds, 1.0);
    // Both keys have to be named, so the first bad value must not end the checking.
    EXPECT_NE(problems.find("ads"), std::string::npos);
    EXPECT_NE(problems.find("ad_load_seconds"), std::string::npos);
}

// A pellumo.conf with a line that does not read: the others are used, the
// line is named in the log and kept for the player to be told.
TEST(ServicesConfig, ALineThatDoesNotReadIsLeftOutAndTheRestUsed) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("pellumo-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* what;
        std::string text;
        std::optional<int> told;
        std::string serverUrl;
    } cases[] = {
        {"a good file", "server_url = http://127.0.0.1:1\nscore_key = k\n", std::nullopt,
         "http://127.0.0.1:1"},
        {"a line without =", "server_url = http://127.0.0.1:1\nscore_key k\nads = none\n", 2,
         "http://127.0.0.1:1"},
        {"a key given twice", "ads = none\nserver_url = a\nserver_url = b\n", 3, ""},
        {"no file", "", std::nullopt, ""},
        {"too large", std::string(2 << 20, '#'), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the round before has to go, because a case with empty text writes none and
        // would otherwise read the old one.
        std::filesystem::remove(dir / kConfigFileName);
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before it is loaded.
        if (!c.text.empty()) std::ofstream(dir / kConfigFileName) << c.text;
        std::vector<std::string> logged;
        engine::Logger log;
        log.SetSink(
            [&logged](engine::LogLevel, std::string_view line) { logged.emplace_back(line); });
        const ServicesConfig config = LoadServicesConfig(dir, {}, log);
        EXPECT_EQ(config.fileProblemLine, c.told);
        EXPECT_EQ(config.serverUrl, c.serverUrl);
        // A told 0 has no line to look for. For the others the first logged line must carry the
        // number between colons, such as ":2:".
        if (c.told && *c.told > 0) {
            ASSERT_FALSE(logged.empty());
            EXPECT_NE(logged[0].find(":" + std::to_string(*c.told) + ":"), std::string::npos)
                << logged[0];
        }
        // Tied to the label in the table: if the label is reworded there, these two checks
        // silently stop running.
        if (std::string(c.what) == "a line without =") {
            EXPECT_EQ(config.ads, AdsMode::None);  // the line after it still counts
            EXPECT_EQ(config.scoreKey, "");
        }
    }
    std::filesystem::remove_all(dir);
}

// The machine's pellumo.conf (written by a server packaged beside the game)
// fills in what the player's own file leaves out; the player's wins key by
// key, and a machine file that is missing or damaged costs nothing more.
TEST(ServicesConfig, TheMachinesFileFillsInWhatThePlayersLeavesOut) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("pellumo-machine-" + std::to_string(::getpid()));
    // The player's file lives in "data" and the machine's one level up, so the two cannot be
    // mistaken for each other.
    std::filesystem::create_directories(dir / "data");
    const auto machine = dir / "machine.conf";
    struct Case {
        const char* what;
        // Empty means that no such file is written.
        std::string player;
        std::string machine;  // empty: no machine file
        std::string serverUrl;
        std::string scoreKey;
    } cases[] = {
        {"the machine's alone", "", "server_url = http://127.0.0.1:8746\nscore_key = machine-key\n",
         "http://127.0.0.1:8746", "machine-key"},
        {"the player's wins", "score_key = own-key\n",
         "server_url = http://127.0.0.1:8746\nscore_key = machine-key\n", "http://127.0.0.1:8746",
         "own-key"},
        {"no machine file", "server_url = http://127.0.0.1:1\n", "", "http://127.0.0.1:1", ""},
        {"a damaged machine line", "", "server_url = http://127.0.0.1:8746\nscore_key\n",
         "http://127.0.0.1:8746", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir / "data" / kConfigFileName);
        // Both files are removed each round, since a case may write just one of them.
        std::filesystem::remove(machine);
        if (!c.player.empty()) std::ofstream(dir / "data" / kConfigFileName) << c.player;
        if (!c.machine.empty()) std::ofstream(machine) << c.machine;
        engine::Logger log;
        log.SetSink([](engine::LogLevel, std::string_view) {});
        const ServicesConfig config = LoadServicesConfig(dir / "data", {}, log, machine);
        EXPECT_EQ(config.serverUrl, c.serverUrl);
        EXPECT_EQ(config.scoreKey, c.scoreKey);
        EXPECT_EQ(config.fileProblemLine, std::nullopt);  // the player's own file read whole
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pellumo::services
