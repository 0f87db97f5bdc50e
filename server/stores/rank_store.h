// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "server/base/periods.h"
#include "server/stores/store_status.h"

namespace pellumo::server {

// Ordered sets of players for ranks and pages, one per board, period and
// bucket. They are a copy of the durable standings (score_rows.h), kept for
// fast ranks and pages: losing them loses nothing, the standings layer
// rebuilds a set from the durable rows when it is not present.
//
// For whoever implements it:
// - Order: better score first (ascending when `lower_is_better`, descending
//   otherwise), then the smaller `seq`, then the smaller player id.
// - Every call can fail (kError: the store is down or answered nonsense);
//   the caller then answers from the durable rows or fails the request, so a
//   failure must never be reported as success.
// - A set is "present" only from a complete Rebuild until it is dropped.
//   Put on a set that is not present stores nothing and says kNotPresent, so
//   a half-filled set never looks whole.
// - Put replaces the player's member only when the new `seq` is greater
//   than the stored one's (or the player has none): sequence numbers grow
//   with every write of an entry, so a late or repeated Put can never undo a
//   newer one. With several processes this must be atomic in the store (a
//   script or a transaction), not read-then-write by the caller.
// - Rebuild replaces the whole set at once and marks it present; readers see
//   the old set or the new one, never a mix.
// - Several processes may use the same sets at once (Shared() is true then);
//   the standings layer then reads the durable rows again after a Rebuild
//   and puts what changed meanwhile, relying on the seq rule above.
// - Sets of periods that have passed are dropped when they are pruned, by
//   whichever process knows of them; a shared store should also let sets
//   expire on their own some weeks after their period, for those no process
//   remembers.
// - Thread safety: every call may come from any request thread at once.

struct RankSetId {
    int64_t board = 0;
    Period period = Period::kAllTime;
    int64_t bucket = 0;           // start of the period in ms; 0 for all time
    bool lower_is_better = true;  // a board's order never changes
    auto operator<=>(const RankSetId&) const = default;
};

struct RankMember {
    int64_t player = 0;
    int64_t score = 0;
    int64_t seq = 0;
    int64_t achieved_ms = 0;  // shown on pages, not part of the order
    auto operator<=>(const RankMember&) const = default;
};

struct RankPut {
    RankSetId set;
    RankMember member;
};

// What a page asks for, in one call so a remote store can answer it in one
// round trip.
struct RankRead {
    int64_t player = 0;  // 0: no player's own standing wanted
    int64_t offset = 0;
    int64_t limit = 0;  // 0: no rows
};

struct RankPage {
    std::vector<RankMember> members;  // the slice, best first
    int64_t total = 0;
    int64_t player_position = -1;  // 0-based; -1 when the player has no member
    RankMember player_member;
};

class RankStore {
  public:
    virtual ~RankStore() = default;

    // True when other processes read and write the same sets.
    virtual bool Shared() const = 0;
    // False while the store's server does not answer, so that every call
    // fails at once: the process cannot serve ranks then.
    virtual bool Answering() const { return true; }

    // kOk when present.
    virtual StoreStatus Present(const RankSetId& set) = 0;
    virtual StoreStatus Put(const RankSetId& set, const RankMember& member) = 0;
    virtual StoreStatus Remove(const RankSetId& set, int64_t player) = 0;
    // The player's member and its 0-based position.
    virtual StoreStatus Find(const RankSetId& set, int64_t player, RankMember* member,
                             int64_t* position) = 0;
    // Members at positions offset .. offset + count - 1 (fewer at the end).
    virtual StoreStatus Slice(const RankSetId& set, int64_t offset, int64_t count,
                              std::vector<RankMember>* members) = 0;
    virtual StoreStatus Count(const RankSetId& set, int64_t* count) = 0;
    // Members in any order, one per player.
    virtual StoreStatus Rebuild(const RankSetId& set, std::vector<RankMember> members) = 0;
    virtual StoreStatus Drop(const RankSetId& set) = 0;

    // Count, the player's member and the slice together. kNotPresent when the
    // set is not built; a player without a member is not an error here.
    // The default calls the ones above; a remote store may do it in one trip.
    virtual StoreStatus Read(const RankSetId& set, const RankRead& read, RankPage* page);
    // Put for each, a status each in the same order; the default calls Put,
    // a remote store may do them all in one trip.
    virtual std::vector<StoreStatus> PutAll(const std::vector<RankPut>& puts);
    // Find of one player in each of the sets, a status each in the same
    // order, the members in `members` (those not kOk left empty); the
    // default calls Find, a remote store may ask for them all in one trip.
    virtual std::vector<StoreStatus> FindAll(const std::vector<RankSetId>& sets, int64_t player,
                                             std::vector<RankMember>* members);
};

}  // namespace pellumo::server
