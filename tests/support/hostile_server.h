// SPDX-License-Identifier: Apache-2.0
#pragma once

// A server on loopback that answers every request as the test tells it:
// a status and a body, or a body that never ends, or one that comes a byte at
// a time and never finishes. It counts what it was asked and what it sent.
// Header only; a test using it links PkgConfig::HTTPLIB and Threads.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pellumo::testing {

struct HostileReply {
    enum class Shape {
        kWhole,     // `body` with its length
        kChunked,   // `body` without a length, then the end
        kEndless,   // `body` over and over, never ending, as fast as it goes
        kTrickle,   // a byte of `body` every 50 ms, never ending
        kCutShort,  // `body` without a length, then the connection closed mid-reply
    };
    int status = 200;
    std::string body;
    Shape shape = Shape::kWhole;
};

class HostileServer {
  public:
    HostileServer() {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            HostileReply reply;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                asked_.push_back(req.path);
                auto it = byPath_.find(req.path);
                reply = it != byPath_.end() ? it->second : fallback_;
            }
            Serve(reply, res);
        };
        server_.Get(".*", handle);
        server_.Post(".*", handle);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HostileServer() {
        stopping_ = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // What every path not named below gets.
    void AnswerAll(HostileReply reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        fallback_ = std::move(reply);
    }
    void Answer(const std::string& path, HostileReply reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        byPath_[path] = std::move(reply);
    }
    // The paths asked since the last call, in order.
    std::vector<std::string> TakeAsked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(asked_, {});
    }
    size_t BytesSent() const { return sent_; }

  private:
    void Serve(const HostileReply& reply, httplib::Response& res) {
        res.status = reply.status;
        using Shape = HostileReply::Shape;
        if (reply.shape == Shape::kWhole) {
            sent_ += reply.body.size();
            res.set_content(reply.body, "text/plain");
            return;
        }
        const std::string body = reply.body.empty() ? std::string("x") : reply.body;
        const Shape shape = reply.shape;
        res.set_chunked_content_provider(
            "text/plain", [this, body, shape](size_t offset, httplib::DataSink& sink) {
                if (stopping_) return false;
                if (shape == Shape::kTrickle) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    const char c = body[offset % body.size()];
                    ++sent_;
                    return sink.write(&c, 1);
                }
                if (shape == Shape::kCutShort) {
                    if (offset >= body.size()) return false;  // gone before the end
                    sent_ += body.size();
                    return sink.write(body.data(), body.size());
                }
                if (shape == Shape::kChunked && offset >= body.size()) {
                    sink.done();
                    return true;
                }
                const size_t n = shape == Shape::kChunked
                                     ? std::min<size_t>(body.size() - offset, 1 << 16)
                                     : body.size();
                sent_ += n;
                return sink.write(body.data() + (shape == Shape::kChunked ? offset : 0), n);
            });
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> sent_{0};
    std::mutex mutex_;
    HostileReply fallback_;
    std::map<std::string, HostileReply> byPath_;
    std::vector<std::string> asked_;
};

}  // namespace pellumo::testing
