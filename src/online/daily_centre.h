// SPDX-License-Identifier: Apache-2.0
// `DailyCentre`: the game's client of the daily deal. It asks the score
// centre for a run token with the day's deal (or a missed one of the month),
// keeps every daily run finished here in the daily book, sends the ones
// still waiting (at once, and again later after a failure or a restart:
// the book is on the disk), and fetches the deal's board around the player.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/backoff.h"
#include "engine/behaviour.h"
#include "engine/http.h"
#include "online/daily_protocol.h"
#include "rules/move_record.h"
#include "storage/daily_book.h"

namespace pellumo::online {

struct DailyCentreConfig {
    std::string serverUrl;   // empty: no server, runs wait
    std::string privateKey;  // the score key, for the submissions' hash
    std::string appName = "Pellumo";
};

class DailyCentre : public engine::Behaviour {
  public:
    // `playerName` is the score centre's (the run token is bound to it).
    DailyCentre(DailyCentreConfig config, std::function<std::string()> playerName);
    void Start() override;

    // Minutes the player's clock is ahead of universal time now: the
    // system's time zone, unless a test put its own here.
    std::function<int(double wallSeconds)> utcOffsetMinutes;
    // The player's own date's deal now (0 before deal 1).
    int64_t TodaysDeal() const;

    // Asks for today's deal (or the missed one, for playing unranked); `done`
    // gets the ticket, or nothing and the reason to tell the player.
    using TicketDone = std::function<void(const DailyTicket* ticket, const std::string& why)>;
    void AskForDeal(std::optional<int64_t> missed, TicketDone done);
    // The deal in hand: its run waits for a won game of that very deal.
    const std::optional<DailyTicket>& Ticket() const { return ticket_; }
    bool TicketIsPractice() const { return practice_; }

    // A won game with its record: when it is the deal in hand (or, after a
    // restart, the deal of the book's run in play), its run goes into the
    // book and, ranked ones, to the score centre; true then. A record with
    // no steps is a game whose moves are not all known: its run goes
    // without one.
    bool TakeWin(const rules::MoveRecord& record, int32_t ms);
    // After each run the score centre answered for, or that waits.
    std::function<void(const DailyRun& run)> onRunSettled;
    // When the book's file was damaged at the start: where it was kept.
    std::function<void(const std::string& keptAs)> onBookKeptAside;

    // Sends the runs that wait, one after the other (a wait after a failure).
    void SendWaiting();
    int Waiting() const;
    int RequestsInFlight() const { return inFlight_; }

    // The deal's board around the player, and when it came.
    void LoadPage(int64_t deal, std::function<void()> done = {});
    const std::optional<DailyPage>& Page() const { return page_; }
    bool PageFailed() const { return pageFailed_; }

    // The deal a shared result's address asked for, once.
    void AskToShow(int64_t deal) { askedToShow_ = deal; }
    std::optional<int64_t> TakeDealAskedFor() { return std::exchange(askedToShow_, std::nullopt); }

    // Whether the server serves the game for the browser at /play/, so that
    // a shared result can carry an address that opens its deal; asked once.
    void LookForWebGame();
    bool WebGameServed() const { return webGame_; }
    // The address that opens deal `deal` in the browser's game.
    std::string DealAddress(int64_t deal) const;
    // The address that opens the challenge of `code` in the browser's game.
    std::string ChallengeAddress(const std::string& code) const;

    // The last challenge deal won here, for its Share.
    struct ChallengeWin {
        common::Deal deal{};
        int32_t ms = 0;
        int hints = 0;
    };
    void KeepChallengeWin(const rules::MoveRecord& record, int32_t ms);
    const std::optional<ChallengeWin>& LastChallengeWin() const { return challengeWin_; }

    DailyBook& Book() { return book_; }
    const DailyBook& Book() const { return book_; }

  private:
    void BeginRun(const DailyTicket& ticket);
    // The book's run in play of the deal `deal`, if any.
    std::optional<std::size_t> RunInPlay(const common::Deal& deal) const;
    bool Send(const std::string& address, const std::string& query,
              std::function<void(const engine::HttpResponse&)> done);
    void SendRun(std::size_t index);
    Signer SignerFor(const std::string& name) const;

    DailyCentreConfig config_;
    std::function<std::string()> playerName_;
    DailyBook book_;
    std::optional<DailyTicket> ticket_;
    bool practice_ = false;
    std::optional<DailyPage> page_;
    bool pageFailed_ = false;
    int inFlight_ = 0;
    bool sending_ = false;
    engine::RetryBackoff backoff_;
    std::optional<int64_t> askedToShow_;
    bool webGame_ = false, webGameAsked_ = false;
    std::optional<ChallengeWin> challengeWin_;
};

}  // namespace pellumo::online
