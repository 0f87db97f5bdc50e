// SPDX-License-Identifier: Apache-2.0
// The web build at /play/ of the real server on an ephemeral loopback port:
// types, the coding each browser is sent, revalidation, the page's policy,
// what game.conf carries and what it keeps back, and paths outside the build.

#include "server/http/play_files.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "server/server_app.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;

// Tests the choice of coding and the type by file name as plain functions, then starts a real
// server on a small made-up web build and asks it over HTTP. Each test on the server gets a folder
// of its own; it calls Start with the folder to serve and only then Get, which takes the port from
// app_. The stored variants of a file hold different marker texts, so the body alone shows which
// one was sent.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each row gives the Accept-Encoding value, which variants exist, and the coding expected, where
// an empty string means the plain file. At equal weight br wins, but "br;q=0.5, gzip;q=0.9" gives
// gzip. A weight of 0 rules a coding out, and so does one that is not a number.
TEST(PlayFilesCoding, TheBrowsersMostPreferredCodingThatTheFileHas) {
    struct Case {
        const char* accept;
        bool brotli, gzip;
        const char* chosen;
    } cases[] = {
        {"gzip, deflate, br, zstd", true, true, "br"},
        {"gzip, deflate, br", false, true, "gzip"},
        {"gzip, deflate", true, true, "gzip"},
        {"br;q=0.5, gzip;q=0.9", true, true, "gzip"},
        {"br;q=0, gzip;q=0", true, true, ""},
        {"BR", true, true, "br"},
        {"*", true, true, "br"},
        {"identity", true, true, ""},
        {"", true, true, ""},
        {"br;q=junk", true, true, ""},
        {"x-gzip", true, true, "gzip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseContentCoding(c.accept, c.brotli, c.gzip), c.chosen) << c.accept;
}

// The ending decides, in a subfolder too. An empty type marks a file that is not served: the
// server test below expects 404 for notes.txt although it lies in the folder.
TEST(PlayFilesTypes, EachKindOfFileItsType) {
    EXPECT_EQ(PlayFileType("pellumo.wasm"), "application/wasm");
    EXPECT_EQ(PlayFileType("pellumo.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(PlayFileType("index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(PlayFileType("manifest.webmanifest"), "application/manifest+json");
    EXPECT_EQ(PlayFileType("icons/icon-256.png"), "image/png");
    EXPECT_EQ(PlayFileType("pellumo.data"), "application/octet-stream");
    EXPECT_EQ(PlayFileType("notes.txt"), "");
}

// The build is in web, while secret.conf and the server's own config lie one level above it, where
// a path that climbs out of web would find them.
class PlayFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep apart tests that run at the same time.
        dir_ = fs::temp_directory_path() /
               ("pellumo-play-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        Write(dir_ / "web" / "index.html", "<!DOCTYPE html><p>page</p>");
        Write(dir_ / "web" / "pellumo.js", "var plain = 1;");
        // The variants are not real compressed data. That is enough, because the tests compare the
        // bytes as sent and never unpack them.
        Write(dir_ / "web" / "pellumo.js.br", "BROTLI-BYTES");
        Write(dir_ / "web" / "pellumo.js.gz", "GZIP-BYTES");
        // The length is given because the text begins with a zero byte: read as a plain C string
        // it would be empty.
        Write(dir_ / "web" / "pellumo.wasm", std::string("\0asm\1\0\0\0", 8));
        Write(dir_ / "web" / "icons" / "icon-128.png", "PNG");
        Write(dir_ / "web" / "notes.txt", "not the game's");
        Write(dir_ / "secret.conf", "smtp_password = hidden");
        // The first and last setting must reach the page through game.conf, and the mail password
        // must not.
        Write(dir_ / "pellumo-server.conf",
              "account_min_age = 13\nsmtp_password = mail-password\ngames_best_time = "
              "CgkI0123456789abcd\n");
    }
    void TearDown() override {
        // The server has to go before the folder it works in is deleted.
        app_.reset();
        fs::remove_all(dir_);
    }
    // Returns the reason for a failure, or an empty string. If Create or Start fails, app_ is
    // null, so Get may be called only after an empty answer.
    std::string Start(const fs::path& play) {
        ServerOptions options;
        options.config_path = dir_ / "pellumo-server.conf";
        options.database = dir_ / "pellumo-server.db";
        options.score_key = "test-score-key-0123456789";
        options.guest_secret = "test-guest-secret-0123456789";
        options.smtp_password = "mail-password";
        options.access_log = false;
        options.play_dir = play;
        ServerHooks hooks;
        // Port 0 lets the system pick a free port, which Get then asks app_ for.
        hooks.port_override = 0;
        std::string error;
        app_ = ServerApp::Create(options, hooks, &error);
        if (app_ && !app_->Start(&error)) app_.reset();
        return error;
    }
    httplib::Result Get(const std::string& path, httplib::Headers headers = {}) {
        httplib::Client client("127.0.0.1", app_->port());
        // Otherwise the client could try to unpack a body marked br or gzip, and the marker texts
        // would not survive that.
        client.set_decompress(false);
        return client.Get(path.c_str(), headers);
    }
    fs::path dir_;
    std::unique_ptr<ServerApp> app_;
};

TEST_F(PlayFilesTest, ServesEachFileWithItsTypeCodingAndPolicy) {
    ASSERT_EQ(Start(dir_ / "web"), "");
    struct Case {
        const char* path;
        const char* accept;
        int status;
        const char* type;
        const char* coding;
        std::string body;
    } cases[] = {
        {"/play/", "", 200, "text/html; charset=utf-8", "", "<!DOCTYPE html><p>page</p>"},
        {"/play/pellumo.js", "gzip, deflate, br", 200, "text/javascript; charset=utf-8", "br",
         "BROTLI-BYTES"},
        {"/play/pellumo.js", "gzip", 200, "text/javascript; charset=utf-8", "gzip", "GZIP-BYTES"},
        {"/play/pellumo.js", "", 200, "text/javascript; charset=utf-8", "", "var plain = 1;"},
        {"/play/pellumo.wasm", "br", 200, "application/wasm", "", std::string("\0asm\1\0\0\0", 8)},
        {"/play/icons/icon-128.png", "", 200, "image/png", "", "PNG"},
        {"/play/notes.txt", "", 404, nullptr, nullptr, ""},
        {"/play/../secret.conf", "", 404, nullptr, nullptr, ""},
        {"/play/%2e%2e/secret.conf", "", 404, nullptr, nullptr, ""},
        {"/play/pellumo.js.br", "", 404, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        httplib::Headers headers;
        if (*c.accept) headers.emplace("Accept-Encoding", c.accept);
        auto res = Get(c.path, headers);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        // The 404 rows have null for type and coding, so the checks below must not be reached with
        // them.
        if (c.status != 200) continue;
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
        // An absent header reads as an empty string, so a row with an empty coding requires that
        // no Content-Encoding is sent.
        EXPECT_EQ(res->get_header_value("Content-Encoding"), c.coding) << c.path << " " << c.accept;
        EXPECT_EQ(res->body, c.body) << c.path << " " << c.accept;
        // Reading the value gives just one header even if there are several, so the count is
        // needed to notice a second Cache-Control.
        EXPECT_EQ(res->get_header_value_count("Cache-Control"), 1u) << c.path;
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache") << c.path;
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"),
                  PlayFiles::kContentSecurityPolicy);
        EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding");
    }
    // The client does not follow redirects unless told to, so the 301 itself is seen. The final
    // slash matters because a browser resolves the page's relative links against it.
    auto redirect = Get("/play");
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->status, 301);
    EXPECT_EQ(redirect->get_header_value("Location"), "/play/");
}

TEST_F(PlayFilesTest, AnUnchangedFileIsAnsweredByItsTag) {
    ASSERT_EQ(Start(dir_ / "web"), "");
    auto first = Get("/play/pellumo.js", {{"Accept-Encoding", "br"}});
    ASSERT_TRUE(first);
    const std::string tag = first->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());
    // The coding must be the same as in the first request, since the tag belongs to the br body.
    auto again = Get("/play/pellumo.js", {{"Accept-Encoding", "br"}, {"If-None-Match", tag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
    // Another coding is another body: its tag differs.
    auto plain = Get("/play/pellumo.js", {{"If-None-Match", tag}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_NE(plain->get_header_value("ETag"), tag);
}

TEST_F(PlayFilesTest, TheGamesSettingsGoToThePageAndTheServersOwnDoNot) {
    ASSERT_EQ(Start(dir_ / "web"), "");
    // SetUp writes no game.conf into web, so the server makes this answer from its settings: the
    // two keys come from the options, the age and the games id from the config file.
    auto res = Get("/play/game.conf");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("score_key = test-score-key-0123456789"), std::string::npos)
        << res->body;
    EXPECT_NE(res->body.find("guest_secret = test-guest-secret-0123456789"), std::string::npos);
    EXPECT_NE(res->body.find("account_min_age = 13"), std::string::npos);
    EXPECT_NE(res->body.find("games_best_time = CgkI0123456789abcd"), std::string::npos);
    // The password is in both the config file and the options, so neither way may lead it to the
    // page.
    EXPECT_EQ(res->body.find("mail-password"), std::string::npos) << res->body;
    EXPECT_EQ(res->body.find("database"), std::string::npos) << res->body;
}

TEST_F(PlayFilesTest, AFolderWithoutAWebBuildStopsTheServerWithAReason) {
    const std::string error = Start(dir_ / "nothing-here");
    EXPECT_FALSE(app_);
    EXPECT_NE(error.find("no web build"), std::string::npos) << error;
}

}  // namespace
}  // namespace pellumo::server
