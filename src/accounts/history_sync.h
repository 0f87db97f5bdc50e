// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/backoff.h"
#include "engine/behaviour.h"
#include "storage/game_history.h"

namespace pellumo::accounts {

// Keeps the history of a signed-in player the same here and on the history
// service: the games not sent yet go up (after each game, and again later
// when the server could not be reached), and at sign-in, and at the start
// of a run already signed in, the service's games come down and join. A
// guest (no session token) keeps the history on this device alone.
class HistorySync : public engine::Behaviour {
  public:
    // `history` is the game's (it outlives this); `serverUrl` the account server's.
    HistorySync(std::string serverUrl, std::function<GameHistory*()> history);
    ~HistorySync() override;
    void Update(float dt) override;

    // A game joined the history: send it when signed in.
    void GameAdded();
    // No request is out, and none is due now: nothing waits, or it waits
    // for a retry or for a sign-in.
    bool Idle() const;
    // Finished exchanges, and the last failure's text (empty after a success).
    int Completed() const { return completed_; }
    const std::string& LastError() const { return lastError_; }

  private:
    enum class Step { kIdle, kSending, kFetching };
    std::string Token() const;
    void Begin(bool fetch);
    void SendNext();
    void FetchFrom(std::size_t from);
    void Failed(const std::string& why, bool signedOut);
    void Done();

    std::string serverUrl_;
    std::function<GameHistory*()> history_;
    std::string tokenSeen_;
    Step step_ = Step::kIdle;
    bool wanted_ = false, fetchWanted_ = false, fetching_ = false;
    std::string token_;  // of the exchange under way
    std::vector<std::string> sending_;
    std::vector<GameHistoryEntry> fetched_;
    // After a failure, as every request the game makes by itself.
    engine::RetryBackoff backoff_;
    int completed_ = 0;
    std::string lastError_;
};

}  // namespace pellumo::accounts
