// SPDX-License-Identifier: Apache-2.0
// Slow, idle and greedy clients against the real HTTP layer over loopback
// sockets: none of them may keep a well-behaved client waiting. Clients
// come from several loopback addresses (127.0.0.2 ...) as they would from
// several machines.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/http/http_server.h"
#include "server/http/request_framing.h"
#include "server/http/web_pages.h"
#include "tests/support/loopback_client.h"
#include "tests/support/wait_for.h"

namespace pellumo::server {
namespace {

using pellumo::testing::ClosedByServer;
using pellumo::testing::ConnectFrom;
using pellumo::testing::ReadAnswer;
using pellumo::testing::SendAll;
using pellumo::testing::Trickler;
using pellumo::testing::WaitFor;

using Steady = std::chrono::steady_clock;
using Kind = Framing::Kind;

TEST(RequestFraming, FindsTheEndOfAWholeRequestOrRefusesIt) {
    struct Case {
        const char* bytes;
        Kind kind;
        size_t length_or_status;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", Kind::kWhole, 27},
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\nGET /next", Kind::kWhole, 27},
        {"GET / HTTP/1.1\r\nHost: a\r\n", Kind::kIncomplete, 0},
        {"POST / HTTP/1.1\r\nHost: a\r\ncontent-length: 3\r\n\r\nab", Kind::kIncomplete, 0},
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length:  3 \r\n\r\nabcGET", Kind::kWhole, 52},
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc",
         Kind::kRefused, 400},
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 3x\r\n\r\nabc", Kind::kRefused, 400},
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: -1\r\n\r\n", Kind::kRefused, 400},
        {"POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         Kind::kRefused, 411},
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 99999\r\n\r\n", Kind::kRefused, 413},
        {"GET / HTTP/1.1\nHost: a\r\n\r\n", Kind::kRefused, 400},
        {"GET / HTTP/1.1\nHost", Kind::kRefused, 400},
        {"GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n", Kind::kRefused, 400},
        {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length : 3\r\n\r\nabc", Kind::kRefused, 400},
        {"GET / HTTP/1.1\r\nHost: a\r\nno colon\r\n\r\n", Kind::kRefused, 400},
        // One Host, which HTTP/1.0 may leave out.
        {"GET / HTTP/1.1\r\nAccept: *\r\n\r\n", Kind::kRefused, 400},
        {"GET / HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n", Kind::kRefused, 400},
        {"GET / HTTP/1.0\r\nHost: a\r\nHost: a\r\n\r\n", Kind::kRefused, 400},
        {"GET / HTTP/1.0\r\n\r\n", Kind::kWhole, 18},
        {"GET / HTTP/1.1\r\nHost:\r\n\r\n", Kind::kWhole, 25},
        // A bare CR, in a value or at a line's end.
        {"GET / HTTP/1.1\r\nHost: a\rX-Evil: b\r\n\r\n", Kind::kRefused, 400},
        {"GET / HTTP/1.1\r\nHost: a\r\r\n\r\n", Kind::kRefused, 400},
        {"GET / HTTP/1.1\r\r\nHost: a\r\n\r\n", Kind::kRefused, 400},
    };
    for (const Case& c : cases) {
        const Framing f = FrameRequest(c.bytes, 1024, 1000);
        EXPECT_EQ(f.kind, c.kind) << c.bytes;
        if (c.kind == Kind::kWhole) {
            EXPECT_EQ(f.length, c.length_or_status) << c.bytes;
        } else if (c.kind == Kind::kRefused) {
            EXPECT_EQ(f.status, int(c.length_or_status)) << c.bytes;
        }
    }
    // A head that never ends is refused once it passes the limit.
    EXPECT_EQ(FrameRequest("GET / HTTP/1.1\r\nX: " + std::string(2000, 'a'), 1024, 1000).status,
              431);
    const Framing waiting = FrameRequest(
        "POST / HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n", 1024,
        1000);
    EXPECT_EQ(waiting.kind, Kind::kIncomplete);
    EXPECT_TRUE(waiting.expects_continue);
    // Whose refusal a person reads: a form's.
    for (const auto& [type, form] :
         {std::pair{"Application/X-WWW-Form-Urlencoded", true},
          std::pair{"application/x-www-form-urlencoded; charset=utf-8", true},
          std::pair{"text/plain", false}}) {
        const Framing big =
            FrameRequest(std::string("POST / HTTP/1.1\r\nHost: a\r\nContent-Type: ") + type +
                             "\r\nContent-Length: 99999\r\n\r\n",
                         1024, 1000);
        EXPECT_EQ(big.status, 413) << type;
        EXPECT_EQ(big.form, form) << type;
    }
}

TEST(RequestFraming, TakesEveryLineOfOneHeaderOutOfTheHeadAlone) {
    struct Case {
        const char* bytes;
        const char* without;  // nullptr: no such header
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", nullptr, {}},
        {"GET / HTTP/1.1\r\nHost: a\r\nRange: bytes=0-3\r\n\r\n",
         "GET / HTTP/1.1\r\nHost: a\r\n\r\n",
         {"bytes=0-3"}},
        {"GET / HTTP/1.1\r\nrange:\tbytes=1-\t\r\nHost: a\r\nRANGE: x\r\nAccept: y\r\n\r\n",
         "GET / HTTP/1.1\r\nHost: a\r\nAccept: y\r\n\r\n",
         {"bytes=1-", "x"}},
        // Another header whose name begins alike, the request line and the
        // body stay as they are.
        {"GET /Range: HTTP/1.1\r\nRanges: 1\r\nContent-Length: 10\r\n\r\nRange: 0-1", nullptr, {}},
        {"POST / HTTP/1.1\r\nRange: 0-\r\nContent-Length: 10\r\n\r\nRange: 0-1",
         "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nRange: 0-1",
         {"0-"}},
    };
    for (const Case& c : cases) {
        std::string without = "untouched";
        std::vector<std::string> values;
        EXPECT_EQ(TakeHeader(c.bytes, "Range", &without, &values), c.without != nullptr) << c.bytes;
        EXPECT_EQ(without, c.without ? c.without : "untouched") << c.bytes;
        EXPECT_EQ(values, c.values) << c.bytes;
    }
}

constexpr char kHealth[] = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class SlowClientsTest : public ::testing::Test {
  protected:
    void Serve(HttpOptions options) {
        http_ = std::make_unique<HttpServer>(options);
        http_->Add(std::make_unique<WebPages>("Pellumo"));
        std::string error;
        ASSERT_TRUE(http_->Start(&error)) << error;
    }
    void TearDown() override {
        for (int fd : open_) ::close(fd);
        if (http_) http_->Stop();
    }
    int Open(const char* source) {
        const int fd = ConnectFrom(source, http_->port());
        if (fd >= 0) open_.push_back(fd);
        return fd;
    }
    // One request on a new connection from 127.0.0.1; its latency in ms, or
    // -1 when it was not answered 200.
    double WellBehavedRequest() {
        const auto start = Steady::now();
        const int fd = ConnectFrom("127.0.0.1", http_->port());
        if (fd < 0) return -1;
        SendAll(fd, kHealth);
        const std::string answer = ReadAnswer(fd, 20);
        ::close(fd);
        if (answer.compare(0, 12, "HTTP/1.1 200") != 0) return -1;
        return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    }

    std::unique_ptr<HttpServer> http_;
    std::vector<int> open_;
};

TEST_F(SlowClientsTest, FiveHundredTricklingAndIdleConnectionsLeaveOthersServed) {
    HttpOptions options;
    options.threads = 4;  // far fewer workers than slow connections
    Serve(options);
    // 250 that never send a byte and 250 that trickle a header that never
    // ends, 50 to an address.
    std::vector<int> idle, trickling;
    for (int i = 0; i < 500; ++i) {
        const std::string source = "127.0.0." + std::to_string(2 + i / 50);
        const int fd = Open(source.c_str());
        ASSERT_GE(fd, 0) << "connection " << i;
        (i % 2 ? trickling : idle).push_back(fd);
    }
    std::optional<Trickler> trickler(std::in_place, trickling, std::chrono::milliseconds(100));
    std::vector<double> latencies;
    for (int i = 0; i < 40; ++i) {
        latencies.push_back(WellBehavedRequest());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    trickler.reset();
    // The slow ones were all still connected while it was served.
    int still_open = 0;
    for (int fd : idle) still_open += !ClosedByServer(fd, 0);
    for (int fd : trickling) still_open += !ClosedByServer(fd, 0);
    EXPECT_EQ(still_open, 500);

    for (double ms : latencies) ASSERT_GE(ms, 0) << "a well-behaved request was not answered";
    std::sort(latencies.begin(), latencies.end());
    std::printf("well-behaved client beside 500 slow connections: median %.1f ms, worst %.1f ms\n",
                latencies[latencies.size() / 2], latencies.back());
    // The figure itself is the benchmark's; this bound only says "not
    // locked out", with room for a loaded machine and the sanitizers.
    EXPECT_LT(latencies.back(), 2000);
}

TEST_F(SlowClientsTest, ARequestHasOneDeadlineForHeadAndBodyNotOnePerRead) {
    HttpOptions options;
    options.request_timeout_s = 1;
    options.keep_alive_timeout_s = 1;
    Serve(options);
    struct Case {
        const char* what;
        std::string first;  // sent at once
        bool trickle;       // then a byte every 100 ms
        const char* answer_starts;
    };
    const Case cases[] = {
        {"trickled head", "GET /health HTTP/1.1\r\nX-Slow: ", true, "HTTP/1.1 408"},
        {"trickled body",
         "POST /health HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n", true,
         "HTTP/1.1 408"},
        {"silent", "", false, ""},
    };
    std::vector<int> fds;
    for (const Case& c : cases) {
        fds.push_back(Open("127.0.0.2"));
        ASSERT_GE(fds.back(), 0);
        SendAll(fds.back(), c.first);
    }
    const auto start = Steady::now();
    std::vector<double> closed_after(fds.size(), -1);
    std::vector<std::string> answers(fds.size());
    while (Steady::now() - start < std::chrono::seconds(6)) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (closed_after[i] >= 0) continue;
            if (cases[i].trickle) ::send(fds[i], "a", 1, MSG_NOSIGNAL);
            pollfd p{fds[i], POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                char buffer[512];
                const ssize_t n = ::recv(fds[i], buffer, sizeof buffer, 0);
                if (n > 0) {
                    answers[i].append(buffer, size_t(n));
                } else {
                    closed_after[i] = std::chrono::duration<double>(Steady::now() - start).count();
                }
            }
        }
        if (std::all_of(closed_after.begin(), closed_after.end(), [](double s) { return s >= 0; }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        EXPECT_GE(closed_after[i], 0.8) << cases[i].what;
        EXPECT_LT(closed_after[i], 4.0) << cases[i].what << " was never cut off";
        EXPECT_EQ(answers[i].rfind(cases[i].answer_starts, 0), 0u)
            << cases[i].what << ": " << answers[i];
    }
    // A client that keeps its requests whole is not affected.
    EXPECT_GE(WellBehavedRequest(), 0);
}

TEST_F(SlowClientsTest, CapsConnectionsPerAddressAndInAll) {
    HttpOptions options;
    options.max_connections_per_address = 8;
    options.max_connections = 20;
    Serve(options);
    std::vector<int> mine;
    for (int i = 0; i < 8; ++i) mine.push_back(Open("127.0.0.2"));
    // Each answered: every loop has counted its share of the eight before
    // the ninth comes (a connect returns before the server accepts).
    for (int fd : mine) {
        SendAll(fd, kHealth);
        ASSERT_EQ(ReadAnswer(fd).rfind("HTTP/1.1 200", 0), 0u);
    }
    const int ninth = Open("127.0.0.2");
    EXPECT_EQ(ReadAnswer(ninth).rfind("HTTP/1.1 503", 0), 0u);
    EXPECT_TRUE(ClosedByServer(ninth, 2000));
    // Another address is not held to the first one's count.
    EXPECT_GE(WellBehavedRequest(), 0);
    // A closed connection frees its place.
    ::close(mine[1]);
    open_.erase(std::find(open_.begin(), open_.end(), mine[1]));
    // Once the server has seen both go (it and the well-behaved request's).
    ASSERT_TRUE(WaitFor([&] { return http_->open_connections() == 7; }));
    const int again = Open("127.0.0.2");
    SendAll(again, kHealth);
    EXPECT_EQ(ReadAnswer(again).rfind("HTTP/1.1 200", 0), 0u);

    // With every place taken by idle connections, a new client is still
    // served: the connection idle the longest makes room.
    for (int i = 0; i < 12; ++i) Open(("127.0.0." + std::to_string(3 + i / 6)).c_str());
    ASSERT_TRUE(WaitFor([&] { return http_->open_connections() == 20; }));
    EXPECT_GE(WellBehavedRequest(), 0);
}

// The loops accept side by side: connections of one address arriving all at
// once still get exactly its places, never one more.
TEST_F(SlowClientsTest, ConnectionsArrivingAtOnceGetExactlyTheirAddresssPlaces) {
    HttpOptions options;
    options.max_connections_per_address = 8;
    Serve(options);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::string source = "127.0.1." + std::to_string(round + 1);
        std::vector<int> fds(64, -1);
        std::vector<std::thread> connecting;
        std::atomic<bool> go{false};
        for (int t = 0; t < 8; ++t) {
            connecting.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                for (int i = t; i < 64; i += 8)
                    fds[size_t(i)] = ConnectFrom(source.c_str(), http_->port());
            });
        }
        go = true;
        for (auto& thread : connecting) thread.join();
        for (int fd : fds) {
            ASSERT_GE(fd, 0);
            open_.push_back(fd);
        }
        // Every connection is either refused at once or kept, silent: wait
        // (however busy the machine) for all but the eight to be refused.
        auto refused = [&] {
            std::vector<int> answered;
            for (int fd : fds) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 0) > 0) answered.push_back(fd);
            }
            return answered;
        };
        // Every one of the 64 is settled once the server holds exactly the
        // places of every round so far and the rest have had their refusal.
        const int kept = 8 * (round + 1);
        WaitFor([&] { return http_->open_connections() == kept && refused().size() >= 56; });
        EXPECT_EQ(http_->open_connections(), kept);
        const std::vector<int> answered = refused();
        EXPECT_EQ(answered.size(), 56u);
        for (int fd : answered) EXPECT_EQ(ReadAnswer(fd).rfind("HTTP/1.1 503", 0), 0u);
    }
}

TEST_F(SlowClientsTest, SplitPipelinedAndContinuedRequestsAreAnsweredInOrder) {
    HttpOptions options;
    Serve(options);
    // One request a byte at a time, within its deadline.
    const int split = Open("127.0.0.2");
    for (char c : std::string(kHealth)) {
        ::send(split, &c, 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string one = ReadAnswer(split);
    EXPECT_EQ(one.rfind("HTTP/1.1 200", 0), 0u) << one;
    // Two in one write, and a third after: three answers on one connection.
    SendAll(split, std::string(kHealth) + "GET /no/such HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::string first = ReadAnswer(split);
    EXPECT_EQ(first.rfind("HTTP/1.1 200", 0), 0u) << first;
    std::string second = first.substr(first.find("ok") + 2);
    if (second.find("\r\n\r\n") == std::string::npos) second += ReadAnswer(split);
    EXPECT_EQ(second.rfind("HTTP/1.1 404", 0), 0u) << second;
    EXPECT_NE(second.find("Failed"), std::string::npos) << second;

    // A client that waits for "100 Continue" before its body gets it.
    const int waits = Open("127.0.0.2");
    SendAll(waits,
            "POST /health HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
            "Content-Length: 3\r\n\r\n");
    std::string interim;
    while (interim.find("\r\n\r\n") == std::string::npos) {
        pollfd p{waits, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 5000), 0) << "no 100 Continue";
        char buffer[256];
        const ssize_t n = ::recv(waits, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        interim.append(buffer, size_t(n));
    }
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    SendAll(waits, "a=b");
    const std::string final_answer = ReadAnswer(waits);
    EXPECT_EQ(final_answer.rfind("HTTP/1.1 ", 0), 0u) << final_answer;
    EXPECT_EQ(final_answer.find("100 Continue"), std::string::npos) << final_answer;

    // A refused request closes its connection with the reason.
    const int chunked = Open("127.0.0.2");
    SendAll(chunked, "POST /health HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
    EXPECT_EQ(ReadAnswer(chunked).rfind("HTTP/1.1 411", 0), 0u);
    EXPECT_TRUE(ClosedByServer(chunked, 2000));
}

}  // namespace
}  // namespace pellumo::server
