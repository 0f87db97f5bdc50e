// SPDX-License-Identifier: Apache-2.0
// The real game, headless, against the real pellumo-server on loopback:
// a won game reaches the tables, and results won while the server was away
// reach them when it is back, within the same run and across a restart of
// the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "common/md5.h"
#include "online/score_cell.h"
#include "online/score_server.h"
#include "support/script_run.h"

namespace pellumo::testing {
namespace {

constexpr const char* kSignIn = kTwoGoodChecks;

std::string WinOneGame() {
    return PlayOneGame() + "state\nmessages\n";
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
    // A replayed time of the game's own and a faster one sent the old way
    // (AddBestTime); then `script` on the score scene's best times.
    std::vector<nlohmann::json> OnTheBestTimes(const std::string& script);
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

TEST_F(ScoreCentreGame, ARelaxedGameSendsNothingAndIsKeptOutOfTheLocalLists) {
    const auto answers =
        Run(std::string(kSignIn) + "scene Option\ntoggle Relaxed\nback\n" + WinOneGame() +
            "wait 12\nsettle\nsettle\nmessages\ndialog\nhistory\nstate\n");
    EXPECT_EQ(Last(answers, "stage"), 4);
    EXPECT_EQ(Last(answers, "relaxed"), true);
    EXPECT_EQ(Last(answers, "clockText"), "Relaxed");
    const auto centre = Last(answers, "scoreCentre");
    ASSERT_TRUE(centre.is_object());
    const std::string name = centre["userName"];
    EXPECT_EQ(centre["winCount"], 0) << centre.dump();
    EXPECT_EQ(centre["bestTime"], 0) << centre.dump();
    EXPECT_EQ(centre["unreportedCount"], 0);
    const auto messages = AllMessages(answers);
    EXPECT_FALSE(Has(messages, "Scores submitted (Brio Score Center)"));
    const auto dialogs = Last(answers, "dialogs");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]["message"], "Board cleared! A relaxed game keeps no time.");
    // The server holds nothing of the game: no time, no count, no deal.
    EXPECT_EQ(TopList(1, name).find("\t" + name + "\t"), std::string::npos) << TopList(1, name);
    EXPECT_EQ(TopList(2, name).find("\t" + name + "\t"), std::string::npos) << TopList(2, name);
    const std::string deal = server_.Get("/vanta_score_php/uGetGame.php?tb=Pellumo_TB_3");
    EXPECT_EQ(deal.find("score\t"), std::string::npos) << deal;
    // Nor is it in the local high scores or the history.
    EXPECT_EQ(Last(answers, "highScores"), nlohmann::json::array());
    EXPECT_EQ(Last(answers, "games"), 0);
}

TEST_F(ScoreCentreGame, ASlowerSecondGameLeavesTheBestTimeAndRaisesTheCount) {
    std::string slower = WinOneGame();
    slower.insert(slower.find("next\n"), "wait 7\n");
    const auto answers = Run(std::string(kSignIn) + WinOneGame() +
                             "wait 12\nchoose 0\nwait 1\nbutton New\n" + slower);
    std::vector<int> scores;
    for (const auto& a : answers)
        if (a.is_object() && a.contains("scoreCentre") && a["stage"] == 4)
            scores.push_back(a["score"].get<int>());
    ASSERT_EQ(scores.size(), 2u);
    ASSERT_GT(scores[1], scores[0]);
    const auto centre = Last(answers, "scoreCentre");
    const std::string name = centre["userName"];
    EXPECT_EQ(centre["bestTime"], scores[0]);
    EXPECT_EQ(centre["winCount"], 2);
    EXPECT_NE(TopList(1, name).find("\t" + name + "\t" + std::to_string(scores[0]) + "\t"),
              std::string::npos);
    EXPECT_NE(TopList(2, name).find("\t" + name + "\t2\t"), std::string::npos);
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

TEST_F(ScoreCentreGame, GamesWonWhileTheServerIsDownGoOutWhenItIsBackInTheSameRun) {
    // A first run signs the player in with a guest name and wins nothing.
    auto answers = Run(std::string(kSignIn) + "state\n");
    const std::string name = Last(answers, "scoreCentre")["userName"];
    ASSERT_NE(name.find("guest"), std::string::npos);

    // The server stops; nothing else may answer on its port, or the
    // results below could reach another server.
    server_.Stop();
    ASSERT_EQ(server_.Get("/health"), "") << "something else listens on " << server_.port();

    // One run of the game: two games won while the server is away, each
    // submission failing, then the server back on the same port.
    GameProcess game;
    ASSERT_TRUE(game.Start(PELLUMO_BINARY, PELLUMO_ASSETS, dir_ / "data"));
    answers = game.Send("settle\n" + WinOneGame() + "wait 12\nchoose 0\nwait 1\nbutton New\n" +
                        WinOneGame());
    auto centre = Last(answers, "scoreCentre");
    ASSERT_TRUE(centre.is_object());
    EXPECT_TRUE(centre["signedIn"].get<bool>());
    EXPECT_EQ(centre["unreportedCount"], 2);
    std::vector<int> scores;
    for (const auto& a : answers)
        if (a.is_object() && a.contains("score") && a["stage"] == 4)
            scores.push_back(a["score"].get<int>());
    ASSERT_EQ(scores.size(), 2u);
    const int lower = std::min(scores[0], scores[1]);
    EXPECT_EQ(centre["unreportedBest"], lower);
    EXPECT_TRUE(Has(AllMessages(answers), "Your scores could not be submitted."));

    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    // The connectivity checks have failed so far, one a second; the second
    // good one in a row, ten seconds after the first, starts the run's one
    // sign-in, which sends what waits. Each `settle` lets in the answer to a
    // check the simulated clock has sent.
    answers =
        game.Send("settle\nwait 1.5\nsettle\nwait 10.5\nsettle\nsettle\nsettle\nstate\nmessages\n");
    centre = Last(answers, "scoreCentre");
    EXPECT_EQ(centre["unreportedCount"], 0);
    EXPECT_EQ(centre["unreportedBest"], 0);
    EXPECT_EQ(centre["winCount"], 2);
    EXPECT_EQ(centre["bestTime"], lower);
    const auto messages = AllMessages(answers);
    EXPECT_TRUE(Has(messages, "Welcome back, " + name));
    EXPECT_TRUE(Has(messages, "Scores submitted (Brio Score Center)"));
    EXPECT_EQ(game.Close(), 0);

    // Read from the restarted server's own store: one best time, a count of two.
    server::LeaderboardQuery best;
    best.board = {"Pellumo_TB_1", true};
    best.player = name;
    const auto bestStanding = server_.storage().Scores().Standing(best);
    ASSERT_TRUE(bestStanding);
    EXPECT_EQ(bestStanding->player_score, lower);
    EXPECT_EQ(server_.storage().Scores().ResultCount(best.board), 1) << "one best-time submission";
    server::LeaderboardQuery count = best;
    count.board = {"Pellumo_TB_2", false};
    const auto countStanding = server_.storage().Scores().Standing(count);
    ASSERT_TRUE(countStanding);
    EXPECT_EQ(countStanding->player_score, 2);
}

}  // namespace
}  // namespace pellumo::testing

namespace pellumo::testing {
namespace {

// Adds `name` with a best time, signed as the game signs it.
void AddBestTime(ScoreServer& server, const std::string& name, int score) {
    const std::string body =
        server.Get("/vanta_score_php/uAddScore.php?tb=Pellumo_TB_1&order=ASC&name=" + name +
                   "&score=" + std::to_string(score) + "&allowdupliatedscore=yes&hash=" +
                   common::Md5Hex(name + std::to_string(score) + kScoreKey) + "&app=Pellumo");
    ASSERT_EQ(body, "_kolt_succeeded_") << name;
}

std::vector<nlohmann::json> ScoreCentreGame::OnTheBestTimes(const std::string& script) {
    Run(std::string(kSignIn) + WinOneGame());
    AddBestTime(server_, "oldclient", 1);
    return Run(std::string(kSignIn) + "scene Score\nwait 0.5\npick kind 1\nsettle\nscores\n" +
               script);
}

TEST_F(ScoreCentreGame, FiftySevenEntriesTenAtATimeWithThePlayerAt35) {
    auto answers = Run(std::string(kSignIn) + WinOneGame());
    const std::string name = Last(answers, "scoreCentre")["userName"];
    const int score = Last(answers, "score");
    ASSERT_GT(score, 40 * 60);
    for (int i = 1; i <= 34; ++i) AddBestTime(server_, "faster" + std::to_string(i), i * 60);
    for (int i = 1; i <= 22; ++i) AddBestTime(server_, "slower" + std::to_string(i), score + i);

    std::string script =
        std::string(kSignIn) + "scene Score\nwait 0.5\npick kind 1\nsettle\nscores\n";
    for (int page = 1; page <= 5; ++page) {
        const int nextRow = page * 10 + (page * 10 < 35 ? 1 : 0);
        script += "row " + std::to_string(nextRow) + "\nsettle\nscores\n";
    }
    script += "row 57\nsettle\nscores\nstate\n";
    answers = Run(script);
    std::vector<nlohmann::json> pages;
    for (const auto& a : answers)
        if (a.is_object() && a.contains("rows")) pages.push_back(a);
    ASSERT_EQ(pages.size(), 7u);
    const auto own = [&](const nlohmann::json& row) {
        EXPECT_EQ(row["row"], "35");
        EXPECT_EQ(row["name"], name + " * (You)");
        EXPECT_EQ(row["colour"], (nlohmann::json{online::kCellOwn.r, online::kCellOwn.g,
                                                 online::kCellOwn.b, online::kCellOwn.a}));
    };
    // Ten loaded: the player's own row below them, then the next page.
    ASSERT_EQ(pages[0]["rows"].size(), 12u);
    own(pages[0]["rows"][10]);
    EXPECT_EQ(pages[0]["rows"][11]["caption"], "Next 10 / Total 57");
    EXPECT_EQ(pages[0]["rows"][0]["name"], "faster1");
    // Twenty: 22 rows, row 20 the player's, row 21 Next 10 / Total 57.
    ASSERT_EQ(pages[1]["rows"].size(), 22u);
    own(pages[1]["rows"][20]);
    EXPECT_EQ(pages[1]["rows"][21]["caption"], "Next 10 / Total 57");
    // Fifty: the player among them, marked in place; Next 7.
    ASSERT_EQ(pages[4]["rows"].size(), 51u);
    own(pages[4]["rows"][34]);
    EXPECT_FALSE(pages[4]["rows"][33]["own"].get<bool>());
    EXPECT_EQ(pages[4]["rows"][50]["caption"], "Next 7 / Total 57");
    // All 57: the total alone, and its button asks nothing more.
    ASSERT_EQ(pages[5]["rows"].size(), 58u);
    EXPECT_EQ(pages[5]["rows"][57]["caption"], "Total 57");
    EXPECT_EQ(pages[6]["rows"].size(), 58u);
    EXPECT_FALSE(pages[6]["busy"].get<bool>());
    const auto table = Last(answers, "scoreCentre")["tables"][0];
    EXPECT_EQ(table["loaded"], 57);
    EXPECT_EQ(table["rank"], 35);
    EXPECT_EQ(table["total"], 57);
}

TEST_F(ScoreCentreGame, ThePeriodDropdownAsksForThatPeriodFromTheTop) {
    Run(std::string(kSignIn) + WinOneGame());
    const auto answers = Run(std::string(kSignIn) +
                             "scene Score\nwait 0.5\npick kind 2\nsettle\npick period 2\nsettle\n"
                             "scores\npick period 1\nsettle\nscores\nstate\n");
    std::vector<nlohmann::json> shown;
    for (const auto& a : answers)
        if (a.is_object() && a.contains("rows")) shown.push_back(a);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]["period"], 2);
    EXPECT_EQ(shown[0]["periodItem"], "Daily");
    EXPECT_EQ(shown[1]["period"], 1);
    EXPECT_EQ(shown[1]["periodItem"], "Weekly");
    // Each period's table replaced the last: one player, one won game.
    EXPECT_EQ(shown[1]["rows"].size(), 2u);
    EXPECT_EQ(shown[1]["rows"][0]["score"], "1");
    EXPECT_EQ(Last(answers, "scoreCentre")["tables"][1]["loaded"], 1);
}

TEST_F(ScoreCentreGame, AChallengeDealPlayedToTheEndIsReported) {
    Run(std::string(kSignIn) + WinOneGame());
    // Another player, whose own shuffles would deal other boards. A game of
    // 106 taps a tenth of a second apart takes some 12 s.
    server_.WriteGameConfig(dir_ / "other");
    const auto answers =
        RunGameScriptOn(PELLUMO_BINARY, PELLUMO_ASSETS,
                        std::string(kSignIn) + "command 15\nsettle\ndialog\nchoose 0\n" +
                            WinOneGame() + "scene Statistics\nstatistics\nquit\n",
                        dir_ / "other", "--seed 5");
    const auto dialogs = Last(answers, "dialogs");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]["title"], "Challenge Game");
    EXPECT_NE(dialogs[0]["message"].get<std::string>().find("Average time on this deal: 0:1"),
              std::string::npos)
        << dialogs[0]["message"];
    EXPECT_TRUE(Has(AllMessages(answers), "Scores submitted (Brio Score Center)"));
    // The one deal stored, finished by two players now.
    const std::string deal = server_.Get("/vanta_score_php/uGetGame.php?tb=Pellumo_TB_3");
    EXPECT_NE(deal.find("plays\t2\n"), std::string::npos) << deal;
    // The statistics say where the time stood among the deal's two players.
    const auto shown = Last(answers, "standing");
    const std::string standing = shown.is_string() ? shown.get<std::string>() : "";
    const std::regex expected(
        "Your last challenge deal: you were faster than (0|100) % of the "
        "players of this deal \\(2 players\\)\\.");
    EXPECT_TRUE(std::regex_match(standing, expected)) << standing;
}

// A won challenge's notice has a Share: the line tells the time and the
// hints and, as this server serves no game for the browser, carries the
// challenge's code; the code given to another game lays out the same deal.
TEST_F(ScoreCentreGame, AWonChallengeIsSharedWithItsCodeWhichLaysOutTheSameDeal) {
    Run(std::string(kSignIn) + WinOneGame());
    // The board just after Start, tile by tile: where each was dealt.
    const auto cellsAfterStart = [](const std::vector<nlohmann::json>& answers) {
        std::vector<int> cells;
        for (const auto& a : answers)
            if (a.is_object() && a.contains("tiles") && a.value("stage", 0) == 3 && cells.empty())
                for (const auto& t : a["tiles"]) cells.push_back(t["cell"]);
        return cells;
    };
    std::string game = PlayOneGame();
    game.insert(game.find("wait 1\n") + 7, "state\n");
    server_.WriteGameConfig(dir_ / "other");
    const auto answers =
        RunGameScriptOn(PELLUMO_BINARY, PELLUMO_ASSETS,
                        std::string(kSignIn) + "command 15\nsettle\nchoose 0\n" + game +
                            "wait 12\ndialog\nchoose 1\nwait 0.5\nstate\nquit\n",
                        dir_ / "other", "--seed 5");
    const auto dialogs = Last(answers, "dialogs");
    ASSERT_EQ(dialogs.size(), 1u) << dialogs.dump();
    ASSERT_EQ(dialogs[0]["buttons"].size(), 1u) << dialogs.dump();
    EXPECT_EQ(dialogs[0]["buttons"][0]["command"], "iVanta_ShareChallenge");
    const auto shared = Last(answers, "shared");
    ASSERT_EQ(shared.size(), 1u) << shared.dump();
    // After the subject's line (none).
    const std::string line = shared[0].get<std::string>().substr(1);
    EXPECT_EQ(line.find("Pellumo challenge \u00B7 0:1"), 0u) << line;
    EXPECT_NE(line.find(" \u00B7 0 hints\nChallenge code: "), std::string::npos) << line;
    EXPECT_EQ(line.find("streak"), std::string::npos) << line;
    const std::string code = line.substr(line.rfind(' ') + 1);
    ASSERT_EQ(code.size(), 192u) << line;
    const std::vector<int> challenged = cellsAfterStart(answers);
    ASSERT_EQ(challenged.size(), 144u);

    // The code opens the same deal in a game of a third player.
    server_.WriteGameConfig(dir_ / "third");
    const auto opened = RunGameScriptOn(PELLUMO_BINARY, PELLUMO_ASSETS,
                                        "wait 1\nmessages\nbutton Start\nwait 1\nstate\nquit\n",
                                        dir_ / "third", "--seed 9 --challenge " + code);
    EXPECT_TRUE(Has(AllMessages(opened), "A shared challenge: press Start."));
    EXPECT_EQ(cellsAfterStart(opened), challenged);
}

// The move record goes with the time: the real game's record of a game won
// at a person's pace replays on the server and the time is listed; the same
// game tapped through faster than any person can is refused, time and all.
TEST_F(ScoreCentreGame, TheTimeIsListedOnlyWhenItsMoveRecordReplays) {
    std::string machine = "wait 0.5\nbutton Start\nwait 1\n";
    for (int i = 0; i < 106; ++i) machine += "next\n";
    struct Case {
        const char* name;
        std::string game;
        bool listed;
    };
    const Case cases[] = {{"a person's pace", WinOneGame(), true},
                          {"a machine's pace", machine + "settle\nsettle\nstate\n", false}};
    for (const Case& c : cases) {
        const auto answers = Run(std::string(kSignIn) + c.game + "state\n");
        const auto centre = Last(answers, "scoreCentre");
        ASSERT_TRUE(centre.is_object()) << c.name;
        const std::string name = centre["userName"];
        const int score = Last(answers, "score");
        const std::string best = TopList(1, name);
        EXPECT_EQ(best.find("\t" + name + "\t" + std::to_string(score) + "\t") != std::string::npos,
                  c.listed)
            << c.name << ": " << best;
    }
}

// The score scene shows a replayed time marked, beside one sent the old way,
// unmarked; tapping the marked one plays its game back on the board.
// A replayed time of the game's own and a faster one sent the old way; then
// `script` on the score scene's best times.
TEST_F(ScoreCentreGame, TheScoreSceneMarksTheReplayedTimesAndPlaysThemBack) {
    const auto answers =
        OnTheBestTimes("row 0\nsettle\nstate\nrow 1\nsettle\nsettle\nwait 3\nstate\n");
    std::vector<nlohmann::json> states;
    for (const auto& a : answers)
        if (a.is_object() && a.contains("watching")) states.push_back(a);
    ASSERT_GE(states.size(), 2u);
    EXPECT_FALSE(states[states.size() - 2]["watching"].get<bool>())
        << "an unmarked row plays nothing";
    EXPECT_TRUE(states.back()["watching"].get<bool>());
    const auto rows = Last(answers, "rows");
    ASSERT_GE(rows.size(), 2u) << rows.dump();
    EXPECT_EQ(rows[0]["name"], "oldclient");
    EXPECT_FALSE(rows[0]["verified"].get<bool>());
    EXPECT_TRUE(rows[1]["verified"].get<bool>()) << rows[1].dump();
}

}  // namespace
}  // namespace pellumo::testing

namespace pellumo::testing {
namespace {

// The switch over the best times: with it on, only the times the server
// replayed are listed (the old-protocol one goes), and off, all again.
TEST_F(ScoreCentreGame, TheReplayedOnlySwitchListsOnlyTheTimesTheServerReplayed) {
    const auto answers =
        OnTheBestTimes("verified only\nsettle\nscores\nverified all\nsettle\nscores\n");
    std::vector<nlohmann::json> pages;
    for (const auto& a : answers)
        if (a.is_object() && a.contains("rows")) pages.push_back(a);
    ASSERT_EQ(pages.size(), 3u);
    auto names = [](const nlohmann::json& page) {
        std::vector<std::string> out;
        for (const auto& r : page["rows"])
            if (r.contains("name") && !r["name"].get<std::string>().empty())
                out.push_back(r["name"]);
        return out;
    };
    const std::vector<std::string> all = names(pages[0]), only = names(pages[1]);
    ASSERT_EQ(all.size(), 2u) << pages[0].dump();
    EXPECT_EQ(all[0], "oldclient");
    EXPECT_FALSE(pages[0]["verifiedOnly"].get<bool>());
    ASSERT_EQ(only.size(), 1u) << pages[1].dump();
    EXPECT_EQ(only[0], all[1]);
    EXPECT_TRUE(pages[1]["verifiedOnly"].get<bool>());
    EXPECT_TRUE(pages[1]["rows"][0]["verified"].get<bool>());
    EXPECT_EQ(names(pages[2]), all);
}

}  // namespace
}  // namespace pellumo::testing
