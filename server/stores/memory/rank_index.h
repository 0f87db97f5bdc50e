// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/base/big_array.h"

namespace pellumo::server {

// One entry of a leaderboard in ranking order: smaller is better. `order` is
// the score for lower-is-better boards and its negation otherwise; `seq`
// breaks ties in favour of whoever got there first; `player` makes keys
// unique.
struct RankKey {
    int64_t order = 0;
    int64_t seq = 0;
    int64_t player = 0;
    auto operator<=>(const RankKey&) const = default;
};

// An ordered set that answers "how many keys come before this one" and "the
// keys at positions i..i+n" in logarithmic time, so a player's rank and a page
// of the list cost about the same with a thousand players as with millions.
//
// A B+-tree whose inner nodes keep the number of keys under each child. What
// makes it fast with millions of keys is how few cache lines a query touches:
// a node is a few contiguous lines, fetched all at once before it is searched,
// and the upper levels are small enough to stay in the cache, so a rank costs
// about one miss to memory for the leaf and one for its parent. (Sorted
// blocks found by a binary search over the whole index took one miss per
// probe once the index outgrew the cache.) Nodes live in two arrays and refer
// to each other by index, which keeps them dense and the arrays on huge pages.
class RankIndex {
  public:
    RankIndex();

    // Replaces the contents; `sorted` must be in ascending order, no repeats.
    void Assign(std::vector<RankKey> sorted);

    // False when the key was already there / was not there.
    bool Insert(const RankKey& key);
    bool Erase(const RankKey& key);

    size_t size() const { return size_; }
    // Number of keys strictly less than `key` (whether or not it is present).
    size_t CountBefore(const RankKey& key) const;
    std::vector<RankKey> Slice(size_t offset, size_t count) const;

    static constexpr uint32_t kLeafKeys = 32;
    static constexpr uint32_t kFanout = 32;

  private:
    static constexpr uint32_t kNoNode = UINT32_MAX;
    struct alignas(64) Leaf {
        RankKey keys[kLeafKeys];
        uint32_t n = 0;
        uint32_t prev = kNoNode;
        uint32_t next = kNoNode;
    };
    // Child i holds keys k with low[i] <= k < low[i + 1]; low[0] is not used.
    struct alignas(64) Inner {
        RankKey low[kFanout];
        uint32_t count[kFanout];  // keys under child i
        uint32_t child[kFanout];
        uint32_t n = 0;
    };
    struct Split {
        bool happened = false;
        uint32_t right = kNoNode;
        RankKey low;
        uint32_t right_count = 0;
    };

    uint32_t NewLeaf();
    uint32_t NewInner();
    void FreeLeaf(uint32_t id);
    void FreeInner(uint32_t id);
    bool InsertAt(uint32_t node, int height, const RankKey& key, Split* split);
    bool EraseAt(uint32_t node, int height, const RankKey& key, bool* emptied);
    void Clear();

    std::vector<Leaf, BigArrayAllocator<Leaf>> leaves_;
    std::vector<Inner, BigArrayAllocator<Inner>> inners_;
    std::vector<uint32_t> free_leaves_;
    std::vector<uint32_t> free_inners_;
    uint32_t root_ = kNoNode;
    int height_ = 0;  // levels of inner nodes above the leaves
    size_t size_ = 0;
};

}  // namespace pellumo::server
