// SPDX-License-Identifier: Apache-2.0
// Figures for pellumo-server:
//  1. the cost of a player's rank (and of a page of ten) at 1,000 and at
//     1,000,000 players, in the rank index alone and straight on the storage;
//  2. requests per second and 99th-percentile latency of uAddScore and
//     uGetTopScores with 1,000,000 players stored, measured with wrk beside the
//     same server's /health, which is the ceiling of the HTTP layer, and a
//     player's rank asked over HTTP with 1,000 players stored and with all of
//     them; for the single SQLite process and, given --cluster, for a running
//     cluster behind its proxy in the same run;
//  3. a well-behaved client's latency alone and beside 500 idle and
//     trickling connections.
// With the single process, each wrk row also shows the processor time the
// server spent per request (this process's, wrk runs in a child of its own),
// which holds still on a busy machine where the rates do not.
//
//   server_bench [--rank-sizes 1000,1000000] [--players 1000000] [--duration 5]
//                [--connections 32] [--wrk-threads 4] [--server-threads 64]
//                [--cluster http://HOST:PORT [--cluster-config FILE]]
//                [--http-only [--rounds N]]
// --http-only measures only the single process's HTTP rows, N times over
// (/health, uAddScore and uGetTopScores in turn each time), and then prints
// the uAddScore : /health ratio of each round. Run it under taskset to give
// the server and wrk the same cores.
// (FILE: the cluster's configuration, whose score_key signs the submissions;
// scripts/run-cluster writes it into its folder.)

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/md5.h"
#include "server/open_stores.h"
#include "server/scores/score_service.h"
#include "server/server_app.h"
#include "server/stores/memory/rank_index.h"
#include "tests/support/loopback_client.h"

namespace fs = std::filesystem;
using namespace pellumo::server;
using pellumo::testing::ConnectFrom;
using pellumo::testing::Trickler;
using Steady = std::chrono::steady_clock;

namespace {

// Given to the server that StartServer opens and to the service in RankCost. score_key starts out
// equal to it, so the hashes made by AddTarget fit the local server.
constexpr char kBenchKey[] = "bench-score-key-0123456789abcdef";
// The key submissions are signed with: ours, or the cluster's.
std::string score_key = kBenchKey;
constexpr char kSecret[] = "bench-guest-secret-0123456789";

struct Args {
    std::vector<int64_t> rank_sizes = {1000, 1000000};
    int64_t players = 1000000;
    int duration = 5;
    int connections = 32;
    int wrk_threads = 4;
    int server_threads = 64;
    std::string cluster;         // the front of a running cluster, http://HOST:PORT
    std::string cluster_config;  // its configuration file, for its score key
    bool http_only = false;
    int rounds = 1;
};

double Seconds(Steady::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Wall-clock time, for the timestamps stored with scores and used in queries. Durations are taken
// from Steady instead, which does not jump when the clock is set.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The name follows from the index alone, so queries can pick any stored player by number without a
// list of names. It holds only letters and digits and goes into URLs unescaped.
std::string PlayerName(int64_t i) {
    return "player" + std::to_string(i);
}

// Fills the best-time table with players from..to-1 from many threads at
// once, through the same write path the server uses.
double Populate(Storage& storage, const BoardSpec& board, int64_t to, int64_t from = 0) {
    const int64_t players = to - from;
    // The threads share this counter, and fetch_add hands each index to exactly one of them. A
    // thread stops at the first index at or past `to`, so from equal to `to` submits nothing.
    std::atomic<int64_t> next{from};
    std::atomic<int64_t> failures{0};
    const auto start = Steady::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 64; ++t) {
        threads.emplace_back([&, t] {
            // Each thread has its own generator, as one cannot be shared without a lock. The seeds
            // are fixed, but which thread draws which player depends on scheduling, so a player's
            // score can differ between runs.
            std::mt19937_64 random(uint64_t(t) + 1);
            for (int64_t i; (i = next.fetch_add(1)) < to;) {
                // Scores run from 60000 to 659999, so a million players are bound to share many of
                // them and ties are part of what is measured.
                ScoreSubmission s{board, PlayerName(i), int64_t(60000 + random() % 600000),
                                  MergeRule::kBestResult, NowMs()};
                if (storage.Scores().Submit(s) != StoreStatus::kOk) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    if (failures)
        std::fprintf(stderr, "populate: %lld submissions failed\n", (long long)failures.load());
    // The rate covers all submissions attempted, failed ones included; those are reported on
    // stderr.
    return double(players) / Seconds(Steady::now() - start);
}

struct Costs {
    double mean_us;
    double p50_us;
    double p99_us;
};

// Calls fn with 0 to rounds - 1 and times each call by itself. After sorting, 20,000 rounds give
// p50 at index 10000 and p99 at index 19800. rounds must be above zero, or there is nothing to
// index. Storing a sample happens outside the timed span, so growth of the list would not show in
// the figures.
template <class Fn>
Costs Measure(int rounds, Fn fn) {
    std::vector<double> us;
    us.reserve(size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        const auto start = Steady::now();
        fn(i);
        us.push_back(Seconds(Steady::now() - start) * 1e6);
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us) sum += v;
    return {sum / double(us.size()), us[us.size() / 2], us[size_t(double(us.size()) * 0.99)]};
}

void RankCost(const Args& args, const fs::path& work) {
    std::printf("\n== Rank query cost (storage, one thread, 20000 random players each)\n");
    std::printf("%10s %10s %11s %11s %11s %11s %11s %12s %12s\n", "players", "fill/s", "rank mean",
                "rank p50", "rank p99", "page mean", "page p99", "request mean", "request p99");
    const BoardSpec board = ScoreCatalogue::ForProduct("Pellumo").best_time;
    std::vector<double> rank_means;
    std::vector<double> request_means;
    for (int64_t n : args.rank_sizes) {
        const fs::path dir = work / ("rank-" + std::to_string(n));
        fs::create_directories(dir);
        std::string error;
        auto storage = OpenSqliteScores({(dir / "bench.db").string(), true}, &error);
        if (!storage) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        const double fill = Populate(*storage, board, n);
        const int64_t now = NowMs();
        LeaderboardQuery warm{board, Period::kAllTime, now, PlayerName(0), 0, 0};
        auto first = storage->Scores().Standing(warm);  // fills the index once
        if (!first || first->total != n) {
            std::fprintf(stderr, "unexpected total %lld\n", first ? (long long)first->total : -1LL);
        }
        std::mt19937_64 random(42);
        std::vector<std::string> names;
        for (int i = 0; i < 20000; ++i)
            names.push_back(PlayerName(int64_t(random() % uint64_t(n))));
        const Costs rank = Measure(20000, [&](int i) {
            LeaderboardQuery q{board, Period::kAllTime, now, names[size_t(i)], 0, 0};
            auto page = storage->Scores().Page(q);
            if (!page || page->player_rank <= 0) std::abort();
        });
        const Costs page = Measure(20000, [&](int i) {
            LeaderboardQuery q{board,
                               Period::kAllTime,
                               now,
                               names[size_t(i)],
                               int64_t(random() % uint64_t(n)) / 10 * 10,
                               10};
            auto result = storage->Scores().Page(q);
            if (!result || result->rows.empty()) std::abort();
        });
        // The whole uGetTopScores answer (query, rank, ten rows, reply text)
        // through the service, without the socket.
        ScoreService service(*storage, ScoreCatalogue::ForProduct("Pellumo"), kBenchKey, NowMs,
                             [] { return uint64_t(0); });
        // As many distinct players as queries: cycling through a few would
        // measure entries that stay in the cache.
        std::vector<Query> queries;
        for (int i = 0; i < 20000; ++i) {
            queries.push_back(*Query::Parse(
                "tb=Pellumo_TB_1&order=ASC&fromindex=0&timeflag=alltime&name=" + names[size_t(i)]));
        }
        const Costs request = Measure(20000, [&](int i) {
            if (service.GetTopScores(queries[size_t(i) % queries.size()]).status != 200)
                std::abort();
        });
        rank_means.push_back(rank.mean_us);
        request_means.push_back(request.mean_us);
        std::printf("%10lld %10.0f %9.2fus %9.2fus %9.2fus %9.2fus %9.2fus %10.2fus %10.2fus\n",
                    (long long)n, fill, rank.mean_us, rank.p50_us, rank.p99_us, page.mean_us,
                    page.p99_us, request.mean_us, request.p99_us);
        storage.reset();
        fs::remove_all(dir);
    }
    if (rank_means.size() >= 2 && request_means.size() == rank_means.size()) {
        std::printf("cost ratio %lld : %lld players: rank %.2f, request %.2f (aim: at most 2)\n",
                    (long long)args.rank_sizes.back(), (long long)args.rank_sizes.front(),
                    rank_means.back() / rank_means.front(),
                    request_means.back() / request_means.front());
    }
}

// The rank index on its own, filled in random order as a live one is, and
// asked for the rank of 20000 random keys it holds.
void RawIndexCost(const Args& args) {
    std::printf("\n== Rank index alone (CountBefore of 20000 random stored keys)\n");
    std::printf("%10s %11s %11s %11s\n", "keys", "mean", "p50", "p99");
    std::vector<double> means;
    for (int64_t n : args.rank_sizes) {
        std::mt19937_64 random(11);
        std::vector<RankKey> keys;
        keys.reserve(size_t(n));
        // The scores repeat, as a million keys share 600,000 possible values; the running i + 1 in
        // the other two places keeps the keys distinct.
        for (int64_t i = 0; i < n; ++i)
            keys.push_back({int64_t(60000 + random() % 600000), i + 1, i + 1});
        RankIndex index;
        for (const RankKey& key : keys) index.Insert(key);
        std::vector<RankKey> probes;
        // Drawn from the stored keys before timing, so the cost of picking a random key stays out
        // of the measurement.
        for (int i = 0; i < 20000; ++i) probes.push_back(keys[random() % keys.size()]);
        size_t sink = 0;
        const Costs cost =
            Measure(20000, [&](int i) { sink += index.CountBefore(probes[size_t(i)]); });
        // Uses the sum, so that the compiler cannot drop the CountBefore calls as having no
        // effect. The sum will not reach this value in practice.
        if (sink == size_t(-1)) std::printf("!");
        means.push_back(cost.mean_us);
        std::printf("%10lld %9.3fus %9.3fus %9.3fus\n", (long long)n, cost.mean_us, cost.p50_us,
                    cost.p99_us);
    }
    if (means.size() >= 2) {
        std::printf("cost ratio %lld : %lld keys: %.2f\n", (long long)args.rank_sizes.back(),
                    (long long)args.rank_sizes.front(), means.back() / means.front());
    }
}

// One GET /health answered 200 on `fd` (a new connection when fd < 0);
// false when it was not.
bool Health(int fd, int port) {
    // Remembered before fd is overwritten: a connection opened here is closed here, while one
    // passed in stays open for the caller's next request.
    const bool own = fd < 0;
    if (own) fd = ConnectFrom("127.0.0.1", port);
    if (fd < 0) return false;
    static const std::string request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL turns a write to a connection the server has closed into an error return;
    // otherwise SIGPIPE would end the whole benchmark. A short write counts as a failure.
    bool ok = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    std::string got;
    // The answer is taken as complete when it ends in "ok", its body, without reading
    // Content-Length. The comparison is case-sensitive, so the "OK" of the status line does not
    // end it early. On a kept connection the whole answer must be read, or its rest would be taken
    // for the next one.
    while (ok && !(got.size() > 4 && got.compare(got.size() - 2, 2, "ok") == 0)) {
        pollfd p{fd, POLLIN, 0};
        char buffer[1024];
        ssize_t n = 0;
        // No data for ten seconds, an error and a close by the server all count as unanswered.
        if (::poll(&p, 1, 10000) <= 0 || (n = ::recv(fd, buffer, sizeof buffer, 0)) <= 0) {
            ok = false;
            break;
        }
        got.append(buffer, size_t(n));
    }
    if (own) ::close(fd);
    return ok && got.rfind("HTTP/1.1 200", 0) == 0;
}

// A single SQLite server on an ephemeral loopback port, its database in
// `dir`; null (and why on stderr) when it cannot start.
std::unique_ptr<ServerApp> StartServer(const Args& args, const fs::path& dir) {
    fs::create_directories(dir);
    ServerOptions options;
    options.database = dir / "bench.db";
    options.score_key = kBenchKey;
    options.guest_secret = kSecret;
    options.threads = args.server_threads;
    // The figures are the server's, not those of the terminal it would log to.
    options.access_log = false;
    ServerHooks hooks;
    // Port 0 asks the system for a free port; callers read it from app->port() once the server has
    // started.
    hooks.port_override = 0;
    std::string error;
    auto app = ServerApp::Create(options, hooks, &error);
    if (!app || !app->Start(&error)) {
        std::fprintf(stderr, "server: %s\n", error.c_str());
        return nullptr;
    }
    return app;
}

// A well-behaved client's latency (/health, a new connection each time and
// one kept alive) alone and beside 500 slow connections: 250 idle, 250
// trickling a header byte every half second, 50 to an address.
void SlowNeighbours(const Args& args, const fs::path& work) {
    std::printf("\n== A well-behaved client beside slow connections (%d workers, /health)\n",
                args.server_threads);
    const fs::path dir = work / "slow";
    auto app = StartServer(args, dir);
    if (!app) return;
    const int port = app->port();
    std::printf("%-34s %9s %9s %9s %10s\n", "", "p50", "p99", "max", "unanswered");
    // Prints two rows, first with a new connection for each request, then with a kept one. Failed
    // requests stay in the sample, so one that ran into the ten-second timeout shows up in max as
    // well as in the unanswered count.
    auto measure = [&](const char* what) {
        int kept = -1;
        for (bool fresh : {true, false}) {
            std::vector<double> ms;
            int failed = 0;
            for (int i = 0; i < 2000; ++i) {
                // The server closes a connection after 1000 requests.
                if (!fresh && i % 500 == 0) {
                    // Runs at requests 0, 500, 1000 and 1500, so four connections serve 500
                    // requests each. The reconnect comes before the clock starts; for new
                    // connections the connect is part of the time.
                    if (kept >= 0) ::close(kept);
                    kept = ConnectFrom("127.0.0.1", port);
                }
                const auto start = Steady::now();
                if (!Health(fresh ? -1 : kept, port)) ++failed;
                ms.push_back(Seconds(Steady::now() - start) * 1e3);
            }
            std::sort(ms.begin(), ms.end());
            std::printf("%-22s %-11s %7.3fms %7.3fms %7.3fms %9d\n", what,
                        fresh ? "new conn." : "keep-alive", ms[ms.size() / 2],
                        ms[size_t(double(ms.size()) * 0.99)], ms.back(), failed);
        }
        ::close(kept);
    };
    measure("alone");
    std::vector<int> idle, trickling;
    for (int i = 0; i < 500; ++i) {
        const std::string source = "127.0.0." + std::to_string(2 + i / 50);
        const int fd = ConnectFrom(source.c_str(), port);
        if (fd >= 0) (i % 2 ? trickling : idle).push_back(fd);
    }
    // Kept in an optional so that it can be destroyed right after the measurement, before the
    // descriptors it writes to are polled and closed below.
    std::optional<Trickler> trickler(std::in_place, trickling, std::chrono::milliseconds(500));
    measure("beside 500 slow");
    trickler.reset();
    int open = 0;
    for (int fd : idle) {
        pollfd p{fd, POLLIN, 0};
        // A poll without waiting returns 0 when there is nothing to read, which means the server
        // has neither answered nor hung up; the comparison then adds 1. Either event makes the
        // socket readable, and it is not counted.
        open += ::poll(&p, 1, 0) == 0;
        ::close(fd);
    }
    for (int fd : trickling) {
        pollfd p{fd, POLLIN, 0};
        open += ::poll(&p, 1, 0) == 0;
        ::close(fd);
    }
    std::printf("slow connections still open at the end: %d of %zu (aim: p99 < 100 ms)\n", open,
                idle.size() + trickling.size());
    app.reset();
    fs::remove_all(dir);
}

struct WrkResult {
    double rps = 0;
    double p99_ms = -1;
    long long requests = 0;
    long long non2xx = 0;
    long long errors = 0;
    double own_cpu_us = 0;  // this process's processor time during the run
    double wrk_cpu_us = 0;  // wrk's
    bool ok = false;
    double OwnCpuPerRequest() const { return requests > 0 ? own_cpu_us / double(requests) : 0; }
    double WrkCpuPerRequest() const { return requests > 0 ? wrk_cpu_us / double(requests) : 0; }
};

// RUSAGE_SELF: this process; RUSAGE_CHILDREN: the children waited for.
double CpuUs(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    auto us = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

// Converts the units wrk prints: 850us becomes 0.85 and 1.2s becomes 1200. RunWrk's pattern lets
// through no unit but these three.
double ToMs(double value, const std::string& unit) {
    if (unit == "us") return value / 1000;
    if (unit == "ms") return value;
    if (unit == "s") return value * 1000;
    return value;
}

WrkResult RunWrk(const Args& args, const std::string& url, const std::string& script) {
    std::string command = "wrk --latency -t" + std::to_string(args.wrk_threads) + " -c" +
                          std::to_string(args.connections) + " -d" + std::to_string(args.duration) +
                          "s";
    if (!script.empty()) command += " -s '" + script + "'";
    command += " '" + url + "' 2>&1";
    WrkResult result;
    const double cpu_before = CpuUs(RUSAGE_SELF);
    const double wrk_cpu_before = CpuUs(RUSAGE_CHILDREN);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    result.own_cpu_us = CpuUs(RUSAGE_SELF) - cpu_before;
    result.wrk_cpu_us = CpuUs(RUSAGE_CHILDREN) - wrk_cpu_before;
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"((\d+) requests in)")))
        result.requests = std::stoll(m[1]);
    if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) {
        result.rps = std::stod(m[1]);
        result.ok = status == 0;
    }
    if (std::regex_search(out, m, std::regex(R"(\n\s+99%\s+([0-9.]+)(us|ms|s)\b)"))) {
        result.p99_ms = ToMs(std::stod(m[1]), m[2]);
    }
    if (std::regex_search(out, m, std::regex(R"(Non-2xx or 3xx responses:\s+([0-9]+))"))) {
        result.non2xx = std::stoll(m[1]);
    }
    if (std::regex_search(
            out, m,
            std::regex(R"(Socket errors:[^\n]*?(\d+)[^\n]*?(\d+)[^\n]*?(\d+)[^\n]*?(\d+))"))) {
        result.errors = std::stoll(m[1]) + std::stoll(m[2]) + std::stoll(m[3]) + std::stoll(m[4]);
    }
    if (!result.ok) std::fprintf(stderr, "wrk did not run as expected:\n%s\n", out.c_str());
    return result;
}

// wrk takes its requests from a Lua table of ready, signed paths, because
// its Lua has no MD5. Each thread formats them all once before it starts:
// formatting one per request cost wrk as much processor time again as a
// request to /health costs it, and on shared cores that time is the server's
// loss.
std::string WriteScript(const fs::path& path, const std::vector<std::string>& targets) {
    std::ofstream out(path);
    out << "local paths = {\n";
    for (const auto& t : targets) out << "\"" << t << "\",\n";
    out << "}\n"
           "local n = #paths\n"
           "local i = 0\n"
           "local requests = {}\n"
           "function setup(thread) thread:set(\"offset\", math.random(n)) end\n"
           "function init(args)\n"
           "  i = offset or 0\n"
           "  for k = 1, n do requests[k] = wrk.format(\"GET\", paths[k]) end\n"
           "end\n"
           "function request()\n"
           "  i = i % n + 1\n"
           "  return requests[i]\n"
           "end\n";
    return path.string();
}

struct HttpRun {
    WrkResult health, adds, tops;
};

// The hash is the MD5 of name, score text and key run together, and the same text goes into the
// URL, so the server can form the same string. It reads the global score_key at the moment of the
// call, which is why HttpFigures sets the key before it builds any target for the cluster.
std::string AddTarget(const std::string& board, const std::string& name, int64_t score) {
    const std::string text = std::to_string(score);
    return "/vanta_score_php/uAddScore.php?tb=" + board + "&order=ASC&name=" + name +
           "&score=" + text +
           "&allowdupliatedscore=yes&hash=" + pellumo::common::Md5Hex(name + text + score_key) +
           "&app=Pellumo";
}

// wrk's rate and p99 of /health, uAddScore and uGetTopScores at `base`, with
// `players` players stored there.
HttpRun MeasureHttp(const Args& args, const std::string& base, const fs::path& dir,
                    int64_t players) {
    const ScoreCatalogue catalogue = ScoreCatalogue::ForProduct("Pellumo");
    // The seed is fixed, so for the same number of players the single server and the cluster are
    // asked for the same list of players, scores and pages.
    std::mt19937_64 random(7);
    std::vector<std::string> add, top;
    for (int i = 0; i < 20000; ++i) {
        const std::string name = PlayerName(int64_t(random() % uint64_t(players)));
        add.push_back(AddTarget(catalogue.best_time.name, name, 60000 + random() % 600000));
        // Cut down to the start of a page of ten, always below the number of players.
        const int64_t from = int64_t(random() % uint64_t(players)) / 10 * 10;
        top.push_back(std::string("/vanta_score_php/uGetTopScores.php?tb=") +
                      catalogue.best_time.name + "&order=ASC&fromindex=" + std::to_string(from) +
                      "&timeflag=alltime&name=" + name);
    }
    const std::string add_script = WriteScript(dir / "add.lua", add);
    const std::string top_script = WriteScript(dir / "top.lua", top);
    // Warm-up: the index is filled on first use.
    Args warm_up = args;
    // One second with four connections on one thread; the result is thrown away. Without it the
    // first measured run would pay for filling the index.
    warm_up.duration = 1;
    warm_up.connections = 4;
    warm_up.wrk_threads = 1;
    RunWrk(warm_up, base + "/", top_script);
    HttpRun run;
    // The three runs follow one another, so none takes capacity from the next. For the scripted
    // ones the URL supplies only host and port; the script sets each request's path.
    run.health = RunWrk(args, base + "/health", "");
    run.adds = RunWrk(args, base + "/", add_script);
    run.tops = RunWrk(args, base + "/", top_script);
    return run;
}

// own_cpu: the server runs in this process, so its processor time per
// request means something.
void PrintHttp(const HttpRun& run, bool own_cpu) {
    std::printf("%-16s %12s %10s %10s %8s %8s %13s %14s\n", "request", "req/s", "p99", "of health",
                "non-2xx", "errors", "wrk cpu/req", own_cpu ? "server cpu/req" : "");
    auto row = [&](const char* name, const WrkResult& r) {
        std::printf("%-16s %12.0f %8.2fms %9.1f%% %8lld %8lld %11.1fus", name, r.rps, r.p99_ms,
                    run.health.rps > 0 ? 100.0 * r.rps / run.health.rps : 0.0, r.non2xx, r.errors,
                    r.WrkCpuPerRequest());
        if (own_cpu) std::printf(" %12.1fus", r.OwnCpuPerRequest());
        std::printf("\n");
    };
    row("/health", run.health);
    row("uAddScore", run.adds);
    row("uGetTopScores", run.tops);
}

// The players from..to-1 of a cluster go in through its front, as
// submissions, from many keep-alive clients at once.
double FillOverHttp(const std::string& host, int port, int64_t to, int64_t from = 0) {
    const std::string board = ScoreCatalogue::ForProduct("Pellumo").best_time.name;
    const int64_t players = to - from;
    // Works as in Populate: the shared counter gives each player to one thread, and each thread
    // draws scores from its own generator.
    std::atomic<int64_t> next{from};
    std::atomic<int64_t> failures{0};
    const auto start = Steady::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 64; ++t) {
        threads.emplace_back([&, t] {
            // Each thread keeps its own client and connection, so threads do not wait for one
            // another and a submission does not pay for a new connect.
            httplib::Client client(host, port);
            client.set_keep_alive(true);
            std::mt19937_64 random(uint64_t(t) + 1);
            for (int64_t i; (i = next.fetch_add(1)) < to;) {
                auto res =
                    client.Get(AddTarget(board, PlayerName(i), int64_t(60000 + random() % 600000)));
                if (!res || res->status != 200) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    if (failures)
        std::fprintf(stderr, "fill: %lld submissions failed\n", (long long)failures.load());
    return double(players) / Seconds(Steady::now() - start);
}

// A player's rank as the game asks for it (uGetTopScores with the player's
// name: a page and the rank), one request at a time over one keep-alive
// connection, for random players among the first `players`.
Costs RankRequests(const std::string& host, int port, int64_t players) {
    const std::string board = ScoreCatalogue::ForProduct("Pellumo").best_time.name;
    httplib::Client client(host, port);
    client.set_keep_alive(true);
    // Seeded with the number of players, so a single server and a cluster of the same size get the
    // same requests.
    std::mt19937_64 random{uint64_t(players)};
    std::vector<std::string> targets;
    for (int i = 0; i < 3000; ++i) {
        const int64_t from = int64_t(random() % uint64_t(players)) / 10 * 10;
        targets.push_back(
            "/vanta_score_php/uGetTopScores.php?tb=" + board +
            "&order=ASC&fromindex=" + std::to_string(from) +
            "&timeflag=alltime&name=" + PlayerName(int64_t(random() % uint64_t(players))));
    }
    // The first 300 are sent untimed and come up again among the 3,000 timed below.
    for (int i = 0; i < 300; ++i) client.Get(targets[size_t(i)]);  // connection and sets warm
    int failed = 0;
    const Costs costs = Measure(int(targets.size()), [&](int i) {
        auto res = client.Get(targets[size_t(i)]);
        // A 200 answer is not enough: without a rank line the request did not do the work being
        // measured.
        if (!res || res->status != 200 || res->body.find("rank\t") == std::string::npos) ++failed;
    });
    if (failed) std::fprintf(stderr, "rank requests: %d of them failed\n", failed);
    return costs;
}

void PrintRankRequests(const Costs& small, int64_t small_players, const Costs& large,
                       int64_t large_players) {
    std::printf(
        "rank request over HTTP, one client: %lld players %.1f us (p99 %.1f), %lld players "
        "%.1f us (p99 %.1f), ratio %.2f (aim: at most 2)\n",
        (long long)small_players, small.mean_us, small.p99_us, (long long)large_players,
        large.mean_us, large.p99_us, large.mean_us / small.mean_us);
}

void HttpFigures(const Args& args, const fs::path& work) {
    std::printf("\n== HTTP with %lld players stored (wrk -t%d -c%d, %d s each, keep-alive)\n",
                (long long)args.players, args.wrk_threads, args.connections, args.duration);
    const fs::path dir = work / "http";
    auto app = StartServer(args, dir);
    if (!app) return;
    const ScoreCatalogue catalogue = ScoreCatalogue::ForProduct("Pellumo");
    const int64_t few = std::min<int64_t>(1000, args.players);
    Populate(app->storage(), catalogue.best_time, few);
    const Costs single_few = RankRequests("127.0.0.1", app->port(), few);
    const double fill = Populate(app->storage(), catalogue.best_time, args.players, few);
    std::printf("single SQLite process: filled %lld players at %.0f submissions/s\n",
                (long long)args.players, fill);
    PrintRankRequests(single_few, few, RankRequests("127.0.0.1", app->port(), args.players),
                      args.players);
    const std::string base = "http://127.0.0.1:" + std::to_string(app->port());
    const HttpRun single = MeasureHttp(args, base, dir, args.players);
    PrintHttp(single, true);
    std::vector<HttpRun> runs = {single};
    for (int round = 2; round <= args.rounds; ++round) {
        std::printf("round %d\n", round);
        runs.push_back(MeasureHttp(args, base, dir, args.players));
        PrintHttp(runs.back(), true);
    }
    std::printf("aims: score requests >= 50%% of /health, p99 < 5 ms\n");
    // On cores of their own the rates are in the inverse ratio of the
    // processor time a request costs the server and wrk together; on cores
    // others use too, that ratio holds still where the rates do not.
    for (size_t i = 0; i < runs.size(); ++i) {
        const WrkResult& health = runs[i].health;
        const WrkResult& adds = runs[i].adds;
        const double health_cpu = health.OwnCpuPerRequest() + health.WrkCpuPerRequest();
        const double adds_cpu = adds.OwnCpuPerRequest() + adds.WrkCpuPerRequest();
        std::printf(
            "round %zu: uAddScore / health %.1f%% of the rate; server cpu per request %.1f / %.1f "
            "us, with wrk's %.1f / %.1f us: %.1f%%\n",
            i + 1, health.rps > 0 ? 100.0 * adds.rps / health.rps : 0.0, adds.OwnCpuPerRequest(),
            health.OwnCpuPerRequest(), adds_cpu, health_cpu,
            adds_cpu > 0 ? 100.0 * health_cpu / adds_cpu : 0.0);
    }
    app.reset();
    if (args.http_only) {
        fs::remove_all(dir);
        return;
    }

    if (args.cluster.empty()) {
        std::printf(
            "\n(no cluster: give --cluster http://HOST:PORT, the front of a running one "
            "with an empty database, for its figures beside these)\n");
        fs::remove_all(dir);
        return;
    }
    std::smatch m;
    if (!std::regex_match(args.cluster, m, std::regex(R"(http://([^:/]+):([0-9]+)/?)"))) {
        std::fprintf(stderr, "--cluster must be http://HOST:PORT\n");
        return;
    }
    std::printf("\n== The cluster at %s, %lld players stored\n", args.cluster.c_str(),
                (long long)args.players);
    score_key = kBenchKey;
    if (!args.cluster_config.empty()) {
        std::ifstream config(args.cluster_config);
        std::smatch key;
        for (std::string line; std::getline(config, line);) {
            if (std::regex_match(line, key, std::regex(R"(\s*score_key\s*=\s*(\S+)\s*)")))
                score_key = key[1];
        }
    }
    const std::string host = m[1];
    const int port = std::stoi(m[2]);
    FillOverHttp(host, port, few);
    const Costs cluster_few = RankRequests(host, port, few);
    const double cluster_fill = FillOverHttp(host, port, args.players, few);
    std::printf("filled %lld players over HTTP at %.0f submissions/s\n", (long long)args.players,
                cluster_fill);
    PrintRankRequests(cluster_few, few, RankRequests(host, port, args.players), args.players);
    const HttpRun cluster = MeasureHttp(
        args, "http://" + std::string(m[1]) + ":" + std::string(m[2]), dir, args.players);
    PrintHttp(cluster, false);
    std::printf(
        "cluster : single uAddScore rate %.2f (aim: at least 2); cluster p99 uAddScore %.2f ms, "
        "uGetTopScores %.2f ms (aim: under 10 ms)\n",
        single.adds.rps > 0 ? cluster.adds.rps / single.adds.rps : 0.0, cluster.adds.p99_ms,
        cluster.tops.p99_ms);
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--rank-sizes") {
            args.rank_sizes.clear();
            std::stringstream list(next());
            for (std::string item; std::getline(list, item, ',');)
                args.rank_sizes.push_back(std::stoll(item));
        } else if (arg == "--players") {
            args.players = std::stoll(next());
        } else if (arg == "--duration") {
            args.duration = std::stoi(next());
        } else if (arg == "--connections") {
            args.connections = std::stoi(next());
        } else if (arg == "--wrk-threads") {
            args.wrk_threads = std::stoi(next());
        } else if (arg == "--cluster") {
            args.cluster = next();
        } else if (arg == "--cluster-config") {
            args.cluster_config = next();
        } else if (arg == "--http-only") {
            args.http_only = true;
        } else if (arg == "--rounds") {
            args.rounds = std::max(1, std::stoi(next()));
        } else if (arg == "--server-threads") {
            args.server_threads = std::stoi(next());
        } else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    const fs::path work =
        fs::temp_directory_path() / ("pellumo-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    std::printf("pellumo-server benchmark, %u hardware threads\n",
                std::thread::hardware_concurrency());
    if (args.http_only) {
        HttpFigures(args, work);
    } else {
        RawIndexCost(args);
        RankCost(args, work);
        HttpFigures(args, work);
        SlowNeighbours(args, work);
    }
    fs::remove_all(work);
    return 0;
}
