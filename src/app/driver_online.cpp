// Driver commands and state of the score centre and its scene.
#include <charconv>
#include <chrono>
#include <thread>

#include "app/driver.h"
#include "online/my_score_center.h"

namespace pellumo {
namespace {

nlohmann::json Error(const std::string& why) {
    return {{"error", why}};
}

bool ToSeconds(const std::string& s, double* v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
    return ec == std::errc() && end == s.data() + s.size() && *v >= 0 && *v <= 600;
}

}  // namespace

void RegisterOnlineCommands(Driver& driver) {
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        const online::MyScoreCenter* c = driver.context().scoreCenter;
        if (!c) return;
        auto tables = nlohmann::json::array();
        for (int k = online::_MyScoreCenterBestTime; k <= online::_MyScoreCenterCompletion; ++k)
            tables.push_back({{"kind", k},
                              {"loaded", c->GetTotalLoadedScoreCount(k)},
                              {"rank", c->GetMyRankNo(k)},
                              {"score", c->GetMyScore(k)},
                              {"total", c->iTotalScoreCount[k]}});
        j["scoreCentre"] = {{"userName", c->GetUserName()},
                            {"signedIn", c->IsLoggedIn()},
                            {"server", c->HasServer()},
                            {"bestTime", c->iBestTimePast},
                            {"winCount", c->iWinCountPast},
                            {"unreportedBest", c->iUnreportedBestScore},
                            {"unreportedCount", c->iUnreportedCompletion},
                            {"requests", c->RequestsInFlight()},
                            {"tables", tables}};
    });
    // `settle [SECONDS]`: frames, in real time, until no web request is on
    // its way (10 s at most): the server answers in real time, while the
    // other commands run the simulated clock as fast as they can.
    driver.Register("settle", [&driver](const Driver::Args& a) {
        double limit = 10;
        if (a.size() > 1 || (a.size() == 1 && !ToSeconds(a[0], &limit)))
            return Error("settle takes at most one number of seconds (0 to 600)");
        const auto giveUp = std::chrono::steady_clock::now() +
                            std::chrono::milliseconds(static_cast<long>(limit * 1000));
        engine::HttpClient* http = driver.engine().http;
        int frames = 0;
        do {
            driver.platform.Frame(driver.engine());
            ++frames;
            if (!http || !http->Busy()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < giveUp);
        const bool idle = !http || !http->Busy();
        return nlohmann::json{{"ok", true}, {"idle", idle}, {"frames", frames}};
    });
}

}  // namespace pellumo
