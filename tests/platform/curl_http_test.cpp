#include "platform/desktop/curl_http.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/wait_for.h"

namespace pellumo::platform {
namespace {

using namespace std::chrono_literals;

class CurlHttp : public ::testing::Test {
  protected:
    void SetUp() override {
        server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("v"), "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        ASSERT_TRUE(testing::WaitFor([&] { return server.is_running(); }));
        http = MakeCurlHttpClient();
    }
    void TearDown() override {
        // The client first: its open connection would hold up the server's stop.
        http.reset();
        server.stop();
        if (thread.joinable()) thread.join();
    }
    std::string Url(const std::string& v) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/echo?v=" + v;
    }
    void Ask(const void* owner, const std::string& v) {
        http->Get(owner, Url(v), [this](const engine::HttpResponse& r) {
            answers.push_back(r.error.empty() ? r.text : "error: " + r.error);
            if (r.text == "a" && askFromAnswer) Ask(this, "c");
        });
    }
    // Polls, as frames do, until nothing is in flight. The deadline only
    // guards against a hang: it is past the client's own 30 s limit.
    void PollUntilIdle() {
        testing::WaitFor(
            [&] {
                if (!http->Busy()) return true;
                http->Poll();
                return false;
            },
            60s, 1ms);
        ASSERT_FALSE(http->Busy());
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<engine::HttpClient> http;
    std::vector<std::string> answers;
    bool askFromAnswer = false;
};

// Game code relies on it: whatever a request's answer does happens in a
// later frame than the asking, however quickly the server replies.
TEST_F(CurlHttp, AnAnswerNeverArrivesInTheFrameThatAsked) {
    Ask(this, "warm");  // opens the connection the next request reuses
    PollUntilIdle();
    for (int round = 0; round < 5; ++round) {
        answers.clear();
        Ask(this, "b");
        // The server has long answered by the time this frame polls.
        std::this_thread::sleep_for(100ms);
        http->Poll();
        EXPECT_TRUE(answers.empty()) << "round " << round;
        PollUntilIdle();
        EXPECT_EQ(answers, std::vector<std::string>{"b"});
    }
}

TEST_F(CurlHttp, HandlersMayAskAgainAndCancelledRequestsNeverAnswer) {
    askFromAnswer = true;
    const int other = 0;
    Ask(this, "a");
    Ask(&other, "gone");
    http->Cancel(&other);
    PollUntilIdle();
    EXPECT_EQ(answers, (std::vector<std::string>{"a", "c"}));
}

}  // namespace
}  // namespace pellumo::platform
