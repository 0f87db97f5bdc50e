// SPDX-License-Identifier: Apache-2.0
// The daily deal with the real game, headless, and the real pellumo-server
// on loopback, the server's clock held by the test: a run played and ranked,
// a later run of the same deal kept but not ranked, a run finished while the
// server is away sent after a restart of the game, and a missed day of the
// month played unranked.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/daily_calendar.h"
#include "online/score_server.h"
#include "support/script_run.h"

namespace pellumo::testing {
namespace {

constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kMinuteMs = 60'000;
constexpr int64_t kDeal = 10;  // 2027-01-10

class DailyGame : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TestFolder("pellumo-daily-e2e-");
        server_.dailySecret = "daily-secret-of-the-online-tests";
        server_.clock = [this] { return now_.load(); };
        // A stand-in web build, so that /play/ is served and a shared
        // result can carry the address of its deal.
        server_.playDir = dir_ / "web";
        std::filesystem::create_directories(server_.playDir);
        std::ofstream(server_.playDir / "index.html") << "<!doctype html><title>Pellumo</title>";
        std::string error;
        ASSERT_TRUE(server_.Start(&error)) << error;
        server_.WriteGameConfig(dir_ / "data");
    }
    void TearDown() override {
        server_.Stop();
        std::filesystem::remove_all(dir_);
    }
    // A game on the shared data folder, its clock at the server's.
    void Launch(GameProcess& game, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--clock", std::to_string(now_.load() / 1000)};
        args.insert(args.end(), more.begin(), more.end());
        ASSERT_TRUE(game.Start(PELLUMO_BINARY, PELLUMO_ASSETS, dir_ / "data", args));
    }
    // The answer of the last command of `script`.
    static nlohmann::json Last(GameProcess& game, const std::string& script) {
        const auto answers = game.Send(script);
        return answers.empty() ? nlohmann::json() : answers.back();
    }
    static std::string Name(GameProcess& game) {
        const auto state = Last(game, "state\n");
        return state.contains("scoreCentre") ? state["scoreCentre"]["userName"].get<std::string>()
                                             : "";
    }
    // Asks for the deal from the page, and lets the answer in.
    static nlohmann::json TakeTheDeal(GameProcess& game, const std::string& which = "") {
        return Last(game, "daily open\nsettle\ndaily play" + which + "\nsettle\nsettle\ndaily\n");
    }
    // Takes the deal, plays 40 of its removals and kills the game; the run
    // is in the book, in play, before. Gives the player's name.
    std::string StartAndKill() {
        GameProcess game;
        Launch(game);
        game.Send(kTwoGoodChecks);
        const std::string name = Name(game);
        auto daily = TakeTheDeal(game);
        EXPECT_EQ(daily["ticket"], kDeal) << daily.dump();
        EXPECT_EQ(daily["runs"].size(), 1u) << daily.dump();
        if (!daily["runs"].empty()) {
            EXPECT_EQ(daily["runs"][0]["state"], "playing");
        }
        now_ += 2 * kMinuteMs;
        std::string part = "wait 0.5\nbutton Start\nwait 1\n";
        for (int i = 0; i < 40; ++i) part += "wait 0.1\nnext\n";
        game.Send(part + "settle\n");
        game.Kill();
        return name;
    }
    // The resumed game played to its end, the run's token found in the book.
    nlohmann::json FinishResumed(GameProcess& game) {
        const auto state = Last(game, "wait 1\nstate\n");
        EXPECT_EQ(state["stage"], 3) << "the saved game resumed in play: " << state.dump();
        EXPECT_EQ(Last(game, "daily\n")["ticket"], 0) << "the ticket itself is gone";
        now_ += kMinuteMs;  // the run's last minute on the server's clock too
        std::string rest;
        for (int i = 40; i < 106; ++i) rest += "wait 0.1\nnext\n";
        game.Send(rest + "settle\nsettle\nwait 1\nsettle\n");
        return Last(game, "daily\n");
    }
    // Takes the day's deal `deal` and wins it five minutes later on the
    // server's clock; the client's state with its page open.
    nlohmann::json PlayARun(GameProcess& game, int64_t deal) {
        game.Send(kTwoGoodChecks);
        EXPECT_EQ(TakeTheDeal(game)["ticket"], deal);
        now_ += 5 * kMinuteMs;
        game.Send(PlayOneGame() + "settle\n");
        return Last(game, "daily open\nsettle\nsettle\ndaily\n");
    }
    // The deal's board as the server gives it to `name`.
    std::string Board(int64_t deal, const std::string& name) {
        return server_.Get("/vanta_score_php/uGetDaily.php?deal=" + std::to_string(deal) +
                           "&name=" + name);
    }

    std::filesystem::path dir_;
    // 12:00 UTC on the deal's date.
    std::atomic<int64_t> now_{common::DayOfDeal(kDeal) * kDayMs + kDayMs / 2};
    ScoreServer server_{TestFolder("pellumo-daily-e2e-server-")};
};

// After a win the end display runs; then the page is opened again.
constexpr char kAfterWin[] = "wait 12\nchoose 0\nwait 1\n";

TEST_F(DailyGame, TheFirstRunIsRankedAndALaterOneIsKeptUnranked) {
    GameProcess game;
    Launch(game);
    game.Send(kTwoGoodChecks);
    const std::string name = Name(game);
    ASSERT_NE(name.find("guest"), std::string::npos);

    auto daily = TakeTheDeal(game);
    ASSERT_EQ(daily["ticket"], kDeal) << daily.dump();
    EXPECT_FALSE(daily["practice"].get<bool>());
    now_ += 5 * kMinuteMs;  // the run takes its time on the server's clock too
    game.Send(PlayOneGame() + "settle\n");
    daily = Last(game, "daily open\nsettle\ndaily\n");
    ASSERT_EQ(daily["runs"].size(), 1u) << daily.dump();
    const auto first = daily["runs"][0];
    EXPECT_EQ(first["state"], "ranked") << daily.dump();
    EXPECT_EQ(first["rank"], 1);
    EXPECT_EQ(first["total"], 1);
    EXPECT_EQ(first["streak"], 1);
    const int firstMs = first["ms"];
    ASSERT_TRUE(daily.contains("page")) << daily.dump();
    EXPECT_EQ(daily["page"]["rank"], 1);
    EXPECT_EQ(daily["page"]["ms"], firstMs);
    ASSERT_EQ(daily["page"]["rows"].size(), 1u);
    EXPECT_EQ(daily["page"]["rows"][0]["name"], name);
    const auto& scene = daily["scene"];
    EXPECT_EQ(scene["calendar"][kDeal - 1]["state"], "done");
    EXPECT_EQ(scene["calendar"][kDeal - 2]["state"], "missed");
    // The line to share: the deal's number, the time, the hints, the streak.
    const std::string line = scene["shareLine"];
    EXPECT_EQ(line.find("Pellumo #10 \u00B7 "), 0u) << line;
    EXPECT_NE(line.find(" \u00B7 0 hints \u00B7 streak 1"), std::string::npos) << line;
    EXPECT_EQ(line.find("streak"), line.rfind("streak"));
    // And on a line of its own the address that opens the same deal.
    EXPECT_NE(line.find(" \u00B7 streak 1\n" + server_.url() + "/play/?deal=10"), std::string::npos)
        << line;
    // Hidden, the streak leaves the page and the line.
    daily = Last(game, "daily streak hidden\ndaily\n");
    EXPECT_EQ(daily["scene"]["shareLine"].get<std::string>().find("streak"), std::string::npos);
    for (const auto& l : daily["scene"]["lines"])
        EXPECT_EQ(l.get<std::string>().find("Days in a row"), std::string::npos) << l;
    game.Send("daily streak shown\nback\n");
    // Its notice is a plain one (the page has its Share), and the deal was not
    // handed to the score centre's challenges, where others could rehearse it.
    const auto dialogs = Last(game, "wait 12\ndialog\n")["dialogs"];
    ASSERT_EQ(dialogs.size(), 1u) << dialogs.dump();
    EXPECT_TRUE(dialogs[0]["buttons"].empty()) << dialogs.dump();
    EXPECT_NE(server_.Get("/vanta_score_php/uGetGame.php?tb=Pellumo_TB_3").find("no deal stored"),
              std::string::npos);

    // The same deal again, slower: kept in the book, not on the board.
    game.Send("choose 0\nwait 1\n");
    daily = TakeTheDeal(game);
    ASSERT_EQ(daily["ticket"], kDeal) << daily.dump();
    now_ += 5 * kMinuteMs;
    std::string slower = PlayOneGame();
    slower.insert(slower.find("next\n"), "wait 3\n");
    game.Send(slower + "settle\n");
    daily = Last(game, "daily\n");
    ASSERT_EQ(daily["runs"].size(), 2u) << daily.dump();
    EXPECT_EQ(daily["runs"][1]["state"], "notRanked");
    EXPECT_GT(daily["runs"][1]["ms"].get<int>(), firstMs);
    const std::string board = Board(kDeal, name);
    EXPECT_NE(board.find("\t" + name + "\t" + std::to_string(firstMs) + "\t"), std::string::npos)
        << board;
    EXPECT_NE(board.find("total\t1\n"), std::string::npos) << board;
    game.Send("quit\n");
    game.Close();

    // Both runs are in the book after a restart.
    GameProcess again;
    Launch(again);
    daily = Last(again, "daily\n");
    ASSERT_EQ(daily["runs"].size(), 2u) << daily.dump();
    EXPECT_EQ(daily["runs"][0]["state"], "ranked");
    EXPECT_EQ(daily["runs"][1]["state"], "notRanked");
}

// Another player had the deal first: the statistics say how many of the
// deal's players this run beat, as the board does.
TEST_F(DailyGame, TheStatisticsSayHowManyOfTheDealsPlayersTheRunBeat) {
    // Today's deal played through on `game`: its one run in the book.
    auto playTheDeal = [this](GameProcess& game) {
        game.Send(kTwoGoodChecks);
        EXPECT_EQ(TakeTheDeal(game)["ticket"], kDeal);
        now_ += 5 * kMinuteMs;
        game.Send(PlayOneGame() + "settle\n");
        const auto daily = Last(game, "daily\n");
        EXPECT_EQ(daily["runs"].size(), 1u) << daily.dump();
        return daily["runs"].empty() ? nlohmann::json() : daily["runs"][0];
    };
    server_.WriteGameConfig(dir_ / "other");
    {
        GameProcess other;
        ASSERT_TRUE(other.Start(PELLUMO_BINARY, PELLUMO_ASSETS, dir_ / "other",
                                {"--clock", std::to_string(now_.load() / 1000)}));
        EXPECT_EQ(playTheDeal(other)["state"], "ranked");
        other.Send("quit\n");
    }
    GameProcess game;
    Launch(game);
    const auto run = playTheDeal(game);
    ASSERT_EQ(run["state"], "ranked") << run.dump();
    ASSERT_EQ(run["total"], 2);
    game.Send(kAfterWin);
    const auto figures = Last(game, "scene Statistics\nwait 0.5\nstatistics\n");
    const std::string standing = figures.value("standing", std::string());
    EXPECT_EQ(standing, "Your last daily deal: you were faster than " +
                            std::to_string(run["fasterThan"].get<int>()) +
                            " % of the players of this deal (2 players).")
        << figures.dump();
}

TEST_F(DailyGame, ARunFinishedWhileTheServerIsAwayIsRankedAfterARestart) {
    std::string name;
    {
        GameProcess game;
        Launch(game);
        game.Send(kTwoGoodChecks);
        name = Name(game);
        ASSERT_EQ(TakeTheDeal(game)["ticket"], kDeal);
        // The token is in hand; then the network goes.
        server_.Stop();
        now_ += 5 * kMinuteMs;
        game.Send(PlayOneGame() + "settle\n");
        const auto daily = Last(game, "daily\n");
        ASSERT_EQ(daily["runs"].size(), 1u) << daily.dump();
        EXPECT_EQ(daily["runs"][0]["state"], "waiting");
        EXPECT_EQ(daily["waiting"], 1);
        game.Send("quit\n");
    }
    // The server is back hours later, within the deal's window and grace;
    // the game, started again, sends what its book kept.
    now_ += 10 * 60 * kMinuteMs;
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    GameProcess game;
    Launch(game);
    EXPECT_EQ(Last(game, "daily\n")["waiting"], 1) << "read back from the book";
    game.Send(std::string(kTwoGoodChecks) + "wait 6\nsettle\nsettle\n");
    const auto daily = Last(game, "daily\n");
    ASSERT_EQ(daily["runs"].size(), 1u) << daily.dump();
    EXPECT_EQ(daily["runs"][0]["state"], "ranked") << daily.dump();
    EXPECT_EQ(daily["waiting"], 0);
    EXPECT_NE(Board(kDeal, name).find("\t" + name + "\t"), std::string::npos);
}

// Part of a daily deal, then the game is killed; the run must be in the book
// with its token before the kill. Gives the player's name.
// A daily deal left unfinished (the process killed mid-deal) resumes at the
// next start with its moves so far and its token from the book, and its
// win is ranked with the whole record.
TEST_F(DailyGame, ARunKilledMidDealIsRankedWhenItsResumedGameIsWon) {
    const std::string name = StartAndKill();
    ASSERT_TRUE(std::filesystem::exists(dir_ / "data" / "savedMoves.gd1"));
    now_ += 5 * kMinuteMs;
    GameProcess game;
    Launch(game);
    auto daily = FinishResumed(game);
    ASSERT_EQ(daily["runs"].size(), 1u) << daily.dump();
    EXPECT_EQ(daily["runs"][0]["state"], "ranked") << daily.dump();
    EXPECT_EQ(daily["runs"][0]["rank"], 1);
    const std::string board = Board(kDeal, name);
    EXPECT_NE(board.find("\t" + name + "\t" + std::to_string(daily["runs"][0]["ms"].get<int>())),
              std::string::npos)
        << board;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "savedMoves.gd1")) << "gone with the game";
}

// Without moves that lead to the saved game (here: none kept, as after an
// older version of the game) the run goes without a record, and the score
// centre, which ranks only replayed daily runs, refuses it: nothing ranked.
TEST_F(DailyGame, AResumedRunWithoutItsMovesIsSentWithoutARecordAndNotRanked) {
    const std::string name = StartAndKill();
    std::filesystem::remove(dir_ / "data" / "savedMoves.gd1");
    now_ += 5 * kMinuteMs;
    GameProcess game;
    Launch(game);
    auto daily = FinishResumed(game);
    ASSERT_EQ(daily["runs"].size(), 1u) << daily.dump();
    EXPECT_EQ(daily["runs"][0]["state"], "refused") << daily.dump();
    EXPECT_NE(Board(kDeal, name).find("total\t0\n"), std::string::npos);
}

// Where the server serves the game for the browser, a won challenge's Share
// carries the address that lays out its deal there.
TEST_F(DailyGame, AWonChallengesShareCarriesTheBrowsersAddressWhereThereIsOne) {
    GameProcess game;
    Launch(game);
    game.Send(std::string(kTwoGoodChecks) + PlayOneGame() + kAfterWin);  // a deal to challenge
    game.Send("command 15\nsettle\nchoose 0\n" + PlayOneGame() + "wait 12\nchoose 1\nwait 0.5\n");
    const auto shared = Last(game, "state\n")["shared"];
    ASSERT_EQ(shared.size(), 1u) << shared.dump();
    const std::string line = shared[0];
    const std::string address = server_.url() + "/play/?challenge=";
    const size_t at = line.find("\n" + address);
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(line.size() - at - 1 - address.size(), 192u) << "the code follows: " << line;
    EXPECT_NE(line.find("Pellumo challenge \u00B7 "), std::string::npos) << line;
}

// The month's calendar with its note fits the phone and the laptop without
// a scroll in every language, after a ranked run (three lines of result);
// with the shared line and its address shown too it still does not scroll.
TEST_F(DailyGame, TheCalendarFitsWithoutScrollingOnAPhoneAndALaptop) {
    {
        GameProcess game;
        Launch(game);
        ASSERT_EQ(PlayARun(game, kDeal)["runs"][0]["state"], "ranked");
    }
    for (const char* size : {"540x960", "1366x768"})
        for (const char* language : {"en", "zh-CHS", "zh-CHT"}) {
            SCOPED_TRACE(std::string(size) + " " + language);
            GameProcess game;
            Launch(game, {"--size", size, "--lang", language});
            auto scene = Last(game, std::string(kTwoGoodChecks) +
                                        "daily open\nsettle\nsettle\ndaily show calendar\n"
                                        "wait 0.5\nsettle\ndaily\n")["scene"];
            ASSERT_TRUE(scene.is_object());
            EXPECT_EQ(scene["lines"].size(), 3u) << scene["lines"].dump();
            EXPECT_FALSE(scene["bodyScrolls"].get<bool>());
            EXPECT_TRUE(scene["noteShown"].get<bool>());
            scene = Last(game, "daily share\nwait 0.5\nsettle\ndaily\n")["scene"];
            ASSERT_TRUE(scene["shareShown"].get<bool>());
            EXPECT_NE(scene["shareLine"].get<std::string>().find("/play/?deal="),
                      std::string::npos);
            EXPECT_FALSE(scene["bodyScrolls"].get<bool>());
        }
}

// Seven deals in a row earn a freeze; the page tells it beside the streak.
TEST_F(DailyGame, AWeekInARowShowsTheFreezeItEarned) {
    for (int64_t deal = kDeal - 6; deal <= kDeal; ++deal) {
        now_ = common::DayOfDeal(deal) * kDayMs + kDayMs / 2;
        GameProcess game;
        Launch(game);
        const auto daily = PlayARun(game, deal);
        ASSERT_EQ(daily["runs"].back()["state"], "ranked") << deal << ": " << daily.dump();
        if (deal < kDeal) continue;
        EXPECT_EQ(daily["page"]["streak"], 7) << daily.dump();
        EXPECT_EQ(daily["page"]["freezes"], 1) << daily.dump();
        bool shown = false;
        for (const auto& l : daily["scene"]["lines"])
            shown = shown || l.get<std::string>().find("Days in a row: 7 (freezes held: 1)") !=
                                 std::string::npos;
        EXPECT_TRUE(shown) << daily["scene"]["lines"].dump();
    }
}

TEST_F(DailyGame, AMissedDayOfTheMonthIsPlayedUnranked) {
    GameProcess game;
    Launch(game);
    game.Send(kTwoGoodChecks);
    const std::string name = Name(game);
    // Yesterday's deal is still open somewhere on Earth: not yet.
    auto daily = TakeTheDeal(game, " 9");
    EXPECT_EQ(daily["ticket"], 0) << daily.dump();
    game.Send("back\n");
    daily = TakeTheDeal(game, " 8");
    ASSERT_EQ(daily["ticket"], 8) << daily.dump();
    EXPECT_TRUE(daily["practice"].get<bool>());
    now_ += 5 * kMinuteMs;
    game.Send(PlayOneGame() + "settle\n");
    daily = Last(game, "daily open\nsettle\ndaily\n");
    ASSERT_EQ(daily["runs"].size(), 1u) << daily.dump();
    EXPECT_EQ(daily["runs"][0]["state"], "practice");
    EXPECT_EQ(daily["runs"][0]["deal"], 8);
    EXPECT_EQ(daily["scene"]["calendar"][7]["state"], "playedLate");
    EXPECT_EQ(daily["scene"]["calendar"][kDeal - 1]["state"], "today");
    EXPECT_NE(Board(8, name).find("total\t0\n"), std::string::npos) << "nothing ranked";
}

// A damaged book of runs is kept aside, the player is told, and a new book
// takes the next run.
TEST_F(DailyGame, ADamagedBookIsKeptAsideAndANewOneBegins) {
    std::ofstream(dir_ / "data" / "dailyRuns.gd1", std::ios::binary) << "PDL1 half a book";
    GameProcess game;
    Launch(game);
    const auto messages = Last(game, "wait 1\nmessages\n");
    bool told = false;
    for (const auto& m : messages["messages"])
        told =
            told || m.get<std::string>().find("kept as dailyRuns.gd1.damaged") != std::string::npos;
    EXPECT_TRUE(told) << messages.dump();
    EXPECT_TRUE(std::filesystem::exists(dir_ / "data" / "dailyRuns.gd1.damaged"));
    game.Send(kTwoGoodChecks);
    ASSERT_EQ(TakeTheDeal(game)["ticket"], kDeal);
    now_ += 5 * kMinuteMs;
    game.Send(PlayOneGame() + "settle\n");
    EXPECT_EQ(Last(game, "daily\n")["runs"][0]["state"], "ranked");
}

// The address a shared result carries opens the game on that deal's page;
// a deal of another day shows the calendar.
TEST_F(DailyGame, ASharedResultsAddressOpensItsDealsPage) {
    for (const int64_t deal : {kDeal, kDeal - 2}) {
        GameProcess game;
        Launch(game, {"--daily", std::to_string(deal)});
        const auto daily = Last(game, "wait 0.5\nsettle\ndaily\n");
        ASSERT_TRUE(daily.contains("scene")) << deal << ": " << daily.dump();
        EXPECT_EQ(daily["scene"]["calendarShown"], deal != kDeal) << deal;
        EXPECT_EQ(Last(game, "scene\n")["scene"], "DailyScene");
    }
}

// The More menu's last entry opens the daily page; without a server there
// is no guest name to give a run token to, and the player is told so.
TEST_F(DailyGame, TheMoreMenuOpensThePageAndTheDealNeedsTheServer) {
    server_.Stop();
    GameProcess game;
    Launch(game);
    const auto scene = Last(game, "wait 1\nbutton More\nchoose 8\nwait 0.5\nscene\n");
    EXPECT_EQ(scene["scene"], "DailyScene") << scene.dump();
    const auto messages = Last(game, "daily play\nsettle\nsettle\nmessages\n");
    const auto daily = Last(game, "daily\n");
    EXPECT_EQ(daily["ticket"], 0);
    EXPECT_TRUE(daily["runs"].empty());
    bool told = false;
    for (const auto& m : messages["messages"])
        told = told || m == "Sign in to play the daily deal.";
    EXPECT_TRUE(told) << messages.dump();
}

}  // namespace
}  // namespace pellumo::testing
