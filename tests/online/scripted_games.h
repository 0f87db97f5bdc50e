// SPDX-License-Identifier: Apache-2.0
#pragma once

// A games client whose every call is recorded and whose answers wait until
// the test gives them, one by one, oldest first.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/play_games.h"

namespace pellumo::testing {

// Every call is recorded; its answer waits until the test gives it.
class ScriptedGames : public engine::PlayGamesClient {
  public:
    void Configure(bool idToken) override {
        calls.push_back(idToken ? "configure+id" : "configure");
    }
    void SetDebugLog(bool on) override { calls.push_back(on ? "debug" : "quiet"); }
    void Activate() override { calls.push_back("activate"); }
    void SignIn(Done done) override {
        calls.push_back("signin");
        pending.push_back([this, done](bool ok, int64_t) {
            signedIn = ok;
            done(ok);
        });
    }
    bool IsSignedIn() const override { return signedIn; }
    bool HasSignedInBefore() const override { return signedInBefore; }
    std::string PlayerId() const override { return signedIn ? "7" : ""; }
    std::string PlayerName() const override { return signedIn ? "guest12345" : ""; }
    void ShowLeaderboards() override { calls.push_back("leaderboards"); }
    void ShowAchievements() override { calls.push_back("achievements"); }
    void LoadOwnEntry(const std::string& board, Entry done) override {
        calls.push_back("entry " + board);
        pending.push_back(done);
    }
    void ReportScore(const std::string& board, int64_t score, Done done) override {
        calls.push_back("score " + board + " " + std::to_string(score));
        pending.push_back([done](bool ok, int64_t) { done(ok); });
    }
    void ReportProgress(const std::string& id, double percent, Done) override {
        calls.push_back("progress " + id + " " + std::to_string(int(percent)));
    }
    void Poll() override {}

    // Gives the oldest waiting call its answer.
    void Answer(bool ok, int64_t value = 0) {
        ASSERT_FALSE(pending.empty());
        auto next = std::move(pending.front());
        pending.pop_front();
        next(ok, value);
    }
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    bool signedIn = false, signedInBefore = false;
    std::vector<std::string> calls;
    std::deque<std::function<void(bool, int64_t)>> pending;
};

}  // namespace pellumo::testing
