// SPDX-License-Identifier: Apache-2.0
// The driver as scripts use it: how it reads a command line, and the
// account screens reached as a player reaches them (typed text, buttons
// pressed where they are drawn, the field that holds the keyboard), and the
// score table's names.
#include "app/driver.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <imgui.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "support/wait_for.h"
#include "ui/main_camera_controller.h"

namespace fs = std::filesystem;

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace pellumo {
namespace {

TEST(DriverWords, BareWordsStayAsWrittenAndQuotedWordsKeepEveryByte) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"field Email  ann@example.org ", {"field", "Email", "ann@example.org"}},
        {"\tpress\tlogin\r", {"press", "login"}},
        // Quotes and backslashes inside a bare word are the word's own.
        {R"(field Password pa"ss\word)", {"field", "Password", R"(pa"ss\word)"}},
        {R"(field userName "two  blanks")", {"field", "userName", "two  blanks"}},
        {R"(field userName "  lead and trail  ")", {"field", "userName", "  lead and trail  "}},
        {R"(field Code "")", {"field", "Code", ""}},
        {R"(field x "say \"hi\" \\ back" "b")", {"field", "x", R"(say "hi" \ back)", "b"}},
        {R"(field x "tab\there\nline")", {"field", "x", "tab\there\nline"}},
        {R"(field x "\x41\x00\xe4\xB8\xAD")", {"field", "x", std::string("A\0\xe4\xb8\xad", 5)}},
        {"field x \"\xe4\xb8\xad  \xe6\x96\x87\"", {"field", "x", "\xe4\xb8\xad  \xe6\x96\x87"}},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto words = SplitCommandLine(c.line, &why);
        ASSERT_TRUE(words) << c.line << ": " << why;
        EXPECT_EQ(*words, c.words) << c.line;
    }
}

TEST(DriverWords, AnOpenQuoteOrAnUnknownEscapeIsAnError) {
    for (const char* line : {R"(field x "open)", R"(field x "ends in \")", R"(field x "\q")",
                             R"(field x "\x4")", R"(field x "\xzz")", R"(field x "a"b)"}) {
        std::string why;
        EXPECT_FALSE(SplitCommandLine(line, &why)) << line;
        EXPECT_FALSE(why.empty()) << line;
    }
}

// The real game headless, no account server: the login screen open.
class DriverAccounts : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pellumo-driver-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string error;
        platform = platform::HeadlessPlatform::Create(540, 960, &error);
        ASSERT_TRUE(platform) << error;
        platform->wallTime = 1767225600.0;
        GameOptions options;
        options.assetsDir = PELLUMO_ASSETS;
        options.dataDir = dir / "data";
        options.seed = 7;
        options.width = 540, options.height = 960, options.dpi = 160;
        auto* p = platform.get();
        driver = std::make_unique<Driver>(*platform, [p, options](std::string* why) {
            return GameHost::Create(options, p->renderer(), p->audio(), p->system(), why);
        });
        ASSERT_TRUE(driver->Start(&error)) << error;
        Run("wait 0.5");
        ASSERT_EQ(Run("login")["scene"], "LoginScene");
    }
    void TearDown() override {
        driver.reset();
        platform.reset();
        fs::remove_all(dir);
    }
    nlohmann::json Run(const std::string& line) { return driver->Execute(line).value(); }
    nlohmann::json Screen() { return Run("account")["account"]; }

    fs::path dir;
    std::unique_ptr<platform::HeadlessPlatform> platform;
    std::unique_ptr<Driver> driver;
};

TEST_F(DriverAccounts, FieldTypesAnyTextAndOldScriptsStillJoinWords) {
    EXPECT_EQ(Run(R"(field userNameToEmail "a  b \"c\" ")"), nlohmann::json({{"ok", true}}));
    EXPECT_EQ(Screen()["inputs"]["userNameToEmail"], R"(a  b "c" )");
    Run("field userNameToEmail ann   at  example");
    EXPECT_EQ(Screen()["inputs"]["userNameToEmail"], "ann at example");
    Run("field userNameToEmail");
    EXPECT_EQ(Screen()["inputs"]["userNameToEmail"], "");
    EXPECT_TRUE(Run(R"(field userNameToEmail "open)").contains("error"));
    EXPECT_EQ(Screen()["inputs"]["userNameToEmail"], "") << "a bad line changed the input";
}

TEST_F(DriverAccounts, PressClicksTheDrawnButtonAndOnlyWhatShows) {
    // A click at the drawn button: the register screen opens.
    const auto pressed = Run("press register");
    ASSERT_TRUE(pressed.contains("ok")) << pressed.dump();
    EXPECT_EQ(Screen()["screen"], "register");
    EXPECT_EQ(Run("press back").value("ok", false), true);
    EXPECT_EQ(Screen()["screen"], "login");

    // Not drawn: signed out, the login screen has no Log Out.
    const auto hidden = Run("press logout");
    ASSERT_TRUE(hidden.contains("error"));
    EXPECT_NE(hidden["error"].get<std::string>().find("shows no button logout"), std::string::npos)
        << hidden.dump();

    // Covered: a dialog over the screen takes the click, and nothing of the
    // screen's runs.
    driver->context().dialogs->ShowDialog("Help", "covering", "Cancel");
    Run("wait 1");
    const auto covered = Run("press register");
    ASSERT_TRUE(covered.contains("error")) << covered.dump();
    EXPECT_NE(covered["error"].get<std::string>().find("did not reach"), std::string::npos);
    EXPECT_EQ(Screen()["screen"], "login");
}

TEST_F(DriverAccounts, TheFieldThatHoldsTheKeyboardGivesTheInputMethodItsPlace) {
    EXPECT_TRUE(Screen()["focus"].is_null());
    EXPECT_FALSE(Screen().contains("textInputArea"));
    // Taps down the middle of the card, above its buttons, until each input
    // holds the keyboard; where it is drawn is where its text goes.
    std::map<std::string, nlohmann::json> areas;
    std::map<std::string, int> tappedAt;
    for (int y = 100; y < 700 && areas.size() < 2; y += 8) {
        Run("click 270 " + std::to_string(y));
        Run("wait 0.05");  // the release
        const auto s = Screen();
        if (s["focus"].is_string() && !areas.count(s["focus"])) {
            areas[s["focus"]] = s["textInputArea"];
            tappedAt[s["focus"]] = y;
        }
    }
    ASSERT_EQ(areas.size(), 2u) << "the taps reached " << areas.size() << " inputs";
    for (const auto& [name, area] : areas) {
        ASSERT_TRUE(area.is_object()) << name;
        const float y = area["y"], h = area["h"], x = area["x"], w = area["w"];
        EXPECT_LE(y, tappedAt[name]) << name;
        EXPECT_GE(y + h, tappedAt[name]) << name;
        EXPECT_LT(x, 270) << name;
        EXPECT_GT(x + w, 270) << name;
        EXPECT_GT(h, 20) << name;
    }
    EXPECT_GT(areas["passwordName"]["y"].get<float>(), areas["userNameToEmail"]["y"].get<float>());

    // Typed text reaches the input that holds the keyboard.
    Run("click 270 " + std::to_string(tappedAt["userNameToEmail"]));
    Run("wait 0.05");
    driver->engine().input.text = "\xe4\xb8\xad x";
    Run("wait 0.05");
    EXPECT_EQ(Screen()["inputs"]["userNameToEmail"], "\xe4\xb8\xad x");
    // Text set by a script replaces what the player typed: the input lets go
    // of the keyboard rather than writing its own copy back at the next key.
    Run("field userNameToEmail new");
    driver->engine().input.text = "!";
    Run("wait 0.05");
    EXPECT_EQ(Screen()["inputs"]["userNameToEmail"], "new");
    EXPECT_TRUE(Screen()["focus"].is_null());
    Run("click 270 " + std::to_string(tappedAt["userNameToEmail"]));
    Run("wait 0.05");
    EXPECT_EQ(Screen()["focus"], "userNameToEmail");
    // A tap on the card's title lets go of the keyboard.
    Run("click 270 40");
    Run("wait 0.05");
    EXPECT_TRUE(Screen()["focus"].is_null());
    EXPECT_FALSE(Screen().contains("textInputArea"));
}

// A name in any script shows as typed, not as the font's blanks: the
// interface font gains the characters the language files lack.
TEST_F(DriverAccounts, TypedCharactersBeyondTheLanguageFilesAreDrawn) {
    const ImWchar an = 0x5B89;  // 安, in no language file
    driver->engine().MakeInterfaceCurrent();
    ASSERT_FALSE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(an));
    Run("field userNameToEmail \xe5\xae\x89\xe5\xa8\x9c");
    Run("wait 0.05");
    driver->engine().MakeInterfaceCurrent();
    EXPECT_TRUE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(an));
    EXPECT_TRUE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(0x5A1C));  // 娜
    EXPECT_TRUE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback('A')) << "lost the others";
}

// The tallest screens keep clear of the advertising banner, on a phone and
// on a laptop's low window, and their buttons stay on the screen.
TEST(DriverAccountCard, KeepsBelowTheBannerAndOnTheScreen) {
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1280, 720}, std::pair{360, 640}}) {
        const fs::path dir =
            fs::temp_directory_path() / ("pellumo-card-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        std::string error;
        auto platform = platform::HeadlessPlatform::Create(w, h, &error);
        ASSERT_TRUE(platform) << error;
        GameOptions options;
        options.assetsDir = PELLUMO_ASSETS;
        options.dataDir = dir / "data";
        options.seed = 7;
        options.width = w, options.height = h, options.dpi = 160;
        auto* p = platform.get();
        Driver driver(*platform, [p, options](std::string* why) {
            return GameHost::Create(options, p->renderer(), p->audio(), p->system(), why);
        });
        ASSERT_TRUE(driver.Start(&error)) << error;
        for (const char* line : {"wait 0.5", "login", "press register"}) driver.Execute(line);
        const auto banner = driver.Execute("state").value()["layout"]["bannerBottom"];
        const auto card = driver.Execute("account").value()["account"]["card"];
        EXPECT_GE(card["y"].get<float>(), banner.get<float>()) << w << "x" << h;
        EXPECT_LE(card["y"].get<float>() + card["h"].get<float>(), h) << w << "x" << h;
        // Back is the card's last button: on the screen, it answers.
        EXPECT_TRUE(driver.Execute("press back").value().contains("ok")) << w << "x" << h;
        fs::remove_all(dir);
    }
}

// A player's name in a script the shown language lacks (Chinese in the
// English interface) is drawn in the score table as written, not as the
// font's blanks.
TEST(DriverScores, NamesBeyondTheLanguageFilesAreDrawn) {
    httplib::Server server;
    server.Get("/vanta_score_php/uGetTopScores.php",
               [](const httplib::Request&, httplib::Response& res) {
                   res.set_content(
                       "rows\t1\n1\t\xe5\xae\x89\xe5\xa8\x9c\t61000\t2026-12-01 "
                       "10:00:00\t1764583200\nrank\t0\nscore\t0\ntotal\t1\n",
                       "text/plain");
               });
    server.Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("_kolt_succeeded_0", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&server] { server.listen_after_bind(); });
    ASSERT_TRUE(testing::WaitFor([&] { return server.is_running(); }));

    const fs::path dir =
        fs::temp_directory_path() / ("pellumo-driver-scores-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string error;
    auto platform = platform::HeadlessPlatform::Create(540, 960, &error);
    ASSERT_TRUE(platform) << error;
    platform->system().language = "en";
    GameOptions options;
    options.assetsDir = PELLUMO_ASSETS;
    options.dataDir = dir / "data";
    options.width = 540, options.height = 960, options.dpi = 160;
    options.serverUrl = "http://127.0.0.1:" + std::to_string(port);
    auto* p = platform.get();
    auto driver = std::make_unique<Driver>(*platform, [p, options](std::string* why) {
        return GameHost::Create(options, p->renderer(), p->audio(), p->system(), why);
    });
    ASSERT_TRUE(driver->Start(&error)) << error;
    driver->context().preferences()->SetString("username", "Lin Feng");
    const ImWchar an = 0x5B89;  // 安, in no language file
    driver->engine().MakeInterfaceCurrent();
    EXPECT_FALSE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(an));
    for (const char* line : {"scene Score", "wait 0.5", "pick kind 1", "settle", "wait 0.05"})
        driver->Execute(line);
    const auto scores = driver->Execute("scores").value();
    ASSERT_FALSE(scores["rows"].empty()) << scores.dump();
    EXPECT_EQ(scores["rows"][0]["name"], "\xe5\xae\x89\xe5\xa8\x9c") << scores.dump();
    driver->engine().MakeInterfaceCurrent();
    EXPECT_TRUE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(an));
    EXPECT_TRUE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(0x5A1C));  // 娜
    EXPECT_TRUE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback('A')) << "lost the others";

    // The curl handles go before the server, which would wait for them.
    driver.reset();
    server.stop();
    thread.join();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pellumo
