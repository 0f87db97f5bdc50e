// SPDX-License-Identifier: Apache-2.0
// Figures for the move records that come with times:
//  1. the replay's cost per whole game (decode and replay of the bytes);
//  2. uAddScore's rate over loopback with and without a record, in one run
//     on one server, in alternating rounds so both see the same machine.
//
//   record_bench [--games 200] [--rounds 6] [--requests 2000] [--clients 8]

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/base64.h"
#include "common/md5.h"
#include "server/server_app.h"
#include "tests/support/won_games.h"

namespace fs = std::filesystem;
using namespace pellumo;
using Steady = std::chrono::steady_clock;

namespace {

// Given to the server as its score key and used by Target for the hash, so the two agree.
constexpr char kKey[] = "bench-score-key-0123456789abcdef";

struct Args {
    int games = 200;
    int rounds = 6;
    int requests = 2000;
    int clients = 8;
};

double Seconds(Steady::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The records are encoded before the clock starts, so the time covers decoding and replaying
// alone. Every game is replayed once in each round: 200 games in 20 rounds are 4000 replays, and 1
// s in all would print as 250 us.
void ReplayCost(const std::vector<testing::WonGame>& games, int rounds) {
    std::vector<std::string> bytes;
    for (const auto& g : games) bytes.push_back(rules::EncodeMoveRecord(g.record));
    size_t total = 0;
    for (const auto& b : bytes) total += b.size();
    int verified = 0;
    const auto start = Steady::now();
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < bytes.size(); ++k) {
            const auto record = rules::DecodeMoveRecord(bytes[k], nullptr);
            // A record that can't be decoded is not replayed and adds 0; a verified one adds 1.
            // The printed count should therefore equal the number of replays, or the time is
            // partly that of failures.
            verified += record && rules::ReplayMoveRecord(*record, games[k].score).verified;
        }
    const double s = Seconds(Steady::now() - start);
    const double n = static_cast<double>(rounds) * static_cast<double>(bytes.size());
    std::printf(
        "replay of a whole game: %.1f us (decode + replay, %d of %.0f verified), "
        "record %.0f bytes on average\n",
        s / n * 1e6, verified, n, static_cast<double>(total) / bytes.size());
}

// Builds the path and query of one submission. The hash runs over name, score and key in that
// order, with the score as the very text sent in the query. An empty record leaves the parameter
// out altogether, which is how the plain requests are made.
std::string Target(const std::string& name, int64_t score, const std::string& record) {
    const std::string text = std::to_string(score);
    std::string t =
        "/vanta_score_php/uAddScore.php?tb=Pellumo_TB_1&order=ASC&name=" + name + "&score=" + text +
        "&allowdupliatedscore=yes&hash=" + common::Md5Hex(name + text + kKey) + "&app=Pellumo";
    if (!record.empty()) t += "&record=" + record;
    return t;
}

// Requests per second of `count` submissions from `clients` kept-alive
// connections; each player its own.
double Rate(int port, const std::vector<testing::WonGame>& games,
            const std::vector<std::string>& b64, bool withRecord, int count, int clients,
            int round) {
    // The clients share one counter: each takes the next number until `count` is reached, so every
    // submission is sent once and a faster client simply sends more.
    std::atomic<int> next{0}, failed{0};
    // Started before the threads, so making them and opening their connections is part of the
    // time.
    const auto start = Steady::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            // The target is sent just as Target built it, without a second pass of encoding by the
            // client.
            client.set_url_encode(false);
            for (int i; (i = next++) < count;) {
                // Goes round the games again when there are more requests than games: with 200
                // games, request 200 uses game 0.
                const size_t g = static_cast<size_t>(i) % games.size();
                // A name no other submission in the run has, such as "r3x17" for request 17 of
                // round 3 with a record. The letter parts the two kinds in the same round; the "x"
                // keeps round 1, request 11 apart from round 11, request 1.
                const std::string name = std::string(withRecord ? "r" : "p") +
                                         std::to_string(round) + "x" + std::to_string(i);
                auto res =
                    client.Get(Target(name, games[g].score, withRecord ? b64[g] : "").c_str());
                if (!res || res->status != 200) ++failed;
            }
        });
    for (auto& t : threads) t.join();
    const double s = Seconds(Steady::now() - start);
    // Failures don't end the run and stay in the rate, which is worked out from `count`; this line
    // tells that the figure includes them.
    if (failed) std::fprintf(stderr, "%d submissions failed\n", failed.load());
    return count / s;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        // At least 1, also for zero or text that isn't a number: the rounds are a divisor below,
        // and Rate takes the request number modulo the number of games.
        const int value = std::max(1, std::atoi(argv[i + 1]));
        if (flag == "--games")
            args.games = value;
        else if (flag == "--rounds")
            args.rounds = value;
        else if (flag == "--requests")
            args.requests = value;
        else if (flag == "--clients")
            args.clients = value;
        else {
            std::fprintf(stderr, "unknown flag %s\n", flag.c_str());
            return 2;
        }
    }
    std::vector<testing::WonGame> games;
    std::vector<std::string> b64;
    for (int g = 0; g < args.games; ++g) {
        // Scores run from 300 to 499 and start again after 200 games. The same score goes to the
        // server and into the replay, and b64 keeps the order of games, so one index serves both.
        games.push_back(testing::WinDeal(testing::ShuffledDeal(g), g, 300 + g % 200));
        b64.push_back(common::Base64Encode(rules::EncodeMoveRecord(games.back().record)));
    }
    // The 20 rounds here are fixed; --rounds applies to the submissions only.
    ReplayCost(games, 20);

    const fs::path dir =
        fs::temp_directory_path() / ("pellumo-record-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    server::ServerOptions options;
    options.database = dir / "bench.db";
    options.score_key = kKey;
    options.guest_secret = "bench-guest-secret-0123456789";
    options.threads = 32;
    options.access_log = false;
    server::ServerHooks hooks;
    hooks.port_override = 0;
    std::string error;
    auto app = server::ServerApp::Create(options, hooks, &error);
    if (!app || !app->Start(&error)) {
        std::fprintf(stderr, "server: %s\n", error.c_str());
        return 1;
    }
    double plain = 0, recorded = 0;
    for (int r = 0; r < args.rounds; ++r) {
        // Alternating which goes first, so neither always meets a warmer server.
        const bool recordFirst = r % 2 == 1;
        // The first call sends records when recordFirst is true and the second does the opposite;
        // the two sums below are chosen by the same flag. In round 0, a is the plain rate and b
        // the recorded one; in round 1 it is the other way round.
        const double a = Rate(app->port(), games, b64, recordFirst, args.requests, args.clients, r);
        const double b =
            Rate(app->port(), games, b64, !recordFirst, args.requests, args.clients, r);
        (recordFirst ? recorded : plain) += a;
        (recordFirst ? plain : recorded) += b;
    }
    // Each round added one rate to each sum, so this is the mean of the rounds' rates.
    plain /= args.rounds;
    recorded /= args.rounds;
    std::printf(
        "uAddScore over loopback, %d clients, %d rounds of %d each way (SQLite):\n"
        "  without a record %.0f/s, with one %.0f/s: %.0f %% of the rate without\n",
        args.clients, args.rounds, args.requests, plain, recorded,
        plain > 0 ? recorded / plain * 100 : 0);
    // The server is destroyed before its database's directory is deleted.
    app.reset();
    fs::remove_all(dir);
    return 0;
}
