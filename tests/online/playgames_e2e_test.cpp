// SPDX-License-Identifier: Apache-2.0
// The real game, headless, against the real pellumo-server on loopback, seen
// through the driver's `playgames`: signing in, where results go, the games
// screens and what they list, the sign-in at the next start, and the choice
// between Play Games and the score centre made in the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "online/score_server.h"
#include "support/script_run.h"

namespace pellumo::testing {
namespace {

// Each test has its own server and its own folder. Every Run starts the game anew on the same data
// folder, so a second Run in a test is the player's next start, with what the first one saved. The
// helpers below read only the answers of the latest Run.
class PlayGamesDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TestFolder("pellumo-playgames-e2e-");
        std::string error;
        ASSERT_TRUE(server_.Start(&error)) << error;
        server_.WriteGameConfig(dir_ / "data");
    }
    void TearDown() override {
        server_.Stop();
        std::filesystem::remove_all(dir_);
    }
    // Runs the script; `answers_` keeps every line, `games_` the `playgames`
    // reports in order.
    void Run(const std::string& script, const std::string& args = "") {
        // "quit" is added here, so a script must end with a line break and need not close the game
        // itself. The earlier answers are replaced, so a test must take what it needs from one Run
        // before starting the next.
        answers_ =
            RunGameScriptOn(PELLUMO_BINARY, PELLUMO_ASSETS, script + "quit\n", dir_ / "data", args);
        games_.clear();
        // A `playgames` report is known by its "overlay" field. Error lines have none, so refused
        // commands don't shift the indexes the tests use.
        for (const auto& a : answers_)
            if (a.is_object() && a.contains("overlay")) games_.push_back(a);
    }
    // The last `state`.
    nlohmann::json State() const {
        // Searches from the end, as a script may ask for the state more than once. Without any
        // state the result is an empty object, on which a field compared with an expected value
        // fails.
        for (auto it = answers_.rbegin(); it != answers_.rend(); ++it)
            if (it->is_object() && it->contains("stage")) return *it;
        return nlohmann::json::object();
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& a : answers_)
            if (a.is_object() && a.contains("error")) out.push_back(a["error"]);
        return out;
    }
    // Gathers the messages of all answers into one list in the order they came, so Count sees the
    // whole run and not just one answer.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& a : answers_)
            if (a.is_object() && a.contains("messages"))
                for (const auto& m : a["messages"]) out.push_back(m);
        return out;
    }
    int Count(const std::string& message) const {
        const auto all = Messages();
        return static_cast<int>(std::count(all.begin(), all.end(), message));
    }
    // Table 1 holds times and is asked for lowest first, the others highest first. The name goes
    // into the address as it is, which works for guest names but not for ones that need escaping.
    std::string TopList(int kind, const std::string& name) const {
        return server_.Get("/vanta_score_php/uGetTopScores.php?tb=Pellumo_TB_" +
                           std::to_string(kind) + "&order=" + (kind == 1 ? "ASC" : "DESC") +
                           "&fromindex=0&timeflag=alltime&name=" + name);
    }
    std::string Deals() const {
        return server_.Get("/vanta_score_php/uGetGame.php?tb=Pellumo_TB_3");
    }

    std::filesystem::path dir_;
    ScoreServer server_{TestFolder("pellumo-playgames-e2e-server-")};
    std::vector<nlohmann::json> answers_;
    std::vector<nlohmann::json> games_;
};

TEST_F(PlayGamesDriver, ReportsThePlayerAndTheScreensWithWhatTheyList) {
    // Six plain `playgames` lines give the reports checked below: before and after signing in,
    // with the leaderboards open, after the back key, with the achievements open, and after
    // `playgames back`. Three more are meant to be refused: the leaderboards before `command 8`
    // has opened the score scene, a back with no screen open, and an unknown word.
    Run(std::string(kTwoGoodChecks) + "playgames\ncommand 11\nsettle\nsettle\nplaygames\n" +
        PlayOneGame() + "playgames leaderboards\ncommand 8\nwait 0.5\nplaygames leaderboards\n" +
        "settle\nwait 0.1\nplaygames\nscreenshot " + (dir_ / "leaderboards.png").string() +
        "\nkey back\nwait 0.3\nplaygames\nplaygames achievements\nsettle\nwait 0.1\nplaygames\n" +
        "playgames back\nwait 0.3\nplaygames\nplaygames back\nplaygames all\nstate\n");
    ASSERT_EQ(games_.size(), 6u);

    EXPECT_FALSE(games_[0]["signedIn"].get<bool>());
    EXPECT_FALSE(games_[0]["resultsGoThere"].get<bool>());
    EXPECT_FALSE(games_[0]["overlay"]["open"].get<bool>());

    const auto& in = games_[1];
    // The guest name is not known beforehand, so it is taken from the report and then expected in
    // the rows of both boards.
    const std::string name = in["playerName"];
    EXPECT_TRUE(in["signedIn"].get<bool>());
    EXPECT_NE(name.find("guest"), std::string::npos) << in.dump();
    EXPECT_EQ(in["playerId"], "1");
    EXPECT_TRUE(in["resultsGoThere"].get<bool>());

    // The leaderboards: the won game on both boards, the best time as a time.
    const auto& lb = games_[2]["overlay"];
    ASSERT_EQ(lb["status"], "shown") << lb.dump();
    EXPECT_TRUE(lb["open"].get<bool>());
    EXPECT_EQ(lb["screen"], "leaderboards");
    // The time depends on how the game went. It is copied from the row so that everything else can
    // be compared exactly, and the colon checked below shows that it is a written time and not a
    // bare number.
    const std::string time = lb["boards"][0]["rows"][0]["value"];
    EXPECT_EQ(lb["boards"][0]["board"], "bestTime");
    EXPECT_EQ(lb["boards"][0]["rows"],
              nlohmann::json::parse(R"([{"rank":"1","own":true,"name":")" + name +
                                    R"(","value":")" + time + R"("}])"));
    EXPECT_NE(time.find(':'), std::string::npos) << time;
    EXPECT_EQ(lb["boards"][1]["rows"], nlohmann::json::parse(R"([{"rank":"1","own":true,"name":")" +
                                                             name + R"(","value":"1"}])"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "leaderboards.png"));

    EXPECT_FALSE(games_[3]["overlay"]["open"].get<bool>());  // the back key closed it
    const auto& ach = games_[4]["overlay"];
    ASSERT_EQ(ach["status"], "shown") << ach.dump();
    EXPECT_EQ(ach["screen"], "achievements");
    ASSERT_EQ(ach["achievements"].size(), 5u);
    EXPECT_EQ(ach["achievements"][0],
              nlohmann::json::parse(R"({"achievement":1,"percent":1,"title":"Win 100 games"})"));
    // The screen lists all five achievements, including those still at 0, while progressSent
    // further down holds just the one that was reported: one won game of 100 is 1 percent.
    for (int i = 1; i < 5; ++i) EXPECT_EQ(ach["achievements"][i]["percent"], 0);
    EXPECT_FALSE(games_[5]["overlay"]["open"].get<bool>());  // its Back button closed it
    EXPECT_EQ(games_[5]["progressSent"],
              nlohmann::json::parse(R"([{"achievement":1,"percent":1}])"));

    // The errors must come in script order and be the only ones, which also proves that the second
    // `playgames leaderboards` was accepted.
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  "the score scene is not open in Play Games mode", "no games screen is open",
                  "playgames takes at most one of: leaderboards, achievements, back"}));
    // Closing a games screen returns to the score scene under it and doesn't leave that scene.
    EXPECT_EQ(State()["scene"], "ScoreScene");
}

TEST_F(PlayGamesDriver, TheNextStartSignsInAtTheSecondGoodCheckAndReadsTheStandingBack) {
    // Signs in and wins one game, so that the data folder remembers the sign-in and the server has
    // a standing to give back.
    Run(std::string(kTwoGoodChecks) + "command 11\nsettle\nsettle\n" + PlayOneGame());
    // The first report comes before the two good checks and the second after them, which places
    // the sign-in between the two. No command in this script asks for it.
    Run(std::string("playgames\n") + kTwoGoodChecks + "settle\nplaygames\nmessages\nstate\n");
    ASSERT_EQ(games_.size(), 2u);
    EXPECT_FALSE(games_[0]["signedIn"].get<bool>());  // nobody is signed in at start
    EXPECT_TRUE(games_[1]["signedIn"].get<bool>());
    EXPECT_TRUE(games_[1]["resultsGoThere"].get<bool>());
    // Ready needs both standings, so this message shows that they were read from the server.
    // Exactly one means the start loads them once.
    EXPECT_EQ(Count("Google Play is ready"), 1);
    EXPECT_EQ(State()["scoreCentre"]["winCount"], 1);
}

TEST_F(PlayGamesDriver, PlayGamesChosenInTheOptionsTakesTheGameAndSwitchingBackSendsTheNext) {
    // The score centre's toggle is shown where the game came from Google Play.
    const std::string store = "--store com.android.vending";
    Run(std::string(kTwoGoodChecks) +
            "scene Option\ntoggle BrioScoreCenter\nback\nsettle\nsettle\n" + "playgames\n" +
            PlayOneGame() + "messages\nplaygames\nstate\n",
        store);
    ASSERT_EQ(games_.size(), 2u);
    EXPECT_TRUE(games_[0]["resultsGoThere"].get<bool>());
    // Kept for both halves of the test, since the second Run must be looked up under the same
    // player.
    const std::string name = State()["scoreCentre"]["userName"];
    ASSERT_NE(name.find("guest"), std::string::npos);
    EXPECT_EQ(games_[1]["progressSent"],
              nlohmann::json::parse(R"([{"achievement":1,"percent":1}])"));
    EXPECT_EQ(Count("Scores submitted (Google Play Games)"), 1);
    // Not to the score centre, and not its deal either.
    EXPECT_EQ(TopList(1, name).find("\t" + name + "\t"), std::string::npos);
    EXPECT_EQ(TopList(2, name).find("\t" + name + "\t"), std::string::npos);
    EXPECT_EQ(Deals().find("score\t"), std::string::npos) << Deals();

    // The choice made in the first Run was saved, so the same toggle now switches back to the
    // score centre. The game that follows is the first whose result may appear in its tables.
    Run(std::string(kTwoGoodChecks) + "scene Option\ntoggle BrioScoreCenter\nback\nsettle\n" +
            "playgames\n" + PlayOneGame() + "messages\nstate\n",
        store);
    ASSERT_EQ(games_.size(), 1u);
    EXPECT_FALSE(games_[0]["resultsGoThere"].get<bool>());
    const int score = State()["score"];
    EXPECT_EQ(Count("Scores submitted (Brio Score Center)"), 1);
    // The score follows the name in the row, so this finds this very game's result and not merely
    // some entry of the player.
    EXPECT_NE(TopList(1, name).find("\t" + name + "\t" + std::to_string(score) + "\t"),
              std::string::npos)
        << TopList(1, name);
    EXPECT_NE(Deals().find("score\t" + std::to_string(score) + "\n"), std::string::npos) << Deals();
}

}  // namespace
}  // namespace pellumo::testing
