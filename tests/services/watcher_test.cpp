// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "board/app.h"
#include "platform/desktop/curl_http.h"
#include "services/app_services.h"
#include "support/test_world.h"
#include "support/wait_for.h"

namespace pellumo::services {
namespace {

// The connectivity watcher against a real HTTP server on a loopback port,
// whose health answer a test switches between good and bad.
class Watcher : public ::testing::Test {
  protected:
    void SetUp() override {
        server.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
            res.status = healthy ? 200 : 503;
            res.set_content(healthy ? "ok" : "down", "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        ASSERT_TRUE(testing::WaitFor([&] { return server.is_running(); }));
        http = platform::MakeCurlHttpClient();
        w.engine.http = http.get();
    }
    void TearDown() override {
        // The watcher goes first (it cancels its request), then the client,
        // whose open connections would hold up the server's stop.
        w.engine.Shutdown();
        w.engine.http = nullptr;
        http.reset();
        server.stop();
        if (thread.joinable()) thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    void Spawn(const std::string& checkUrl) {
        ServicesConfig c;
        c.checkUrl = checkUrl;
        watcher = w.engine.Spawn<AppServices>(language, c);
        watcher->startOnlineLogin = [this] { ++logins; };
        w.Frame();
    }
    // Frames without moving the simulated clock until the check in flight
    // has its answer; the network needs real time, the cycle does not.
    void AwaitAnswer() {
        // Past the client's own 30 s limit: only a hang ends here.
        testing::WaitFor(
            [&] {
                if (!w.engine.http->Busy()) return true;
                w.engine.Frame(0);
                return false;
            },
            std::chrono::seconds(60), std::chrono::milliseconds(1));
        ASSERT_FALSE(w.engine.http->Busy());
        w.engine.Frame(0);
    }
    // Lets the cycle's wait run out (just before, then just after) and
    // checks that the next check is sent exactly then.
    void ExpectNextCheckAfter(double seconds) {
        const int sent = watcher->checksSent;
        w.Advance(seconds - 0.1);
        EXPECT_EQ(watcher->checksSent, sent) << "checked again before " << seconds << " s";
        w.Advance(0.15);
        EXPECT_EQ(watcher->checksSent, sent + 1) << "no check " << seconds << " s later";
    }

    Localizer language;  // outlives the world, whose objects show it
    testing::TestWorld w;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> healthy{true};
    std::unique_ptr<engine::HttpClient> http;
    AppServices* watcher = nullptr;
    int logins = 0;
};

TEST_F(Watcher, SucceedingChecksRepeatEvery10SecondsAndLogInOnceAtTheSecond) {
    Spawn(Url("/health"));
    EXPECT_FALSE(watcher->IsInternetConnected());
    EXPECT_EQ(watcher->checksSent, 1);
    AwaitAnswer();
    EXPECT_TRUE(watcher->IsInternetConnected());
    EXPECT_EQ(watcher->lastWait, 10.0);
    EXPECT_EQ(logins, 0);
    ExpectNextCheckAfter(10);
    AwaitAnswer();
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(watcher->bLogginChecked);
    for (int i = 0; i < 3; ++i) {
        ExpectNextCheckAfter(10);
        AwaitAnswer();
    }
    EXPECT_EQ(logins, 1);
}

TEST_F(Watcher, FailingChecksRepeatEverySecondAndTheFlagFollows) {
    healthy = false;
    Spawn(Url("/health"));
    AwaitAnswer();
    EXPECT_FALSE(watcher->IsInternetConnected());
    EXPECT_EQ(watcher->lastWait, 1.0);
    ExpectNextCheckAfter(1);
    AwaitAnswer();
    EXPECT_EQ(watcher->lastWait, 1.0);
    // One line for a run of the same failure, not one a second.
    EXPECT_EQ(std::count(w.logLines.begin(), w.logLines.end(),
                         std::string("connectivity check failed: HTTP status 503")),
              1);

    // Back up: the first success is not yet the second in a row.
    healthy = true;
    ExpectNextCheckAfter(1);
    AwaitAnswer();
    EXPECT_TRUE(watcher->IsInternetConnected());
    EXPECT_EQ(logins, 0);
    // Down between two successes: the count starts again.
    healthy = false;
    ExpectNextCheckAfter(10);
    AwaitAnswer();
    EXPECT_FALSE(watcher->IsInternetConnected());
    healthy = true;
    ExpectNextCheckAfter(1);
    AwaitAnswer();
    EXPECT_EQ(logins, 0);
    ExpectNextCheckAfter(10);
    AwaitAnswer();
    EXPECT_EQ(logins, 1);
}

TEST_F(Watcher, NobodyListeningReadsAsOffline) {
    // A port that was just free: connections are refused.
    int freePort = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
        freePort = ntohs(a.sin_port);
        ::close(fd);
    }
    Spawn("http://127.0.0.1:" + std::to_string(freePort) + "/health");
    AwaitAnswer();
    EXPECT_FALSE(watcher->IsInternetConnected());
    EXPECT_EQ(watcher->lastWait, 1.0);
    ExpectNextCheckAfter(1);
}

TEST_F(Watcher, NothingConfiguredStaysOfflineQuietly) {
    const size_t linesBefore = w.logLines.size();
    Spawn("");
    EXPECT_EQ(watcher->checksSent, 0);
    w.Advance(5);
    EXPECT_EQ(watcher->checksSent, 0);
    EXPECT_FALSE(watcher->IsInternetConnected());
    EXPECT_EQ(watcher->lastWait, 1.0);
    EXPECT_EQ(w.logLines.size(), linesBefore);
}

}  // namespace
}  // namespace pellumo::services
