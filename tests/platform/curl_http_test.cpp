// SPDX-License-Identifier: Apache-2.0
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
        // n bytes, with their length or, with "chunked", without it.
        server.Get("/bytes", [](const httplib::Request& req, httplib::Response& res) {
            const size_t n = std::stoul(req.get_param_value("n"));
            if (!req.has_param("chunked"))
                return res.set_content(std::string(n, 'z'), "text/plain");
            res.set_chunked_content_provider(
                "text/plain", [n](size_t offset, httplib::DataSink& sink) {
                    if (offset >= n) {
                        sink.done();
                        return true;
                    }
                    const std::string chunk(std::min<size_t>(n - offset, 4096), 'z');
                    return sink.write(chunk.data(), chunk.size());
                });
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

// A reply is taken up to its request's limit; one byte more and the transfer
// is cut off there, answered as an error, with nothing of the reply held.
TEST_F(CurlHttp, AReplyPastItsLimitIsCutOffThere) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/bytes?n=";
    struct Case {
        size_t size;
        bool chunked;
        size_t limit;
        bool taken;
    } cases[] = {
        {1000, false, 1000, true},
        {1001, false, 1000, false},
        {1000, true, 1000, true},
        {1001, true, 1000, false},
        {50'000'000, false, 4096, false},
        {50'000'000, true, 4096, false},
        {70'000, false, engine::kDefaultReplyLimit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.chunked ? " chunked" : "") + " limit " +
                     std::to_string(c.limit));
        http = MakeCurlHttpClient();
        engine::HttpResponse answer;
        const std::string url = base + std::to_string(c.size) + (c.chunked ? "&chunked=1" : "");
        auto done = [&answer](const engine::HttpResponse& r) { answer = r; };
        if (c.limit == engine::kDefaultReplyLimit)
            http->Get(this, url, done);
        else
            http->Get(this, url, done, c.limit);
        PollUntilIdle();
        EXPECT_LE(http->LargestReplyHeld(), c.limit);
        if (c.taken) {
            EXPECT_EQ(answer.error, "");
            EXPECT_EQ(answer.text.size(), c.size);
        } else {
            EXPECT_EQ(answer.error,
                      "the reply is larger than " + std::to_string(c.limit) + " bytes");
            EXPECT_EQ(answer.text.size(), 0u) << "only what came within the limit";
        }
    }
}

}  // namespace
}  // namespace pellumo::platform
