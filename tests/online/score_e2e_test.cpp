// The real game, headless, against the real pellumo-server on loopback:
// a won game reaches the tables, and results won while the server was away
// reach them when it is back, across a restart of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "online/score_server.h"
#include "support/script_run.h"

namespace pellumo::testing {
namespace {

// Two good connectivity checks in a row sign the player in with a guest
// name; each `settle` lets the real-time answers in.
constexpr char kSignIn[] = "settle\nwait 10.5\nsettle\nsettle\nsettle\n";

std::string WinOneGame() {
    std::string s = "wait 0.5\nbutton Start\nwait 1\n";
    for (int i = 0; i < 106; ++i) s += "next\n";
    return s + "settle\nsettle\nstate\nmessages\n";
}

// The last answer holding `key`.
nlohmann::json Last(const std::vector<nlohmann::json>& answers, const char* key) {
    for (auto it = answers.rbegin(); it != answers.rend(); ++it)
        if (it->is_object() && it->contains(key)) return (*it)[key];
    return nullptr;
}

std::vector<std::string> AllMessages(const std::vector<nlohmann::json>& answers) {
    std::vector<std::string> out;
    for (const auto& a : answers)
        if (a.is_object() && a.contains("messages"))
            for (const auto& m : a["messages"]) out.push_back(m);
    return out;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

class ScoreCentreGame : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TestFolder("pellumo-online-e2e-");
        std::string error;
        ASSERT_TRUE(server_.Start(&error)) << error;
        server_.WriteGameConfig(dir_ / "data");
    }
    void TearDown() override {
        server_.Stop();
        std::filesystem::remove_all(dir_);
    }
    std::vector<nlohmann::json> Run(const std::string& script) {
        return RunGameScriptOn(PELLUMO_BINARY, PELLUMO_ASSETS, script + "quit\n", dir_ / "data");
    }
    // The player's line of a top list, as the server sends it.
    std::string TopList(int kind, const std::string& name) {
        return server_.Get("/vanta_score_php/uGetTopScores.php?tb=Pellumo_TB_" +
                           std::to_string(kind) + "&order=" + (kind == 1 ? "ASC" : "DESC") +
                           "&fromindex=0&timeflag=alltime&name=" + name);
    }

    std::filesystem::path dir_;
    ScoreServer server_{TestFolder("pellumo-online-e2e-server-")};
};

TEST_F(ScoreCentreGame, AWonGameReachesBothTablesAndTheDeals) {
    const auto answers = Run(std::string(kSignIn) + WinOneGame() + "state\n");
    const auto centre = Last(answers, "scoreCentre");
    ASSERT_TRUE(centre.is_object());
    const std::string name = centre["userName"];
    ASSERT_NE(name.find("guest"), std::string::npos) << centre.dump();
    EXPECT_TRUE(centre["signedIn"].get<bool>());
    const int score = Last(answers, "score");
    ASSERT_GT(score, 0);
    EXPECT_EQ(centre["bestTime"], score);
    EXPECT_EQ(centre["winCount"], 1);
    EXPECT_EQ(centre["unreportedBest"], 0);
    EXPECT_EQ(centre["unreportedCount"], 0);
    const auto messages = AllMessages(answers);
    EXPECT_TRUE(Has(messages, "Welcome back, " + name));
    EXPECT_TRUE(Has(messages, "Scores submitted (Brio Score Center)"));
    EXPECT_FALSE(Has(messages, "Your scores could not be submitted."));

    const std::string best = TopList(1, name);
    EXPECT_NE(best.find("\t" + name + "\t" + std::to_string(score) + "\t"), std::string::npos)
        << best;
    EXPECT_NE(best.find("rank\t1\n"), std::string::npos) << best;
    const std::string count = TopList(2, name);
    EXPECT_NE(count.find("\t" + name + "\t1\t"), std::string::npos) << count;
    const std::string deal = server_.Get("/vanta_score_php/uGetGame.php?tb=Pellumo_TB_3");
    EXPECT_NE(deal.find("score\t" + std::to_string(score) + "\n"), std::string::npos) << deal;
}

TEST_F(ScoreCentreGame, GamesWonWhileTheServerIsDownGoOutAfterARestart) {
    // A first game signs the player in and reaches the server.
    auto answers = Run(std::string(kSignIn) + WinOneGame());
    const std::string name = Last(answers, "scoreCentre")["userName"];
    ASSERT_NE(name.find("guest"), std::string::npos);
    const int first = Last(answers, "score");

    // Two more while it is away: each submission fails, and both results
    // wait in the preferences when the game closes.
    server_.Stop();
    answers =
        Run("settle\n" + WinOneGame() + "wait 12\nchoose 0\nwait 1\nbutton New\n" + WinOneGame());
    auto centre = Last(answers, "scoreCentre");
    EXPECT_EQ(centre["unreportedCount"], 2);
    int lower = 0;
    for (const auto& a : answers)
        if (a.is_object() && a.contains("score") && a["score"].get<int>() > 0 && a["stage"] == 4)
            lower = lower == 0 ? a["score"].get<int>() : std::min(lower, a["score"].get<int>());
    EXPECT_EQ(centre["unreportedBest"], lower);
    EXPECT_TRUE(Has(AllMessages(answers), "Your scores could not be submitted."));

    // Back, and the game started again: one best time and a count of two go out.
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    answers = Run(std::string("state\n") + kSignIn + "state\n");
    const auto before = answers.front()["scoreCentre"];
    EXPECT_EQ(before["unreportedCount"], 2) << "restored from the preferences";
    centre = Last(answers, "scoreCentre");
    EXPECT_EQ(centre["unreportedCount"], 0);
    EXPECT_EQ(centre["unreportedBest"], 0);
    EXPECT_EQ(centre["winCount"], 3);
    EXPECT_EQ(centre["bestTime"], std::min(first, lower));
    EXPECT_NE(TopList(2, name).find("\t" + name + "\t3\t"), std::string::npos);
    EXPECT_NE(TopList(1, name).find("\t" + name + "\t" + std::to_string(std::min(first, lower))),
              std::string::npos);
}

}  // namespace
}  // namespace pellumo::testing
