// SPDX-License-Identifier: Apache-2.0
// The real server on an ephemeral loopback port with a temporary database,
// spoken to over HTTP the way the game speaks to it.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>

#include "common/base64.h"
#include "common/deal_text.h"
#include "common/md5.h"
#include "server/scores/daily_deal.h"
#include "server/server_app.h"
#include "servers/test_backend.h"
#include "support/won_games.h"
#include "tests/support/loopback_client.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;

// Runs the whole server inside the test process and checks its answers byte by byte over real
// HTTP. The fixture builds a ServerApp on a directory of its own, with hooks that read the clock,
// the random pick and the guest digits from fixture members, so a test moves time by changing
// now_. Helpers build signed request targets, Fetch sends them, and Split and ReadTopList take the
// replies apart. A test usually submits, reads back through the protocol, and at times looks into
// the storage for what a reply does not show. Restart replaces the server but keeps the files and
// the hook values, which is how durability is tested.
constexpr char kKey[] = "test-score-key-0123456789";
constexpr char kSecret[] = "test-guest-secret-0123456789";
constexpr char kDailySecret[] = "test-daily-secret-0123456789";
constexpr char kBest[] = "Pellumo_TB_1";
constexpr char kWins[] = "Pellumo_TB_2";
constexpr char kDeals[] = "Pellumo_TB_3";
constexpr int64_t kDay = 86'400'000;
constexpr int64_t kHour = 3'600'000;
// 2024-03-04 00:00:00 UTC, a Monday.
constexpr int64_t kMonday = 1'709'510'400'000;

// Form encoding as the game's HTTP layer does it: a blank becomes '+'.
std::string FormEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // std::isalnum is only defined for values of unsigned char, hence the cast above. Bytes
        // from 0x80 up go to the escape branch in the default locale, so a UTF-8 name is escaped
        // byte by byte.
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            // The high four bits come first: byte 0xE7 gives kHex[14] and kHex[7], so "%E7".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// The signature covers the plain, unescaped name followed directly by the number and the key, with
// no separator. The daily deal request uses the same helper with the time offset in place of the
// score.
std::string Sign(const std::string& name, const std::string& score, const std::string& key = kKey) {
    return common::Md5Hex(name + score + key);
}

// Keeps empty pieces and returns at least one: "a\n" gives "a" and "". Callers count on this,
// since a reply that ends in a line break yields one more piece than it has lines, and an empty
// row list still holds its place.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(sep, start);
        parts.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // The last piece runs to the end of the text, so the function leaves here before start
        // could be set past a separator that was not found.
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// A top-list reply read the way the game reads it.
struct TopList {
    // The fields start at -1, a value no good reply carries, so a list that was never filled in
    // cannot pass for an empty table, whose numbers are 0.
    int rows_announced = -1;
    std::vector<std::vector<std::string>> rows;
    int rank = -1;
    int score = -1;
    int total = -1;
};

// Expects the lines rows, the row data, rank, score and total, in that order. A reply with
// "Failed" anywhere or with fewer than five lines gives nullopt. A line without a TAB or without a
// number throws instead, which ends the test as a failure.
std::optional<TopList> ReadTopList(const std::string& body) {
    if (body.find("Failed") != std::string::npos) return std::nullopt;
    const auto lines = Split(body, '\n');
    if (lines.size() < 5) return std::nullopt;
    auto number = [](const std::string& line) { return std::stoi(Split(line, '\t').at(1)); };
    TopList top;
    top.rows_announced = number(lines[0]);
    // The rows share one line and are parted by '\r', so they are split a second time. An empty
    // table leaves that line empty, and Split then returns one empty piece, which must not count
    // as a row.
    for (const std::string& row : Split(lines[1], '\r')) {
        if (!row.empty()) top.rows.push_back(Split(row, '\t'));
    }
    top.rank = number(lines[2]);
    top.score = number(lines[3]);
    top.total = number(lines[4]);
    return top;
}

// A GET sent from `source`, another loopback address of this machine, as a
// second client would send it: the whole answer, or empty.
std::string GetFrom(const std::string& source, int port, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    // Without a receive timeout a server that keeps the connection open would hang the test for
    // good; after 60 seconds recv fails and the loop below ends.
    const timeval patience{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    to.sin_port = htons(uint16_t(port));
    std::string answer;
    // Binding before connecting fixes the address the server sees as the client's. The source port
    // stays 0, so the system picks a free one.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        // Connection: close makes the server end the connection after its answer, and that end is
        // what stops the reading loop. No length is parsed here.
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the whole test program.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, size_t(n));
        }
    }
    ::close(fd);
    return answer;
}

// Starts from the indexes in order and only permutes them, so each index occurs exactly once, as a
// valid deal needs. The same seed gives the same deal within one build, but std::shuffle may order
// differently in another standard library, so no test should spell out the resulting order.
common::Deal ShuffledDeal(uint64_t seed) {
    common::Deal deal{};
    std::iota(deal.begin(), deal.end(), 0);
    std::shuffle(deal.begin(), deal.end(), std::mt19937_64(seed));
    return deal;
}

// Each test gets a fresh server and an empty directory. The hooks hold a pointer to the fixture
// and are called from the server's threads, so whatever they read is atomic or guarded by
// digits_mutex_.
class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PELLUMO_SKIP_WITHOUT_TEST_BACKEND();
        // Process id and test name together keep tests that run side by side apart. The directory
        // is cleared first, because an earlier process with the same id may have left one behind.
        dir_ = fs::temp_directory_path() /
               ("pellumo-server-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Start();
    }
    void TearDown() override {
        // The server has to be gone before its directory is removed, since it still uses the
        // database file until then.
        app_.reset();
        fs::remove_all(dir_);
    }
    testing::TestBackend backend_;

    // Called by SetUp and again by Restart, with the same database path, so a second call opens
    // what the first server stored. The ASSERTs only leave this function: after a failure the
    // caller carries on.
    void Start() {
        ServerOptions options;
        options.database = dir_ / "pellumo-server.db";
        options.score_key = kKey;
        options.guest_secret = kSecret;
        options.daily_secret = kDailySecret;
        options.threads = 32;
        testing::ServerStartError backend_error;
        ASSERT_TRUE(backend_.Apply(options, &backend_error)) << backend_error.message;
        ServerHooks hooks;
        hooks.clock = [this] { return now_.load(); };
        hooks.random = [this] { return random_.load(); };
        // Hands out the queued digits in order, one per call. With the queue empty it falls back
        // to a fixed value, so a test can tell a name drawn too many from the ones it planned.
        hooks.guest_digits = [this] {
            std::lock_guard lock(digits_mutex_);
            if (digits_.empty()) return std::string("9999999999");
            std::string next = digits_.front();
            digits_.pop_front();
            return next;
        };
        // Port 0 lets the system choose a free port. The number is known only after the start and
        // may differ after a restart, so it is read from app_->port() each time.
        hooks.port_override = 0;
        std::string error;
        app_ = ServerApp::Create(options, hooks, &error);
        ASSERT_TRUE(app_) << error;
        ASSERT_TRUE(app_->Start(&error)) << error;
    }
    // The old server is destroyed first, so two servers never have the same database open. The
    // clock, the random pick and the queued digits belong to the fixture and carry over.
    void Restart() {
        app_.reset();
        Start();
    }

    // Makes a new client for each call, so it follows the port across a restart and can be called
    // from many threads at once.
    httplib::Result Fetch(const std::string& target, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", app_->port());
        // Generous: under the sanitizers and a loaded machine a stress test can
        // wait long for its turn, and a lost answer would read as a lost score.
        client.set_read_timeout(60, 0);
        client.set_url_encode(false);  // the targets are escaped as the game escapes them
        return client.Get(target.c_str(), headers);
    }
    std::string Body(const std::string& target) {
        auto res = Fetch(target);
        return res ? res->body : "(no answer)";
    }

    // Signs the plain name and sends the escaped one, so a match shows that the server decodes
    // before it checks the hash. The key allowdupliatedscore is spelled as the server expects it;
    // the refusal test shows that leaving it out is an error.
    static std::string AddScoreTarget(const std::string& table, const std::string& order,
                                      const std::string& name, const std::string& score,
                                      const std::string& duplicates) {
        return std::string("/vanta_score_php/uAddScore.php?tb=") + table + "&order=" + order +
               "&name=" + FormEscape(name) + "&score=" + score +
               "&allowdupliatedscore=" + duplicates + "&hash=" + Sign(name, score) + "&app=Pellumo";
    }
    std::string SubmitTime(const std::string& name, int64_t ms) {
        // "yes" marks the score as a single result. Every accepted one is logged, and the best
        // counts in the standings.
        return Body(AddScoreTarget(kBest, "ASC", name, std::to_string(ms), "yes"));
    }
    std::string SubmitWins(const std::string& name, int64_t total) {
        // "no" marks the score as a running total, so a total that is not above the stored one
        // changes nothing.
        return Body(AddScoreTarget(kWins, "DESC", name, std::to_string(total), "no"));
    }
    std::string Top(const std::string& table, int64_t from, const std::string& period,
                    const std::string& name) {
        // The order must agree with the table or the server refuses the request. Only the
        // best-time table is ascending here; any other table name gets DESC.
        const std::string order = table == kBest ? "ASC" : "DESC";
        return Body("/vanta_score_php/uGetTopScores.php?tb=" + table + "&order=" + order +
                    "&fromindex=" + std::to_string(from) + "&timeflag=" + period +
                    "&name=" + FormEscape(name));
    }
    TopList TopOf(const std::string& table, int64_t from, const std::string& period,
                  const std::string& name = "-") {
        const std::string body = Top(table, from, period, name);
        auto top = ReadTopList(body);
        EXPECT_TRUE(top) << body;
        // A reply that cannot be read is reported above, and the caller still gets a list: empty,
        // with -1 for its numbers. Code that goes on to index the rows has to check their count
        // first.
        return top.value_or(TopList{});
    }
    std::string Score(const std::string& table, const std::string& name,
                      const std::string& period = "alltime") {
        return Body("/vanta_score_php/uGetScore.php?tb=" + table + "&name=" + FormEscape(name) +
                    "&timeflag=" + period);
    }
    static std::string AddGameTarget(const std::string& name, int64_t ms, const std::string& game) {
        const std::string score = std::to_string(ms);
        // Inserted unescaped, as the game does.
        return std::string("/vanta_score_php/uAddGame.php?tb=") + kDeals +
               "&order=ASC&name=" + FormEscape(name) + "&score=" + score + "&game=" + game +
               "&hash=" + Sign(name, score) + "&app=Pellumo";
    }
    std::string SubmitDeal(const std::string& name, int64_t ms, const common::Deal& deal) {
        // The server gets the deal as text in Base64. AddGameTarget takes the encoded form, so a
        // test can also send it something that is no deal at all.
        return Body(AddGameTarget(name, ms, common::Base64Encode(common::FormatDealText(deal))));
    }
    std::string GetGame() {
        return Body(std::string("/vanta_score_php/uGetGame.php?tb=") + kDeals);
    }

    fs::path dir_;
    // Milliseconds since 1970. The start is Monday 10:00 UTC, 1709510400000 + 36000000 =
    // 1709546400000, which is why the first replies carry the second 1709546400.
    std::atomic<int64_t> now_{kMonday + 10 * kHour};
    // Decides which stored deal uGetGame returns: with two deals in the pool, 0 gives the first
    // and 1 the second.
    std::atomic<uint64_t> random_{0};
    std::mutex digits_mutex_;
    std::deque<std::string> digits_;
    // Declared last and therefore destroyed first, before the members its hooks read.
    std::unique_ptr<ServerApp> app_;
};

TEST_F(ServerTest, RepliesHaveTheExactFormsTheGameParses) {
    EXPECT_EQ(SubmitTime("alice", 250000), "_kolt_succeeded_");
    now_ += 1000;
    EXPECT_EQ(SubmitTime("bob", 240000), "_kolt_succeeded_");
    EXPECT_EQ(SubmitTime("alice", 260000), "_kolt_succeeded_");  // slower: kept as a play only

    // Bob's row comes first with the later timestamp, one second after Alice's. Alice keeps both
    // the 250000 and the time she got it; her slower 260000 moved neither. '\r' stands between
    // rows only, and the last row ends with '\n'.
    EXPECT_EQ(Top(kBest, 0, "alltime", "alice"),
              "rows\t2\n"
              "1\tbob\t240000\t2024-03-04 10:00:01\t1709546401\r"
              "2\talice\t250000\t2024-03-04 10:00:00\t1709546400\n"
              "rank\t2\n"
              "score\t250000\n"
              "total\t2\n");
    EXPECT_EQ(Score(kBest, "alice"), "_kolt_succeeded_250000");
    EXPECT_EQ(Score(kBest, "nobody"), "_kolt_succeeded_0");
    EXPECT_EQ(Score(kWins, "alice"), "_kolt_succeeded_0");
    // An empty table still sends its row line, empty, so the rank, score and total stay on the
    // lines where the reader looks for them.
    EXPECT_EQ(Top(kWins, 0, "daily", "alice"), "rows\t0\n\nrank\t0\nscore\t0\ntotal\t0\n");

    const common::Deal deal = ShuffledDeal(1);
    const std::string encoded = common::Base64Encode(common::FormatDealText(deal));
    EXPECT_EQ(SubmitDeal("alice", 300000, deal), "_kolt_succeeded_\nplayers\t1\nfaster_than\t0\n");
    now_ += 1000;
    // faster_than is a percentage of the other players: Alice was alone and got 0, while Bob beats
    // the one other player and gets 100.
    EXPECT_EQ(SubmitDeal("bob", 200000, deal), "_kolt_succeeded_\nplayers\t2\nfaster_than\t100\n");
    // The score line is the average time of the deal, (300000 + 200000) / 2 = 250000, and best is
    // Bob's own time. The first and last plays are one second apart because the clock was moved
    // between them.
    EXPECT_EQ(GetGame(),
              "_kolt_succeeded_\n"
              "table\tPellumo_TB_3\n"
              "deal\t1\n"
              "plays\t2\n"
              "best\t200000\n"
              "best_player\tbob\n"
              "first_player\talice\n"
              "first_played\t2024-03-04 10:00:01\n"
              "last_played\t2024-03-04 10:00:02\n"
              "score\t250000\n"
              "game\t" +
                  encoded + "\n");
}

TEST_F(ServerTest, PagesFromAnOffsetWithThePlayersOwnRankScoreAndTotal) {
    // Player i gets 1000 * i, so rank, name and score can each be worked out from the row's
    // position: rank 17 is p17 with 17000.
    for (int i = 1; i <= 25; ++i) {
        ASSERT_EQ(SubmitTime("p" + std::to_string(i), 1000 * i), "_kolt_succeeded_");
    }
    struct Case {
        int from;
        size_t rows;
    };
    // 25 players in pages of ten: offset 20 leaves 5 rows, offset 25 is just past the last one,
    // and 1000 far past it. Empty pages are valid answers and still report the asker's rank, score
    // and the total.
    for (const Case c : {Case{0, 10}, Case{10, 10}, Case{20, 5}, Case{25, 0}, Case{1000, 0}}) {
        const TopList top = TopOf(kBest, c.from, "alltime", "p17");
        ASSERT_EQ(top.rows.size(), c.rows) << c.from;
        EXPECT_EQ(top.rows_announced, int(c.rows));
        for (size_t i = 0; i < top.rows.size(); ++i) {
            const int rank = c.from + int(i) + 1;
            ASSERT_GE(top.rows[i].size(), 5u);
            EXPECT_EQ(top.rows[i][0], std::to_string(rank));
            EXPECT_EQ(top.rows[i][1], "p" + std::to_string(rank));
            EXPECT_EQ(top.rows[i][2], std::to_string(1000 * rank));
        }
        EXPECT_EQ(top.rank, 17);
        EXPECT_EQ(top.score, 17000);
        EXPECT_EQ(top.total, 25);
    }
    // An equal time ranks behind the one who got it first.
    now_ += 5;
    ASSERT_EQ(SubmitTime("late", 5000), "_kolt_succeeded_");
    const TopList top = TopOf(kBest, 0, "alltime", "late");
    EXPECT_EQ(top.rows[4][1], "p5");
    EXPECT_EQ(top.rows[5][1], "late");
    // Five times are at or below 5000 and were there first, so the newcomer is sixth of 26. A name
    // without a result gets rank 0, which no listed player has.
    EXPECT_EQ(top.rank, 6);
    EXPECT_EQ(top.total, 26);
    EXPECT_EQ(TopOf(kBest, 0, "alltime", "stranger").rank, 0);

    // The standings survive a restart, ranks and all.
    const std::string before = Top(kBest, 10, "alltime", "late");
    // Compares the whole reply text, so a change in order, timestamps or the asker's own numbers
    // after reopening the database would show.
    Restart();
    EXPECT_EQ(Top(kBest, 10, "alltime", "late"), before);
}

TEST_F(ServerTest, BestTimesKeepTheBestAndWinCountsNeverGoDown) {
    ASSERT_EQ(SubmitTime("ann", 300000), "_kolt_succeeded_");
    ASSERT_EQ(SubmitTime("ann", 280000), "_kolt_succeeded_");
    ASSERT_EQ(SubmitTime("ann", 290000), "_kolt_succeeded_");
    TopList best = TopOf(kBest, 0, "alltime", "ann");
    ASSERT_EQ(best.rows.size(), 1u);
    EXPECT_EQ(best.rows[0][2], "280000");
    const BoardSpec best_board{kBest, true};
    // The board shows one row for Ann, yet all three submissions are in the log of results:
    // standings and log are separate, and a slower time still goes into the log.
    EXPECT_EQ(app_->storage().Scores().ResultCount(best_board), 3);  // every result is logged

    ASSERT_EQ(SubmitWins("ann", 3), "_kolt_succeeded_");
    ASSERT_EQ(SubmitWins("ann", 2), "_kolt_succeeded_");  // stale: ignored
    ASSERT_EQ(SubmitWins("ann", 3), "_kolt_succeeded_");  // replayed: ignored
    EXPECT_EQ(Score(kWins, "ann"), "_kolt_succeeded_3");
    ASSERT_EQ(SubmitWins("ben", 7), "_kolt_succeeded_");
    ASSERT_EQ(SubmitWins("ann", 5), "_kolt_succeeded_");
    // Ann went 3, 2, 3, 5: the 2 and the second 3 are accepted without an error but leave her at
    // 3, and only the 5 raises her. Ben's 7 still leads, so she is second.
    const TopList wins = TopOf(kWins, 0, "alltime", "ann");
    ASSERT_EQ(wins.rows.size(), 2u);
    EXPECT_EQ(wins.rows[0][1], "ben");  // more is better
    EXPECT_EQ(wins.rows[1][2], "5");
    EXPECT_EQ(wins.rank, 2);
    EXPECT_EQ(wins.score, 5);

    // With duplicates allowed a higher-is-better table keeps each player's
    // highest single result.
    ASSERT_EQ(Body(AddScoreTarget(kWins, "DESC", "cid", "9", "yes")), "_kolt_succeeded_");
    ASSERT_EQ(Body(AddScoreTarget(kWins, "DESC", "cid", "4", "yes")), "_kolt_succeeded_");
    EXPECT_EQ(Score(kWins, "cid"), "_kolt_succeeded_9");
}

TEST_F(ServerTest, PeriodsCutAtUtcMidnightAndMonday) {
    now_ = kMonday + 10 * kHour;  // Monday
    ASSERT_EQ(SubmitTime("mon", 300000), "_kolt_succeeded_");
    ASSERT_EQ(SubmitWins("mon", 4), "_kolt_succeeded_");
    // The same week as the Monday results but another UTC day, so the daily and weekly lists must
    // now differ.
    now_ = kMonday + 6 * kDay + 23 * kHour;  // Sunday 23:00
    ASSERT_EQ(SubmitTime("sun", 200000), "_kolt_succeeded_");
    ASSERT_EQ(SubmitWins("mon", 6), "_kolt_succeeded_");

    auto names = [&](const std::string& table, const std::string& period) {
        std::vector<std::string> out;
        // Turns each row into "name=score", so one comparison covers who is listed, with what, and
        // in which order.
        for (const auto& row : TopOf(table, 0, period).rows) out.push_back(row[1] + "=" + row[2]);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(kBest, "daily"), V({"sun=200000"}));
    EXPECT_EQ(names(kBest, "weekly"), V({"sun=200000", "mon=300000"}));
    // The total went from 4 on Monday to 6 on Sunday, so Sunday alone is worth 6 - 4 = 2, while
    // the week, which began before his first win, is worth the full 6.
    EXPECT_EQ(names(kWins, "daily"), V({"mon=2"}));  // what the total grew by today
    EXPECT_EQ(names(kWins, "weekly"), V({"mon=6"}));

    // Checks the boundary from both sides: one millisecond before Monday 00:00 UTC the old week
    // still counts, and at 00:00 itself the new one has begun.
    now_ = kMonday + 7 * kDay - 1;  // the last millisecond of that week
    EXPECT_EQ(names(kBest, "weekly").size(), 2u);
    now_ = kMonday + 7 * kDay;  // next Monday 00:00 UTC
    EXPECT_TRUE(names(kBest, "daily").empty());
    EXPECT_TRUE(names(kBest, "weekly").empty());
    EXPECT_EQ(names(kBest, "alltime"), V({"sun=200000", "mon=300000"}));
    // 310000 is worse than his 300000 of all time but is his only time this week. The weekly list
    // must take it and the all-time list must not.
    ASSERT_EQ(SubmitTime("mon", 310000), "_kolt_succeeded_");  // slower than before
    ASSERT_EQ(SubmitWins("mon", 7), "_kolt_succeeded_");
    EXPECT_EQ(names(kBest, "weekly"), V({"mon=310000"}));  // best of this week
    EXPECT_EQ(names(kBest, "alltime"), V({"sun=200000", "mon=300000"}));
    // The new week starts from the total of 6, so a total of 7 counts as one win.
    EXPECT_EQ(names(kWins, "weekly"), V({"mon=1"}));
    EXPECT_EQ(names(kWins, "alltime"), V({"mon=7"}));
    EXPECT_EQ(Score(kBest, "mon", "weekly"), "_kolt_succeeded_310000");
    EXPECT_EQ(Score(kBest, "sun", "daily"), "_kolt_succeeded_0");

    // Weeks later old periods are gone and nothing else is.
    now_ = kMonday + 70 * kDay;
    ASSERT_EQ(SubmitTime("late", 100000), "_kolt_succeeded_");
    // The submission ten weeks ahead makes the server clear old periods. Going back into the
    // second week then shows that its 310000 is gone from the weekly list, while the all-time list
    // has kept its two players and gained the new one.
    now_ = kMonday + 7 * kDay + kHour;
    EXPECT_TRUE(names(kBest, "weekly").empty());
    EXPECT_EQ(names(kBest, "alltime").size(), 3u);
}

TEST_F(ServerTest, RefusesBadSubmissionsAndStoresNothing) {
    ASSERT_EQ(SubmitTime("alice", 100000), "_kolt_succeeded_");
    ASSERT_EQ(SubmitWins("alice", 3), "_kolt_succeeded_");
    // Whole replies are kept as text, so the final comparison notices a changed rank, score, time
    // or total, as well as a new row.
    const std::string before_best = Top(kBest, 0, "alltime", "alice");
    const std::string before_wins = Top(kWins, 0, "alltime", "alice");

    // Builds a request that would be accepted as it stands and then changes or leaves out what a
    // case names, so that each refusal has a single cause. raw_name is appended without escaping,
    // for input that is broken at the level of the URL.
    auto target = [](const std::map<std::string, std::string>& overrides,
                     const std::vector<std::string>& drop = {}) {
        std::vector<std::pair<std::string, std::string>> keys = {{"tb", kBest},
                                                                 {"order", "ASC"},
                                                                 {"name", "mallory"},
                                                                 {"score", "50000"},
                                                                 {"allowdupliatedscore", "yes"},
                                                                 {"hash", ""},
                                                                 {"app", "Pellumo"}};
        for (auto& [k, v] : keys) {
            if (overrides.count(k)) v = overrides.at(k);
        }
        std::string name, score;
        for (auto& [k, v] : keys) {
            if (k == "name") name = v;
            if (k == "score") score = v;
        }
        std::string out = "/vanta_score_php/uAddScore.php?";
        for (auto& [k, v] : keys) {
            if (std::find(drop.begin(), drop.end(), k) != drop.end()) continue;
            std::string value = v;
            if (k == "name" && !overrides.count("raw_name")) value = FormEscape(v);
            // Unless a case brings its own hash, the request is signed for the name and score it
            // finally carries. A bad score thus arrives with a matching signature and has to be
            // refused for its value.
            if (k == "hash" && v.empty()) value = Sign(name, score);
            // Each pair ends in '&', which lets the repeated-key case simply append a second
            // score.
            out += k + "=" + value + "&";
        }
        if (overrides.count("raw_name")) out += "name=" + overrides.at("raw_name");
        return out;
    };
    struct Case {
        const char* what;
        std::string target;
        int status;
    };
    // Hash errors answer 403 and malformed values 400. Several rows sit right at a limit:
    // 2147483648 is 2^31, one more than a signed 32-bit number holds, and "\xc3\x28" is a UTF-8
    // lead byte without its continuation byte. The deal table exists but takes no plain scores.
    std::vector<Case> cases = {
        {"wrong hash", target({{"hash", Sign("mallory", "40000")}}), 403},
        {"hash of another key", target({{"hash", Sign("mallory", "50000", "guessed-key")}}), 403},
        {"hash not hex", target({{"hash", std::string(32, 'z')}}), 403},
        {"non-numeric score", target({{"score", "fast"}}), 400},
        {"negative score", target({{"score", "-5"}}), 400},
        {"zero score", target({{"score", "0"}}), 400},
        {"fraction", target({{"score", "12.5"}}), 400},
        {"exponent", target({{"score", "1e5"}}), 400},
        {"over 32 bits", target({{"score", "2147483648"}}), 400},
        {"huge value", target({{"score", std::string(400, '9')}}), 400},
        {"tab in name", target({{"name", "a\tb"}}), 400},
        {"line break in name", target({{"name", "a\nb"}}), 400},
        {"carriage return in name", target({{"name", "a\rb"}}), 400},
        {"Failed in name", target({{"name", "NotFailed"}}), 400},
        {"name too long", target({{"name", std::string(65, 'n')}}), 400},
        {"name of 1000 bytes", target({{"name", std::string(1000, 'n')}}), 400},
        {"name not UTF-8", target({{"name", "\xc3\x28"}}), 400},
        {"no name yet", target({{"name", "-"}}), 400},
        {"unknown table", target({{"tb", "Other_TB_1"}}), 400},
        {"deal table", target({{"tb", kDeals}}), 400},
        {"order against the table", target({{"order", "DESC"}}), 400},
        {"order in lower case", target({{"order", "asc"}}), 400},
        {"unknown duplicates flag", target({{"allowdupliatedscore", "maybe"}}), 400},
        {"running total on a best-time table", target({{"allowdupliatedscore", "no"}}), 400},
        {"repeated key", target({}) + "score=1", 400},
        {"broken escape", target({{"raw_name", "%zz"}}, {"name"}), 400},
    };
    // Leaves out one key at a time. A missing hash is treated like a wrong one and answers 403;
    // the other keys answer 400.
    for (const char* key : {"tb", "order", "name", "score", "allowdupliatedscore", "hash", "app"}) {
        cases.push_back({"missing key", target({}, {key}), key == std::string("hash") ? 403 : 400});
    }
    for (const Case& c : cases) {
        auto res = Fetch(c.target);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        // The body must contain "Failed" whatever the status is, since the top-list reader above
        // recognises a refusal by that word and not by the status.
        EXPECT_NE(res->body.find("Failed"), std::string::npos) << c.what << ": " << res->body;
    }
    EXPECT_EQ(Top(kBest, 0, "alltime", "alice"), before_best);
    EXPECT_EQ(Top(kWins, 0, "alltime", "alice"), before_wins);
    // The name used in most of the refused requests must still have no score; 0 is the answer for
    // an unknown player.
    EXPECT_EQ(Score(kBest, "mallory"), "_kolt_succeeded_0");

    // The same checks guard the reads and the deal submissions.
    for (const std::string& bad : {
             std::string("/vanta_score_php/uGetScore.php?tb=Other&name=a&timeflag=alltime"),
             std::string("/vanta_score_php/uGetScore.php?tb=") + kBest + "&name=a&timeflag=monthly",
             std::string("/vanta_score_php/uGetScore.php?tb=") + kBest + "&timeflag=alltime",
             std::string("/vanta_score_php/uGetTopScores.php?tb=") + kBest +
                 "&order=ASC&fromindex=-1&timeflag=alltime&name=a",
             std::string("/vanta_score_php/uGetTopScores.php?tb=") + kBest +
                 "&order=DESC&fromindex=0&timeflag=alltime&name=a",
             std::string("/vanta_score_php/uGetTopScores.php?tb=") + kBest +
                 "&order=ASC&fromindex=99999999999&timeflag=alltime&name=a",
             std::string("/vanta_score_php/uGetGame.php?tb=") + kBest,
             std::string("/vanta_score_php/uGetGame.php"),
         }) {
        // Only the word is checked here. The rows cover an unknown table or period, a missing
        // name, a negative offset, an order that contradicts the table, an offset too large for 32
        // bits, and a table that holds no deals or is not given.
        EXPECT_NE(Body(bad).find("Failed"), std::string::npos) << bad;
    }
}

TEST_F(ServerTest, StoresHostileNamesAsGivenAndStaysIntact) {
    const std::vector<std::string> names = {
        "Robert'); DROP TABLE players;--",
        "x' OR '1'='1",
        "100% sure",
        "%27%22%00",
        "\"double\" 'single' `back`",
        "a+b c&d=e?f#g",
        "<script>alert(1)</script>",
        "\\backslash\\",
        "\xe7\x8e\xa9\xe5\xae\xb6\xe4\xb8\x80\xe5\x8f\xb7",  // 玩家一号
        "guest; DELETE FROM standings",
    };
    for (size_t i = 0; i < names.size(); ++i) {
        // Each name is one millisecond slower than the one before, so the expected rank is the
        // position in the list plus one. The name "%27%22%00" goes out with its percent signs
        // escaped and must come back as those nine characters: decoding it twice would change it.
        ASSERT_EQ(SubmitTime(names[i], 100000 + int64_t(i)), "_kolt_succeeded_") << names[i];
    }
    const TopList top = TopOf(kBest, 0, "alltime");
    ASSERT_EQ(top.total, int(names.size()));
    ASSERT_EQ(top.rows.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(top.rows[i][1], names[i]);
        EXPECT_EQ(Score(kBest, names[i]), "_kolt_succeeded_" + std::to_string(100000 + i));
        EXPECT_EQ(TopOf(kBest, 0, "alltime", names[i]).rank, int(i) + 1);
    }
    // Nothing was dropped or rewritten: ordinary play goes on.
    ASSERT_EQ(SubmitTime("plain", 1), "_kolt_succeeded_");
    // One millisecond beats the 100000 and more of the others, so the new player must be first and
    // the total must grow by exactly one.
    EXPECT_EQ(TopOf(kBest, 0, "alltime", "plain").rank, 1);
    EXPECT_EQ(TopOf(kBest, 0, "alltime").total, int(names.size()) + 1);
}

TEST_F(ServerTest, RefusesOversizedRequests) {
    const auto res = Fetch("/vanta_score_php/uGetScore.php?tb=" + std::string(10000, 'x'));
    ASSERT_TRUE(res);
    // The oversized query is refused by its length with 414, before the unknown table name could
    // lead to a 400.
    EXPECT_EQ(res->status, 414);
    EXPECT_NE(res->body.find("Failed"), std::string::npos);

    httplib::Client client("127.0.0.1", app_->port());
    const auto post =
        client.Post("/vanta_score_php/uAddScore.php", std::string(100 * 1024, 'x'), "text/plain");
    ASSERT_TRUE(post);
    // Accepts any error status for the 100 KiB post, because the size and the method are both
    // reasons to refuse. The health check afterwards shows that the server still answers.
    EXPECT_GE(post->status, 400);
    EXPECT_NE(post->body.find("Failed"), std::string::npos);
    EXPECT_EQ(Body("/health"), "ok");
}

TEST_F(ServerTest, DealsAreStoredOnlyWhenValidAndPickedWithTheirAverageTime) {
    const common::Deal deal = ShuffledDeal(3);
    const std::string text = common::FormatDealText(deal);
    auto encode = [](const std::string& t) { return common::Base64Encode(t); };
    // Deal texts are digits and TABs, so their Base64 never holds '+' or '/',
    // but always padding ("=="), which must survive the query string.
    const common::Deal second = ShuffledDeal(10);
    const std::string second_encoded = encode(common::FormatDealText(second));
    // The length does not depend on the shuffle: 10 one-digit, 90 two-digit and 44 three-digit
    // indexes make 322 digits, and a TAB after each of the 144 makes 466. That is 3 * 155 + 1, and
    // one byte left over gives "==".
    ASSERT_EQ(second_encoded.substr(second_encoded.size() - 2), "==");

    // Drops the last tile. The search starts at size - 2 to step over the closing TAB, finds the
    // TAB before the last index, and the + 1 keeps that TAB.
    const std::string first_pieces = text.substr(0, text.rfind('\t', text.size() - 2) + 1);
    std::string duplicated = text;
    // Overwrites the first index with the second one. The text still has 144 numbers, but one
    // occurs twice and another is missing, so counting alone would not catch it.
    duplicated.replace(0, duplicated.find('\t'), std::to_string(deal[1]));
    const std::pair<const char*, std::string> bad[] = {
        {"143 tiles", encode(first_pieces)},
        {"an index twice", encode(duplicated)},
        {"not Base64", "!!!!"},
        {"Base64 of nonsense", encode("hello")},
        {"padding cut off", second_encoded.substr(0, second_encoded.size() - 2)},
        {"oversized", std::string(4000, 'A')},
        {"empty", ""},
    };
    // The hash is right in each row, so the 400 comes from the deal. GetGame afterwards must still
    // find an empty pool.
    for (const auto& [what, game] : bad) {
        auto res = Fetch(AddGameTarget("alice", 300000, game));
        ASSERT_TRUE(res) << what;
        EXPECT_EQ(res->status, 400) << what;
        EXPECT_NE(res->body.find("Failed"), std::string::npos) << what;
    }
    EXPECT_NE(GetGame().find("Failed"), std::string::npos);  // nothing was stored

    // The hash covers name and score, as for scores.
    const std::string forged = AddGameTarget("alice", 300000, encode(text));
    EXPECT_NE(Body(forged.substr(0, forged.find("&hash=")) + "&hash=" + Sign("alice", "1") +
                   "&app=Pellumo")
                  .find("Failed"),
              std::string::npos);

    // After the marker: the deal's players, and the share of the others this time beat.
    ASSERT_EQ(SubmitDeal("alice", 300000, deal), "_kolt_succeeded_\nplayers\t1\nfaster_than\t0\n");
    ASSERT_EQ(SubmitDeal("bob", 200001, deal), "_kolt_succeeded_\nplayers\t2\nfaster_than\t100\n");
    // The same play again.
    ASSERT_EQ(SubmitDeal("bob", 200001, deal), "_kolt_succeeded_\nplayers\t2\nfaster_than\t100\n");
    // The name "-", refused for a plain score, is accepted for a deal. This other deal has its own
    // count of players, which starts at one.
    ASSERT_EQ(Body(AddGameTarget("-", 150000, second_encoded)),
              "_kolt_succeeded_\nplayers\t1\nfaster_than\t0\n");

    auto read = [](const std::string& body) {
        const auto lines = Split(body, '\n');
        EXPECT_GE(lines.size(), 11u) << body;
        return std::make_pair(std::stoi(Split(lines.at(9), '\t').at(1)),
                              Split(lines.at(10), '\t').at(1));
    };
    random_ = 0;
    auto [average, game] = read(GetGame());
    // Bob's repeated play must not count again: with it the average would be (300000 + 2 * 200001)
    // / 3 = 233334. The exact average of the two plays is 250000.5, so this also fixes that a half
    // is rounded up.
    EXPECT_EQ(average, 250001);  // (300000 + 200001) / 2, rounded
    EXPECT_EQ(common::ParseDealText(common::Base64Decode(game).value_or("")), deal);
    random_ = 1;
    std::tie(average, game) = read(GetGame());
    EXPECT_EQ(average, 150000);
    EXPECT_EQ(game, second_encoded);
    EXPECT_EQ(common::ParseDealText(common::Base64Decode(game).value_or("")), second);
    // Faster than Alice, slower than Bob.
    EXPECT_EQ(SubmitDeal("cid", 250000, deal), "_kolt_succeeded_\nplayers\t3\nfaster_than\t50\n");
}

TEST_F(ServerTest, GuestNamesNeedTheSecretAndAreUnique) {
    {
        std::lock_guard lock(digits_mutex_);
        // The draws go as follows: the first request takes 1, the second draws 1 again and moves
        // on to 2, and the third draws 3, which a player already has, and moves on to 4.
        digits_ = {"0000000001", "0000000001", "0000000002", "0000000003", "0000000004"};
    }
    ASSERT_EQ(SubmitTime("guest0000000003", 1000), "_kolt_succeeded_");  // a player has it
    const std::string ask = "/gas_php/register_guestuser.php?platform=Android&secure=";
    const std::string tail = "&app=Pellumo";
    EXPECT_EQ(Body(ask + kSecret + tail), "guest0000000001");
    EXPECT_EQ(Body(ask + kSecret + tail), "guest0000000002");  // 1 was taken
    // Blanks around the value of secure are tolerated, while the refusals below show that an extra
    // letter is not.
    EXPECT_EQ(Body(ask + "%20" + kSecret + "%20" + tail), "guest0000000004");

    // A wrong, an empty and an extended value, then a missing platform and a missing app. The
    // queue is used up by now, so a name handed out by mistake would be guest9999999999 and fail
    // the comparison.
    for (const std::string& bad :
         {ask + "wrong" + tail, ask + tail, ask + std::string(kSecret) + "x" + tail,
          std::string("/gas_php/register_guestuser.php?secure=") + kSecret + tail, ask + kSecret}) {
        auto res = Fetch(bad);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, "Failed") << bad;  // ignored by the game: no "guest" in it
    }
}

// The guest secret ships in every copy of the game, so it is no reason to
// hand one client names without end: an address gets so many a window.
TEST_F(ServerTest, GuestNamesAreLimitedPerAddress) {
    {
        std::lock_guard lock(digits_mutex_);
        // Queues 40 names, more than the test can use up, so the refusal after 20 comes from the
        // limit and not from a lack of names.
        for (int i = 0; i < 40; ++i) digits_.push_back(std::to_string(1'000'000'000 + i));
    }
    const std::string ask =
        std::string("/gas_php/register_guestuser.php?platform=Android&secure=") + kSecret +
        "&app=Pellumo";
    // The clock stands still in this loop, so all 20 requests fall into one window and the next
    // one is over the limit.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Body(ask).rfind("guest", 0), 0u) << i;
    auto refused = Fetch(ask);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->body, "Failed");
    // Another client is not held up by this one.
    const std::string other = GetFrom("127.0.0.2", app_->port(), ask);
    EXPECT_EQ(other.rfind("HTTP/1.1 200", 0), 0u) << other;
    EXPECT_NE(other.find("\r\n\r\nguest"), std::string::npos) << other;
    // The refusals were not counted: the first names age out on time.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Fetch(ask)->status, 429);
    // Moves the server's clock by 600000 ms, ten minutes, without waiting. The 20 names were
    // counted at one instant, so they age out together.
    now_ += 10 * 60'000;
    EXPECT_EQ(Body(ask).rfind("guest", 0), 0u);
}

TEST_F(ServerTest, ServesTheMakersPages) {
    auto home = Fetch("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->status, 200);
    EXPECT_NE(home->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(home->body.find("Pellumo"), std::string::npos);

    auto help = Fetch("/help/kenbo-index.htm");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->status, 200);
    EXPECT_NE(help->body.find("how to play"), std::string::npos);
    EXPECT_NE(help->body.find("玩法说明"), std::string::npos);
    EXPECT_NE(help->body.find("中"), std::string::npos);
    // The keys and speech, in the three languages of the game.
    for (const char* part : {"id=\"access\"", "Ctrl+Z", "键盘、手柄与语音", "鍵盤、手把與語音"})
        EXPECT_NE(help->body.find(part), std::string::npos) << part;

    auto go = Fetch("/goto/?23");
    ASSERT_TRUE(go);
    // Number 23 leads to the home page and 7 is not known. The redirect is checked as such,
    // because the client does not follow redirects unless told to.
    EXPECT_EQ(go->status, 302);
    EXPECT_EQ(go->get_header_value("Location"), "/");
    EXPECT_EQ(Fetch("/goto/?7")->status, 404);

    EXPECT_EQ(Body("/health"), "ok");
    auto missing = Fetch("/no/such/page");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->body.find("Failed"), std::string::npos);
}

TEST_F(ServerTest, AHeadRequestToTheProtocolChangesNothing) {
    {
        std::lock_guard lock(digits_mutex_);
        digits_ = {"0000000001"};
    }
    httplib::Client client("127.0.0.1", app_->port());
    client.set_url_encode(false);
    // Three of these requests would store something or hand out a name if sent as GET, and the
    // last only reads. They are otherwise valid, so the method is the only reason to refuse them.
    const std::string targets[] = {
        AddScoreTarget(kBest, "ASC", "alice", "250000", "yes"),
        AddGameTarget("alice", 300000,
                      common::Base64Encode(common::FormatDealText(ShuffledDeal(1)))),
        std::string("/gas_php/register_guestuser.php?platform=Android&secure=") + kSecret +
            "&app=Pellumo",
        std::string("/vanta_score_php/uGetTopScores.php?tb=") + kBest +
            "&order=ASC&fromindex=0&timeflag=alltime&name=alice",
    };
    for (const std::string& target : targets) {
        auto res = client.Head(target.c_str());
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 405) << target;
        // A 405 has to say which methods are allowed; here that is GET alone, though the pages
        // below answer HEAD too.
        EXPECT_EQ(res->get_header_value("Allow"), "GET") << target;
    }
    EXPECT_EQ(Score(kBest, "alice"), "_kolt_succeeded_0");
    // The score lookup alone would not show a result that was logged but not ranked, so the log is
    // counted as well.
    EXPECT_EQ(app_->storage().Scores().ResultCount(BoardSpec{kBest, true}), 0);
    EXPECT_NE(GetGame().find("Failed"), std::string::npos);  // no deal stored
    // Only one name was queued. Had the HEAD request drawn it, this GET would get the fallback
    // digits instead.
    EXPECT_EQ(Body(targets[2]), "guest0000000001");          // the name was not taken
    // The pages and the health check still answer HEAD.
    for (const char* page : {"/", "/help/kenbo-index.htm", "/health"}) {
        auto res = client.Head(page);
        ASSERT_TRUE(res) << page;
        EXPECT_EQ(res->status, 200) << page;
    }
}

TEST_F(ServerTest, AHeadWithoutOneHostOrWithABareCarriageReturnIsRefused) {
    struct Case {
        std::string head;
        const char* status_line;
    };
    // Covers no Host, two Hosts, a bare '\r' inside a line and an extra '\r' before the line end.
    // The last two rows are well formed and show that the check does not refuse too much: HTTP/1.0
    // has no Host requirement.
    const Case cases[] = {
        {"GET /health HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
        {"GET /health HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "HTTP/1.1 400"},
        {"GET /health HTTP/1.1\r\nHost: a\rX-Other: b\r\n\r\n", "HTTP/1.1 400"},
        {"GET /health HTTP/1.1\r\nHost: a\r\nX-Other: b\r\r\n\r\n", "HTTP/1.1 400"},
        {"GET /health HTTP/1.0\r\n\r\n", "HTTP/1.1 200"},  // before Host was asked for
        {"GET /health HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 200"},
    };
    for (const Case& c : cases) {
        // The request goes out over a plain socket, because an HTTP client library would add its
        // own Host line and would not send these broken heads as written.
        const int fd = pellumo::testing::ConnectFrom("127.0.0.1", app_->port());
        ASSERT_GE(fd, 0);
        pellumo::testing::SendAll(fd, c.head);
        const std::string answer = pellumo::testing::ReadAnswer(fd, 20);
        ::close(fd);
        EXPECT_EQ(answer.rfind(c.status_line, 0), 0u) << c.head << answer;
    }
}

TEST_F(ServerTest, EachAnswerSaysOnceHowLongItMayBeKept) {
    const std::pair<const char*, const char*> cases[] = {
        {"/help/kenbo-index.htm", "public, max-age=3600"},
        {"/", "public, max-age=3600"},
        {"/health", "no-store"},
        {"/vanta_score_php/uGetScore.php?tb=Pellumo_TB_1&name=a&timeflag=alltime", "no-store"},
    };
    for (const auto& [target, cache] : cases) {
        auto res = Fetch(target);
        ASSERT_TRUE(res) << target;
        // Reading the value alone would return one header and hide a second one, so the number of
        // headers is checked too.
        EXPECT_EQ(res->get_header_value_count("Cache-Control"), 1u) << target;
        EXPECT_EQ(res->get_header_value("Cache-Control"), cache) << target;
    }
}

// What a Range header of `count` copies of `part` asks for.
std::string ManyRanges(const std::string& part, int count) {
    // The first copy has no comma before it, so the loop starts at 1: three copies of "0-" give
    // "bytes=0-,0-,0-".
    std::string value = "bytes=" + part;
    for (int i = 1; i < count; ++i) value += "," + part;
    return value;
}

TEST_F(ServerTest, APageSendsAtMostOnePartHoweverManyRangesAreAsked) {
    for (const std::string& page : {std::string("/help/kenbo-index.htm"), std::string("/")}) {
        const std::string whole = Body(page);
        const size_t n = whole.size();
        // The fixed ranges below reach up to byte 12 and must lie within the page; on a very short
        // page they would be cut or refused and the expected values would be wrong.
        ASSERT_GT(n, 100u) << page;
        const std::string of_n = "/" + std::to_string(n);
        struct Case {
            httplib::Headers headers;
            int status;
            std::string content_range;  // empty: none
            std::string body;
        };
        // Ranges include both ends, so 0-3 is four bytes and -5 means the last five. "4-9, 0-3
        // ,2-5" covers 0 to 9 without a gap and becomes one part of ten bytes, whereas 0-3 and
        // 10-12 leave a gap, so the whole page is sent with 200. 2700 copies of "0-" also join
        // into one part: the full page once, with status 206.
        const Case cases[] = {
            {{{"Range", "bytes=0-3"}}, 206, "bytes 0-3" + of_n, whole.substr(0, 4)},
            {{{"Range", "bytes=-5"}},
             206,
             "bytes " + std::to_string(n - 5) + "-" + std::to_string(n - 1) + of_n,
             whole.substr(n - 5)},
            {{{"Range", "bytes=10-"}},
             206,
             "bytes 10-" + std::to_string(n - 1) + of_n,
             whole.substr(10)},
            // Overlapping and touching ranges make one part, sent once.
            {{{"Range", "bytes=4-9, 0-3 ,2-5"}}, 206, "bytes 0-9" + of_n, whole.substr(0, 10)},
            {{{"Range", ManyRanges("0-", 2700)}},
             206,
             "bytes 0-" + std::to_string(n - 1) + of_n,
             whole},
            // Beyond the end: nothing to send, and the page's own length.
            {{{"Range", "bytes=" + std::to_string(n) + "-"}}, 416, "bytes *" + of_n, ""},
            {{{"Range", ManyRanges(std::to_string(n + 7) + "-", 50)}}, 416, "bytes *" + of_n, ""},
            // Separate parts, or no range that can be read: the whole page.
            {{{"Range", "bytes=0-3,10-12"}}, 200, "", whole},
            {{{"Range", ManyRanges("0-0,2-2", 1000)}}, 200, "", whole},
            {{{"Range", "bytes=5-2"}}, 200, "", whole},
            {{{"Range", "bytes=abc"}}, 200, "", whole},
            {{{"Range", "bytes="}}, 200, "", whole},
            {{{"Range", "lines=0-3"}}, 200, "", whole},
            {{{"Range", "bytes=0-3"}, {"Range", "bytes=0-3"}}, 200, "", whole},
            {{{"Range", "bytes=0-3"}, {"If-Range", "\"x\""}}, 200, "", whole},
        };
        httplib::Client client("127.0.0.1", app_->port());
        auto head = client.Head(page.c_str(), {{"Range", "bytes=0-3"}});
        ASSERT_TRUE(head) << page;
        EXPECT_EQ(head->status, 200) << page;  // a range is for GET alone
        EXPECT_FALSE(head->has_header("Content-Range")) << page;
        for (const Case& c : cases) {
            // Only the start of the value goes into the message, as some of these headers hold
            // thousands of ranges.
            const std::string what = page + " " + c.headers.begin()->second.substr(0, 40);
            auto res = Fetch(page, c.headers);
            ASSERT_TRUE(res) << what;
            EXPECT_EQ(res->status, c.status) << what;
            // A header that is absent reads as an empty string, so the empty entries in the table
            // demand that no Content-Range is sent.
            EXPECT_EQ(res->get_header_value("Content-Range"), c.content_range) << what;
            // A 416 carries an error text and not page content, so the body column of those rows
            // is not used.
            if (c.status == 416) {
                EXPECT_NE(res->body.find("Failed"), std::string::npos) << what;
            } else {
                // Not EXPECT_EQ: a wrong answer here may be megabytes long.
                EXPECT_TRUE(res->body == c.body) << what << ": " << res->body.size() << " bytes";
            }
        }
    }
}

TEST_F(ServerTest, ProtocolAnswersAreAlwaysWholeWhateverRangeIsAsked) {
    ASSERT_EQ(SubmitTime("alice", 250000), "_kolt_succeeded_");
    ASSERT_EQ(SubmitTime("bob", 240000), "_kolt_succeeded_");
    const std::string top = std::string("/vanta_score_php/uGetTopScores.php?tb=") + kBest +
                            "&order=ASC&fromindex=0&timeflag=alltime&name=alice";
    const std::string score =
        std::string("/vanta_score_php/uGetScore.php?tb=") + kBest + "&name=alice&timeflag=alltime";
    // One list, one single value and the health check. Unlike the pages, these must ignore the
    // Range header altogether.
    for (const std::string& target : {top, score, std::string("/health")}) {
        const std::string whole = Body(target);
        ASSERT_GT(whole.size(), 1u) << target;
        for (const std::string& range :
             {std::string("bytes=0-3"), std::string("bytes=0-0,2-3"), ManyRanges("0-", 2700),
              std::string("bytes=99999-"), std::string("bytes=abc")}) {
            auto res = Fetch(target, {{"Range", range}});
            ASSERT_TRUE(res) << target << " " << range.substr(0, 20);
            // Even a start far past the end, 99999, gives 200 with the full body, where a page
            // would answer 416. A cut reply could still look complete to the game, with rows or
            // digits missing.
            EXPECT_EQ(res->status, 200) << target << " " << range.substr(0, 20);
            EXPECT_FALSE(res->has_header("Content-Range")) << target << " " << range.substr(0, 20);
            EXPECT_TRUE(res->body == whole)
                << target << " " << range.substr(0, 20) << ": " << res->body.size() << " bytes";
        }
    }
}

TEST_F(ServerTest, HundredClientsAtOnceAreAllCounted) {
    constexpr int kClients = 100;
    constexpr int kEach = 5;
    std::atomic<int> accepted{0};
    // Holds the threads back until all of them exist; otherwise the first ones would be done
    // before the last had started, and there would be little overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            while (!go) std::this_thread::yield();
            const std::string name = "player " + std::to_string(c);
            for (int k = 0; k < kEach; ++k) {
                // The times fall from 50 above the client's base to 10 above it, so the last one
                // is the best. Bases lie 1000 apart, so no two clients ever tie, and each player's
                // final time is known whatever the order of the threads.
                if (SubmitTime(name, 100000 + 1000 * c + 10 * (kEach - k)) == "_kolt_succeeded_") {
                    ++accepted;
                }
                if (SubmitWins(name, k + 1) == "_kolt_succeeded_") ++accepted;
            }
        });
    }
    go = true;
    for (auto& t : clients) t.join();
    // 100 clients with 5 times and 5 totals each make 1000 accepted requests. An answer lost on
    // the way would show up here and not only as a wrong score.
    EXPECT_EQ(accepted, kClients * kEach * 2);

    std::map<std::string, std::vector<std::string>> best;
    for (int from = 0; from < kClients; from += 10) {
        // Collects the rows by name over ten pages. If a player were listed twice or left out, the
        // map would hold fewer than 100 names.
        for (auto& row : TopOf(kBest, from, "alltime").rows) best[row[1]] = row;
    }
    ASSERT_EQ(best.size(), size_t(kClients));
    for (int c = 0; c < kClients; ++c) {
        const auto& row = best["player " + std::to_string(c)];
        EXPECT_EQ(row.at(2), std::to_string(100000 + 1000 * c + 10));
    }
    // The log must hold all 500 times, though only 100 of them are in the standings: none may be
    // lost between threads.
    EXPECT_EQ(app_->storage().Scores().ResultCount(BoardSpec{kBest, true}), kClients * kEach);
    const TopList wins = TopOf(kWins, 0, "daily", "player 42");
    EXPECT_EQ(wins.total, kClients);
    // The totals went from 1 to 5 within one day that started at 0, so the daily gain is 5 even
    // with 99 other clients writing at the same time.
    EXPECT_EQ(wins.score, kEach);
}

// A time sent with its move record is listed only when the record replays
// as a real win at that time; a time sent without one is listed as before.
TEST_F(ServerTest, ATimeWithAMoveRecordIsListedOnlyWhenTheRecordReplays) {
    const testing::WonGame won = testing::WinDeal(testing::ShuffledDeal(11), 11, 450);
    const testing::WonGame other = testing::WinDeal(testing::ShuffledDeal(12), 12, 450);
    // Puts a record into the form the request carries: the encoded bytes in Base64, after the last
    // key of the score request.
    auto withRecord = [](const rules::MoveRecord& record) {
        return "&record=" + common::Base64Encode(rules::EncodeMoveRecord(record));
    };
    // Cells count from 1 in a record, hence the - 1 when looking up the deal, and index / 4 tells
    // the kind of a tile. The loop looks for a later removal on a cell of another kind and puts
    // that cell into step 1, which then pairs two tiles that do not match.
    rules::MoveRecord illegal = won.record;
    // The first removal made on a tile of another kind, one taken later.
    for (const rules::RecordStep& later : won.record.steps)
        if (later.kind == rules::StepKind::Remove &&
            won.record.deal[later.cell - 1] / 4 != won.record.deal[illegal.steps[1].cell - 1] / 4) {
            illegal.steps[1].cell = later.cell;
            break;
        }
    rules::MoveRecord quick = won.record;
    // One millisecond below the fastest step allowed. The score in the table is lowered by the
    // same amount, from 450 to this value, so the sum still adds up and the pace is the only thing
    // wrong.
    quick.steps[1].ms = rules::kFastestStepMs - 1;
    rules::MoveRecord anotherDeal = won.record;
    // The steps stay those of a real win but belong to a different deal than the one now in the
    // record.
    anotherDeal.deal = other.record.deal;
    struct Case {
        const char* player;
        int64_t score;
        std::string extra;  // after the request's last key
        bool listed;
    };
    const Case cases[] = {
        {"replayed", won.score, withRecord(won.record), true},
        {"no-record", won.score + 5, "", true},
        {"illegal-step", won.score, withRecord(illegal), false},
        {"too-quick", won.score - 450 + rules::kFastestStepMs - 1, withRecord(quick), false},
        {"wrong-time", won.score - 1000, withRecord(won.record), false},
        {"other-deal", won.score, withRecord(anotherDeal), false},
        {"not-base64", won.score, "&record=***", false},
    };
    // Each case is checked twice, by the answer and by the stored score, so a record that is
    // refused but whose time was still listed would be noticed.
    for (const Case& c : cases) {
        const std::string target =
            AddScoreTarget(kBest, "ASC", c.player, std::to_string(c.score), "yes") + c.extra;
        const std::string body = Body(target);
        if (c.listed)
            EXPECT_EQ(body, "_kolt_succeeded_") << c.player;
        else
            EXPECT_EQ(body, "Failed: the move record does not replay") << c.player;
        EXPECT_EQ(Score(kBest, c.player),
                  std::string("_kolt_succeeded_") + (c.listed ? std::to_string(c.score) : "0"))
            << c.player;
    }
    EXPECT_EQ(TopOf(kBest, 0, "alltime").total, 2);

    // The verified times alone, or every time with its mark: both only on
    // asking, after the request's last key.
    const std::string top = "/vanta_score_php/uGetTopScores.php?tb=" + std::string(kBest) +
                            "&order=ASC&fromindex=0&timeflag=alltime&name=-";
    // "only" leaves out the time sent without a record, so one row remains, with the mark in an
    // added last field.
    const auto only = ReadTopList(Body(top + "&verified=only"));
    ASSERT_TRUE(only);
    ASSERT_EQ(only->rows.size(), 1u);
    EXPECT_EQ(only->rows[0][1], "replayed");
    EXPECT_EQ(only->rows[0].back(), "1");
    const auto marked = ReadTopList(Body(top + "&verified=marked"));
    ASSERT_TRUE(marked);
    ASSERT_EQ(marked->rows.size(), 2u);
    for (const auto& row : marked->rows) {
        ASSERT_EQ(row.size(), 6u);
        EXPECT_EQ(row[5], row[1] == "replayed" ? "1" : "0") << row[1];
    }
    // Without the extra key a row keeps its five fields, so a client that does not know the mark
    // sees no change.
    EXPECT_EQ(ReadTopList(Body(top))->rows[0].size(), 5u);
    EXPECT_EQ(Body(top + "&verified=maybe"), "Failed: missing or malformed verified");
    // The replayed game's record is kept with its time, to be watched; a
    // slower replayed game of the same player leaves the faster one kept.
    const std::string fetch = "/vanta_score_php/uGetRecord.php?tb=" + std::string(kBest);
    // The reply holds the score and the very record that was sent, encoded again, so the
    // comparison covers its steps as well as the time.
    const std::string kept = "_kolt_succeeded_\nscore\t" + std::to_string(won.score) +
                             "\nrecord\t" +
                             common::Base64Encode(rules::EncodeMoveRecord(won.record)) + "\n";
    EXPECT_EQ(Body(fetch + "&name=replayed"), kept);
    rules::MoveRecord slower = won.record;
    // Adds one second to a step and to the submitted score alike, so this game replays too and is
    // accepted. The kept record must nevertheless stay that of the faster game.
    slower.steps[1].ms += 1000;
    EXPECT_EQ(
        Body(AddScoreTarget(kBest, "ASC", "replayed", std::to_string(won.score + 1000), "yes") +
             withRecord(slower)),
        "_kolt_succeeded_");
    EXPECT_EQ(Body(fetch + "&name=replayed"), kept);
    Restart();
    EXPECT_EQ(Body(fetch + "&name=replayed"), kept) << "the record is durable";
    // A listed time without a record and a player whose submission was refused get the same answer
    // here.
    EXPECT_EQ(Body(fetch + "&name=no-record"), "Failed: no move record kept for this player");
    EXPECT_EQ(Body(fetch + "&name=illegal-step"), "Failed: no move record kept for this player");
    // Nobody writes the verified board by its name.
    EXPECT_EQ(Body(AddScoreTarget(std::string(kBest) + "_verified", "ASC", "forger", "999", "yes")),
              "Failed: unknown table");
}

// The score file's write-ahead log, which only the SQLite back end keeps.
class WriteAheadLogTest : public ServerTest {
  protected:
    void SetUp() override {
        // The check comes before the base SetUp, so no server is started for a back end that has
        // no such file.
        if (testing::TestBackendIsPostgres()) GTEST_SKIP() << "no write-ahead log file";
        ServerTest::SetUp();
    }
    // An empty suffix asks for the database file itself and "-wal" for the log beside it. A file
    // that does not exist counts as 0 bytes, so a log that was removed does not fail the test.
    uintmax_t FileSize(const std::string& suffix) const {
        std::error_code error;
        const uintmax_t size = fs::file_size(dir_ / ("pellumo-server.db" + suffix), error);
        return error ? 0 : size;
    }
};

TEST_F(WriteAheadLogTest, StaysBoundedUnderAStreamOfSubmissionsWithPagesReadMeanwhile) {
    constexpr int kClients = 16;
    constexpr int kEach = 1000;
    // Half again the length (64 MiB) at which the log starts over; without
    // checkpoints these submissions leave a log of about 190 MB.
    constexpr uintmax_t kBound = 96u << 20;
    std::atomic<uintmax_t> largest{0};
    std::atomic<int> accepted{0};
    // Counts the writers still at work; the reading threads run until it reaches 0, so they read
    // for as long as anything is written.
    std::atomic<int> writing{kClients};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", app_->port());
            client.set_read_timeout(60, 0);
            client.set_url_encode(false);
            for (int k = 0; k < kEach; ++k) {
                // Client c uses the numbers from c * 1000 to c * 1000 + 999, so the 16000 names
                // are all different and each submission adds a row.
                const std::string name = "p" + std::to_string(c * kEach + k);
                auto res =
                    client.Get(AddScoreTarget(kBest, "ASC", name, std::to_string(1000 + k), "yes"));
                if (res && res->body == "_kolt_succeeded_") ++accepted;
                // Sampled 20 times by each writer, since the size at the end would not show a log
                // that grew too long in between and then shrank.
                if (k % 50 == 0) {
                    const uintmax_t now = FileSize("-wal");
                    uintmax_t seen = largest.load();
                    // Raises the maximum without a lock. When another thread got in first, the
                    // exchange fails and loads that thread's value into seen; the loop then tries
                    // again only if this size is still larger.
                    while (now > seen && !largest.compare_exchange_weak(seen, now)) {
                    }
                }
            }
            --writing;
        });
    }
    // Pages read all along: with the submissions' own reads, some reader is
    // nearly always on the log.
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            httplib::Client client("127.0.0.1", app_->port());
            client.set_read_timeout(60, 0);
            while (writing > 0) {
                client.Get(std::string("/vanta_score_php/uGetTopScores.php?tb=") + kBest +
                           "&order=ASC&fromindex=0&timeflag=alltime&name=-");
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(accepted, kClients * kEach);
    EXPECT_LE(largest.load(), kBound);
    EXPECT_LE(FileSize("-wal"), kBound);
    // With 16 * 1000 different names the total has to be 16000, so the bound was not kept by
    // dropping submissions.
    EXPECT_EQ(TopOf(kBest, 0, "alltime").total, kClients * kEach);
}

TEST_F(WriteAheadLogTest, ReachesTheFileWhenTheServerFallsIdle) {
    // The size of the new database before any score. Submissions go to the log first, so this file
    // grows only when the log is copied into it.
    const uintmax_t empty = FileSize("");
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(SubmitTime("p" + std::to_string(i), 1000 + i), "_kolt_succeeded_");
    // Far fewer writes than wake the checkpointer: only the idle round copies
    // them. Polled, with a deadline far beyond its one second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Leaves as soon as the size changes, so the test normally takes much less than its limit. The
    // limit runs on real time, not on now_.
    while (FileSize("") == empty && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(FileSize(""), empty);
}

// The daily deal over HTTP: a run token reveals the deal, the same for
// everyone on one local date; the first replayed run of a player is ranked,
// and nothing else is.
TEST_F(ServerTest, TheDailyDealRanksEachPlayersFirstReplayedRunOnce) {
    // Derived from the deal number, so the date always fits the deal. The hour matters: 10:00 UTC
    // is exactly midnight at UTC+14.
    now_ = DayOfDeal(69) * kDay + 10 * kHour;  // 10:00 UTC on deal 69's date
    struct Run {
        int64_t deal = 0;
        std::string token;
        common::Deal cells{};
    };
    auto ask = [this](const std::string& name, int offset_minutes) {
        const std::string offset = std::to_string(offset_minutes);
        const std::string body =
            Body("/vanta_score_php/uDailyDeal.php?name=" + name + "&offset=" + offset +
                 "&app=Pellumo&hash=" + Sign(name, offset));
        const auto lines = Split(body, '\n');
        Run run;
        EXPECT_EQ(lines.size(), 5u) << body;
        // A refusal has fewer pieces than the four lines and the empty piece after the last line
        // break. The check above has already failed by then, and the empty run keeps the indexes
        // below from going out of range.
        if (lines.size() < 5) return run;
        run.deal = std::stoll(Split(lines[1], '\t').at(1));
        run.token = Split(lines[2], '\t').at(1);
        const auto text = common::Base64Decode(Split(lines[3], '\t').at(1));
        if (text) run.cells = common::ParseDealText(*text).value_or(common::Deal{});
        return run;
    };
    auto play = [this](const std::string& name, const Run& run, const rules::MoveRecord& record,
                       int64_t score) {
        const std::string text = std::to_string(score);
        // The hash covers the name and the score; the token and the record go along unsigned and
        // are checked on their own.
        return Body("/vanta_score_php/uAddDaily.php?name=" + name + "&score=" + text +
                    "&token=" + run.token + "&app=Pellumo&hash=" + Sign(name, text) +
                    "&record=" + common::Base64Encode(rules::EncodeMoveRecord(record)));
    };
    // At 10:00 UTC it is 11:00 for Ann and 05:00 for Bo, the same date, but 00:00 of the next date
    // for Cy. The server picks the deal by the player's local date.
    const Run ann = ask("ann", 60), bo = ask("bo", -300), cy = ask("cy", 14 * 60);
    EXPECT_EQ(ann.deal, 69);
    EXPECT_EQ(bo.deal, 69);
    EXPECT_EQ(cy.deal, 70) << "UTC+14 is on the next date already";
    EXPECT_EQ(ann.cells, bo.cells) << "one date, one deal";
    EXPECT_NE(ann.cells, cy.cells);
    // 900 minutes would be UTC+15, beyond the last time zone, and is refused even though the hash
    // is right.
    EXPECT_EQ(Body("/vanta_score_php/uDailyDeal.php?name=ann&offset=900&app=Pellumo&hash=" +
                   Sign("ann", "900")),
              "Failed: no daily deal for that date");

    // The winning runs use different step times, 500 and 400, so Bo is faster than Ann and the
    // ranks below are known in advance.
    const testing::WonGame annWin = testing::WinDeal(ann.cells, 1, 500);
    const testing::WonGame boWin = testing::WinDeal(bo.cells, 2, 400);
    const testing::WonGame elsewhere = testing::WinDeal(testing::ShuffledDeal(5), 5, 400);
    // A run may not last longer than its token has existed, so the clock has to move on before a
    // result is sent.
    now_ += 3 * 60'000;  // the runs take their time
    EXPECT_EQ(play("ann", ann, elsewhere.record, elsewhere.score),
              "Failed: the move record does not replay")
        << "another deal's record";
    EXPECT_EQ(play("ann", ann, annWin.record, annWin.score + 500),
              "Failed: the move record does not replay")
        << "a time that does not add up";
    EXPECT_EQ(play("bo", ann, boWin.record, boWin.score), "Failed: not a run token of this player")
        << "another player's token";
    // The same token is accepted after two refused tries by Ann and one by Bo, so a refused
    // submission neither uses up the token nor takes the player's one ranked run.
    EXPECT_EQ(play("ann", ann, annWin.record, annWin.score),
              "_kolt_succeeded_\nrank\t1\ntotal\t1\nfaster_than\t0\nstreak\t1\n");
    EXPECT_EQ(play("ann", ann, annWin.record, annWin.score),
              "Failed: this deal is ranked once for each player")
        << "the token again";
    // This token is new and the clock has not moved, so the run is refused for its length. Three
    // minutes later the same token passes that check and meets the next one, the rule of one
    // ranked run.
    const Run again = ask("ann", 60);
    EXPECT_EQ(play("ann", again, annWin.record, annWin.score),
              "Failed: the run is longer than its token is old");
    now_ += 3 * 60'000;
    EXPECT_EQ(play("ann", again, annWin.record, annWin.score),
              "Failed: this deal is ranked once for each player")
        << "a second run";
    EXPECT_EQ(play("bo", bo, boWin.record, boWin.score),
              "_kolt_succeeded_\nrank\t1\ntotal\t2\nfaster_than\t100\nstreak\t1\n");
    // Bo's faster run has moved Ann from rank 1 to 2, and she now beats none of the others.
    const std::string board = Body("/vanta_score_php/uGetDaily.php?deal=69&name=ann");
    EXPECT_NE(board.find("rank\t2\n"), std::string::npos) << board;
    EXPECT_NE(board.find("total\t2\nfaster_than\t0\nstreak\t1\n"), std::string::npos) << board;

    // The next day's deal keeps the streak; the closed one takes no result.
    now_ += kDay;
    const Run next = ask("bo", -300);
    EXPECT_EQ(next.deal, 70);
    const testing::WonGame nextWin = testing::WinDeal(next.cells, 3, 400);
    now_ += 3 * 60'000;
    // Deal 70 has a board of its own, on which Cy has not sent anything, so Bo is alone there. His
    // streak counts the two dates in a row.
    EXPECT_EQ(play("bo", next, nextWin.record, nextWin.score),
              "_kolt_succeeded_\nrank\t1\ntotal\t1\nfaster_than\t0\nstreak\t2\n");
    now_ += 3 * kDay;
    // Cy's token for deal 70 was never used and is old enough for the run, so the refusal comes
    // from the deal's date alone.
    EXPECT_EQ(play("cy", cy, testing::WinDeal(cy.cells, 4, 400).record,
                   testing::WinDeal(cy.cells, 4, 400).score),
              "Failed: this deal is closed");
}

// A missed deal of the month is revealed for playing unranked once it is
// closed everywhere; its token is no run token, so it is never ranked.
TEST_F(ServerTest, AMissedDealOfTheMonthIsRevealedButNeverRanked) {
    now_ = DayOfDeal(69) * kDay + 10 * kHour;  // 10:00 UTC on 2027-03-10
    auto ask = [this](const std::string& deal) {
        // The signature covers the name and the offset, and the wanted deal is added after it.
        // Changing the deal therefore needs no new hash.
        return Body("/vanta_score_php/uDailyDeal.php?name=ann&offset=60&app=Pellumo&hash=" +
                    Sign("ann", "60") + "&deal=" + deal);
    };
    struct Refusal {
        const char* deal;
        const char* why;
    };
    // At 10:00 UTC it is still 22:00 of the day before at UTC-12, so deal 68 is not over there.
    // Deal 69 falls on 10 March, so deal 60 is 1 March and 59 the last day of February.
    const Refusal refusals[] = {
        {"68", "Failed: that deal cannot be played now"},  // open in the west still
        {"69", "Failed: that deal cannot be played now"},  // today's: played ranked
        {"70", "Failed: that deal cannot be played now"},
        {"59", "Failed: that deal cannot be played now"},  // February's
        {"0", "Failed: that deal cannot be played now"},
        {"x", "Failed: missing or malformed deal"},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(ask(r.deal), r.why) << r.deal;
    const auto lines = Split(ask("67"), '\n');
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "deal\t67");
    const std::string token = Split(lines[2], '\t').at(1);
    const auto text = common::Base64Decode(Split(lines[3], '\t').at(1));
    ASSERT_TRUE(text);
    const auto cells = common::ParseDealText(*text);
    ASSERT_TRUE(cells);
    const testing::WonGame win = testing::WinDeal(*cells, 1, 500);
    // Lets the token grow older than the run, so that its age cannot be the reason for the
    // refusal.
    now_ += 3 * 60'000;
    const std::string score = std::to_string(win.score);
    EXPECT_EQ(Body("/vanta_score_php/uAddDaily.php?name=ann&score=" + score + "&token=" + token +
                   "&app=Pellumo&hash=" + Sign("ann", score) +
                   "&record=" + common::Base64Encode(rules::EncodeMoveRecord(win.record))),
              "Failed: not a run token of this player");
    // A look at the board of deal 67 confirms that the refused run left no entry.
    EXPECT_NE(Body("/vanta_score_php/uGetDaily.php?deal=67&name=ann").find("total\t0\n"),
              std::string::npos);
}

// A daily deal still open anywhere never enters the challenge pool, where
// another player could fetch it and rehearse it before a ranked run; a
// closed one, or one merely like it, is a challenge like any other.
TEST_F(ServerTest, AnOpenDailyDealPostedAsAChallengeIsRefusedAndNotStored) {
    now_ = DayOfDeal(69) * kDay + 10 * kHour;  // 10:00 UTC on deal 69's date
    const std::string revealed = Body(
        "/vanta_score_php/uDailyDeal.php?name=ann&offset=60&app=Pellumo&hash=" + Sign("ann", "60"));
    const auto lines = Split(revealed, '\n');
    ASSERT_EQ(lines.size(), 5u) << revealed;
    const auto text = common::Base64Decode(Split(lines[3], '\t').at(1));
    ASSERT_TRUE(text);
    const auto today = common::ParseDealText(*text);
    ASSERT_TRUE(today);
    common::Deal similar = *today;
    // The two cells hold different indexes, since a deal has each index once, so this is truly
    // another deal. It must be accepted: only an exact match counts as the daily deal.
    std::swap(similar[10], similar[11]);

    struct Case {
        const char* name;
        common::Deal deal;
        bool stored;
    };
    // Going by UTC-12, the date of deal 67 ended at 12:00 UTC on deal 68's date, 22 hours ago, and
    // that of deal 66 ended 46 hours ago. These two rows therefore bracket the end of the grace
    // period.
    const Case cases[] = {
        {"today's, as its token revealed it", *today, false},
        {"yesterday's, open in the west", DailyDeal(kDailySecret, 68), false},
        {"tomorrow's, begun at UTC+14", DailyDeal(kDailySecret, 70), false},
        {"deal 67, in its grace", DailyDeal(kDailySecret, 67), false},
        {"deal 66, closed everywhere", DailyDeal(kDailySecret, 66), true},
        {"a date long past", DailyDeal(kDailySecret, 10), true},
        {"today's with two tiles swapped", similar, true},
        {"an ordinary deal", ShuffledDeal(7), true},
    };
    const BoardSpec pool{kDeals, true};
    int64_t stored = 0;
    for (const Case& c : cases) {
        const std::string game = common::Base64Encode(common::FormatDealText(c.deal));
        ::testing::internal::CaptureStderr();
        const auto res = Fetch(AddGameTarget("bo", 300000, game));
        // Ends the capture before the first ASSERT, because leaving the test with stderr still
        // captured would swallow later output. The text holds what was logged during this one
        // request.
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(res) << c.name;
        if (c.stored) {
            EXPECT_EQ(res->status, 200) << c.name;
            EXPECT_EQ(res->body.rfind("_kolt_succeeded_\n", 0), 0u) << c.name << ": " << res->body;
            ++stored;
        } else {
            EXPECT_EQ(res->status, 400) << c.name;
            EXPECT_EQ(res->body, "Failed: an open daily deal is not stored as a challenge")
                << c.name;
            EXPECT_NE(log.find("uAddGame: deal refused: it is daily deal "), std::string::npos)
                << c.name << ": " << log;
            // The reason, never the deal.
            EXPECT_EQ(log.find(game), std::string::npos) << c.name;
            // Looks for the deal as plain text too; the check above covers only its Base64 form.
            EXPECT_EQ(log.find(common::FormatDealText(c.deal)), std::string::npos) << c.name;
        }
        // Counted after each case, so a deal that was refused but stored all the same is pinned to
        // the case that sent it.
        EXPECT_EQ(app_->storage().Deals().Count(pool), stored) << c.name;
    }
    // Only the stored deals are fetched as challenges.
    for (uint64_t pick = 0; pick < uint64_t(stored); ++pick) {
        random_ = pick;
        const auto picked = Split(GetGame(), '\n');
        ASSERT_GE(picked.size(), 11u);
        const auto deal =
            common::ParseDealText(common::Base64Decode(Split(picked[10], '\t').at(1)).value_or(""));
        ASSERT_TRUE(deal);
        EXPECT_NE(*deal, *today) << pick;
    }

    // Once its window and grace are over, today's deal is a challenge too.
    now_ += 3 * kDay;
    // The same deal that was refused above is now accepted. It starts with one player, so the
    // earlier refused try left no play behind.
    EXPECT_EQ(SubmitDeal("bo", 300000, *today), "_kolt_succeeded_\nplayers\t1\nfaster_than\t0\n");
    EXPECT_EQ(app_->storage().Deals().Count(pool), stored + 1);
}

}  // namespace
}  // namespace pellumo::server
