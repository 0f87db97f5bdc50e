// SPDX-License-Identifier: Apache-2.0
// `MyScoreCenter`: the game's client of our score server. It keeps the
// player's best time and win count as last known, holds back results the
// server has not accepted yet (in the preferences too, so they survive a
// restart), reports finished games and their deals, fetches leaderboard
// pages and challenge deals, and says who the player is.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/backoff.h"
#include "engine/behaviour.h"
#include "engine/http.h"
#include "online/play_games_rules.h"
#include "online/score_center_listener.h"
#include "online/score_protocol.h"
#include "services/online_seams.h"

namespace pellumo {
namespace engine {
class PlayGamesClient;
}
class MainCameraController;
namespace ui {
class ActivityIndicator;
}
}  // namespace pellumo

namespace pellumo::online {

// Where the server is and the key it shares with us; an empty address means
// no server: nothing is sent and results wait.
struct ScoreCenterConfig {
    std::string serverUrl;
    std::string privateKey;  // pellumo.conf's score_key; never sent, never logged
    std::string productName = "Pellumo";
    std::string appName = "Pellumo";
};

// Preference keys of the results the server has not accepted yet.
inline constexpr const char* kUnreportedBestKey = "iUnreportedBestScore";
inline constexpr const char* kUnreportedCountKey = "iUnreportedCompletion";

class MyScoreCenter : public engine::Behaviour, public services::OnlineSeams {
  public:
    MyScoreCenter(ScoreCenterConfig config, MainCameraController* shell);
    ~MyScoreCenter() override;
    void Start() override;

    // Preference keys of the best time and the won games as last known.
    const std::string strLeaderboardScore = "grp.pavo3d.leaderboard.totalscore";
    const std::string strLeaderboardWinCount = "grp.pavo3d.leaderboard.wincount";

    // The player's standing as last known, and the results held back.
    struct Standing {
        int64_t bestTime = 0, winCount = 0;               // `iBestTimePast`, `iWinCountPast`
        int64_t unreportedBest = 0, unreportedCount = 0;  // `iUnreportedBestScore`, `…Completion`
    };
    Standing Known() const {
        return {iBestTimePast, iWinCountPast, iUnreportedBestScore, iUnreportedCompletion};
    }
    // Takes this standing as last known, as a restart reads it back.
    void KnowStanding(int64_t bestTime, int64_t winCount) {
        iBestTimePast = bestTime;
        iWinCountPast = winCount;
    }
    // Holds these results back (in the preferences too), as a run that could
    // not send them leaves them.
    void HoldBackResults(int64_t best, int64_t count) { SetUnreported(best, count); }

    // The score scene's busy indicator while the scene exists; it forgets
    // its own when it goes.
    void UseBusyIndicator(ui::ActivityIndicator* indicator) { myActivityIndicator = indicator; }
    void ForgetBusyIndicator(const ui::ActivityIndicator* indicator) {
        if (myActivityIndicator == indicator) myActivityIndicator = nullptr;
    }

    // --- who hears from it ---------------------------------------------------------
    // The game's listener (it outlives the client); null: nobody.
    void SetListener(ScoreCenterListener* listener) { listener_ = listener; }

    // --- who the player is ---------------------------------------------------------
    std::string GetUserName() const override;
    bool IsLoggedInAsRegisteredName() const;
    bool IsLoggedInToBrioCenter() const;
    bool IsLoggedInToGooglePlay() const;
    bool IsLoggedIn() const;
    void Logout();
    bool IsScoreSentToGooglePlay() const override;
    void StartupGooglePlayServiceDo() override;

    // --- results ----------------------------------------------------------------------
    int32_t GetTotalWinCountToReport() const override;
    int32_t GetBestScorePast() const override;
    bool HaveUnreportedScore() const;
    void LoadOfflineBestScores();
    void LoadOnlineBestScores();
    void LoadOnlineBestScoreForBrioCenter();
    void ReportScore(int64_t score);
    // `standing` hears where the time stands among the deal's players, when
    // the server says.
    void ReportGame(const std::string& strGame, int32_t iScore,
                    std::function<void(const DealStandingReply&)> standing = {});
    void CheckUserLogin() override;
    void StartOnlineLogins() override;
    void RecordAndReportScoreLevelForOnlineForVanta(int64_t best, int64_t count);

    // --- tables ---------------------------------------------------------------------------
    void LoadTopScoresWithMyOwnRankScore(int iTableType, int iTimeType, bool bResetTable,
                                         bool bGetUserRankOnly);
    void UpdateThisUserRankAndScoreOfType(int iType);
    void LoadGameFromScoreCenter(int iTableType,
                                 std::function<void(const std::string&, int32_t)> actionGameScore);
    int32_t GetTotalLoadedScoreCount(int k) const;
    // The rows of table k loaded so far, and the count of its entries on the server.
    const std::vector<std::string>& LoadedRows(int k) const;
    int32_t GetTotalCount(int k) const;
    int32_t GetMyRankNo(int k) const;
    int32_t GetMyScore(int k) const;
    bool HaveExtraRowToDisplayUserScore(int k) const;
    bool CanDownLoadedMoreData(int k) const;
    void ResetRankScore(int k);
    std::string GetVantaTable(int kind) const;
    static std::string Md5Sum(const std::string& strToEncrypt);
    static bool IsWWWResultGood(const engine::HttpResponse& request);
    static int32_t GetEmojiMedalIndex(int32_t iScore);

    // --- Play Games (my_score_center_play_games.cpp) ---------------------------------
    // Puts `client` behind the Play Games half; null: signed out there, and
    // nothing is reported, loaded or shown there.
    void SetPlayGamesClient(engine::PlayGamesClient* client, PlayGamesIds ids);
    bool HasPlayGames() const { return playGames_ != nullptr; }
    // `then` runs once the sign-in has answered, either way.
    void SignInToGooglePlay(std::function<void()> then = {}, bool quiet = false);
    void LoadOnlineBestScoresForGoogle();
    void ReportToLeaderBoardForGooglePlay(int32_t score);
    void RecordAndReportScoreLevelForOnlineForGooolePlay(int64_t best, int64_t count);
    void ShowGoogleLeaderboard(int index0);
    // The last progress reports sent, for the driver.
    const std::vector<AchievementProgress>& LastProgressSent() const { return lastProgressSent; }

    // --- for the driver and tests ------------------------------------------------------------
    bool HasServer() const { return !config_.serverUrl.empty(); }
    int RequestsInFlight() const { return inFlight_; }
    int PageFetchesInFlight() const { return pagesInFlight_; }
    // Rows taken from one page at most, and kept per table at most: a server
    // that sends far more cannot make the game hold unbounded memory.
    static constexpr size_t kMaxRowsPerPage = 10000;
    static constexpr size_t kMaxRowsPerTable = 100000;

    // Whether the best-time pages list only the times the server replayed
    // (the score scene's switch); the next page asked for follows it.
    void SetVerifiedOnly(bool only) { verifiedOnly_ = only; }
    bool VerifiedOnly() const { return verifiedOnly_; }

    // The move record of `player`'s fastest replayed time, for watching;
    // `done` gets its bytes, or nothing when none came.
    void FetchRecord(const std::string& player,
                     std::function<void(std::optional<std::string>)> done);
    // The move record of the finished game that took `score`, sent with that
    // time (and only that one) as the submission's last key.
    void KeepMoveRecord(int64_t score, std::string encoded) {
        recordScore_ = score;
        recordText_ = std::move(encoded);
    }

  private:
    // Sends a GET to `address` + `query`; false (and nothing sent) without a
    // server or an HTTP client.
    bool Send(const std::string& address, const std::string& query,
              std::function<void(const engine::HttpResponse&)> done,
              size_t replyLimit = engine::kDefaultReplyLimit);
    void SendAddScore(int kind, int64_t score);
    // False (and `done` never run) when nothing could be sent.
    bool GetScore(int kind, int period, std::function<void(int32_t)> done);
    // After the sign-in the game made by itself at the start answered: a
    // failed one is tried again later, silently, after a growing wait; one
    // that succeeds then sends what is held back.
    void SignInAtStartAnswered();
    // The best time and win count, asked by the game itself wherever they
    // go: false when a pair is on its way already; otherwise a pair is now.
    bool BeginBestScores();
    // One of the pair answered: once both have, a failed one asks the pair
    // again later, after a wait that grows with each failure.
    void BestScoreAnswered(bool good);
    void TakePage(int kind, bool rankOnly, unsigned generation, const engine::HttpResponse& r);
    void SetUnreported(int64_t best, int64_t count);
    // Adds a finished game to the results held back; true when the player is
    // logged in somewhere to send them, else the sign-in notice is shown,
    // naming Play Games when the results were for it.
    bool HoldBack(int64_t score, bool forPlayGames);
    void ShowBusy(bool shown);
    void Message(const std::string& key);
    engine::Preferences* Prefs() const;
    Signer SignerFor(int kind) const;

    // --- configuration --------------------------------------------------------
    std::string _Vanta_GetTopScoresURL, _Vanta_AddScoreURL, _Vanta_AddGameURL, _Vanta_GetScoreURL,
        _Vanta_GetGameURL, _Vanta_GetRecordURL;
    std::string _Vanta_privateKey;
    const std::string _Vanta_succeeded{kSucceeded};
    std::vector<std::string> strTime;

    // --- per table, by kind 0 to 2 (0 unused) ------------------------------------
    std::array<int32_t, 3> iMyOwnRankOnLeaderboard{};
    std::array<int32_t, 3> iMyOwnScoreOnLeaderboard{};
    std::array<int32_t, 3> iTotalScoreCount{};
    std::array<std::vector<std::string>, 3> listVantaLoadedLeaderboardScores;

    // --- results ------------------------------------------------------------------
    int64_t iUnreportedBestScore = 0;
    int64_t iUnreportedCompletion = 0;
    int64_t iBestTimePast = 0;
    int64_t iWinCountPast = 0;
    mutable std::string userName;
    bool bShownWelcomeMessage = false;
    // The scene's busy indicator while it exists.
    ui::ActivityIndicator* myActivityIndicator = nullptr;

    std::vector<AchievementProgress> lastProgressSent;

    ScoreCenterConfig config_;
    MainCameraController* shell_;
    ScoreCenterListener* listener_ = nullptr;
    int inFlight_ = 0;
    int pagesInFlight_ = 0;
    int readyAnswers_ = 0;
    engine::PlayGamesClient* playGames_ = nullptr;
    PlayGamesIds playGamesIds_;
    StandingAnswers googleStanding_;
    std::array<unsigned, 3> generation_{};  // resets of each table so far
    bool verifiedOnly_ = false;
    int64_t recordScore_ = 0;
    std::string recordText_;
    // The best time and win count asked for by the game itself: answers
    // still on their way, whether one failed, and when to ask again.
    int bestScoresWaiting_ = 0;
    bool bestScoresFailed_ = false;
    engine::RetryBackoff bestScoresBackoff_;
    uint64_t bestScoresRetry_ = 0;  // the scheduled step, 0 for none
    // The same for the sign-in to Play Games at the start.
    bool signingIn_ = false;
    engine::RetryBackoff signInBackoff_;
    uint64_t signInRetry_ = 0;
};

// The seams of the game context, answered by the client: the context owns
// this, the engine owns the client, and the client outlives every caller.
class ScoreCenterSeams final : public services::OnlineSeams {
  public:
    explicit ScoreCenterSeams(MyScoreCenter& centre) : c_(centre) {}
    bool IsScoreSentToGooglePlay() const override { return c_.IsScoreSentToGooglePlay(); }
    void StartupGooglePlayServiceDo() override { c_.StartupGooglePlayServiceDo(); }
    void CheckUserLogin() override { c_.CheckUserLogin(); }
    void StartOnlineLogins() override { c_.StartOnlineLogins(); }
    int32_t GetTotalWinCountToReport() const override { return c_.GetTotalWinCountToReport(); }
    int32_t GetBestScorePast() const override { return c_.GetBestScorePast(); }
    std::string GetUserName() const override { return c_.GetUserName(); }

  private:
    MyScoreCenter& c_;
};

}  // namespace pellumo::online
