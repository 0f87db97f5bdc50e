// SPDX-License-Identifier: Apache-2.0
// The guest name obtained from the real account server, started in this
// process on an ephemeral loopback port, through the game's own HTTP client.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "board/app.h"
#include "engine/http.h"
#include "platform/desktop/curl_http.h"
#include "server/server_app.h"
#include "services/guest_names.h"
#include "support/wait_for.h"
#include "ui/guest_name.h"
#include "ui/shell_world.h"

namespace pellumo {
namespace {

namespace fs = std::filesystem;
constexpr char kSecret[] = "guest-secret-for-the-shell-test";

class GuestNameFromServer : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pellumo-guest-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        server::ServerOptions options;
        options.database = dir_ / "server.db";
        options.score_key = "score-key-for-the-shell-test";
        options.guest_secret = kSecret;
        options.threads = 4;
        server::ServerHooks hooks;
        hooks.port_override = 0;
        std::string error;
        server_ = server::ServerApp::Create(options, hooks, &error);
        ASSERT_TRUE(server_) << error;
        ASSERT_TRUE(server_->Start(&error)) << error;

        http_ = platform::MakeCurlHttpClient();
        w_.engine.http = http_.get();
        w_.shell->_Vanta_GetGuestUserURL = "http://127.0.0.1:" + std::to_string(server_->port()) +
                                           std::string(services::kGuestNamePath);
        w_.shell->onGuestNameStored = [this] { ++checks_; };
        w_.shell->guestNames = std::make_unique<services::AccountServerGuestNames>(w_.engine);
        w_.connected = true;
    }
    void TearDown() override {
        // The client goes first: a server stopping with its keep-alive
        // connection still open waits for it.
        w_.engine.http = nullptr;
        http_.reset();
        server_.reset();
        fs::remove_all(dir_);
    }
    // Frames until the answer is in. The deadline only guards against a
    // hang: it is past the client's own 30 s limit, so a slow machine makes
    // the test slower, never red.
    void UntilAnswered() {
        testing::WaitFor(
            [&] {
                if (!w_.shell->bCreatingGuestName) return true;
                w_.Frame();
                return false;
            },
            std::chrono::seconds(60));
        ASSERT_FALSE(w_.shell->bCreatingGuestName) << "no answer from the server";
    }

    fs::path dir_;
    std::unique_ptr<server::ServerApp> server_;
    std::unique_ptr<engine::HttpClient> http_;
    testing::ShellWorld w_;
    int checks_ = 0;
};

TEST_F(GuestNameFromServer, IsStoredInThePreferences) {
    w_.shell->securePassword = std::string("  ") + kSecret + " ";
    EXPECT_EQ(w_.shell->GetGuestUserName(), "");
    UntilAnswered();
    const std::string name = w_.preferences.GetString("guestusername", "");
    EXPECT_TRUE(ui::LooksLikeGuestName(name)) << name;
    EXPECT_EQ(checks_, 1);
    EXPECT_TRUE(w_.shell->TakeRequestedMessages().empty());
    // From now on the stored name is the answer, and nothing is asked.
    EXPECT_EQ(w_.shell->GetGuestUserName(), name);
    EXPECT_FALSE(w_.shell->bCreatingGuestName);
}

TEST_F(GuestNameFromServer, AWrongSecretStoresNothingAndSaysNothing) {
    w_.shell->securePassword = "not-the-secret";
    EXPECT_EQ(w_.shell->GetGuestUserName(), "");
    UntilAnswered();
    EXPECT_EQ(w_.preferences.GetString("guestusername", ""), "");
    EXPECT_EQ(checks_, 0);
    EXPECT_TRUE(w_.shell->TakeRequestedMessages().empty());
}

TEST_F(GuestNameFromServer, NoServerIsACommunicationError) {
    w_.shell->securePassword = kSecret;
    const int port = server_->port();
    server_.reset();  // nothing listens there any more
    w_.shell->_Vanta_GetGuestUserURL =
        "http://127.0.0.1:" + std::to_string(port) + std::string(services::kGuestNamePath);
    EXPECT_EQ(w_.shell->GetGuestUserName(), "");
    UntilAnswered();
    EXPECT_EQ(w_.preferences.GetString("guestusername", ""), "");
    EXPECT_EQ(w_.shell->TakeRequestedMessages(), std::vector<std::string>{"Communication error"});
}

}  // namespace
}  // namespace pellumo
