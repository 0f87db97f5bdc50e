// SPDX-License-Identifier: Apache-2.0
#include "server/http/connection_loop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "server/base/server_log.h"
#include "server/http/request_framing.h"

namespace pellumo::server {

namespace {

using Steady = std::chrono::steady_clock;

constexpr uint64_t kListenTag = ~uint64_t(0);
constexpr uint64_t kWakeTag = ~uint64_t(0) - 1;
// Descriptors kept back from the connection cap for the databases, log and
// mail the process opens besides its connections.
constexpr int kReservedDescriptors = 64;
// How far the loops together may stand over the cap while an eviction asked
// of another loop is on its way.
constexpr int kOvershoot = 16;
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

const char* StatusText(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

// Refusals of the loop itself, in the body shape of every other error.
std::string RefusalBytes(int status, bool form = false) {
    const std::string body = RefusalBody(status, form);
    return "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void AddressOf(const sockaddr_storage& addr, std::string* text, int* port, std::string* bucket) {
    char buffer[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &in->sin_addr, buffer, sizeof buffer);
        *port = ntohs(in->sin_port);
        *text = buffer;
        *bucket = buffer;
        return;
    }
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
    *port = ntohs(in6->sin6_port);
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
        inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], buffer, sizeof buffer);
        *text = buffer;
        *bucket = buffer;
        return;
    }
    inet_ntop(AF_INET6, &in6->sin6_addr, buffer, sizeof buffer);
    *text = buffer;
    // One subscriber usually holds a whole /64: the cap counts it as one.
    in6_addr prefix = in6->sin6_addr;
    std::memset(&prefix.s6_addr[8], 0, 8);
    inet_ntop(AF_INET6, &prefix, buffer, sizeof buffer);
    *bucket = std::string(buffer) + "/64";
}

struct Connection {
    enum class State { kHandshake, kReading, kProcessing, kWriting };
    // Who may touch the rest of this connection. A worker has it from the
    // dispatch of a whole request until it hands it back; meanwhile its loop
    // reads nothing of it but this, and an event that comes for it only
    // marks it kWorkerMissedEvent, so that the worker hands it back through
    // the loop, which then reads what the event announced.
    enum Owner : uint8_t { kLoop, kWorker, kWorkerMissedEvent };
    std::atomic<uint8_t> owner{kLoop};
    int fd = -1;
    uint64_t id = 0;
    SSL* ssl = nullptr;
    Peer peer;
    std::string bucket;
    State state = State::kReading;
    std::string in;
    std::string out;
    size_t sent = 0;
    bool close_after = false;
    bool continue_sent = false;
    // Some bytes of the current request are in: the request deadline runs.
    bool request_begun = false;
    int served = 0;
    Steady::time_point deadline;
    Steady::time_point idle_since;

    ~Connection() {
        if (ssl) SSL_free(ssl);
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string RefusalBody(int status, bool form) {
    return form ? "Request refused" : "Failed: HTTP " + std::to_string(status);
}

// What the event loops share: the listening socket, the caps and the workers.
struct ConnectionLoop::Shared {
    LoopOptions options;
    RequestHandler handler;
    SSL_CTX* tls = nullptr;
    int listen_fd = -1;
    std::atomic<int> listening{0};  // loops still accepting; the last one closes it
    int max_connections = 0;

    std::mutex budget;
    std::map<std::string, int> per_address;
    int total = 0;
    Steady::time_point last_refusal_log;
    long long refused_since_log = 0;

    std::mutex work_mutex;
    std::condition_variable work_ready;
    std::deque<std::function<void()>> work;
    bool workers_quit = false;
    std::vector<std::thread> workers;
    std::vector<Shard*> shards;

    void Worker() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(work_mutex);
                work_ready.wait(lock, [this] { return workers_quit || !work.empty(); });
                if (work.empty()) return;
                job = std::move(work.front());
                work.pop_front();
            }
            job();
        }
    }
    void Refused() {
        std::lock_guard<std::mutex> lock(budget);
        ++refused_since_log;
        const auto now = Steady::now();
        if (now - last_refusal_log < std::chrono::seconds(10)) return;
        LogLine("pellumo-server: refused " + std::to_string(refused_since_log) +
                " connections (over the cap of " +
                std::to_string(options.max_connections_per_address) + " per address or " +
                std::to_string(max_connections) + " in all, or out of descriptors)");
        refused_since_log = 0;
        last_refusal_log = now;
    }
};

class ConnectionLoop::Shard {
  public:
    explicit Shard(Shared& shared);
    ~Shard();
    void AddListener();
    void Run();
    void Stop();
    // From another loop: close the connection idle the longest, if any.
    void RequestEviction();
    std::atomic<int> open_{0};

  private:
    // A connection a worker hands back to its loop.
    struct Done {
        int fd;
        uint64_t id;
    };

    void Accept();
    // True when this loop has the connection now; otherwise its worker is
    // told that an event came.
    static bool OwnedHere(Connection& c);
    void Drive(Connection& c);
    bool ReadSome(Connection& c);          // false: the connection is to close
    static bool WriteSome(Connection& c);  // false: the connection is to close
    void Dispatch(Connection& c, size_t length);
    void Serve(Connection& c, const std::string& request, bool last);  // on a worker
    void AwaitNextRequest(Connection& c, Steady::time_point now) const;
    void Refuse(Connection& c, int status, bool form = false);
    void Close(int fd);
    void CheckDeadlines();
    void Finish();  // connections coming back from the workers
    bool EvictIdle();
    void BeginStop();
    void CloseIdle();
    void Wake();

    Shared& shared_;
    const LoopOptions& options_;
    int epoll_fd_ = -1;
    int wake_fd_ = -1;
    int spare_fd_ = -1;  // given up to accept-and-close when out of descriptors
    std::atomic<bool> stop_requested_{false};
    std::atomic<int> evictions_wanted_{0};
    bool stopping_ = false;
    bool listening_ = false;
    uint64_t next_id_ = 1;
    std::map<int, std::unique_ptr<Connection>> connections_;
    Steady::time_point last_scan_;
    std::mutex done_mutex_;
    std::vector<Done> done_;
};

ConnectionLoop::Shard::Shard(Shared& shared) : shared_(shared), options_(shared.options) {
    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeTag;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
}

ConnectionLoop::Shard::~Shard() {
    connections_.clear();
    if (spare_fd_ >= 0) ::close(spare_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
    if (epoll_fd_ >= 0) ::close(epoll_fd_);
}

void ConnectionLoop::Shard::AddListener() {
    // Exclusive: one loop is woken for a new connection, not all of them.
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLEXCLUSIVE;
    ev.data.u64 = kListenTag;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, shared_.listen_fd, &ev);
    listening_ = true;
}

ConnectionLoop::ConnectionLoop(LoopOptions options, RequestHandler handler, SSL_CTX* tls)
    : shared_(std::make_unique<Shared>()) {
    shared_->options = options;
    shared_->handler = std::move(handler);
    shared_->tls = tls;
    // Each connection costs one descriptor; the rest of the process needs
    // a few more.
    rlimit limit{};
    int cap = std::max(1, options.max_connections);
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const long long room = (long long)limit.rlim_cur - kReservedDescriptors;
        if (room < cap) cap = int(std::max(16LL, room));
    }
    shared_->max_connections = cap;
    for (int i = 0; i < std::max(1, options.threads); ++i)
        shared_->workers.emplace_back([this] { shared_->Worker(); });
    for (int i = 0; i < std::max(1, options.io_threads); ++i) {
        shards_.push_back(std::make_unique<Shard>(*shared_));
        shared_->shards.push_back(shards_.back().get());
    }
}

ConnectionLoop::~ConnectionLoop() {
    {
        std::lock_guard<std::mutex> lock(shared_->work_mutex);
        shared_->workers_quit = true;
    }
    shared_->work_ready.notify_all();
    for (auto& t : shared_->workers) t.join();
    shards_.clear();
    if (shared_->listen_fd >= 0) ::close(shared_->listen_fd);
}

int ConnectionLoop::max_connections() const {
    return shared_->max_connections;
}

int ConnectionLoop::open_connections() const {
    std::lock_guard<std::mutex> lock(shared_->budget);
    return shared_->total;
}

bool ConnectionLoop::Listen(const std::string& host, int port, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        if (error) *error = "cannot listen on " + host + " (not an address of this machine)";
        return false;
    }
    int fd = -1;
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // SO_REUSEADDR only: with SO_REUSEPORT a second server on the same
        // port would start and silently take half of the connections.
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) break;
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        if (error) {
            *error = port == 0 ? "cannot bind to " + host
                               : "cannot listen on " + host + ":" + std::to_string(port) +
                                     " (in use, or not an address of this machine)";
        }
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    std::string text, bucket;
    AddressOf(bound, &text, &port_, &bucket);
    shared_->listen_fd = fd;
    shared_->listening = int(shards_.size());
    for (auto& shard : shards_) shard->AddListener();
    return true;
}

void ConnectionLoop::Stop() {
    for (auto& shard : shards_) shard->Stop();
}

void ConnectionLoop::Run() {
    std::vector<std::thread> others;
    for (size_t i = 1; i < shards_.size(); ++i)
        others.emplace_back([shard = shards_[i].get()] { shard->Run(); });
    shards_[0]->Run();
    for (auto& t : others) t.join();
}

void ConnectionLoop::Shard::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
}

void ConnectionLoop::Shard::RequestEviction() {
    ++evictions_wanted_;
    Wake();
}

void ConnectionLoop::Shard::Stop() {
    stop_requested_ = true;
    Wake();
}

void ConnectionLoop::Shard::Run() {
    last_scan_ = Steady::now();
    std::vector<epoll_event> events(256);
    for (;;) {
        if (stop_requested_ && !stopping_) BeginStop();
        if (stopping_ && connections_.empty()) break;
        // Deadlines are checked ten times a second while anything is open.
        const int timeout = connections_.empty() ? -1 : 100;
        const int n = epoll_wait(epoll_fd_, events.data(), int(events.size()), timeout);
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            const uint64_t tag = events[size_t(i)].data.u64;
            if (tag == kListenTag) {
                if (!stopping_) Accept();
            } else if (tag == kWakeTag) {
                uint64_t value = 0;
                [[maybe_unused]] auto r = ::read(wake_fd_, &value, sizeof value);
                Finish();
                for (; evictions_wanted_ > 0; --evictions_wanted_) EvictIdle();
                // A worker may have handed back an idle connection after
                // the stop's first sweep.
                if (stopping_) CloseIdle();
            } else {
                auto it = connections_.find(int(tag));
                if (it != connections_.end() && OwnedHere(*it->second)) Drive(*it->second);
            }
        }
        CheckDeadlines();
    }
}

void ConnectionLoop::Shard::BeginStop() {
    stopping_ = true;
    if (listening_) {
        listening_ = false;
        epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, shared_.listen_fd, nullptr);
        // The last loop to let go closes it, so new connections are refused
        // at once; none of them accepts on it any more.
        if (--shared_.listening == 0) {
            ::close(shared_.listen_fd);
            shared_.listen_fd = -1;
        }
    }
    CloseIdle();
}

void ConnectionLoop::Shard::CloseIdle() {
    // A request already begun is still read and answered; the rest go.
    std::vector<int> idle;
    for (auto& [fd, c] : connections_) {
        if (c->owner != Connection::kLoop) continue;
        if (c->state == Connection::State::kHandshake ||
            (c->state == Connection::State::kReading && !c->request_begun)) {
            idle.push_back(fd);
        }
    }
    for (int fd : idle) Close(fd);
}

bool ConnectionLoop::Shard::OwnedHere(Connection& c) {
    uint8_t seen = Connection::kWorker;
    if (c.owner.compare_exchange_strong(seen, Connection::kWorkerMissedEvent)) return false;
    return seen == Connection::kLoop;
}

void ConnectionLoop::Shard::Accept() {
    const int listen_fd = shared_.listen_fd;
    for (;;) {
        sockaddr_storage addr{};
        socklen_t length = sizeof addr;
        const int fd = accept4(listen_fd, reinterpret_cast<sockaddr*>(&addr), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && spare_fd_ >= 0) {
                // Out of descriptors: take the connection off the queue with
                // the spare one and close it, or it would wake us forever.
                ::close(spare_fd_);
                spare_fd_ = -1;
                const int dropped = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (dropped >= 0) ::close(dropped);
                spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                shared_.Refused();
                continue;
            }
            break;  // EAGAIN (another loop took it), or nothing to do about it now
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->id = next_id_++;
        AddressOf(addr, &c->peer.address, &c->peer.port, &c->bucket);
        sockaddr_storage local{};
        socklen_t local_length = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length);
        std::string unused;
        AddressOf(local, &c->peer.local_address, &c->peer.local_port, &unused);

        bool over_address_cap = false;
        bool full = false;
        int total = 0;
        {
            // The place is taken in the same step as the count is read: the
            // loops accept at once, and a count read here and raised later
            // would let each of them take the last place.
            std::lock_guard<std::mutex> lock(shared_.budget);
            int& from_here = shared_.per_address[c->bucket];
            over_address_cap = options_.max_connections_per_address > 0 &&
                               from_here >= options_.max_connections_per_address;
            if (!over_address_cap) ++from_here;
            total = shared_.total;
            full = total >= shared_.max_connections;
        }
        // Gives the place back when the connection is not kept after all.
        auto release = [&] {
            std::lock_guard<std::mutex> lock(shared_.budget);
            auto it = shared_.per_address.find(c->bucket);
            if (it != shared_.per_address.end() && --it->second <= 0) shared_.per_address.erase(it);
        };
        bool refuse = over_address_cap;
        if (!refuse && full && !EvictIdle()) {
            // Nothing idle here: the loop holding the most connections
            // closes its longest idle one instead, and until it has, this
            // one stands a little over the cap (the reserve covers that).
            Shard* busiest = nullptr;
            for (Shard* other : shared_.shards) {
                if (other != this && (!busiest || other->open_ > busiest->open_)) busiest = other;
            }
            refuse = !busiest || total >= shared_.max_connections + kOvershoot;
            if (!refuse) busiest->RequestEviction();
        }
        if (refuse) {
            if (!over_address_cap) release();
            if (!shared_.tls) {
                const std::string refusal = RefusalBytes(503);
                [[maybe_unused]] auto n = ::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
            }
            shared_.Refused();
            continue;  // c closes the descriptor
        }
        if (shared_.tls) {
            c->ssl = SSL_new(shared_.tls);
            if (!c->ssl || SSL_set_fd(c->ssl, fd) != 1) {
                release();
                continue;
            }
            SSL_set_accept_state(c->ssl);
            SSL_set_mode(c->ssl,
                         SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
            c->state = Connection::State::kHandshake;
        }
        {
            std::lock_guard<std::mutex> lock(shared_.budget);
            ++shared_.total;
        }
        const int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        const auto now = Steady::now();
        c->deadline = now + options_.request_timeout;
        c->idle_since = now;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        ev.data.u64 = uint64_t(fd);
        // A new socket is writable, so adding it brings its first event at
        // once: the loop drives it from there rather than now, or that event
        // would find the first request with a worker and send its answer the
        // long way round.
        epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
        connections_[fd] = std::move(c);
        open_ = int(connections_.size());
    }
}

bool ConnectionLoop::Shard::EvictIdle() {
    // The connection idle the longest, between requests, makes room: a
    // client with a whole request to send matters more than a parked one.
    Connection* oldest = nullptr;
    for (auto& [fd, c] : connections_) {
        if (c->owner != Connection::kLoop) continue;
        if (c->state != Connection::State::kReading || c->request_begun) continue;
        if (!oldest || c->idle_since < oldest->idle_since) oldest = c.get();
    }
    if (!oldest) return false;
    Close(oldest->fd);
    return true;
}

bool ConnectionLoop::Shard::ReadSome(Connection& c) {
    char buffer[16 * 1024];
    const size_t cap = options_.max_head_bytes + options_.max_body_bytes;
    if (c.in.size() > cap) return true;  // framing refuses it
    ssize_t n;
    if (c.ssl) {
        ERR_clear_error();
        const int r = SSL_read(c.ssl, buffer, int(sizeof buffer));
        if (r <= 0) {
            const int why = SSL_get_error(c.ssl, r);
            if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) {
                errno = EAGAIN;
                return false;
            }
            errno = 0;
            return false;
        }
        n = r;
    } else {
        n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (n == 0) errno = 0;
            return false;
        }
    }
    if (!c.request_begun) {
        c.request_begun = true;
        if (c.served > 0) c.deadline = Steady::now() + options_.request_timeout;
    }
    c.in.append(buffer, size_t(n));
    return true;
}

bool ConnectionLoop::Shard::WriteSome(Connection& c) {
    while (c.sent < c.out.size()) {
        const char* data = c.out.data() + c.sent;
        const size_t left = c.out.size() - c.sent;
        if (c.ssl) {
            ERR_clear_error();
            const int r = SSL_write(c.ssl, data, int(std::min<size_t>(left, 1 << 20)));
            if (r <= 0) {
                const int why = SSL_get_error(c.ssl, r);
                errno = why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE ? EAGAIN : EPIPE;
                return false;
            }
            c.sent += size_t(r);
        } else {
            const ssize_t r = ::send(c.fd, data, left, MSG_NOSIGNAL);
            if (r < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            c.sent += size_t(r);
        }
    }
    c.out.clear();
    c.sent = 0;
    return true;
}

void ConnectionLoop::Shard::Refuse(Connection& c, int status, bool form) {
    c.out = RefusalBytes(status, form);
    c.sent = 0;
    c.close_after = true;
    c.state = Connection::State::kWriting;
    c.deadline = Steady::now() + options_.write_timeout;
}

void ConnectionLoop::Shard::Dispatch(Connection& c, size_t length) {
    std::string request;
    if (length == c.in.size()) {
        request.swap(c.in);
    } else {
        request = c.in.substr(0, length);
        c.in.erase(0, length);
    }
    c.state = Connection::State::kProcessing;
    const bool last = stopping_ || c.served + 1 >= options_.keep_alive_max_requests;
    // The queue's mutex publishes the connection to the worker.
    c.owner.store(Connection::kWorker, std::memory_order_relaxed);
    Connection* connection = &c;
    {
        std::lock_guard<std::mutex> lock(shared_.work_mutex);
        shared_.work.push_back([this, connection, last, request = std::move(request)] {
            Serve(*connection, request, last);
        });
    }
    shared_.work_ready.notify_one();
}

void ConnectionLoop::Shard::Serve(Connection& c, const std::string& request, bool last) {
    Answer answer = shared_.handler(request, c.peer, last);
    const auto now = Steady::now();
    if (c.sent >= c.out.size()) {
        c.out = std::move(answer.bytes);
    } else {
        // Behind what is left of a "100 Continue".
        c.out.erase(0, c.sent);
        c.out += answer.bytes;
    }
    c.sent = 0;
    c.close_after = answer.close || last;
    c.state = Connection::State::kWriting;
    c.deadline = now + options_.write_timeout;
    // The worker writes a plain connection's answer itself, as far as the
    // socket takes it at once, when the connection stays open: TLS stays on
    // the loop, whose thread alone touches an SSL object; and a connection
    // that closes after its answer is written by the loop in the same step
    // as it closes, or a client that reconnects at once could find its old
    // place under the caps still taken. When all is sent and the connection
    // only waits for its next request, it goes back without waking the
    // loop, which learns of it from the next event on its socket.
    const bool sent = !c.ssl && !c.close_after && WriteSome(c);
    if (sent && c.in.empty() && !stop_requested_) {
        AwaitNextRequest(c, now);
        uint8_t mine = Connection::kWorker;
        if (c.owner.compare_exchange_strong(mine, Connection::kLoop)) {
            // The stop's sweep may have passed it over while it was here.
            if (stop_requested_) Wake();
            return;
        }
        // An event came while it was here: the loop reads what it announced.
    }
    {
        std::lock_guard<std::mutex> lock(done_mutex_);
        done_.push_back({c.fd, c.id});
    }
    Wake();
}

void ConnectionLoop::Shard::Finish() {
    std::vector<Done> done;
    {
        std::lock_guard<std::mutex> lock(done_mutex_);
        done.swap(done_);
    }
    for (const Done& d : done) {
        auto it = connections_.find(d.fd);
        if (it == connections_.end() || it->second->id != d.id) continue;
        Connection& c = *it->second;
        c.owner = Connection::kLoop;
        if (stopping_) c.close_after = true;
        Drive(c);
    }
}

void ConnectionLoop::Shard::AwaitNextRequest(Connection& c, Steady::time_point now) const {
    ++c.served;
    c.continue_sent = false;
    c.state = Connection::State::kReading;
    c.idle_since = now;
    c.request_begun = !c.in.empty();
    c.deadline = now + (c.request_begun ? options_.request_timeout : options_.keep_alive_timeout);
}

void ConnectionLoop::Shard::Drive(Connection& c) {
    using State = Connection::State;
    for (;;) {
        switch (c.state) {
            case State::kHandshake: {
                ERR_clear_error();
                const int r = SSL_do_handshake(c.ssl);
                if (r == 1) {
                    c.state = State::kReading;
                    continue;
                }
                const int why = SSL_get_error(c.ssl, r);
                if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) return;
                Close(c.fd);
                return;
            }
            case State::kReading: {
                // A "100 Continue" still on its way.
                if (!c.out.empty() && !WriteSome(c) && errno != EAGAIN && errno != EWOULDBLOCK) {
                    Close(c.fd);
                    return;
                }
                // Stray line ends between requests are allowed and ignored.
                size_t skip = 0;
                while (skip + 1 < c.in.size() && c.in[skip] == '\r' && c.in[skip + 1] == '\n')
                    skip += 2;
                if (skip) c.in.erase(0, skip);
                if (!c.in.empty()) {
                    const Framing f =
                        FrameRequest(c.in, options_.max_head_bytes, options_.max_body_bytes);
                    if (f.kind == Framing::Kind::kWhole) {
                        Dispatch(c, f.length);
                        return;
                    }
                    if (f.kind == Framing::Kind::kRefused) {
                        Refuse(c, f.status, f.form);
                        continue;
                    }
                    if (f.expects_continue && !c.continue_sent) {
                        c.continue_sent = true;
                        c.out += kContinue;
                        continue;
                    }
                }
                if (ReadSome(c)) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) return;
                Close(c.fd);  // closed by the client, or broken
                return;
            }
            case State::kProcessing:
                return;
            case State::kWriting: {
                if (!WriteSome(c)) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
                    Close(c.fd);
                    return;
                }
                if (c.close_after) {
                    Close(c.fd);
                    return;
                }
                AwaitNextRequest(c, Steady::now());
                continue;
            }
        }
    }
}

void ConnectionLoop::Shard::CheckDeadlines() {
    const auto now = Steady::now();
    if (now - last_scan_ < std::chrono::milliseconds(50)) return;
    last_scan_ = now;
    std::vector<int> expired;
    for (auto& [fd, c] : connections_) {
        // A worker's time is not the client's.
        if (c->owner == Connection::kLoop && now >= c->deadline) expired.push_back(fd);
    }
    for (int fd : expired) {
        auto it = connections_.find(fd);
        if (it == connections_.end()) continue;
        Connection& c = *it->second;
        if (c.state == Connection::State::kReading && c.request_begun && !c.ssl) {
            // Tell a client that was part-way through why it is cut off;
            // one try, it gets no more time.
            const std::string refusal = RefusalBytes(408);
            [[maybe_unused]] auto n = ::send(c.fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
        }
        Close(fd);
    }
}

void ConnectionLoop::Shard::Close(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
    {
        std::lock_guard<std::mutex> lock(shared_.budget);
        auto counted = shared_.per_address.find(it->second->bucket);
        if (counted != shared_.per_address.end() && --counted->second <= 0)
            shared_.per_address.erase(counted);
        --shared_.total;
    }
    connections_.erase(it);
    open_ = int(connections_.size());
}

}  // namespace pellumo::server
