// SPDX-License-Identifier: Apache-2.0
#include "server/scores/score_names.h"

namespace pellumo::server {

// Translates between names and ids from memory first and asks the rows on a miss. Only successful
// answers are remembered, so a name not found is asked for again next time. Neither mutex is held
// while the rows are read, so a slow read does not block other lookups. Learn fills both player
// tables, one read by FindPlayer and the other by Names.
StoreStatus ScoreNames::FindBoard(const std::string& name, int64_t* id) {
    {
        std::lock_guard lock(boards_mutex_);
        auto it = boards_.find(name);
        if (it != boards_.end()) {
            *id = it->second;
            return StoreStatus::kOk;
        }
    }
    const StoreStatus status = rows_.FindBoard(name, id);
    if (status == StoreStatus::kOk) {
        std::lock_guard lock(boards_mutex_);
        boards_[name] = *id;
    }
    return status;
}

// Shares its table with FindBoard; a remembered board returns at once, without regard to
// lower_is_better.
StoreStatus ScoreNames::EnsureBoard(const std::string& name, bool lower_is_better, int64_t* id) {
    {
        std::lock_guard lock(boards_mutex_);
        auto it = boards_.find(name);
        if (it != boards_.end()) {
            *id = it->second;
            return StoreStatus::kOk;
        }
    }
    const StoreStatus status = rows_.EnsureBoard(name, lower_is_better, id);
    if (status == StoreStatus::kOk) {
        std::lock_guard lock(boards_mutex_);
        boards_[name] = *id;
    }
    return status;
}

StoreStatus ScoreNames::FindPlayer(const std::string& name, int64_t* id) {
    {
        std::shared_lock lock(players_mutex_);
        if (const int64_t* known = player_ids_.Find(name)) {
            *id = *known;
            return StoreStatus::kOk;
        }
    }
    const StoreStatus status = rows_.FindPlayer(name, id);
    // The shared lock must be released by now, because Learn locks the same mutex exclusively.
    if (status == StoreStatus::kOk) Learn(name, *id);
    return status;
}

std::optional<int64_t> ScoreNames::PlayerOrZero(const std::string& name) {
    int64_t id = 0;
    const StoreStatus status = FindPlayer(name, &id);
    if (status == StoreStatus::kOk) return id;
    // Kept apart from other failures, so that a failed read is not taken for a new player.
    if (status == StoreStatus::kNotFound) return 0;
    return std::nullopt;
}

void ScoreNames::Learn(const std::string& name, int64_t id) {
    std::unique_lock lock(players_mutex_);
    player_ids_.Add(name, id);
    // emplace leaves an id already present as it is.
    player_names_.emplace(id, name);
}

StoreStatus ScoreNames::Names(const std::vector<int64_t>& ids, std::vector<std::string>* names) {
    // An empty slot marks a name still to be filled in.
    names->assign(ids.size(), std::string());
    std::vector<int64_t> unknown;
    {
        std::shared_lock lock(players_mutex_);
        for (size_t i = 0; i < ids.size(); ++i) {
            auto it = player_names_.find(ids[i]);
            if (it != player_names_.end()) {
                (*names)[i] = it->second;
            } else {
                unknown.push_back(ids[i]);
            }
        }
    }
    if (unknown.empty()) return StoreStatus::kOk;
    std::vector<std::string> read;
    const StoreStatus status = rows_.PlayerNames(unknown, &read);
    // Answers are matched to ids by position, so a different length makes them unusable.
    if (status != StoreStatus::kOk || read.size() != unknown.size()) return StoreStatus::kError;
    std::map<int64_t, std::string> found;
    for (size_t i = 0; i < unknown.size(); ++i) {
        if (read[i].empty()) continue;
        Learn(read[i], unknown[i]);
        found[unknown[i]] = read[i];
    }
    // For ids 7, 9, 7 with only 9 remembered, unknown holds 7 twice, found holds it once, and this
    // loop fills the first and third slots. An id without a name keeps its empty text.
    for (size_t i = 0; i < ids.size(); ++i) {
        if ((*names)[i].empty()) {
            auto it = found.find(ids[i]);
            if (it != found.end()) (*names)[i] = it->second;
        }
    }
    return StoreStatus::kOk;
}

}  // namespace pellumo::server
