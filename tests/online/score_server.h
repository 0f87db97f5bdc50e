// SPDX-License-Identifier: Apache-2.0
#pragma once

// The real pellumo-server in this process on a free loopback port, with
// a data folder the game can share (pellumo.conf holding its address and
// secrets), and a plain HTTP client to ask it what it holds.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "server/server_app.h"
#include "servers/test_backend.h"
#include "support/free_port.h"

namespace pellumo::testing {

inline constexpr char kScoreKey[] = "score-key-of-the-online-tests";
inline constexpr char kGuestSecret[] = "guest-secret-of-the-online-tests";

class ScoreServer {
  public:
    explicit ScoreServer(const std::filesystem::path& dir) : dir_(dir) {}
    // Starts on `port`, or on any free port the first time.
    bool Start(std::string* error) {
        server::ServerOptions options;
        options.database = dir_ / "server.db";
        options.score_key = kScoreKey;
        options.guest_secret = kGuestSecret;
        options.threads = 4;
        options.daily_secret = dailySecret;
        options.play_dir = playDir;
        ServerStartError backend_error;
        if (!backend_.Apply(options, &backend_error)) {
            *error = backend_error.message;
            return false;
        }
        server::ServerHooks hooks;
        if (clock) hooks.clock = clock;
        // Below the outgoing connections' range, so that a restart finds it free.
        if (port_ == 0) port_ = FreeLoopbackPort();
        hooks.port_override = port_;
        app_ = server::ServerApp::Create(options, hooks, error);
        if (!app_ || !app_->Start(error)) return false;
        port_ = app_->port();
        return true;
    }
    void Stop() { app_.reset(); }
    int port() const { return port_; }
    // What this server itself keeps, read without asking over the port.
    server::Storage& storage() { return app_->storage(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // pellumo.conf in `dataDir`, as `make run` writes it.
    void WriteGameConfig(const std::filesystem::path& dataDir) const {
        std::filesystem::create_directories(dataDir);
        std::ofstream(dataDir / "pellumo.conf")
            << "server_url = " << url() << "\nscore_key = " << kScoreKey
            << "\nguest_secret = " << kGuestSecret << "\n";
    }

    // A GET of `pathAndQuery`; the body, or "" when nothing answered.
    std::string Get(const std::string& pathAndQuery) const {
        httplib::Client client("127.0.0.1", port_);
        auto r = client.Get(pathAndQuery.c_str());
        return r ? r->body : std::string();
    }

    // Set before Start: the daily deal's secret (none: no daily deal) and the
    // server's clock (none: the system's).
    std::string dailySecret;
    server::Clock clock;
    // A folder holding a web build to serve at /play/ (none: no /play/).
    std::filesystem::path playDir;

  private:
    std::filesystem::path dir_;
    std::unique_ptr<server::ServerApp> app_;
    TestBackend backend_;  // a restart finds the same database
    int port_ = 0;
};

// A fresh folder per test, named after it.
inline std::filesystem::path TestFolder(const char* prefix) {
    auto dir = std::filesystem::temp_directory_path() /
               (std::string(prefix) + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace pellumo::testing
