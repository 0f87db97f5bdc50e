// SPDX-License-Identifier: Apache-2.0
#include "server/stores/memory/rank_index.h"

#include <algorithm>

namespace pellumo::server {

namespace {

// Asks for all lines of a node at once: fetched in parallel, they cost about
// one miss, where the probes of a binary search would wait for each in turn.
void Prefetch(const void* start, size_t bytes) {
    const char* p = static_cast<const char*>(start);
    for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(p + offset);
}

// How full Assign() packs the nodes: room for inserts before the first splits.
constexpr uint32_t kFill = 24;

}  // namespace

RankIndex::RankIndex() {
    Clear();
}

// An empty index is one empty leaf at height 0, so root_ always names a real node. The free lists
// must be emptied together with the arrays, or they would hand out ids past the end.
void RankIndex::Clear() {
    leaves_.clear();
    inners_.clear();
    free_leaves_.clear();
    free_inners_.clear();
    height_ = 0;
    size_ = 0;
    root_ = NewLeaf();
}

// Nodes are named by array position because growing the array moves them: ids stay good, while
// pointers and references taken before this call may not.
uint32_t RankIndex::NewLeaf() {
    if (!free_leaves_.empty()) {
        const uint32_t id = free_leaves_.back();
        free_leaves_.pop_back();
        leaves_[id] = Leaf();
        return id;
    }
    leaves_.emplace_back();
    return uint32_t(leaves_.size() - 1);
}

uint32_t RankIndex::NewInner() {
    if (!free_inners_.empty()) {
        const uint32_t id = free_inners_.back();
        free_inners_.pop_back();
        inners_[id] = Inner();
        return id;
    }
    inners_.emplace_back();
    return uint32_t(inners_.size() - 1);
}

// Only the id is recorded. The array does not shrink, and NewLeaf resets the node when it is
// reused, so nothing may still link to it.
void RankIndex::FreeLeaf(uint32_t id) {
    free_leaves_.push_back(id);
}

void RankIndex::FreeInner(uint32_t id) {
    free_inners_.push_back(id);
}

// Builds the tree from the bottom up: leaves first, then levels of inner nodes until one node is
// left. The keys must be ascending and without duplicates, which is not checked here.
void RankIndex::Assign(std::vector<RankKey> sorted) {
    Clear();
    if (sorted.empty()) return;
    struct Built {
        uint32_t id;
        RankKey low;
        uint32_t count;
    };
    // Spread evenly, so no node but a lone one starts nearly empty.
    auto groups = [](size_t items) { return std::max<size_t>(1, (items + kFill - 1) / kFill); };
    std::vector<Built> level;
    {
        // With 50 keys and kFill at 24 this gives 3 parts, and the rounded bounds 16, 33 and 50
        // make leaves of 16, 17 and 17 keys.
        const size_t parts = groups(sorted.size());
        // Drops the empty leaf that Clear made, so ids run from 0 in key order. The prev and next
        // links below are computed as id - 1 and id + 1 and depend on that.
        leaves_.clear();
        leaves_.reserve(parts);
        size_t from = 0;
        for (size_t p = 0; p < parts; ++p) {
            const size_t to = sorted.size() * (p + 1) / parts;
            const uint32_t id = NewLeaf();
            Leaf& leaf = leaves_[id];
            std::copy(sorted.begin() + std::ptrdiff_t(from), sorted.begin() + std::ptrdiff_t(to),
                      leaf.keys);
            leaf.n = uint32_t(to - from);
            leaf.prev = p == 0 ? kNoNode : id - 1;
            leaf.next = p + 1 == parts ? kNoNode : id + 1;
            level.push_back({id, sorted[from], leaf.n});
            from = to;
        }
    }
    height_ = 0;
    while (level.size() > 1) {
        const size_t parts = groups(level.size());
        std::vector<Built> up;
        size_t from = 0;
        for (size_t p = 0; p < parts; ++p) {
            const size_t to = level.size() * (p + 1) / parts;
            const uint32_t id = NewInner();
            Inner& inner = inners_[id];
            uint32_t total = 0;
            for (size_t i = from; i < to; ++i) {
                // For each child the parent keeps a lower bound of its keys and the number of keys
                // under it; the first guides searches, the second gives ranks.
                inner.low[inner.n] = level[i].low;
                inner.count[inner.n] = level[i].count;
                inner.child[inner.n] = level[i].id;
                ++inner.n;
                total += level[i].count;
            }
            up.push_back({id, level[from].low, total});
            from = to;
        }
        level = std::move(up);
        ++height_;
    }
    // With a single leaf the loop above does not run, and that leaf is the root at height 0.
    root_ = level.front().id;
    size_ = sorted.size();
}

namespace {

// Comparisons without branches: which way a binary search goes is a coin
// toss the processor cannot predict, and a wrong guess costs more than the
// comparison.
inline bool Less(const RankKey& a, const RankKey& b) {
    return (a.order < b.order) |
           ((a.order == b.order) & ((a.seq < b.seq) | ((a.seq == b.seq) & (a.player < b.player))));
}

// Number of keys in [first, first + n) less than `key` (or, with `or_equal`,
// not greater than it).
template <bool or_equal>
uint32_t CountLess(const RankKey* first, uint32_t n, const RankKey& key) {
    // The answer stays between base and base + n while n shrinks by half each round. In 10, 20, 30
    // the key 20 gives 1, or 2 with or_equal.
    const RankKey* base = first;
    while (n > 1) {
        const uint32_t half = n / 2;
        const bool right = or_equal ? !Less(key, base[half - 1]) : Less(base[half - 1], key);
        base = right ? base + half : base;
        n -= half;
    }
    const bool last = n == 1 && (or_equal ? !Less(key, base[0]) : Less(base[0], key));
    return uint32_t(base - first) + uint32_t(last);
}

// Finds the child whose range takes the key. The first low is left out, so child 0 also takes keys
// smaller than its own low, and inserts need not update it. With lows 10, 20 and 30, key 25 goes
// to child 1 and key 3 to child 0.
template <class Node>
uint32_t Route(const Node& inner, const RankKey& key) {
    return inner.n <= 1 ? 0 : CountLess<true>(inner.low + 1, inner.n - 1, key);
}

template <class Leaf>
uint32_t LowerBound(const Leaf& leaf, const RankKey& key) {
    return CountLess<false>(leaf.keys, leaf.n, key);
}

}  // namespace

// Goes down to the leaf first and changes counts on the way back, so a duplicate returns false
// with nothing altered. A node that had to split reports its new right sibling through `split`,
// and the level above links it in.
bool RankIndex::InsertAt(uint32_t node, int height, const RankKey& key, Split* split) {
    if (height == 0) {
        Leaf* leaf = &leaves_[node];
        uint32_t pos = LowerBound(*leaf, key);
        if (pos < leaf->n && leaf->keys[pos] == key) return false;
        if (leaf->n == kLeafKeys) {
            const uint32_t right_id = NewLeaf();
            // NewLeaf may have moved the array, so the pointer has to be taken again.
            leaf = &leaves_[node];
            Leaf& right = leaves_[right_id];
            constexpr uint32_t half = kLeafKeys / 2;
            std::copy(leaf->keys + half, leaf->keys + kLeafKeys, right.keys);
            right.n = kLeafKeys - half;
            leaf->n = half;
            right.prev = node;
            right.next = leaf->next;
            // The new leaf goes between this one and its old neighbour, whose back link must
            // follow; EraseAt later uses it to unlink leaves.
            if (leaf->next != kNoNode) leaves_[leaf->next].prev = right_id;
            leaf->next = right_id;
            split->happened = true;
            split->right = right_id;
            split->low = right.keys[0];
            // A key that belongs exactly at the cut goes to the end of the left leaf. In the right
            // one it would become the smallest key, and split->low, already set, would be too
            // high.
            if (pos > half) {
                leaf = &right;
                pos -= half;
            }
        }
        std::copy_backward(leaf->keys + pos, leaf->keys + leaf->n, leaf->keys + leaf->n + 1);
        leaf->keys[pos] = key;
        ++leaf->n;
        // Counted after the insert, since the new key may have gone to the right half.
        if (split->happened) split->right_count = leaves_[split->right].n;
        return true;
    }

    uint32_t i = Route(inners_[node], key);
    Split below;
    if (!InsertAt(inners_[node].child[i], height - 1, key, &below)) return false;
    Inner* inner = &inners_[node];  // the call above may have moved the array
    ++inner->count[i];
    if (!below.happened) return true;
    // The count still covers both halves of the split child: 40 keys plus the new one make 41, and
    // with 21 moved to the right, 20 remain here.
    inner->count[i] -= below.right_count;
    uint32_t pos = i + 1;
    if (inner->n == kFanout) {
        const uint32_t right_id = NewInner();
        inner = &inners_[node];
        Inner& right = inners_[right_id];
        constexpr uint32_t half = kFanout / 2;
        std::copy(inner->low + half, inner->low + kFanout, right.low);
        std::copy(inner->count + half, inner->count + kFanout, right.count);
        std::copy(inner->child + half, inner->child + kFanout, right.child);
        right.n = kFanout - half;
        inner->n = half;
        split->happened = true;
        split->right = right_id;
        split->low = right.low[0];
        // As with leaves, a new child exactly at the cut stays on the left, so the low already
        // reported for the right half holds.
        if (pos > half) {
            inner = &right;
            pos -= half;
        }
    }
    // The three arrays are parallel and must shift together. copy_backward is needed because the
    // ranges overlap and move up.
    std::copy_backward(inner->low + pos, inner->low + inner->n, inner->low + inner->n + 1);
    std::copy_backward(inner->count + pos, inner->count + inner->n, inner->count + inner->n + 1);
    std::copy_backward(inner->child + pos, inner->child + inner->n, inner->child + inner->n + 1);
    inner->low[pos] = below.low;
    inner->count[pos] = below.right_count;
    inner->child[pos] = below.right;
    ++inner->n;
    if (split->happened) {
        const Inner& right = inners_[split->right];
        // Summed only once the new child is in place, because it may be in the right half; the
        // caller subtracts this total from its own count.
        uint32_t total = 0;
        for (uint32_t c = 0; c < right.n; ++c) total += right.count[c];
        split->right_count = total;
    }
    return true;
}

bool RankIndex::Insert(const RankKey& key) {
    Split split;
    if (!InsertAt(root_, height_, key, &split)) return false;
    ++size_;
    // The tree gains height only here, above the old root, which keeps all leaves at the same
    // depth.
    if (split.happened) {
        const uint32_t old_root = root_;
        const uint32_t id = NewInner();
        Inner& root = inners_[id];
        root.n = 2;
        root.child[0] = old_root;
        // size_ already includes the new key, so whatever is not on the right is on the left.
        // low[0] stays unset because Route does not read it.
        root.count[0] = uint32_t(size_ - split.right_count);
        root.low[1] = split.low;
        root.child[1] = split.right;
        root.count[1] = split.right_count;
        root_ = id;
        ++height_;
    }
    return true;
}

// Removes the key and tells the caller through `emptied` when the node has nothing left; the
// caller then frees it. Nodes that are merely underfull are not merged with their neighbours.
bool RankIndex::EraseAt(uint32_t node, int height, const RankKey& key, bool* emptied) {
    if (height == 0) {
        Leaf& leaf = leaves_[node];
        const uint32_t pos = LowerBound(leaf, key);
        if (pos == leaf.n || !(leaf.keys[pos] == key)) return false;
        std::copy(leaf.keys + pos + 1, leaf.keys + leaf.n, leaf.keys + pos);
        if (--leaf.n == 0) {
            // The neighbours are joined before the leaf is freed, as Slice walks these links and
            // would otherwise run into a dead leaf.
            if (leaf.prev != kNoNode) leaves_[leaf.prev].next = leaf.next;
            if (leaf.next != kNoNode) leaves_[leaf.next].prev = leaf.prev;
            *emptied = true;
        }
        return true;
    }
    // Unlike in InsertAt, this reference survives the recursive call, because erasing adds no
    // nodes.
    Inner& inner = inners_[node];
    const uint32_t i = Route(inner, key);
    bool child_emptied = false;
    if (!EraseAt(inner.child[i], height - 1, key, &child_emptied)) return false;
    --inner.count[i];
    if (child_emptied) {
        // Children at height 1 are leaves, and leaf and inner ids index different arrays, so each
        // must return to its own free list.
        if (height == 1) {
            FreeLeaf(inner.child[i]);
        } else {
            FreeInner(inner.child[i]);
        }
        std::copy(inner.low + i + 1, inner.low + inner.n, inner.low + i);
        std::copy(inner.count + i + 1, inner.count + inner.n, inner.count + i);
        std::copy(inner.child + i + 1, inner.child + inner.n, inner.child + i);
        if (--inner.n == 0) *emptied = true;
    }
    return true;
}

bool RankIndex::Erase(const RankKey& key) {
    bool emptied = false;
    if (!EraseAt(root_, height_, key, &emptied)) return false;
    --size_;
    // Resets to a single empty leaf, so an inner node without children is not left as the root.
    if (emptied || size_ == 0) {
        Clear();
        return true;
    }
    // A root with one child costs a step without narrowing anything, so the child takes its place,
    // repeatedly if need be.
    while (height_ > 0 && inners_[root_].n == 1) {
        const uint32_t old_root = root_;
        root_ = inners_[old_root].child[0];
        FreeInner(old_root);
        --height_;
    }
    // Emptied leaves go, but nearly empty ones stay; should erases have left
    // most leaves that way, one rebuild (paid for by those erases) packs them.
    const size_t leaves = leaves_.size() - free_leaves_.size();
    // True when the leaves in use average less than a quarter of kLeafKeys; up to 8 leaves are
    // left as they are.
    if (leaves > 8 && size_ * 4 < leaves * kLeafKeys) {
        // The keys are copied out first because Assign starts by clearing the tree.
        std::vector<RankKey> keys = Slice(0, size_);
        Assign(std::move(keys));
    }
    return true;
}

// Adds up the counts of the children left of the path, then the position within the leaf: passing
// children of 20 and 18 keys and landing at position 4 gives 42. The key need not be present; the
// result is then where it would go.
size_t RankIndex::CountBefore(const RankKey& key) const {
    size_t before = 0;
    uint32_t node = root_;
    for (int height = height_; height > 0; --height) {
        const Inner& inner = inners_[node];
        Prefetch(inner.low, inner.n * sizeof(RankKey));
        Prefetch(inner.count, inner.n * sizeof(uint32_t));
        const uint32_t i = Route(inner, key);
        for (uint32_t c = 0; c < i; ++c) before += inner.count[c];
        node = inner.child[i];
    }
    const Leaf& leaf = leaves_[node];
    Prefetch(leaf.keys, leaf.n * sizeof(RankKey));
    return before + LowerBound(leaf, key);
}

std::vector<RankKey> RankIndex::Slice(size_t offset, size_t count) const {
    std::vector<RankKey> out;
    if (offset >= size_ || count == 0) return out;
    // Bounded by what is left after offset, so a very large count does not reserve more than the
    // index holds.
    out.reserve(std::min(count, size_ - offset));
    uint32_t node = root_;
    for (int height = height_; height > 0; --height) {
        const Inner& inner = inners_[node];
        // Skips whole children while the offset lies beyond them: with counts 20, 18 and 22,
        // offset 45 becomes 25, then 7, inside the third child.
        uint32_t i = 0;
        while (i + 1 < inner.n && offset >= inner.count[i]) offset -= inner.count[i++];
        node = inner.child[i];
    }
    // Only the first leaf starts partway in; later ones start at 0 and are reached through the
    // next links, without going down the tree again.
    for (size_t pos = offset; node != kNoNode && out.size() < count; pos = 0) {
        const Leaf& leaf = leaves_[node];
        for (size_t k = pos; k < leaf.n && out.size() < count; ++k) out.push_back(leaf.keys[k]);
        node = leaf.next;
    }
    return out;
}

}  // namespace pellumo::server
