// SPDX-License-Identifier: Apache-2.0
// Servers on PostgreSQL with a Redis of their own: when it hangs (stopped,
// not dead) they answer in bounded time with the refusal a dead Redis gets,
// and "/health" fails so that a proxy sends the players elsewhere; the pages
// each keeps for a moment.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "common/md5.h"
#include "server/server_app.h"
#include "servers/test_backend.h"
#include "support/wait_for.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;

constexpr char kKey[] = "test-score-key-0123456789";

struct Answer {
    int status = 0;
    std::string body;
    bool operator==(const Answer& other) const {
        return status == other.status && body == other.body;
    }
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
    return out << a.status << " " << a.body;
}

class HungRedisTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::ServerStartError error;
        redis_ = testing::RedisServer::Start(&error);
        PELLUMO_REQUIRE_SERVER(redis_, error);
        dir_ = fs::temp_directory_path() / ("pellumo-hung-redis-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ServerOptions options;
        options.database = dir_ / "pellumo-server.db";
        options.score_key = kKey;
        options.guest_secret = "test-guest-secret-0123456789";
        options.threads = 16;
        options.backend = Backend::kPostgres;
        if (!testing::FreshPostgresSettings(&options.postgres, &error)) {
            if (error.missing) GTEST_SKIP() << error.message;
            FAIL() << error.message;
        }
        options.redis.address = "unix:" + redis_->socket_path();
        options.redis.password = redis_->password();
        options_ = options;
        app_ = StartServer();
        ASSERT_TRUE(app_);
    }
    std::unique_ptr<ServerApp> StartServer() {
        ServerHooks hooks;
        hooks.port_override = 0;
        hooks.clock = [this] { return now_.load(); };
        std::string why;
        auto app = ServerApp::Create(options_, hooks, &why);
        EXPECT_TRUE(app) << why;
        if (app && !app->Start(&why)) {
            ADD_FAILURE() << why;
            app.reset();
        }
        return app;
    }
    void TearDown() override {
        if (redis_) redis_->Resume();
        other_.reset();
        app_.reset();
        fs::remove_all(dir_);
    }

    // Three times the server's deadline for Redis: an answer that needs
    // more waited on Redis beyond it.
    Answer Get(const std::string& target, ServerApp* app = nullptr) {
        httplib::Client client("127.0.0.1", (app ? app : app_.get())->port());
        client.set_read_timeout(3, 0);
        auto res = client.Get(target.c_str());
        if (!res) return Answer{0, "(no answer: " + httplib::to_string(res.error()) + ")"};
        return Answer{res->status, res->body};
    }
    Answer Submit(const std::string& name, int ms, ServerApp* app = nullptr) {
        const std::string score = std::to_string(ms);
        return Get("/vanta_score_php/uAddScore.php?tb=Pellumo_TB_1&order=ASC&name=" + name +
                       "&score=" + score + "&allowdupliatedscore=yes&hash=" +
                       common::Md5Hex(name + score + kKey) + "&app=Pellumo",
                   app);
    }
    Answer Page(ServerApp* app = nullptr) {
        return Get(
            "/vanta_score_php/uGetTopScores.php?tb=Pellumo_TB_1&order=ASC&fromindex=0&"
            "timeflag=alltime&name=alice",
            app);
    }

    fs::path dir_;
    ServerOptions options_;
    std::atomic<int64_t> now_{1'709'546'400'000};
    std::unique_ptr<ServerApp> other_;  // a second server on the same database and Redis
    std::unique_ptr<testing::RedisServer> redis_;
    std::unique_ptr<ServerApp> app_;
};

TEST_F(HungRedisTest, IsRefusedInBoundedTimeAsADeadOneAndHealthSaysSo) {
    ASSERT_EQ(Submit("alice", 250000).body, "_kolt_succeeded_");
    ASSERT_EQ(Page().status, 200);
    ASSERT_EQ(Get("/health"), (Answer{200, "ok"}));

    redis_->Pause();
    now_ += 1000;  // past the page the server keeps
    // The first call waits out the deadline; those after it are refused at
    // once until Redis answers again. Submissions are stored all the same.
    const Answer hung = Page();
    EXPECT_NE(hung.status, 200) << hung;
    EXPECT_NE(hung.status, 0) << hung;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Page(), hung) << i;
    EXPECT_EQ(Submit("bob", 240000).body, "_kolt_succeeded_");
    EXPECT_EQ(Get("/health").status, 503);

    redis_->Resume();
    EXPECT_TRUE(testing::WaitFor([&] { return Get("/health").status == 200; }));
    ASSERT_TRUE(testing::WaitFor([&] { return Page().status == 200; }));
    // Bob's score, stored while Redis hung, is on the page built again.
    EXPECT_NE(Page().body.find("bob\t240000"), std::string::npos) << Page();

    redis_->Kill();
    now_ += 1000;
    const Answer dead = Page();
    EXPECT_EQ(dead, hung);
    EXPECT_EQ(Get("/health").status, 503);
}

// Each server keeps a page it read for half a second: its own writes show
// at once, another server's once the page is that old.
TEST_F(HungRedisTest, AServerKeepsAPageBrieflyAndForgetsItOnItsOwnWrite) {
    other_ = StartServer();
    ASSERT_TRUE(other_);
    ASSERT_EQ(Submit("alice", 250000).body, "_kolt_succeeded_");
    ASSERT_NE(Page().body.find("alice\t250000"), std::string::npos);
    const Answer kept = Page(other_.get());
    ASSERT_NE(kept.body.find("alice\t250000"), std::string::npos) << kept;

    ASSERT_EQ(Submit("bob", 240000).body, "_kolt_succeeded_");
    EXPECT_NE(Page().body.find("bob\t240000"), std::string::npos);  // its own write
    EXPECT_EQ(Page(other_.get()), kept);                            // the page it keeps
    now_ += 499;
    EXPECT_EQ(Page(other_.get()), kept);
    now_ += 1;
    EXPECT_NE(Page(other_.get()).body.find("bob\t240000"), std::string::npos);

    // A write through the second server shows there at once.
    ASSERT_EQ(Submit("carol", 230000, other_.get()).body, "_kolt_succeeded_");
    EXPECT_NE(Page(other_.get()).body.find("carol\t230000"), std::string::npos);
}

}  // namespace
}  // namespace pellumo::server
