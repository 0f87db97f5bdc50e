// SPDX-License-Identifier: Apache-2.0
// Driver commands and state of the score centre and its scene.
#include <charconv>
#include <chrono>
#include <thread>

#include "app/driver.h"
#include "online/games_overlay.h"
#include "online/games_service_client.h"
#include "online/my_score_center.h"
#include "online/score_scene.h"

namespace pellumo {
namespace {

// Lets a script read the score centre, the Play Games side and the score scene, and press their
// controls. Commands look up the scene, overlay or client anew at each call and answer with an
// error when what they need is not open. Those that press something check their arguments, call
// the scene's or overlay's own handler and run one frame, so the next read sees the result.
// Answers from a server come later: `settle` runs frames in real time until the HTTP client is
// idle.
nlohmann::json Error(const std::string& why) {
    return {{"error", why}};
}

// The whole word must be a number from 0 to 600: "1.5" passes, "2s" fails because characters are
// left over. "nan" parses but fails both comparisons. A number out of range, such as 700, has
// already been written to *v, so the caller must not use *v after false.
bool ToSeconds(const std::string& s, double* v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
    return ec == std::errc() && end == s.data() + s.size() && *v >= 0 && *v <= 600;
}

const char* StatusName(online::GamesOverlay::Status status) {
    switch (status) {
        case online::GamesOverlay::Status::kLoading:
            return "loading";
        case online::GamesOverlay::Status::kShown:
            return "shown";
        case online::GamesOverlay::Status::kFailed:
            return "failed";
        case online::GamesOverlay::Status::kClosed:
            // Closed shares the return below with any value outside the enumerators.
            break;
    }
    return "closed";
}

// The games screens as drawn: open or not, which, and what they list.
nlohmann::json OverlayState(const online::GamesOverlay* overlay) {
    using Status = online::GamesOverlay::Status;
    // "none" means that no overlay object exists, while "closed" means that there is one and it is
    // not open. `open` is false for both.
    if (!overlay) return {{"open", false}, {"status", "none"}};
    const Status status = overlay->status();
    nlohmann::json j = {{"open", status != Status::kClosed}, {"status", StatusName(status)}};
    // While loading or after a failure the answer stops at the status, so `screen` and the lists
    // are present only once the screen is shown.
    if (status != Status::kShown) return j;
    if (overlay->screen() == online::GamesScreen::kAchievements) {
        j["screen"] = "achievements";
        auto list = nlohmann::json::array();
        // The overlay counts achievements from 0 and the answer from 1, as `progressSent` does, so
        // the two can be matched by number. Progress() must hold at least these five entries.
        for (int i = 0; i < 5; ++i)
            list.push_back({{"achievement", i + 1},
                            {"title", overlay->AchievementTitle(i)},
                            {"percent", overlay->Progress()[size_t(i)]}});
        j["achievements"] = list;
        return j;
    }
    j["screen"] = "leaderboards";
    auto boards = nlohmann::json::array();
    // The index picks the name as well as the rows: 0 is bestTime, 1 is wonGames. Another board
    // would need its own name here.
    for (int b = 0; b < 2; ++b) {
        auto rows = nlohmann::json::array();
        for (const auto& r : overlay->Rows(b))
            rows.push_back(
                {{"rank", r.rank}, {"name", r.name}, {"value", r.value}, {"own", r.own}});
        boards.push_back({{"board", b == 0 ? "bestTime" : "wonGames"}, {"rows", rows}});
    }
    j["boards"] = boards;
    return j;
}

}  // namespace

void RegisterOnlineCommands(Driver& driver) {
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        const online::MyScoreCenter* c = driver.context().scoreCenter;
        if (!c) return;
        auto tables = nlohmann::json::array();
        // Walks the table kinds as integers, both ends included, so they must stay consecutive. A
        // kind numbered after the last one here would not be reported.
        for (int k = online::_MyScoreCenterBestTime; k <= online::_MyScoreCenterCompletion; ++k)
            tables.push_back({{"kind", k},
                              {"loaded", c->GetTotalLoadedScoreCount(k)},
                              {"rank", c->GetMyRankNo(k)},
                              {"score", c->GetMyScore(k)},
                              {"total", c->GetTotalCount(k)}});
        j["scoreCentre"] = {{"userName", c->GetUserName()},
                            {"signedIn", c->IsLoggedIn()},
                            {"server", c->HasServer()},
                            {"bestTime", c->Known().bestTime},
                            {"winCount", c->Known().winCount},
                            {"unreportedBest", c->Known().unreportedBest},
                            {"unreportedCount", c->Known().unreportedCount},
                            {"requests", c->RequestsInFlight()},
                            {"tables", tables}};
    });
    // `playgames`: the Play Games side: signed in, who, where results go, the
    // screen asked for last, the achievement progress sent last, and the
    // screen over the game with what it lists.
    // `playgames leaderboards` / `playgames achievements` press the score
    // scene's Play Games buttons; `playgames back` the screen's Back button.
    driver.Register("playgames", [&driver](const Driver::Args& a) {
        if (a.size() > 1 ||
            (a.size() == 1 && a[0] != "leaderboards" && a[0] != "achievements" && a[0] != "back"))
            return Error("playgames takes at most one of: leaderboards, achievements, back");
        // The word is already known to be one of the three, so below, whatever is not `back` or
        // `leaderboards` is `achievements`.
        if (a.size() == 1) {
            if (a[0] == "back") {
                auto* overlay = driver.engine().Find<online::GamesOverlay>();
                // The overlay object can exist while closed, so finding it is not enough.
                if (!overlay || overlay->status() == online::GamesOverlay::Status::kClosed)
                    return Error("no games screen is open");
                overlay->Close();
            } else {
                auto* scene = driver.engine().Find<online::ScoreSceneController>();
                if (!scene || !scene->bGooglePlayMode)
                    return Error("the score scene is not open in Play Games mode");
                if (a[0] == "leaderboards")
                    scene->onClickGooglePlayGames();
                else
                    scene->onClickGooglePlayGamesAchivements();
            }
            driver.platform.Frame(driver.engine());
            // `ok` says only that the press was made. Whether a screen opened, is loading or
            // failed is read with a plain `playgames`.
            return nlohmann::json{{"ok", true}};
        }
        const GameContext& ctx = driver.context();
        const engine::PlayGamesClient* games = ctx.playGames.get();
        const online::MyScoreCenter* c = ctx.scoreCenter;
        // lastScreenAsked is read from this one client type. The cast gives null for another type
        // as well as for no client, and `screen` is then empty.
        const auto* desktop = dynamic_cast<const online::GamesServiceClient*>(games);
        auto progress = nlohmann::json::array();
        if (c)
            for (const auto& p : c->LastProgressSent())
                progress.push_back({{"achievement", p.index + 1}, {"percent", p.percent}});
        // The keys are the same with or without a client or score centre; what is missing reads as
        // false, an empty string or an empty list. A script can tell a missing client from a
        // signed-out one by `client`.
        return nlohmann::json{
            {"client", games != nullptr},
            {"signedIn", games && games->IsSignedIn()},
            {"playerId", games ? games->PlayerId() : ""},
            {"playerName", games ? games->PlayerName() : ""},
            {"resultsGoThere", c && c->IsScoreSentToGooglePlay()},
            {"screen", desktop ? desktop->lastScreenAsked : ""},
            {"progressSent", progress},
            {"overlay", OverlayState(driver.engine().Find<online::GamesOverlay>())}};
    });
    // `scores`: the score scene as shown.
    driver.Register("scores", [&driver](const Driver::Args& a) {
        if (!a.empty()) return Error("scores takes no arguments");
        const auto* scene = driver.engine().Find<online::ScoreSceneController>();
        if (!scene) return Error("the score scene is not open");
        auto rows = nlohmann::json::array();
        for (int r = 0; r < scene->RowCount(); ++r) {
            const online::CellContent c = scene->Cell(r);
            nlohmann::json row = {
                {"row", c.row},     {"name", c.name},
                {"score", c.score}, {"colour", {c.colour.r, c.colour.g, c.colour.b, c.colour.a}},
                {"own", c.own},     {"verified", c.verified}};
            // A button row replaces the whole object, so it has no name, score or row number. Its
            // place in `rows`, counted from 0, is the number to give to `row`.
            if (c.buttonShown) row = {{"button", true}, {"caption", c.caption}};
            rows.push_back(row);
        }
        return nlohmann::json{{"mode", scene->bGooglePlayMode ? "googlePlay" : "scoreCentre"},
                              {"kind", scene->iTableViewType},
                              {"period", scene->iScoreTimeType},
                              {"kindItem", scene->dropLeaderboardItems[scene->dropLeaderboard]},
                              {"periodItem", scene->dropTimeItems[scene->dropTime]},
                              {"periodInteractive", scene->dropTimeInteractive},
                              {"busy", scene->BusyShown()},
                              {"verifiedOnly", scene->VerifiedOnly()},
                              {"scrollY", scene->ScrollY()},
                              {"rows", rows}};
    });
    // `pick kind N` / `pick period N`: item N (from 0) of a dropdown.
    driver.Register("pick", [&driver](const Driver::Args& a) {
        auto* scene = driver.engine().Find<online::ScoreSceneController>();
        if (!scene) return Error("the score scene is not open");
        // The size is tested first, so a[0] and a[1] are read only when they exist. from_chars
        // leaves n at -1 when it finds no number, and items run from 0 to 2.
        int n = -1;
        if (a.size() != 2 || (a[0] != "kind" && a[0] != "period") ||
            std::from_chars(a[1].data(), a[1].data() + a[1].size(), n).ec != std::errc() || n < 0 ||
            n > 2)
            return Error("pick needs kind or period and an item from 0 to 2");
        if (scene->bGooglePlayMode) return Error("the dropdowns are hidden in Play Games mode");
        if (a[0] == "kind") {
            scene->PickKind(n);
        } else {
            // PickTime is called directly, with no dropdown in between to refuse the choice, so
            // the flag has to be tested here.
            if (!scene->dropTimeInteractive) return Error("the period dropdown is not interactive");
            scene->PickTime(n);
        }
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
    // `row N`: presses row N's button (from 0), the next-page row's.
    driver.Register("row", [&driver](const Driver::Args& a) {
        auto* scene = driver.engine().Find<online::ScoreSceneController>();
        if (!scene) return Error("the score scene is not open");
        int n = -1;
        if (a.size() != 1 ||
            std::from_chars(a[0].data(), a[0].data() + a[0].size(), n).ec != std::errc())
            return Error("row needs a row number from 0");
        // n has no bounds check here: PressRow decides, and its false becomes the error.
        if (!scene->PressRow(n)) return Error("row " + a[0] + " has no button");
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
    // `verified only` / `verified all`: the score scene's switch over the
    // best-time table.
    driver.Register("verified", [&driver](const Driver::Args& a) {
        auto* scene = driver.engine().Find<online::ScoreSceneController>();
        if (!scene) return Error("the score scene is not open");
        if (a.size() != 1 || (a[0] != "only" && a[0] != "all"))
            return Error("verified takes only or all");
        scene->SetVerifiedOnly(a[0] == "only");
        driver.platform.Frame(driver.engine());
        // Reads the switch back from the scene after the frame instead of repeating the argument,
        // so the answer shows what took effect.
        return nlohmann::json{{"ok", true}, {"verifiedOnly", scene->VerifiedOnly()}};
    });
    // `settle [SECONDS]`: frames, in real time, until no web request is on
    // its way (10 s at most): the server answers in real time, while the
    // other commands run the simulated clock as fast as they can.
    driver.Register("settle", [&driver](const Driver::Args& a) {
        // Stays at 10 unless an argument is given; ToSeconds then overwrites it with a value of up
        // to 600.
        double limit = 10;
        if (a.size() > 1 || (a.size() == 1 && !ToSeconds(a[0], &limit)))
            return Error("settle takes at most one number of seconds (0 to 600)");
        // The steady clock does not jump when the system time is set. Seconds become whole
        // milliseconds, so 0.25 gives 250 and anything finer is cut off.
        const auto giveUp = std::chrono::steady_clock::now() +
                            std::chrono::milliseconds(static_cast<long>(limit * 1000));
        engine::HttpClient* http = driver.engine().http;
        int frames = 0;
        // The test comes last, so at least one frame runs even with a limit of 0, and a request
        // started in that frame is seen by Busy. Without an HTTP client the loop ends after that
        // one frame.
        do {
            driver.platform.Frame(driver.engine());
            ++frames;
            if (!http || !http->Busy()) break;
            // Leaves real time for the answer to arrive, instead of spinning through simulated
            // frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < giveUp);
        // Asked again because the loop can also end by running out of time. That is not an error:
        // the answer is still `ok`, with `idle` false, so a script that depends on the server's
        // answer must check `idle`.
        const bool idle = !http || !http->Busy();
        return nlohmann::json{{"ok", true}, {"idle", idle}, {"frames", frames}};
    });
}

}  // namespace pellumo
