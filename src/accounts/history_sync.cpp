// SPDX-License-Identifier: Apache-2.0
#include "accounts/history_sync.h"

#include <algorithm>

#include "accounts/account_client.h"
#include "common/command_line.h"
#include "common/history_lines.h"
#include "engine/engine.h"

namespace pellumo::accounts {
namespace {

// What the service says when the token is no good: the account screens ask
// the player to log in again; until then nothing is sent.
bool SignedOut(const engine::HttpResponse& r) {
    return r.status == 401;
}

std::string Why(const engine::HttpResponse& r) {
    if (!r.error.empty()) return r.error;
    return "HTTP " + std::to_string(r.status) + ": " + r.text.substr(0, 200);
}

}  // namespace

HistorySync::HistorySync(std::string serverUrl, std::function<GameHistory*()> history)
    : serverUrl_(std::move(serverUrl)), history_(std::move(history)) {}

HistorySync::~HistorySync() {
    // The callbacks handed to PostForm capture this and are registered under it, so a request
    // still out is cancelled before the members go.
    if (engine() && E().http) E().http->Cancel(this);
}

std::string HistorySync::Token() const {
    const engine::Preferences* prefs = E().preferences;
    return prefs ? prefs->GetString(kPrefToken, "") : std::string();
}

bool HistorySync::Idle() const {
    return step_ == Step::kIdle && (!wanted_ || !backoff_.MayAsk(E().Time()) || Token().empty());
}

void HistorySync::GameAdded() {
    wanted_ = true;
}

void HistorySync::Update(float) {
    const std::string token = Token();
    // tokenSeen_ starts empty, so a token already stored counts as a change on the first update of
    // a run and brings the fetch with it.
    if (token != tokenSeen_) {
        // Signed in (or in as someone else): the service's games come down.
        tokenSeen_ = token;
        // A new token does not wait out the delay earned by the old one's failures.
        backoff_.Succeeded();
        if (!token.empty()) wanted_ = fetchWanted_ = true;
    }
    if (step_ != Step::kIdle || !wanted_ || token.empty() || serverUrl_.empty() || !E().http)
        return;
    if (!backoff_.MayAsk(E().Time())) return;
    Begin(fetchWanted_);
}

void HistorySync::Begin(bool fetch) {
    GameHistory* history = history_ ? history_() : nullptr;
    if (!history) return;
    // Lowered here and not in Done: a game added during the exchange raises it again, and another
    // exchange follows.
    wanted_ = false;
    fetching_ = fetch;
    fetchWanted_ = false;
    // Held for the whole exchange, so its requests all go out under one token even if the player
    // signs in as someone else meanwhile.
    token_ = tokenSeen_;
    history->Load();
    step_ = Step::kSending;
    SendNext();
}

// Runs once per batch: the callback marks the batch uploaded and calls this again, until
// NotUploaded has nothing left. Only then does the fetch start, if this exchange was begun with
// one.
void HistorySync::SendNext() {
    GameHistory* history = history_ ? history_() : nullptr;
    if (!history) return Failed("no history", false);
    std::vector<GameHistoryEntry> waiting = history->NotUploaded();
    if (waiting.empty()) {
        if (!fetching_) return Done();
        step_ = Step::kFetching;
        fetched_.clear();
        return FetchFrom(0);
    }
    if (waiting.size() > common::kHistoryLinesPerRequest)
        waiting.resize(common::kHistoryLinesPerRequest);
    std::vector<common::HistoryLine> lines;
    sending_.clear();
    for (const GameHistoryEntry& e : waiting) {
        lines.push_back(ToHistoryLine(e));
        // The ids of just this batch, so a game that joins while the request is out is not marked
        // as sent.
        sending_.push_back(e.id);
    }
    E().http->PostForm(this, serverUrl_ + common::kHistoryPutPath,
                       {{"token", token_}, {"games", common::FormatHistoryLines(lines)}},
                       [this](const engine::HttpResponse& r) {
                           if (r.status != 200 || r.text != "1")
                               return Failed("sending games: " + Why(r), SignedOut(r));
                           GameHistory* h = history_ ? history_() : nullptr;
                           // Going on without the mark would find the same games waiting and post
                           // them again at once, without end.
                           if (!h || !h->MarkUploaded(sending_))
                               return Failed("the history could not be written", false);
                           SendNext();
                       });
}

// Asks for one page starting at offset from, and calls itself for the next. With a total of 250
// and 100 lines an answer, it asks from 0, 100 and 200; then next is 250 and the pages are merged.
void HistorySync::FetchFrom(std::size_t from) {
    E().http->PostForm(this, serverUrl_ + common::kHistoryGetPath,
                       {{"token", token_}, {"from", std::to_string(from)}},
                       [this, from](const engine::HttpResponse& r) {
                           if (r.status != 200)
                               return Failed("fetching games: " + Why(r), SignedOut(r));
                           // "1\n<total>\n" and the lines.
                           const std::size_t first = r.text.find('\n');
                           // For "1\n3\n..." first is 1 and second is 3, so the total is the one
                           // character at index 2.
                           const std::size_t second =
                               first == std::string::npos ? first : r.text.find('\n', first + 1);
                           if (first == std::string::npos || second == std::string::npos ||
                               r.text.compare(0, first, "1") != 0)
                               return Failed("fetching games: an answer that does not read", false);
                           const auto all = common::ParseNumber<std::size_t>(
                               std::string_view(r.text).substr(first + 1, second - first - 1));
                           if (!all)
                               return Failed("fetching games: a total that does not read", false);
                           std::string why;
                           const auto lines = common::ParseHistoryLines(
                               std::string_view(r.text).substr(second + 1),
                               common::kHistoryLinesPerRequest, &why);
                           if (!lines) return Failed("fetching games: " + why, false);
                           for (const common::HistoryLine& l : *lines)
                               fetched_.push_back(FromHistoryLine(l));
                           const std::size_t next = from + lines->size();
                           // An empty page ends the fetch even below the total, or the same offset
                           // would be asked for forever.
                           if (!lines->empty() && next < *all && next < GameHistory::kMaxEntries)
                               return FetchFrom(next);
                           GameHistory* h = history_ ? history_() : nullptr;
                           // Merged once, after the last page: a failure on the way drops fetched_
                           // and leaves the history without half a fetch.
                           if (!h || !h->Merge(fetched_))
                               return Failed("the history could not be written", false);
                           fetched_.clear();
                           Done();
                       });
}

void HistorySync::Failed(const std::string& why, bool signedOut) {
    E().log.Warning("history sync: " + why);
    lastError_ = why;
    const bool wasFetching = fetching_;
    step_ = Step::kIdle;
    fetched_.clear();
    if (signedOut) return;  // until a new token comes
    backoff_.Failed(E().Time(), E().random);
    wanted_ = true;
    // fetching_ says what the exchange was to do, not how far it got, so a failure while still
    // sending keeps the fetch for the retry.
    fetchWanted_ = fetchWanted_ || wasFetching;
}

void HistorySync::Done() {
    step_ = Step::kIdle;
    backoff_.Succeeded();
    lastError_.clear();
    ++completed_;
}

}  // namespace pellumo::accounts
