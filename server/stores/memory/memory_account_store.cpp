// SPDX-License-Identifier: Apache-2.0
#include "server/stores/memory/memory_account_store.h"

#include <algorithm>

namespace pellumo::server {

// Keeps accounts, their games, codes and sessions, and also bans and tries, in ordinary maps under
// a single mutex. Public methods hold that mutex for their whole run, so a check and the change
// that rests on it are one step to other threads. Insert and Update both go through Clash, which
// keeps names and addresses unique among accounts. Games, codes and sessions refer to their
// account by id, and Delete removes them along with it.
StoreStatus MemoryAccountStore::Clash(const AccountRow& row) const {
    for (const auto& [id, other] : accounts_) {
        // An account does not clash with itself, so Update may keep the address it has.
        if (id == row.id) continue;
        if (other.username_key == row.username_key) return StoreStatus::kNameTaken;
        if (other.email_key == row.email_key) return StoreStatus::kEmailTaken;
    }
    return StoreStatus::kOk;
}

StoreStatus MemoryAccountStore::Insert(AccountRow& row) {
    std::lock_guard lock(mutex_);
    // Stored ids start at 1, so with 0 no account is skipped in Clash, whatever id the caller left
    // in the row. After a clash the row keeps 0.
    row.id = 0;
    if (const auto clash = Clash(row); clash != StoreStatus::kOk) return clash;
    // An id is used up only on success and is not given again after a Delete.
    row.id = next_id_++;
    accounts_[row.id] = row;
    return StoreStatus::kOk;
}

std::optional<AccountRow> MemoryAccountStore::FindById(int64_t id) {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(id);
    return it == accounts_.end() ? std::nullopt : std::optional<AccountRow>(it->second);
}

std::optional<AccountRow> MemoryAccountStore::FindByEmail(const std::string& email_key) {
    std::lock_guard lock(mutex_);
    for (const auto& [id, row] : accounts_) {
        if (row.email_key == email_key) return row;
    }
    return std::nullopt;
}

StoreStatus MemoryAccountStore::Update(const AccountRow& row) {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(row.id);
    if (it == accounts_.end()) return StoreStatus::kNotFound;
    // The user name, the platform and the creation time stay as stored.
    AccountRow changed = it->second;
    changed.email = row.email;
    changed.email_key = row.email_key;
    // Checked on the copy, before anything is written back, so a taken address leaves the stored
    // account wholly unchanged.
    if (Clash(changed) == StoreStatus::kEmailTaken) return StoreStatus::kEmailTaken;
    changed.password_hash = row.password_hash;
    changed.first_name = row.first_name;
    changed.last_name = row.last_name;
    changed.country = row.country;
    changed.age = row.age;
    changed.sex = row.sex;
    changed.activated = row.activated;
    it->second = changed;
    return StoreStatus::kOk;
}

bool MemoryAccountStore::Delete(int64_t id) {
    std::lock_guard lock(mutex_);
    // Bans and tries stay: they are kept by address and by key, not by account.
    if (accounts_.erase(id) == 0) return false;
    std::erase_if(codes_, [id](const auto& entry) { return entry.second.account == id; });
    std::erase_if(sessions_, [id](const auto& entry) { return entry.second.account == id; });
    games_.erase(id);
    return true;
}

StoreStatus MemoryAccountStore::PutGames(int64_t account,
                                         const std::vector<common::HistoryLine>& games,
                                         int64_t keep) {
    std::lock_guard lock(mutex_);
    // Checked before `games_[account]`, which would create an entry for an account that does not
    // exist.
    if (!accounts_.count(account)) return StoreStatus::kNotFound;
    auto& mine = games_[account];
    for (const common::HistoryLine& game : games) {
        // Looked up by id alone, since the map's key begins with the finish time: the same id sent
        // with another time would otherwise be stored twice.
        const bool known = std::any_of(mine.begin(), mine.end(), [&game](const auto& entry) {
            return entry.second.id == game.id;
        });
        // The map is in finish order, so trimming from the front drops the oldest. With `keep` 2
        // and games finished at 10, 20 and 30, the one at 10 goes. A game older than all those
        // kept can be added and dropped in the same call.
        if (!known) mine.emplace(std::make_pair(game.finishedAt, game.id), game);
    }
    while (static_cast<int64_t>(mine.size()) > keep) mine.erase(mine.begin());
    return StoreStatus::kOk;
}

std::optional<std::vector<common::HistoryLine>> MemoryAccountStore::Games(int64_t account,
                                                                          int64_t from,
                                                                          int64_t count) {
    std::lock_guard lock(mutex_);
    std::vector<common::HistoryLine> out;
    const auto it = games_.find(account);
    // An unknown account and one without games look alike here: an empty list, not nullopt.
    if (it == games_.end()) return out;
    int64_t index = 0;
    for (const auto& [key, game] : it->second) {
        // With `from` 2 and `count` 2 over five games, indexes 0 and 1 are skipped, the third and
        // fourth are returned, and the loop ends at the fifth.
        if (index++ < from) continue;
        if (static_cast<int64_t>(out.size()) >= count) break;
        out.push_back(game);
    }
    return out;
}

std::optional<int64_t> MemoryAccountStore::CountGames(int64_t account) {
    std::lock_guard lock(mutex_);
    const auto it = games_.find(account);
    return it == games_.end() ? 0 : static_cast<int64_t>(it->second.size());
}

bool MemoryAccountStore::PutCode(const CodeRow& row) {
    std::lock_guard lock(mutex_);
    // The old code goes first, so an account has at most one code for each purpose and an earlier
    // one stops working.
    std::erase_if(codes_, [&](const auto& entry) {
        return entry.second.account == row.account && entry.second.purpose == row.purpose;
    });
    codes_[row.hash] = row;
    return true;
}

std::optional<CodeRow> MemoryAccountStore::FindCode(const std::string& hash) {
    std::lock_guard lock(mutex_);
    auto it = codes_.find(hash);
    // An expired code is still found until Expire removes it; the caller has `expires_ms` to
    // compare.
    return it == codes_.end() ? std::nullopt : std::optional<CodeRow>(it->second);
}

bool MemoryAccountStore::TakeCode(const std::string& hash) {
    std::lock_guard lock(mutex_);
    // Hashes are unique keys, so erase gives 1 to the caller that removed the code and 0 to a
    // later one.
    return codes_.erase(hash) == 1;
}

bool MemoryAccountStore::PutSession(const SessionRow& row) {
    std::lock_guard lock(mutex_);
    sessions_[row.hash] = row;
    return true;
}

std::optional<SessionRow> MemoryAccountStore::FindSession(const std::string& hash) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(hash);
    return it == sessions_.end() ? std::nullopt : std::optional<SessionRow>(it->second);
}

bool MemoryAccountStore::DeleteSession(const std::string& hash) {
    std::lock_guard lock(mutex_);
    // Deleting a session that is already gone counts as success.
    sessions_.erase(hash);
    return true;
}

bool MemoryAccountStore::DeleteSessions(int64_t account, const std::string& keep) {
    std::lock_guard lock(mutex_);
    std::erase_if(sessions_, [&](const auto& entry) {
        // Both conditions matter: sessions of other accounts stay whatever `keep` is.
        return entry.second.account == account && entry.first != keep;
    });
    return true;
}

StoreStatus MemoryAccountStore::FindBan(const std::string& address) {
    std::lock_guard lock(mutex_);
    return banned_.count(address) > 0 ? StoreStatus::kOk : StoreStatus::kNotFound;
}

bool MemoryAccountStore::Ban(const std::string& address, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    // emplace does not overwrite, so banning an address again keeps the time of the first ban.
    banned_.emplace(address, now_ms);
    return true;
}

void MemoryAccountStore::Expire(int64_t now_ms) {
    std::lock_guard lock(mutex_);
    // The expiry moment itself is already too late: a row with `expires_ms` 1000 is removed when
    // `now_ms` is 1000.
    std::erase_if(codes_, [&](const auto& entry) { return entry.second.expires_ms <= now_ms; });
    std::erase_if(sessions_, [&](const auto& entry) { return entry.second.expires_ms <= now_ms; });
}

bool MemoryAccountStore::RecordAttempt(const std::string& key, int64_t at_ms) {
    std::lock_guard lock(mutex_);
    // A multimap, so two tries of one key in the same millisecond are two entries and both count.
    attempts_.emplace(key, at_ms);
    return true;
}

std::optional<int64_t> MemoryAccountStore::CountAttempts(const std::string& key, int64_t after_ms) {
    std::lock_guard lock(mutex_);
    int64_t count = 0;
    // Strictly later tries only: with tries at 100, 200 and 200 and `after_ms` 100, the count is
    // 2.
    for (auto [it, end] = attempts_.equal_range(key); it != end; ++it)
        count += it->second > after_ms;
    return count;
}

bool MemoryAccountStore::RemoveAttempt(const std::string& key, int64_t at_ms) {
    std::lock_guard lock(mutex_);
    for (auto [it, end] = attempts_.equal_range(key); it != end; ++it) {
        if (it->second == at_ms) {
            // The loop must end here: erase invalidates the iterator, and a second try with the
            // same time belongs to another caller.
            attempts_.erase(it);
            break;
        }
    }
    return true;
}

bool MemoryAccountStore::ClearAttempts(const std::string& key) {
    std::lock_guard lock(mutex_);
    attempts_.erase(key);
    return true;
}

void MemoryAccountStore::ForgetAttempts(int64_t before_ms) {
    std::lock_guard lock(mutex_);
    // Includes `before_ms` itself, matching CountAttempts: a count after that time or a later one
    // loses nothing.
    std::erase_if(attempts_, [&](const auto& entry) { return entry.second <= before_ms; });
}

}  // namespace pellumo::server
