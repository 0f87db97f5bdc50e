// SPDX-License-Identifier: Apache-2.0
#include "online/my_score_center.h"

#include <algorithm>

#include "common/md5.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/play_games.h"
#include "engine/settings.h"
#include "online/play_games_rules.h"
#include "ui/busy_indicator.h"
#include "ui/guest_name.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo::online {
namespace {

// These two settings hold the last known best time and win count. LoadOfflineBestScores reads
// them, and each accepted answer or submission writes them back, so the game has figures to show
// before or without a server.
constexpr int kBestTimeSetting = _iSwitch_iBestTimePas;
constexpr int kWinCountSetting = _iSwitch_iCompletion;
// A reply body goes to the log as the protocol asks, but a page of ten
// thousand rows would bury everything else there.
constexpr size_t kLoggedReplyChars = 2000;

void LogReply(const engine::Logger& log, const std::string& body) {
    if (body.size() <= kLoggedReplyChars) {
        log.Info("Get score " + body);
    } else {
        log.Info("Get score " + body.substr(0, kLoggedReplyChars) + "... (" +
                 std::to_string(body.size()) + " characters)");
    }
}

// Names are UTF-8: one Chinese character is one character.
size_t CharacterCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// The addresses are built once from `config_`, not from the parameter, which has already been
// moved from by the time the body runs. With an empty server address they hold bare paths, and
// Send refuses to use them.
MyScoreCenter::MyScoreCenter(ScoreCenterConfig config, MainCameraController* shell)
    : config_(std::move(config)), shell_(shell) {
    const std::string& base = config_.serverUrl;
    _Vanta_GetTopScoresURL = base + std::string(kTopScoresPath);
    _Vanta_AddScoreURL = base + std::string(kAddScorePath);
    _Vanta_AddGameURL = base + std::string(kAddGamePath);
    _Vanta_GetScoreURL = base + std::string(kGetScorePath);
    _Vanta_GetGameURL = base + std::string(kGetGamePath);
    _Vanta_GetRecordURL = base + std::string(kGetRecordPath);
    _Vanta_privateKey = config_.privateKey;
}

// The scene's indicator hides itself when the scene goes.
MyScoreCenter::~MyScoreCenter() = default;

engine::Preferences* MyScoreCenter::Prefs() const {
    return engine() ? E().preferences : nullptr;
}

// The order matters: held results and the stored figures are read first, then the server is asked,
// so that its later answers replace the stored figures and not the other way round.
void MyScoreCenter::Start() {
    strTime.assign(std::begin(kTimeWords), std::end(kTimeWords));
    userName = Prefs() ? Prefs()->GetString(kPrefUserName, "") : std::string();
    // Results won while no server took them wait in the preferences, so a
    // game closed before it could report them still sends them.
    if (auto* p = Prefs()) {
        // A negative stored value counts as nothing held back, since zero is what marks "none"
        // everywhere in this class.
        iUnreportedBestScore = std::max(0, p->GetInt(kUnreportedBestKey, 0));
        iUnreportedCompletion = std::max(0, p->GetInt(kUnreportedCountKey, 0));
    }
    LoadOfflineBestScores();
    LoadOnlineBestScores();
}

// ------------------------------------------------------------ who the player is

std::string MyScoreCenter::GetUserName() const {
    userName = Prefs() ? Prefs()->GetString(kPrefUserName, "") : std::string();
    if (CharacterCount(userName) > 1) return userName;
    // The shell hands out the stored guest name, or starts asking for one.
    std::string guest = shell_ ? shell_->GetGuestUserName()
                               : (Prefs() ? Prefs()->GetString(kPrefGuestUserName, "") : "");
    if (ui::LooksLikeGuestName(guest)) return guest;
    return "-";
}

bool MyScoreCenter::IsLoggedInAsRegisteredName() const {
    return Prefs() && CharacterCount(Prefs()->GetString(kPrefUserName, "")) > 1;
}

// A guest name is enough here, unlike in IsLoggedInAsRegisteredName, which looks at the stored
// user name alone.
bool MyScoreCenter::IsLoggedInToBrioCenter() const {
    return CharacterCount(GetUserName()) > 1;
}

bool MyScoreCenter::IsLoggedInToGooglePlay() const {
    return playGames_ && playGames_->IsSignedIn();
}

// Play Games is tested first, so when results go there GetUserName is not called and the shell is
// not made to ask for a guest name.
bool MyScoreCenter::IsLoggedIn() const {
    return IsScoreSentToGooglePlay() || IsLoggedInToBrioCenter();
}

// Clears the registered name only. Held results and the known standing stay, and GetUserName falls
// back to the guest name.
void MyScoreCenter::Logout() {
    if (auto* p = Prefs()) p->SetString(kPrefUserName, "");
    userName.clear();
}

bool MyScoreCenter::IsScoreSentToGooglePlay() const {
    return ResultsGoToPlayGames(engine::Settings(Prefs()), IsLoggedInToGooglePlay());
}

void MyScoreCenter::StartupGooglePlayServiceDo() {
    if (playGames_)
        SignInToGooglePlay();
    else
        log().Info("Authentication failed");
}

// ------------------------------------------------------------------- results

int32_t MyScoreCenter::GetTotalWinCountToReport() const {
    return ClampToInt32(iWinCountPast + iUnreportedCompletion);
}

int32_t MyScoreCenter::GetBestScorePast() const {
    return ClampToInt32(iBestTimePast);
}

bool MyScoreCenter::HaveUnreportedScore() const {
    return iUnreportedBestScore > 0 || iUnreportedCompletion > 0;
}

// The one place that changes the held results after Start, keeping memory and preferences in step.
// Zero means nothing is held, and negative input becomes zero. The preferences take 32-bit values,
// hence the clamping on the way out.
void MyScoreCenter::SetUnreported(int64_t best, int64_t count) {
    iUnreportedBestScore = std::max<int64_t>(0, best);
    iUnreportedCompletion = std::max<int64_t>(0, count);
    if (auto* p = Prefs()) {
        p->SetInt(kUnreportedBestKey, ClampToInt32(iUnreportedBestScore));
        p->SetInt(kUnreportedCountKey, ClampToInt32(iUnreportedCompletion));
    }
}

void MyScoreCenter::LoadOfflineBestScores() {
    iBestTimePast = std::max(0, engine::Settings(Prefs()).GetSwitchValue(kBestTimeSetting, 0));
    iWinCountPast = std::max(0, engine::Settings(Prefs()).GetSwitchValue(kWinCountSetting, 0));
}

void MyScoreCenter::LoadOnlineBestScores() {
    if (IsScoreSentToGooglePlay()) {
        if (playGames_) LoadOnlineBestScoresForGoogle();
        return;
    }
    LoadOnlineBestScoreForBrioCenter();
}

// Asks for the win count and the best time as a pair. Each good answer replaces the known figure
// and its setting; a negative value means the request failed and leaves both as they were.
void MyScoreCenter::LoadOnlineBestScoreForBrioCenter() {
    // Without a name the server would answer for "-", nobody's scores, and
    // those would replace the player's own known ones.
    if (!HasServer() || !IsLoggedInToBrioCenter() || !BeginBestScores()) return;
    readyAnswers_ = 0;
    auto ready = [this] {
        // The shell hears of it once, when the second good answer arrives. If either request
        // fails, the count stops at one and the notice waits for a complete pair.
        if (++readyAnswers_ == 2 && shell_) shell_->ShowScoreCenterIsReady(false);
    };
    const bool countSent =
        GetScore(_MyScoreCenterCompletion, _iScore_AllTime, [this, ready](int32_t v) {
            if (v >= 0) {
                iWinCountPast = v;
                engine::Settings(Prefs()).SetSwitchValue(kWinCountSetting, v);
                ready();
            }
            BestScoreAnswered(v >= 0);
        });
    const bool bestSent =
        GetScore(_MyScoreCenterBestTime, _iScore_AllTime, [this, ready](int32_t v) {
            if (v >= 0) {
                iBestTimePast = v;
                engine::Settings(Prefs()).SetSwitchValue(kBestTimeSetting, v);
                ready();
            }
            BestScoreAnswered(v >= 0);
        });
    // A request that was not sent never runs its callback, so it is taken off the awaited answers
    // here. With neither sent the count goes from 2 back to 0, and the next call may try again.
    bestScoresWaiting_ -= !countSent + !bestSent;
}

bool MyScoreCenter::BeginBestScores() {
    // One pair on its way at most; asking now replaces a retry that waits.
    if (bestScoresWaiting_ > 0) return false;
    // The handle is zeroed as the step is cancelled, so that a stale one is never cancelled twice.
    if (bestScoresRetry_) E().scheduler.CancelStep(std::exchange(bestScoresRetry_, 0));
    bestScoresFailed_ = false;
    bestScoresWaiting_ = 2;
    return true;
}

// Failure is sticky across the pair: if the count fails and the best time succeeds, the second
// answer still schedules a retry, and that retry asks for both again.
void MyScoreCenter::BestScoreAnswered(bool good) {
    bestScoresFailed_ = bestScoresFailed_ || !good;
    if (--bestScoresWaiting_ > 0) return;
    if (!bestScoresFailed_) {
        bestScoresBackoff_.Succeeded();
        return;
    }
    const double now = E().Time();
    bestScoresBackoff_.Failed(now, E().random);
    // NotBefore is a point in time while the scheduler takes a delay, hence the subtraction of
    // `now`.
    bestScoresRetry_ = E().scheduler.After(this, bestScoresBackoff_.NotBefore() - now, [this] {
        bestScoresRetry_ = 0;
        // Results held back are newer than what the server knows: their
        // submission asks what it needs, and an older answer arriving after
        // it must not undo it.
        if (!HaveUnreportedScore()) LoadOnlineBestScores();
    });
}

// Best times are better when lower, and 0 stands for none yet. With 90 held and 2 wins counted, a
// score of 75 leaves 75 and 3; a score of 120 leaves 90 and 3. The result is stored before the
// login is checked, so a player who is not signed in loses nothing.
bool MyScoreCenter::HoldBack(int64_t score, bool forPlayGames) {
    int64_t best = iUnreportedBestScore;
    if (best == 0 || score < best) best = score;
    SetUnreported(best, iUnreportedCompletion + 1);
    if (IsLoggedIn()) return true;
    if (listener_) listener_->ShowLoginNotice(true, forPlayGames);
    return false;
}

void MyScoreCenter::ReportScore(int64_t score) {
    if (!HoldBack(score, false)) return;
    // Sends everything held so far, not just this score, so results from earlier failed
    // submissions go along with it.
    RecordAndReportScoreLevelForOnlineForVanta(iUnreportedBestScore, iUnreportedCompletion);
}

// The best time is sent as it is, but the win count needs two steps, because the server keeps a
// total: the current total is fetched first and the held wins are added to it.
void MyScoreCenter::RecordAndReportScoreLevelForOnlineForVanta(int64_t best, int64_t count) {
    if (best > 0) {
        // Only a faster time replaces the known one. With 95 known and 120 held, 95 stays known
        // and goes to the preferences, while 120 is still submitted so that the held result can be
        // settled.
        if (iBestTimePast == 0 || best < iBestTimePast) {
            iBestTimePast = best;
            engine::Settings(Prefs()).SetSwitchValue(kBestTimeSetting, ClampToInt32(best));
        }
        if (auto* p = Prefs()) p->SetInt(strLeaderboardScore, ClampToInt32(iBestTimePast));
        SendAddScore(_MyScoreCenterBestTime, best);
    }
    if (count > 0) {
        if (auto* p = Prefs())
            p->SetInt(strLeaderboardWinCount, ClampToInt32(iWinCountPast + count));
        GetScore(_MyScoreCenterCompletion, _iScore_AllTime, [this, count](int32_t v) {
            if (v < 0) return;  // the count stays unreported
            // With 3 wins held and 40 on the server, 43 is submitted.
            iWinCountPast = count + v;
            SendAddScore(_MyScoreCenterCompletion, iWinCountPast);
        });
    }
}

void MyScoreCenter::SendAddScore(int kind, int64_t score) {
    const Signer s = SignerFor(kind);
    // What this submission settles, taken now: results counted while it is
    // on its way stay unreported.
    const int64_t settlesBest = iUnreportedBestScore;
    const int64_t settlesCount = iUnreportedCompletion;
    std::string query = AddScoreQuery(s, TableOrder(kind), score, kind);
    // The move record goes along only when the submitted time is the one it was kept for; an older
    // held time is sent without it.
    if (kind == _MyScoreCenterBestTime && score == recordScore_ && !recordText_.empty())
        query += "&record=" + recordText_;
    Send(_Vanta_AddScoreURL, query,
         [this, kind, score, settlesBest, settlesCount](const engine::HttpResponse& r) {
             // On failure the held results are left untouched, so CheckUserLogin or the next
             // ReportScore can send them again.
             if (!IsWWWResultGood(r)) {
                 Message("Submission has failed.");
                 return;
             }
             if (kind == _MyScoreCenterCompletion) {
                 iWinCountPast = score;
                 engine::Settings(Prefs()).SetSwitchValue(kWinCountSetting, ClampToInt32(score));
                 SetUnreported(iUnreportedBestScore, iUnreportedCompletion - settlesCount);
             } else if (iUnreportedBestScore == settlesBest) {
                 SetUnreported(0, iUnreportedCompletion);
             }
             // Best time and win count are submitted separately; the shell is told only once
             // neither has anything left to report.
             if (!HaveUnreportedScore() && shell_) shell_->ShowScoreSubmitted();
         });
}

// Unlike ReportScore, this holds nothing back: a game that cannot be sent, or whose submission
// fails, is not tried again from here. `standing` runs only for a good reply that
// ParseDealStanding can read.
void MyScoreCenter::ReportGame(const std::string& strGame, int32_t iScore,
                               std::function<void(const DealStandingReply&)> standing) {
    Signer s = SignerFor(_MyScoreCenterGame);
    Send(_Vanta_AddGameURL, AddGameQuery(s, iScore, strGame),
         [this, standing = std::move(standing)](const engine::HttpResponse& r) {
             if (!IsWWWResultGood(r)) {
                 Message("Submission has failed.");
                 return;
             }
             if (const auto said = ParseDealStanding(r.text); said && standing) standing(*said);
         });
}

// Greets the player once in the life of this object, then sends what is held back. It may be
// called repeatedly: without a login or held results it sends nothing.
void MyScoreCenter::CheckUserLogin() {
    if (!IsLoggedIn()) return;
    if (!bShownWelcomeMessage) {
        bShownWelcomeMessage = true;
        if (shell_) shell_->ShowWelcomeMessage(GetUserName());
    }
    if (!HaveUnreportedScore()) return;
    // Held results go where a finished game would go now.
    if (IsScoreSentToGooglePlay())
        RecordAndReportScoreLevelForOnlineForGooolePlay(iUnreportedBestScore,
                                                        iUnreportedCompletion);
    else
        RecordAndReportScoreLevelForOnlineForVanta(iUnreportedBestScore, iUnreportedCompletion);
}

void MyScoreCenter::StartOnlineLogins() {
    // Nobody is signed in to Play Games this early, so whether results go
    // there is asked of the player's choice and an earlier sign-in. The
    // score centre's check waits for the sign-in's answer, so that held
    // results go where the player sends them.
    if (playGames_ &&
        SignInToPlayGamesAtStart(engine::Settings(Prefs()), playGames_->HasSignedInBefore())) {
        SignInToGooglePlay([this] {
            CheckUserLogin();
            SignInAtStartAnswered();
        });
        return;
    }
    CheckUserLogin();
}

// Keeps the retry loop going: a failed sign-in schedules another, whose answer comes back here,
// and the wait is taken from `signInBackoff_` each time. Success resets the backoff and ends the
// loop.
void MyScoreCenter::SignInAtStartAnswered() {
    if (!playGames_) return;
    if (playGames_->IsSignedIn()) {
        signInBackoff_.Succeeded();
        return;
    }
    const double now = E().Time();
    signInBackoff_.Failed(now, E().random);
    // At most one retry is pending, so an earlier one is dropped before its handle is overwritten.
    if (signInRetry_) E().scheduler.CancelStep(signInRetry_);
    signInRetry_ = E().scheduler.After(this, signInBackoff_.NotBefore() - now, [this] {
        signInRetry_ = 0;
        // A sign-in of the player's own on its way, or one that worked,
        // takes the place of this one.
        if (signingIn_ || !playGames_ || playGames_->IsSignedIn()) return;
        SignInToGooglePlay(
            [this] {
                // Held results were already checked after the first attempt, so they are looked at
                // again only if this attempt has signed the player in.
                if (playGames_ && playGames_->IsSignedIn()) CheckUserLogin();
                SignInAtStartAnswered();
            },
            true);
    });
}

// -------------------------------------------------------------------- tables

bool MyScoreCenter::GetScore(int kind, int period, std::function<void(int32_t)> done) {
    return Send(_Vanta_GetScoreURL, GetScoreQuery(GetVantaTable(kind), GetUserName(), period),
                [done = std::move(done)](const engine::HttpResponse& r) {
                    done(GetScoreValue(IsWWWResultGood(r), r.text));
                });
}

// Fetches the next page, starting after the rows already loaded: with 200 rows held, `from` is
// 200. A reset empties the table first, so the fetch starts at 0. Kinds outside the two tables are
// ignored, which also keeps the array indexes below in range.
void MyScoreCenter::LoadTopScoresWithMyOwnRankScore(int kind, int period, bool bResetTable,
                                                    bool bGetUserRankOnly) {
    if (kind < _MyScoreCenterBestTime || kind > _MyScoreCenterCompletion) return;
    if (bResetTable) {
        if (!bGetUserRankOnly) ResetRankScore(kind);
        listVantaLoadedLeaderboardScores[kind].clear();
        // Raised before `generation` is captured below, so this request carries the new number and
        // replies to earlier requests are dropped in TakePage.
        ++generation_[kind];
    }
    const int from = GetTotalLoadedScoreCount(kind);
    const unsigned generation = generation_[kind];
    ShowBusy(true);
    ++pagesInFlight_;
    std::string query =
        GetTopScoresQuery(GetVantaTable(kind), TableOrder(kind), from, period, GetUserName());
    // Times the server replayed come marked; a server that does not replay
    // ignores the key and its rows come unmarked.
    if (kind == _MyScoreCenterBestTime)
        query += verifiedOnly_ ? "&verified=only" : "&verified=marked";
    const bool sent = Send(
        _Vanta_GetTopScoresURL, query,
        [this, kind, bGetUserRankOnly, generation](const engine::HttpResponse& r) {
            // Lowered before the page is handled, because the listener may ask for the next page
            // from TableLoaded. The count is then above zero again at the check below, and the
            // indicator stays up without flickering.
            --pagesInFlight_;
            TakePage(kind, bGetUserRankOnly, generation, r);
            if (pagesInFlight_ == 0) ShowBusy(false);
        },
        kTopScoresReplyLimit);
    // No callback will come, so the count and the indicator are put back here.
    if (!sent) {
        --pagesInFlight_;
        if (pagesInFlight_ == 0) ShowBusy(false);
    }
}

// Takes one reply into table `kind`: rank and score are always updated from a page that parses,
// while rows, total and the listener's call are left out when only the rank was asked for.
void MyScoreCenter::TakePage(int kind, bool rankOnly, unsigned generation,
                             const engine::HttpResponse& r) {
    if (!IsWWWResultGood(r)) {
        Message("Communication error");
        return;
    }
    LogReply(log(), r.text);
    // A page asked for before the table was reset belongs to another period.
    if (generation != generation_[kind]) return;
    auto& rows = listVantaLoadedLeaderboardScores[kind];
    // The inner minimum keeps the unsigned subtraction from wrapping below zero. With 99,500 rows
    // loaded there is room for 500, so at most 500 are taken from this page even though a page may
    // hold 10,000.
    const size_t room = kMaxRowsPerTable - std::min(kMaxRowsPerTable, rows.size());
    TopScoresPage page = ParseTopScoresPage(r.text, std::min(kMaxRowsPerPage, room));
    if (!page.parsed) {
        // Not a page, however it came: to the player, as a failed fetch.
        Message("Communication error");
        return;
    }
    iMyOwnRankOnLeaderboard[kind] = page.rank;
    iMyOwnScoreOnLeaderboard[kind] = page.score;
    // A rank-only answer also refreshes the last known standing and its setting, as the player's
    // score in the table is the same figure.
    if (rankOnly) {
        if (kind == _MyScoreCenterCompletion) {
            iWinCountPast = page.score;
            engine::Settings(Prefs()).SetSwitchValue(kWinCountSetting, page.score);
        } else {
            iBestTimePast = page.score;
            engine::Settings(Prefs()).SetSwitchValue(kBestTimeSetting, page.score);
        }
        return;
    }
    rows.insert(rows.end(), std::make_move_iterator(page.rows.begin()),
                std::make_move_iterator(page.rows.end()));
    iTotalScoreCount[kind] = page.total;
    if (listener_) listener_->TableLoaded(kind);
}

void MyScoreCenter::UpdateThisUserRankAndScoreOfType(int iType) {
    LoadTopScoresWithMyOwnRankScore(iType, _iScore_AllTime, false, true);
}

// `action` runs only when a deal was received and parsed; a bad reply gives the player a message
// instead. If the request cannot be sent at all, neither happens.
void MyScoreCenter::LoadGameFromScoreCenter(
    int iTableType, std::function<void(const std::string&, int32_t)> actionGameScore) {
    Send(_Vanta_GetGameURL, GetGameQuery(GetVantaTable(iTableType)),
         [this, action = std::move(actionGameScore)](const engine::HttpResponse& r) {
             // The player asked for a deal: one that does not come is told.
             if (!IsWWWResultGood(r)) {
                 if (!r.error.empty()) log().Info("deal: " + r.error);
                 return Message("Communication error");
             }
             LogReply(log(), r.text);
             auto deal = ParseChallengeDeal(r.text);
             if (!deal) return Message("Communication error");
             if (action) action(deal->encodedDeal, deal->score);
         });
}

void MyScoreCenter::FetchRecord(const std::string& player,
                                std::function<void(std::optional<std::string>)> done) {
    // `done` is copied into the callback, not moved, because it is still needed below when nothing
    // was sent. Either way the caller gets an answer, empty if there is no record.
    const bool sent =
        Send(_Vanta_GetRecordURL, GetRecordQuery(GetVantaTable(_MyScoreCenterBestTime), player),
             [done](const engine::HttpResponse& r) {
                 done(IsWWWResultGood(r) ? ParseRecordReply(r.text) : std::nullopt);
             });
    if (!sent) done(std::nullopt);
}

const std::vector<std::string>& MyScoreCenter::LoadedRows(int k) const {
    // Kind 0 is never loaded: its rows stand for a kind out of range.
    return listVantaLoadedLeaderboardScores[k >= 0 && k <= 2 ? k : 0];
}

int32_t MyScoreCenter::GetTotalCount(int k) const {
    return k >= 0 && k <= 2 ? iTotalScoreCount[k] : 0;
}

int32_t MyScoreCenter::GetTotalLoadedScoreCount(int k) const {
    if (k < 0 || k > 2) return 0;
    return static_cast<int32_t>(listVantaLoadedLeaderboardScores[k].size());
}

int32_t MyScoreCenter::GetMyRankNo(int k) const {
    return k >= 0 && k <= 2 ? iMyOwnRankOnLeaderboard[k] : 0;
}

int32_t MyScoreCenter::GetMyScore(int k) const {
    return k >= 0 && k <= 2 ? iMyOwnScoreOnLeaderboard[k] : 0;
}

// True when the player's rank lies beyond the loaded rows: with 100 rows loaded and rank 250 the
// own score needs an extra row. Rank 0 never does.
bool MyScoreCenter::HaveExtraRowToDisplayUserScore(int k) const {
    return GetTotalLoadedScoreCount(k) < GetMyRankNo(k);
}

// Compares against the total from the last page taken, so it is false until a first page has
// arrived.
bool MyScoreCenter::CanDownLoadedMoreData(int k) const {
    return k >= 0 && k <= 2 && GetTotalLoadedScoreCount(k) < iTotalScoreCount[k];
}

void MyScoreCenter::ResetRankScore(int k) {
    if (k < 0 || k > 2) return;
    iMyOwnRankOnLeaderboard[k] = iMyOwnScoreOnLeaderboard[k] = iTotalScoreCount[k] = 0;
}

std::string MyScoreCenter::GetVantaTable(int kind) const {
    return common::ScoreTableName(config_.productName, kind);
}

std::string MyScoreCenter::Md5Sum(const std::string& strToEncrypt) {
    return common::Md5Hex(strToEncrypt);
}

// Three things must hold: no transport error, a 2xx status, and a body that IsReplyGood accepts. A
// 200 status alone is therefore not enough.
bool MyScoreCenter::IsWWWResultGood(const engine::HttpResponse& r) {
    return IsReplyGood(r.error.empty() && r.status >= 200 && r.status < 300, r.text);
}

int32_t MyScoreCenter::GetEmojiMedalIndex(int32_t iScore) {
    // The namespace is spelled out because this member hides the free function of the same name.
    return online::GetEmojiMedalIndex(iScore, 1000.f);
}

// ------------------------------------------------------------------ plumbing

Signer MyScoreCenter::SignerFor(int kind) const {
    return Signer{GetVantaTable(kind), GetUserName(), _Vanta_privateKey, config_.appName};
}

bool MyScoreCenter::Send(const std::string& address, const std::string& query,
                         std::function<void(const engine::HttpResponse&)> done, size_t replyLimit) {
    engine::HttpClient* http = engine() ? E().http : nullptr;
    if (!HasServer() || !http) return false;
    // Raised before the request is handed over and lowered before `done` runs, so a callback that
    // looks at RequestsInFlight no longer finds its own request counted.
    ++inFlight_;
    http->Get(
        this, address + query,
        [this, done = std::move(done)](const engine::HttpResponse& r) {
            --inFlight_;
            done(r);
        },
        replyLimit);
    return true;
}

// The indicator belongs to the score scene and may be gone when a reply arrives, so a null one is
// simply skipped.
void MyScoreCenter::ShowBusy(bool shown) {
    if (!myActivityIndicator) return;
    if (shown)
        myActivityIndicator->Show();
    else
        myActivityIndicator->Hide();
}

void MyScoreCenter::Message(const std::string& key) {
    if (shell_) shell_->ShowInstantMessage(shell_->localizer().Localize(key));
}

}  // namespace pellumo::online
