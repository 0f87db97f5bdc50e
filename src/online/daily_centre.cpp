// SPDX-License-Identifier: Apache-2.0
#include "online/daily_centre.h"

#include <cmath>
#include <ctime>

#include "common/base64.h"
#include "common/daily_calendar.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace pellumo::online {
namespace {

// How often the book is looked at for runs that wait; a failure waits longer.
constexpr double kLookForWaitingSeconds = 5.0;

// The offset is the one in force at that moment, summer time included, and positive east of
// Greenwich: 7200 seconds give 120 minutes. A time that cannot be converted counts as universal
// time.
int SystemOffsetMinutes(double wallSeconds) {
    const std::time_t t = static_cast<std::time_t>(std::floor(wallSeconds));
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

int HintsOf(const rules::MoveRecord& record) {
    int n = 0;
    for (const rules::RecordStep& s : record.steps)
        if (s.kind == rules::StepKind::Hint) ++n;
    return n;
}

// "-" is what LoadPage sends in place of a missing name, so it cannot pass for a player's own.
bool LooksLikeName(const std::string& name) {
    return name.size() > 1 && name != "-";
}

}  // namespace

DailyCentre::DailyCentre(DailyCentreConfig config, std::function<std::string()> playerName)
    : utcOffsetMinutes(SystemOffsetMinutes),
      config_(std::move(config)),
      playerName_(std::move(playerName)) {}

void DailyCentre::Start() {
    book_ = DailyBook(E().dataDir, E().log);
    book_.Load();
    // Both handlers' owner has to set onBookKeptAside before Start, the one place that calls it.
    if (const auto aside = book_.TakeKeptAside(); aside && onBookKeptAside)
        onBookKeptAside(aside->filename().string());
    // Sending changes nothing on the screen by itself, so the step returns false and asks for no
    // frame.
    E().scheduler.EveryQuietly(this, kLookForWaitingSeconds, [this] {
        SendWaiting();
        return false;
    });
}

int64_t DailyCentre::TodaysDeal() const {
    const double now = E().WallTime();
    const int offset = utcOffsetMinutes ? utcOffsetMinutes(now) : 0;
    // Days since 1970 by the player's clock: at 23:00 universal time with an offset of 120 minutes
    // it is 01:00 there, and the next day's number comes out.
    const auto day = static_cast<int64_t>(std::floor((now + offset * 60.0) / 86400.0));
    const int64_t deal = common::DealOfDay(day);
    return deal >= 1 ? deal : 0;
}

Signer DailyCentre::SignerFor(const std::string& name) const {
    return Signer{"", name, config_.privateKey, config_.appName};
}

// False means that no request went out and `done` will not be called, so each caller that needs an
// end must handle that case itself.
bool DailyCentre::Send(const std::string& address, const std::string& query,
                       std::function<void(const engine::HttpResponse&)> done) {
    engine::HttpClient* http = E().http;
    if (config_.serverUrl.empty() || !http) return false;
    ++inFlight_;
    http->Get(this, config_.serverUrl + address + query,
              [this, done = std::move(done)](const engine::HttpResponse& r) {
                  // Counted down before `done`, which may send the next request and should not
                  // find this one still counted.
                  --inFlight_;
                  done(r);
              });
    return true;
}

// The ticket handed to `done` points into ticket_, so it holds only until the next ticket arrives
// or TakeWin clears it; copy what is needed longer. A failed request leaves the earlier ticket in
// hand.
void DailyCentre::AskForDeal(std::optional<int64_t> missed, TicketDone done) {
    const std::string name = playerName_ ? playerName_() : std::string();
    if (!LooksLikeName(name)) return done(nullptr, "Sign in to play the daily deal.");
    const int offset = utcOffsetMinutes ? utcOffsetMinutes(E().WallTime()) : 0;
    const bool sent = Send(
        kDailyDealPath, DailyDealQuery(SignerFor(name), offset, missed),
        [this, missed, done](const engine::HttpResponse& r) {
            const bool good = r.error.empty() && r.status >= 200 && r.status < 300;
            const auto ticket = good ? ParseDailyTicket(r.text) : std::nullopt;
            // When a missed deal was asked for, a ticket for another deal counts as a failure too.
            if (!ticket || (missed && ticket->deal != *missed)) {
                log().Info("daily deal: " + (r.error.empty() ? r.text.substr(0, 200) : r.error));
                return done(nullptr, r.status == 400 && missed
                                         ? "This deal cannot be played yet."
                                         : "The daily deal needs the score centre: try again "
                                           "when you are online.");
            }
            ticket_ = *ticket;
            practice_ = missed.has_value();
            // The run is in the book from here, its token with it, so that
            // a game closed or killed before its end is still sent when won.
            if (!practice_) BeginRun(*ticket_);
            done(&*ticket_, "");
        });
    if (!sent)
        done(nullptr, "The daily deal needs the score centre: try again when you are online.");
}

// The record stored here has the dealt cells and no steps. RunInPlay later decodes it to recognise
// the deal when the ticket is gone.
void DailyCentre::BeginRun(const DailyTicket& ticket) {
    DailyRun run;
    run.deal = ticket.deal;
    run.player = playerName_ ? playerName_() : std::string();
    run.token = ticket.token;
    run.record = common::Base64Encode(rules::EncodeMoveRecord({ticket.cells, {}}));
    run.played = static_cast<int64_t>(std::floor(E().WallTime()));
    if (!book_.BeginRun(run)) log().Warning("daily run in play kept in memory only");
}

// Runs are matched by their cards, not by deal number, since a won game's record carries only the
// cards. An entry whose record cannot be decoded is passed over. The index holds only until the
// book changes.
std::optional<std::size_t> DailyCentre::RunInPlay(const common::Deal& deal) const {
    const auto& runs = book_.Runs();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].state != DailyRunState::Playing) continue;
        const auto bytes = common::Base64Decode(runs[i].record);
        const auto dealt = bytes ? rules::DecodeMoveRecord(*bytes, nullptr) : std::nullopt;
        if (dealt && dealt->deal == deal) return i;
    }
    return std::nullopt;
}

bool DailyCentre::TakeWin(const rules::MoveRecord& record, int32_t ms) {
    if (ms <= 0) return false;
    const std::optional<std::size_t> inPlay = RunInPlay(record.deal);
    const bool fromTicket = ticket_ && record.deal == ticket_->cells;
    // After a restart the ticket is gone: the book's run in play stands for it.
    if (!fromTicket && !inPlay) return false;
    DailyRun run;
    // The ticket goes before the book. From the book, the name kept with the token is used, not
    // the present one, because the token is bound to the player it was given to.
    if (fromTicket) {
        run.deal = ticket_->deal;
        run.token = ticket_->token;
        run.player = playerName_ ? playerName_() : std::string();
    } else {
        const DailyRun& kept = book_.Runs()[*inPlay];
        run.deal = kept.deal;
        run.token = kept.token;
        run.player = kept.player;
    }
    run.ms = ms;
    run.hints = HintsOf(record);
    // A game whose moves are not all known goes without a record, as an
    // older game's would: the score centre does not rank it.
    if (!record.steps.empty()) run.record = common::Base64Encode(rules::EncodeMoveRecord(record));
    run.played = static_cast<int64_t>(std::floor(E().WallTime()));
    // A deal this book has a ranked (or waiting) run of is played again
    // for the player alone: the board takes only the first.
    if (fromTicket && practice_)
        run.state = DailyRunState::Practice;
    else if (book_.FirstCounted(run.deal))
        run.state = DailyRunState::NotRanked;
    // One token, one run: the next game of this deal needs a new one.
    ticket_.reset();
    // A run that neither branch above marked still has its starting state, and only a waiting one
    // is sent.
    const bool waits = run.state == DailyRunState::Waiting;
    // The entry made when play began is replaced, so one game does not leave two runs in the book.
    const bool kept = inPlay ? book_.Update(*inPlay, run) : book_.Add(run);
    if (!kept) log().Warning("daily run kept in memory only");
    if (!waits && onRunSettled) onRunSettled(run);
    if (waits) {
        // Clears the wait left by an earlier failure, so that a fresh win is tried at once. If
        // another run is being sent, this one follows when that answer is settled.
        backoff_.Succeeded();
        SendWaiting();
    }
    return true;
}

int DailyCentre::Waiting() const {
    int n = 0;
    for (const DailyRun& r : book_.Runs())
        if (r.state == DailyRunState::Waiting) ++n;
    return n;
}

// One request at a time, the first waiting run in book order. Calling it often is cheap, as it
// returns at once while a request is out or the wait after a failure lasts.
void DailyCentre::SendWaiting() {
    if (sending_ || !backoff_.MayAsk(E().Time())) return;
    const auto& runs = book_.Runs();
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].state == DailyRunState::Waiting) return SendRun(i);
}

void DailyCentre::SendRun(std::size_t index) {
    // A copy, since the book may change before the answer comes; the copy is also what the run is
    // found by then.
    const DailyRun run = book_.Runs()[index];
    sending_ = true;
    const bool sent =
        Send(kAddDailyPath, AddDailyQuery(SignerFor(run.player), run.ms, run.token, run.record),
             [this, index, run](const engine::HttpResponse& r) {
                 sending_ = false;
                 const DailyOutcome out = ParseDailyOutcome(r.error.empty(), r.status, r.text);
                 // The book may have been read again meanwhile: the run is found
                 // by what it is, not where it was.
                 std::size_t at = index;
                 const auto& runs = book_.Runs();
                 if (at >= runs.size() || !(runs[at] == run)) {
                     at = runs.size();
                     for (std::size_t i = 0; i < runs.size(); ++i)
                         if (runs[i] == run) at = i;
                     // The run is no longer in the book, so there is nothing to settle.
                     if (at == runs.size()) return;
                 }
                 if (out.verdict == DailyVerdict::Retry) {
                     log().Info("daily run not sent: " +
                                (r.error.empty() ? "status " + std::to_string(r.status) : r.error));
                     // The run stays waiting in the book, and the repeating step from Start tries
                     // it again once the wait is over.
                     backoff_.Failed(E().Time(), E().random);
                     return;
                 }
                 backoff_.Succeeded();
                 DailyRun settled = run;
                 settled.rank = out.rank;
                 settled.total = out.total;
                 settled.fasterThan = out.fasterThan;
                 settled.streak = out.streak;
                 // Retry has returned above, so whatever is neither ranked nor unranked here is a
                 // refusal. All three states end the waiting.
                 settled.state = out.verdict == DailyVerdict::Ranked      ? DailyRunState::Ranked
                                 : out.verdict == DailyVerdict::NotRanked ? DailyRunState::NotRanked
                                                                          : DailyRunState::Refused;
                 if (out.verdict == DailyVerdict::Refused)
                     log().Warning("daily run refused: " + out.why);
                 // The new state must be in the book before SendWaiting below, which would
                 // otherwise pick the same run again.
                 book_.Update(at, settled);
                 if (onRunSettled) onRunSettled(settled);
                 SendWaiting();
             });
    // Without a request no answer will come to clear the flag, and it would block all later
    // sending.
    if (!sent) sending_ = false;
}

void DailyCentre::LookForWebGame() {
    if (webGameAsked_) return;
    // Set before the answer is known, so calls made meanwhile send no second request.
    webGameAsked_ = true;
    Send("/play/", "",
         [this](const engine::HttpResponse& r) { webGame_ = r.error.empty() && r.status == 200; });
}

std::string DailyCentre::DealAddress(int64_t deal) const {
    return config_.serverUrl + "/play/?deal=" + std::to_string(deal);
}

std::string DailyCentre::ChallengeAddress(const std::string& code) const {
    return config_.serverUrl + "/play/?challenge=" + code;
}

void DailyCentre::KeepChallengeWin(const rules::MoveRecord& record, int32_t ms) {
    challengeWin_ = ChallengeWin{record.deal, ms, HintsOf(record)};
    // Its Share carries the browser's address where there is one.
    LookForWebGame();
}

// A failure sets pageFailed_ but leaves the earlier page in place, so a reader should check
// PageFailed() and the page's deal as well as Page(). `done` is called on failure too, and before
// LoadPage returns when nothing could be sent.
void DailyCentre::LoadPage(int64_t deal, std::function<void()> done) {
    const std::string name = playerName_ ? playerName_() : std::string();
    pageFailed_ = false;
    const bool sent = Send(kGetDailyPath, GetDailyQuery(deal, LooksLikeName(name) ? name : "-"),
                           [this, deal, done](const engine::HttpResponse& r) {
                               const bool good =
                                   r.error.empty() && r.status >= 200 && r.status < 300;
                               auto page = good ? ParseDailyPage(r.text, deal) : std::nullopt;
                               pageFailed_ = !page;
                               if (page) page_ = std::move(page);
                               if (done) done();
                           });
    if (!sent) {
        pageFailed_ = true;
        if (done) done();
    }
}

}  // namespace pellumo::online
