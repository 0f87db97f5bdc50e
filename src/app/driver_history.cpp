// SPDX-License-Identifier: Apache-2.0
// The history of finished games in the driver: fill it with made-up games
// (for looking at the statistics screen with many), read its figures, and
// press the statistics screen's buttons.
#include <cmath>
#include <random>

#include "app/driver.h"
#include "common/command_line.h"
#include "session/mydeze.h"
#include "storage/game_history.h"
#include "ui/statistics_scene.h"

namespace pellumo {
namespace {

nlohmann::json Error(const std::string& why) {
    return nlohmann::json{{"error", why}};
}

nlohmann::json Optional(const std::optional<std::int32_t>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

// `count` games, one every three hours up to now, getting a little faster.
std::vector<GameHistoryEntry> MadeUpGames(int count, std::uint64_t seed, std::int64_t now) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> spread(0, 25);
    std::vector<GameHistoryEntry> out;
    for (int i = 0; i < count; ++i) {
        GameHistoryEntry e;
        e.id = "made-" + std::to_string(seed) + "-" + std::to_string(i);
        e.finishedAt = now - static_cast<std::int64_t>(count - i) * 3 * 3600;
        e.won = random() % 5 != 0;
        const double trend = 200 - 60.0 * i / std::max(1, count - 1);
        e.timeMs = static_cast<std::int32_t>(std::max(45.0, trend + spread(random)) * 1000);
        e.completion = e.won ? 10000 : static_cast<std::int32_t>(random() % 9000 + 500);
        e.hints = static_cast<std::int32_t>(random() % 4);
        e.undos = static_cast<std::int32_t>(random() % 3);
        e.kind = random() % 6 == 0 ? GameKind::Challenge : GameKind::Normal;
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace

void RegisterHistoryCommands(Driver& driver) {
    // `history`: how many games it holds and how many wait to go up;
    // `history fill N [SEED]`: made-up games join it.
    driver.Register("history", [&driver](const Driver::Args& a) {
        MyDeze* g = driver.game();
        if (!g) return Error("there is no game");
        if (!a.empty()) {
            if (a[0] != "fill" || a.size() < 2 || a.size() > 3)
                return Error("history takes nothing, or fill N [SEED]");
            const auto count = common::ParseNumber<int>(a[1], 1, 10000);
            const auto seed = a.size() == 3 ? common::ParseNumber<std::uint64_t>(a[2])
                                            : std::optional<std::uint64_t>(1);
            if (!count || !seed) return Error("history fill needs N from 1 to 10000 and a SEED");
            const auto now = static_cast<std::int64_t>(driver.engine().WallTime());
            if (!g->history().Merge(MadeUpGames(*count, *seed, now)))
                return Error("the history could not be written");
        }
        g->history().Load();
        return nlohmann::json{{"games", g->history().entries().size()},
                              {"notUploaded", g->history().NotUploaded().size()}};
    });
    // `statistics`: the open statistics screen's figures;
    // `statistics period N` (0 all, 1 this month, 2 this week), `statistics export`,
    // `statistics share`: its buttons.
    driver.Register("statistics", [&driver](const Driver::Args& a) {
        auto* s = driver.engine().Find<StatisticsSceneController>();
        if (!s || !s->started) return Error("the statistics scene is not open");
        nlohmann::json out{{"ok", true}};
        if (a.size() == 2 && a[0] == "period") {
            const auto period = common::ParseNumber<int>(a[1], 0, 2);
            if (!period) return Error("statistics period needs 0, 1 or 2");
            s->PickPeriod(*period);
        } else if (a.size() == 2 && a[0] == "scroll") {
            const auto fraction = common::ParseNumber<float>(a[1], 0.f, 1.f);
            if (!fraction) return Error("statistics scroll needs a fraction from 0 to 1");
            s->ScrollTo(*fraction);
            driver.platform.Frame(driver.engine());
        } else if (a.size() == 1 && a[0] == "export") {
            out["notice"] = s->Export();
        } else if (a.size() == 1 && a[0] == "share") {
            s->Share();
        } else if (!a.empty()) {
            return Error("statistics takes nothing, period N, scroll FRACTION, export or share");
        }
        driver.platform.Frame(driver.engine());
        const HistoryFigures& f = s->Statistics().figures;
        out["period"] = s->Period();
        out["played"] = f.played;
        out["won"] = f.won;
        out["endedEarly"] = f.endedEarly;
        out["winRate"] = f.winRate;
        out["bestMs"] = Optional(f.bestMs);
        out["medianMs"] = Optional(f.medianMs);
        out["meanMs"] = Optional(f.meanMs);
        out["currentStreak"] = f.currentStreak;
        out["longestStreak"] = f.longestStreak;
        out["recentTimes"] = s->Statistics().charts.recentTimes.size();
        out["standing"] = s->StandingText();
        out["timesChartInView"] = s->TimesChartInView();
        return out;
    });
}

}  // namespace pellumo
