// SPDX-License-Identifier: Apache-2.0
// The games service of the real server on an ephemeral loopback port, with a
// temporary data folder, spoken to as the game's client speaks.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "common/games_ids.h"
#include "server/server_app.h"
#include "servers/test_backend.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Status 0 is Post's own mark for a call that got no response at all, so a check for 200, 400 or
// 401 fails with "(no answer)" as the body.
struct Answer {
    int status = 0;
    std::string body;
};

struct Player {
    std::string id, name, token;
};

// Keeps empty pieces: "a\nb\n" split by a newline gives "a", "b" and "". The result always has at
// least one element, even for empty text, so f[0] and back() can be used on it unchecked.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(by, start);
        out.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// Each test gets its own server over its own folder, and the helpers speak to it only through
// HTTP. Score, Entry, Progress and Percents all need a Player from SignIn, because they send both
// its id and its token.
class GamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PELLUMO_SKIP_WITHOUT_TEST_BACKEND();
        // The process id and the test's name keep runs side by side out of each other's data. A
        // folder left under the same name is emptied first, so the boards start without entries.
        dir_ = fs::temp_directory_path() /
               ("pellumo-games-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Start();
    }
    void TearDown() override {
        // The server goes before its folder, as its database lies in there. GoogleTest also calls
        // TearDown when SetUp failed, and then app_ may still be null, which reset() accepts.
        app_.reset();
        fs::remove_all(dir_);
    }
    // Declared before app_, so it is destroyed after the server. It also stays in place across
    // Restart, which applies the same backend again.
    testing::TestBackend backend_;
    // Uses the same folder and the same secrets at each call, which is what lets a token and the
    // scores outlive Restart.
    void Start() {
        ServerOptions options;
        options.database = dir_ / "pellumo-server.db";
        options.score_key = "test-score-key-0123456789";
        options.guest_secret = "test-guest-secret-0123456789";
        options.access_log = false;
        testing::ServerStartError backend_error;
        ASSERT_TRUE(backend_.Apply(options, &backend_error)) << backend_error.message;
        ServerHooks hooks;
        // Port 0 lets the system pick a free one. It can differ after Restart, so Post asks app_
        // for the port at every call.
        hooks.port_override = 0;
        std::string error;
        app_ = ServerApp::Create(options, hooks, &error);
        ASSERT_TRUE(app_) << error;
        ASSERT_TRUE(app_->Start(&error)) << error;
    }
    void Restart() {
        // The old server must be gone before Start: assigning to app_ there would destroy it only
        // after Create had already made the new one on the same database.
        app_.reset();
        Start();
    }

    // Sends the fields as a form, with keys and values encoded so that a tab or '&' in a value
    // arrives as data. An empty token sends no Authorization header. Each call has its own client,
    // so several threads can post at once.
    Answer Post(const std::string& what, const Fields& fields, const std::string& token = {}) {
        std::string body;
        for (const auto& [key, value] : fields) {
            if (!body.empty()) body += '&';
            body += httplib::detail::encode_query_param(key) + "=" +
                    httplib::detail::encode_query_param(value);
        }
        httplib::Client client("127.0.0.1", app_->port());
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto res = client.Post(("/games/" + what).c_str(), headers, body,
                               "application/x-www-form-urlencoded");
        if (!res) return {0, "(no answer)"};
        return {res->status, res->body};
    }
    // Expects "1", id, name and token, parted by tabs. Passing an earlier token asks for that same
    // player under the given name. A malformed reply fails the test but still returns an empty
    // Player, since a fatal assertion can't be used in a function that returns a value.
    Player SignIn(const std::string& name, const std::string& token = {}) {
        const Answer a = Post("signin", {{"name", name}}, token);
        EXPECT_EQ(a.status, 200) << a.body;
        const auto f = Split(a.body, '\t');
        if (f.size() != 4 || f[0] != "1") {
            ADD_FAILURE() << a.body;
            return {};
        }
        return {f[1], f[2], f[3]};
    }
    Answer Score(const Player& p, const std::string& board, int64_t value) {
        return Post("score", {{"player", p.id}, {"board", board}, {"value", std::to_string(value)}},
                    p.token);
    }
    Answer Entry(const Player& p, const std::string& board) {
        return Post("entry", {{"player", p.id}, {"board", board}}, p.token);
    }
    // k is an index into ids_.achievements and must be within it. The percent goes out unchecked,
    // so that tests can send 101 or -1.
    Answer Progress(const Player& p, int k, int percent) {
        return Post("progress",
                    {{"player", p.id},
                     {"achievement", ids_.achievements[size_t(k)]},
                     {"percent", std::to_string(percent)}},
                    p.token);
    }
    std::vector<std::string> Percents(const Player& p) {
        const Answer a = Post("achievements", {{"player", p.id}}, p.token);
        EXPECT_EQ(a.status, 200) << a.body;
        std::vector<std::string> out;
        // Only the last field of each line is kept. The empty piece after a final newline is
        // skipped, or it would count as one more achievement.
        for (const auto& line : Split(a.body, '\n'))
            if (!line.empty()) out.push_back(Split(line, '\t').back());
        return out;
    }

    fs::path dir_;
    std::unique_ptr<ServerApp> app_;
    common::GamesIds ids_;
};

TEST_F(GamesTest, SignInGivesAPlayerAndTheTokenBringsTheSameOneBack) {
    const Player guest = SignIn("guest12345");
    EXPECT_EQ(guest.name, "guest12345");
    EXPECT_EQ(guest.token.size(), 64u);
    // The installation registers later: same player, the registered name.
    const Player again = SignIn("Lin Feng", guest.token);
    EXPECT_EQ(again.id, guest.id);
    EXPECT_EQ(again.name, "Lin Feng");
    const Player other = SignIn("guest777");
    EXPECT_NE(other.id, guest.id);
    EXPECT_NE(other.token, guest.token);
    // A token the server doesn't know is refused; it doesn't fall back to making a new player.
    EXPECT_EQ(Post("signin", {{"name", "x"}}, "0123abcd").status, 401);
    // Tabs part the fields of the sign-in reply, so a name holding one would read as two fields.
    EXPECT_EQ(Post("signin", {{"name", "tab\tname"}}).status, 400);
    EXPECT_EQ(Post("signin", {}).status, 400);
}

TEST_F(GamesTest, EveryCallNeedsThePlayersOwnTokenAndARefusalWritesNothing) {
    const Player a = SignIn("guest1");
    const Player b = SignIn("guest2");
    // Gives the board a value that the refused 900 would visibly replace.
    ASSERT_EQ(Score(a, ids_.winCount, 5).status, 200);
    struct Case {
        const char* why;
        std::string player, token;
    } cases[] = {
        {"no token", a.id, ""},
        {"a wrong token", a.id, std::string(64, 'f')},
        {"another player's token", a.id, b.token},
        {"no player", "", a.token},
        {"a player that is not a number", "1 OR 1=1", a.token},
    };
    for (const auto& c : cases) {
        // Apart from player and token these calls are well formed, so a 401 can't be owed to a bad
        // field.
        for (const auto& [what, fields] : std::vector<std::pair<std::string, Fields>>{
                 {"score", {{"board", ids_.winCount}, {"value", "900"}}},
                 {"progress", {{"achievement", ids_.achievements[0]}, {"percent", "100"}}},
                 {"entry", {{"board", ids_.winCount}}},
                 {"top", {{"board", ids_.winCount}, {"count", "10"}}},
                 {"achievements", {}}}) {
            Fields f = fields;
            // The "no player" case leaves the field out altogether instead of sending it empty.
            if (!c.player.empty()) f.emplace_back("player", c.player);
            const Answer r = Post(what, f, c.token);
            EXPECT_EQ(r.status, 401) << c.why << " " << what << ": " << r.body;
        }
    }
    EXPECT_EQ(Entry(a, ids_.winCount).body, "1\t5\t1");
    EXPECT_EQ(Percents(a), (std::vector<std::string>{"0", "0", "0", "0", "0"}));
}

TEST_F(GamesTest, BoardsKeepTheBetterScoreInTheirOwnDirection) {
    const Player p = SignIn("guest1");
    EXPECT_EQ(Entry(p, ids_.bestTime).body, "0");  // no entry yet
    // The best value comes in the middle on both boards, so keeping the first or the last one
    // would fail: 150000 is the lowest time, 9 the highest count.
    for (int64_t v : {200000, 150000, 180000}) ASSERT_EQ(Score(p, ids_.bestTime, v).status, 200);
    for (int64_t v : {3, 9, 7}) ASSERT_EQ(Score(p, ids_.winCount, v).status, 200);
    EXPECT_EQ(Entry(p, ids_.bestTime).body, "1\t150000\t1");
    EXPECT_EQ(Entry(p, ids_.winCount).body, "1\t9\t1");

    const Player q = SignIn("guest2");
    ASSERT_EQ(Score(q, ids_.bestTime, 120000).status, 200);
    ASSERT_EQ(Score(q, ids_.winCount, 4).status, 200);
    // The last field is the rank: 120000 beats 150000 and moves p to second, while 4 wins leave
    // p's 9 in first place.
    EXPECT_EQ(Entry(p, ids_.bestTime).body, "1\t150000\t2");
    EXPECT_EQ(Entry(p, ids_.winCount).body, "1\t9\t1");
    const Answer top =
        Post("top", {{"player", p.id}, {"board", ids_.bestTime}, {"count", "10"}}, p.token);
    EXPECT_EQ(top.body, "1\t" + q.id + "\tguest2\t120000\n2\t" + p.id +
                            "\tguest1\t150000\nown\t2\tguest1\t150000\n");
    // A count of 1 cuts q from the list, yet the player's own line still follows it.
    const Answer one =
        Post("top", {{"player", p.id}, {"board", ids_.winCount}, {"count", "1"}}, p.token);
    EXPECT_EQ(one.body, "1\t" + p.id + "\tguest1\t9\nown\t1\tguest1\t9\n");

    for (const auto& bad : std::vector<Fields>{{{"board", "CgkI8nosuchboardQA"}, {"value", "5"}},
                                               {{"board", ids_.winCount}, {"value", "0"}},
                                               {{"board", ids_.winCount}, {"value", "-4"}},
                                               {{"board", ids_.winCount}, {"value", "5x"}},
                                               {{"board", ids_.winCount}, {"value", "9999999999"}},
                                               {{"board", ids_.winCount}}}) {
        Fields f = bad;
        f.emplace_back("player", p.id);
        EXPECT_EQ(Post("score", f, p.token).status, 400) << f[0].second;
    }
    EXPECT_EQ(Entry(p, ids_.winCount).body, "1\t9\t1");
}

// One player's submissions arriving at once, as from two devices: the best
// of them stays, whichever is answered last.
TEST_F(GamesTest, SubmissionsAtOnceKeepTheBestOfThem) {
    const Player p = SignIn("guest1");
    constexpr int kThreads = 6, kEach = 8;
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Thread 0 sends the best of each midway; all else is worse.
                const bool best = t == 0 && i == kEach / 2;
                // t * kEach + i runs from 0 to 47, so worse is 1 to 48: times of 2001 to 2048
                // against the best 1000, and counts and percents below 100.
                const int worse = 1 + (t * kEach + i) % 50;
                // The comparison adds 0 or 1, and a call without an answer counts too, as its
                // status is 0.
                refused += Score(p, ids_.bestTime, best ? 1000 : 2000 + worse).status != 200;
                refused += Score(p, ids_.winCount, best ? 100 : worse).status != 200;
                refused += Progress(p, 0, best ? 100 : worse).status != 200;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(Entry(p, ids_.bestTime).body, "1\t1000\t1");
    EXPECT_EQ(Entry(p, ids_.winCount).body, "1\t100\t1");
    EXPECT_EQ(Percents(p)[0], "100");
}

TEST_F(GamesTest, ProgressNeverGoesDownAndSurvivesARestart) {
    Player p = SignIn("guest1");
    ASSERT_EQ(Progress(p, 0, 100).status, 200);
    ASSERT_EQ(Progress(p, 1, 100).status, 200);
    ASSERT_EQ(Progress(p, 2, 50).status, 200);
    ASSERT_EQ(Progress(p, 2, 30).status, 200);  // accepted, kept at 50
    EXPECT_EQ(Progress(p, 3, 101).status, 400);
    EXPECT_EQ(Progress(p, 3, -1).status, 400);
    // A board's id is a real id, but not an achievement's.
    EXPECT_EQ(Post("progress",
                   {{"player", p.id}, {"achievement", ids_.bestTime}, {"percent", "10"}}, p.token)
                  .status,
              400);
    EXPECT_EQ(Percents(p), (std::vector<std::string>{"100", "100", "50", "0", "0"}));
    ASSERT_EQ(Score(p, ids_.winCount, 250).status, 200);

    Restart();
    // The old token has to lead to the same player, or the percents and the score below would be
    // those of a new one.
    p = SignIn("guest1", p.token);
    EXPECT_EQ(Percents(p), (std::vector<std::string>{"100", "100", "50", "0", "0"}));
    EXPECT_EQ(Entry(p, ids_.winCount).body, "1\t250\t1");
}

}  // namespace
}  // namespace pellumo::server
