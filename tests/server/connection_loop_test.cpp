// SPDX-License-Identifier: Apache-2.0
// How the connection loop's answers reach plain clients over loopback
// sockets, with a handler the test holds back at will: an answer bigger than
// the socket takes at once, clients that go before their answer, requests
// that arrive while the one before is being served, and a stop meanwhile.

#include "server/http/connection_loop.h"

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_client.h"
#include "tests/support/wait_for.h"

namespace pellumo::server {
namespace {

using pellumo::testing::ClosedByServer;
using pellumo::testing::ConnectFrom;
using pellumo::testing::ReadAnswer;
using pellumo::testing::SendAll;
using pellumo::testing::WaitFor;
using Steady = std::chrono::steady_clock;

std::string Get(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string AnswerWith(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Every eighth byte's offset, so that a lost, repeated or swapped piece of
// the answer shows in the comparison.
std::string NumberedBytes(size_t size) {
    std::string bytes;
    bytes.reserve(size + 8);
    char line[24];
    for (size_t at = 0; at < size; at += 8) {
        std::snprintf(line, sizeof line, "%07zx\n", at);
        bytes += line;
    }
    bytes.resize(size);
    return bytes;
}

// Up to `size` bytes, or fewer when the connection ends or `seconds` pass.
std::string ReadBytes(int fd, size_t size, double seconds) {
    std::string got;
    const auto deadline = Steady::now() + std::chrono::duration<double>(seconds);
    while (got.size() < size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) break;
        char buffer[64 * 1024];
        const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, size - got.size()), 0);
        if (n <= 0) break;
        got.append(buffer, size_t(n));
    }
    return got;
}

// Bytes sent on `fd` that the peer's socket has not taken yet.
int UnsentBytes(int fd) {
    int queued = -1;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

// Holds back the requests for /wait... until the test lets each one go.
class Gate {
  public:
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        const int ticket = entered_++;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ > ticket; });
    }
    void Release(int n = 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ += n;
        changed_.notify_all();
    }
    bool WaitEntered(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_ >= n; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    int released_ = 0;
};

class ConnectionLoopTest : public ::testing::Test {
  protected:
    void Serve(LoopOptions options) {
        loop_ = std::make_unique<ConnectionLoop>(
            options,
            [this](const std::string& request, const Peer&, bool) { return Handle(request); },
            nullptr);
        std::string error;
        ASSERT_TRUE(loop_->Listen("127.0.0.1", 0, &error)) << error;
        runner_ = std::thread([this] {
            loop_->Run();
            returned_ = true;
        });
    }
    void TearDown() override {
        gate_.Release(1000);
        for (int fd : open_) ::close(fd);
        if (loop_) loop_->Stop();
        if (runner_.joinable()) runner_.join();
    }
    int Open(const char* source = "127.0.0.2", int receive_buffer = 0) {
        const int fd = ConnectFrom(source, loop_->port(), receive_buffer);
        if (fd >= 0) open_.push_back(fd);
        return fd;
    }
    Answer Handle(const std::string& request) {
        const std::string path = request.substr(4, request.find(' ', 4) - 4);
        if (path == "/big") {
            ++big_taken_;
            return {AnswerWith(big_), false};
        }
        if (path.rfind("/wait", 0) == 0) gate_.Pass();
        return {AnswerWith(path), false};
    }
    // True once the loop's Run() has returned.
    bool Returned() {
        return WaitFor([&] { return returned_.load(); });
    }

    std::string big_;                // the answer to /big
    std::atomic<int> big_taken_{0};  // requests for /big a worker has taken
    Gate gate_;
    std::unique_ptr<ConnectionLoop> loop_;
    std::thread runner_;
    std::atomic<bool> returned_{false};
    std::vector<int> open_;
};

TEST_F(ConnectionLoopTest, ABigAnswerLeavesTheWorkerFreeAndReachesASlowReaderWhole) {
    LoopOptions options;
    options.threads = 1;  // a worker that waited for the reader would stop everyone
    options.write_timeout = std::chrono::seconds(60);
    big_ = NumberedBytes(16 << 20);  // far more than a socket takes before its reader reads
    Serve(options);
    const int slow = Open("127.0.0.2", 4096);
    ASSERT_GE(slow, 0);
    SendAll(slow, Get("/big"));
    ASSERT_TRUE(WaitFor([&] { return big_taken_ > 0; }));

    // While the slow client has not read a byte, the one worker serves others.
    const int other = Open("127.0.0.3");
    SendAll(other, Get("/other"));
    EXPECT_EQ(ReadAnswer(other, 10), AnswerWith("/other"));

    const std::string expected = AnswerWith(big_);
    std::string got;
    while (got.size() < expected.size()) {
        const std::string piece =
            ReadBytes(slow, std::min<size_t>(256 * 1024, expected.size() - got.size()), 30);
        if (piece.empty()) break;
        got += piece;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the answer's bytes came out of order";
    // The connection is kept alive once the loop has written the rest.
    SendAll(slow, Get("/after"));
    EXPECT_EQ(ReadAnswer(slow, 10), AnswerWith("/after"));
}

TEST_F(ConnectionLoopTest, AClientThatGoesBeforeItsAnswerFreesItsPlace) {
    LoopOptions options;
    options.threads = 1;
    options.max_connections_per_address = 1;
    // Far beyond the test: only the connection's end can free the place.
    options.keep_alive_timeout = std::chrono::seconds(60);
    Serve(options);
    struct Case {
        const char* what;
        bool reset;  // RST instead of FIN
    };
    const Case cases[] = {{"closed", false}, {"reset", true}};
    int waited = 0;
    for (const Case& c : cases) {
        const int fd = ConnectFrom("127.0.0.2", loop_->port());
        ASSERT_GE(fd, 0) << c.what;
        SendAll(fd, Get("/wait"));
        ASSERT_TRUE(gate_.WaitEntered(++waited)) << c.what;
        if (c.reset) {
            const linger now{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        // On loopback the FIN (or RST) has reached the server when close()
        // returns: the client is gone before the worker answers.
        ::close(fd);
        gate_.Release();

        // The one place from this address is free again, and the worker too.
        ASSERT_TRUE(WaitFor([&] { return loop_->open_connections() == 0; })) << c.what;
        const int next = ConnectFrom("127.0.0.2", loop_->port());
        ASSERT_GE(next, 0);
        SendAll(next, Get("/next"));
        EXPECT_EQ(ReadAnswer(next, 10), AnswerWith("/next")) << c.what;
        ::close(next);
        // And the probe's own place, before the next case takes it.
        ASSERT_TRUE(WaitFor([&] { return loop_->open_connections() == 0; })) << c.what;
    }
}

TEST_F(ConnectionLoopTest, RequestsThatArriveDuringAnAnswerAreAnsweredInOrder) {
    Serve(LoopOptions{});
    // Thirty in one write: all read at once, answered one after the other.
    const int piped = Open();
    std::string requests, expected;
    for (int i = 0; i < 30; ++i) {
        requests += Get("/p" + std::to_string(i));
        expected += AnswerWith("/p" + std::to_string(i));
    }
    SendAll(piped, requests);
    EXPECT_EQ(ReadBytes(piped, expected.size(), 10), expected);

    // The next request arrives while a worker still has the connection.
    const int early = Open();
    SendAll(early, Get("/wait"));
    ASSERT_TRUE(gate_.WaitEntered(1));
    SendAll(early, Get("/then"));
    // Nothing of it is left on the client's side: it is in the server's socket.
    ASSERT_TRUE(WaitFor([&] { return UnsentBytes(early) == 0; }));
    gate_.Release();
    const std::string both = AnswerWith("/wait") + AnswerWith("/then");
    EXPECT_EQ(ReadBytes(early, both.size(), 10), both);
    // And again on the same connection, after a quiet answer.
    SendAll(early, Get("/last"));
    EXPECT_EQ(ReadAnswer(early, 10), AnswerWith("/last"));
}

TEST_F(ConnectionLoopTest, StopAnswersTheRequestBeingServedAndClosesTheRest) {
    LoopOptions options;
    options.keep_alive_timeout = std::chrono::seconds(60);
    Serve(options);
    // Served once and now idle between requests.
    const int idle = Open();
    SendAll(idle, Get("/first"));
    ASSERT_EQ(ReadAnswer(idle, 10), AnswerWith("/first"));
    const int busy = Open();
    SendAll(busy, Get("/wait"));
    ASSERT_TRUE(gate_.WaitEntered(1));

    loop_->Stop();
    EXPECT_TRUE(ClosedByServer(idle, 5000));
    EXPECT_FALSE(returned_) << "returned before the request being served was answered";
    gate_.Release();
    EXPECT_EQ(ReadAnswer(busy, 10), AnswerWith("/wait"));
    EXPECT_TRUE(ClosedByServer(busy, 5000));
    EXPECT_TRUE(Returned());
}

}  // namespace
}  // namespace pellumo::server
