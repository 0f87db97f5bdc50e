// SPDX-License-Identifier: Apache-2.0
// Figures for the account service: logins per second and their latency with
// the Argon2id cost chosen, beside the same server's /health in the same run,
// and the memory the hashing takes with 8 logins at once.
//
//   account_bench [--duration 5] [--clients 8] [--memory-mib 19] [--passes 2]
//                 [--hash-threads 8]

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "server/server_app.h"

namespace fs = std::filesystem;
using namespace pellumo::server;
using Steady = std::chrono::steady_clock;

namespace {

// Each secret is used twice, in the server's options and in the requests: this one as "secure"
// when registering, the next as "secureid" at login. Sharing the constants keeps both sides equal.
constexpr char kSecret[] = "bench-account-secret-0123456789";
constexpr char kLoginSecret[] = "bench-login-secret-0123456789";

struct Args {
    int duration = 5;
    int clients = 8;
    int memory_mib = 19;
    int passes = 2;
    int hash_threads = 8;
};

// Peak resident memory of this process so far, in KiB.
long PeakKib() {
    // VmHWM is a high-water mark: it never falls when memory is freed, so the difference of two
    // readings is how far the peak rose between them. Without the line the result is 0.
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// What one client thread saw. Only requests that succeeded leave a time; the others are just
// counted, so a quick refusal can't make the latency look better.
struct Run {
    std::vector<double> ms;
    int64_t failures = 0;
};

double Percentile(std::vector<double> v, double p) {
    // Empty when no request succeeded, or with --clients 0; the figure is then printed as 0.
    // Otherwise the index is cut, not rounded: 250 times at p 0.99 give index 247.
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Has to agree with the registration in main: the same address for the same i and the same
// password. %40 and + are the form encoding of "@" and a space.
std::string LoginBody(int i) {
    return "email=bench" + std::to_string(i) + "%40example.com&password=correct+horse+battery" +
           "&secureid=" + kLoginSecret;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    // Arguments are read in pairs, a flag and its number; an unknown flag ends the run with 2
    // before anything is created.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (flag == "--duration")
            args.duration = value;
        else if (flag == "--clients")
            args.clients = value;
        else if (flag == "--memory-mib")
            args.memory_mib = value;
        else if (flag == "--passes")
            args.passes = value;
        else if (flag == "--hash-threads")
            args.hash_threads = value;
        else {
            std::fprintf(stderr, "account_bench: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    // The process id in the name keeps two runs at the same time from sharing a database.
    const fs::path dir =
        fs::temp_directory_path() / ("pellumo-account-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Before the server and its first hash: glibc keeps freed hash memory in
    // its arenas, so a later baseline would hide it.
    const long peak_before = PeakKib();
    ServerOptions options;
    options.database = dir / "pellumo-server.db";
    options.score_key = "bench-score-key-0123456789abcdef";
    options.guest_secret = "bench-guest-secret-0123456789";
    options.account_secret = kSecret;
    options.account_login_secret = kLoginSecret;
    options.account.ActiveFromEmail = false;  // active at once: no codes to read
    options.password_hash_memory_mib = args.memory_mib;
    options.password_hash_passes = args.passes;
    options.password_hash_threads = args.hash_threads;
    options.access_log = false;
    ServerHooks hooks;
    // Port 0 lets the system pick a free one; app->port() gives the real number once the server
    // has started.
    hooks.port_override = 0;
    std::string error;
    auto app = ServerApp::Create(options, hooks, &error);
    if (!app || !app->Start(&error)) {
        std::fprintf(stderr, "account_bench: %s\n", error.c_str());
        return 1;
    }
    const int port = app->port();
    // One account for each client, registered one after the other before any timing. The server
    // hashes here already, so the growth of the peak printed at the end covers these registrations
    // as well as the logins.
    for (int i = 0; i < args.clients; ++i) {
        httplib::Client client("127.0.0.1", port);
        const std::string body =
            "firstname=a&lastname=b&age=100&sex=1&country=c&username=bench" + std::to_string(i) +
            "&email=bench" + std::to_string(i) +
            "%40example.com&password=correct+horse+battery&mac=info&secure=" + kSecret +
            "&platform=Android&app=Pellumo";
        auto res =
            client.Post("/gas_php/account/register.php", body, "application/x-www-form-urlencoded");
        if (!res || res->body != "1") {
            std::fprintf(stderr, "account_bench: registration failed\n");
            return 1;
        }
    }

    // Read between requests only: a request under way when it turns true is still finished and
    // counted.
    std::atomic<bool> stop{false};
    // Sized before the threads start and not resized afterwards. Each thread writes to its own
    // element alone, so no lock is needed, and the results are read only after the joins.
    std::vector<Run> logins(size_t(args.clients));
    Run health;
    std::vector<std::thread> threads;
    for (int i = 0; i < args.clients; ++i) {
        // The index is captured by value; by reference, the thread would read the loop's counter
        // while it changes.
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            const std::string body = LoginBody(i);
            while (!stop) {
                const auto t0 = Steady::now();
                auto res = client.Post("/gas_php/account/login.php", body,
                                       "application/x-www-form-urlencoded");
                const double ms =
                    std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
                // A login counts as done only if the body starts with "1,"; a lost connection
                // gives an empty result, which is tested first.
                if (!res || res->body.rfind("1,", 0) != 0)
                    ++logins[size_t(i)].failures;
                else
                    logins[size_t(i)].ms.push_back(ms);
            }
        });
    }
    // One light request at a time against the same server while the logins run, so its latency
    // shows what the hashing does to other requests.
    threads.emplace_back([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        while (!stop) {
            const auto t0 = Steady::now();
            auto res = client.Get("/health");
            const double ms = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
            if (!res || res->status != 200)
                ++health.failures;
            else
                health.ms.push_back(ms);
        }
    });
    const auto start = Steady::now();
    std::this_thread::sleep_for(std::chrono::seconds(args.duration));
    stop = true;
    for (auto& t : threads) t.join();
    // Taken after the joins, so the time of the last requests is in the divisor as they are in the
    // count. If the last login ends 0.04 s late, a run of 5 s is divided by about 5.04.
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    // Read before the results are merged below, whose copy would otherwise add to the peak.
    const long peak_after = PeakKib();

    // The times of all clients are pooled first, so the percentiles are those of all logins and
    // not an average of each client's.
    Run all;
    for (const Run& r : logins) {
        all.ms.insert(all.ms.end(), r.ms.begin(), r.ms.end());
        all.failures += r.failures;
    }
    std::printf(
        "account logins: Argon2id m=%d MiB t=%d, %d hashing at most, %d clients, %d s, %u cores\n",
        args.memory_mib, args.passes, args.hash_threads, args.clients, args.duration,
        std::thread::hardware_concurrency());
    std::printf("  login    %8.1f per s  p50 %7.2f ms  p99 %7.2f ms  (%lld failed)\n",
                double(all.ms.size()) / seconds, Percentile(all.ms, 0.5), Percentile(all.ms, 0.99),
                static_cast<long long>(all.failures));
    std::printf("  /health  %8.1f per s  p50 %7.2f ms  p99 %7.2f ms  (one client, same run)\n",
                double(health.ms.size()) / seconds, Percentile(health.ms, 0.5),
                Percentile(health.ms, 0.99));
    // No more hashes run at once than there are clients or hashing threads, whichever is fewer.
    // With the defaults that is 8 x 19 MiB = 152 MiB; 16 clients on 8 threads would give the same.
    const int concurrent = std::min(args.clients, args.hash_threads);
    std::printf(
        "  hashing memory at %d logins at once: %d x %d MiB = %d MiB by the cost; "
        "the peak resident set of the whole server grew by %.1f MiB\n",
        concurrent, concurrent, args.memory_mib, concurrent * args.memory_mib,
        double(peak_after - peak_before) / 1024.0);
    // The server goes first, so that its database is no longer in use when the directory is
    // removed.
    app.reset();
    fs::remove_all(dir);
    return 0;
}
