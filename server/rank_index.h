#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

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
// of the list cost the same with a thousand players as with millions.
//
// Keys live in sorted blocks of a few hundred; a Fenwick tree over the block
// sizes gives the number of keys in front of any block. That keeps memory
// close to the keys themselves (24 bytes each) and inserts cheap: a move
// inside one block, and a rebuild of the small tree only when a block splits
// or empties.
class RankIndex {
  public:
    // Replaces the contents; `sorted` must be in ascending order, no repeats.
    void Assign(std::vector<RankKey> sorted);

    // False when the key was already there / was not there.
    bool Insert(const RankKey& key);
    bool Erase(const RankKey& key);

    size_t size() const { return size_; }
    // Number of keys strictly less than `key` (whether or not it is present).
    size_t CountBefore(const RankKey& key) const;
    std::vector<RankKey> Slice(size_t offset, size_t count) const;

    static constexpr size_t kBlock = 512;

  private:
    size_t FindBlock(const RankKey& key) const;   // first block whose last key >= key
    size_t PrefixSize(size_t block_count) const;  // keys in blocks [0, block_count)
    void AddToTree(size_t block, int64_t delta);
    void RebuildTree();

    std::vector<std::vector<RankKey>> blocks_;
    std::vector<RankKey> last_;  // last key of each block, contiguous for the search
    std::vector<int64_t> tree_;  // Fenwick tree, 1-based, over blocks_ sizes
    size_t size_ = 0;
};

}  // namespace pellumo::server
