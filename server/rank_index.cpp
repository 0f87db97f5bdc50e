/*
 * Keeps ranking keys in sorted blocks and answers rank and page queries through two summaries of
 * them: last_ finds the block for a key, tree_ counts the keys in front of a block. A change
 * within a block adjusts its entry in last_ and adds to tree_, while a change in the number of
 * blocks calls RebuildTree, since every later index shifts. No block is ever left empty, because
 * RebuildTree reads each block's last key.
 */
#include "server/rank_index.h"

#include <algorithm>

namespace pellumo::server {

void RankIndex::Assign(std::vector<RankKey> sorted) {
    blocks_.clear();
    size_ = sorted.size();
    for (size_t i = 0; i < sorted.size(); i += kBlock) {
        const size_t end = std::min(sorted.size(), i + kBlock);
        std::vector<RankKey> block(sorted.begin() + std::ptrdiff_t(i),
                                   sorted.begin() + std::ptrdiff_t(end));
        // Room for a block to grow to its split size without reallocating.
        block.reserve(2 * kBlock);
        blocks_.push_back(std::move(block));
    }
    RebuildTree();
}

size_t RankIndex::FindBlock(const RankKey& key) const {
    return size_t(std::lower_bound(last_.begin(), last_.end(), key) - last_.begin());
}

size_t RankIndex::PrefixSize(size_t block_count) const {
    int64_t sum = 0;
    // i & (~i + 1) is the lowest set bit. For 6 blocks this adds tree_[6], covering blocks 4 and
    // 5, then tree_[4], covering blocks 0 to 3.
    for (size_t i = block_count; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return size_t(sum);
}

void RankIndex::AddToTree(size_t block, int64_t delta) {
    for (size_t i = block + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

void RankIndex::RebuildTree() {
    last_.clear();
    for (const auto& block : blocks_) last_.push_back(block.back());
    tree_.assign(blocks_.size() + 1, 0);
    for (size_t i = 0; i < blocks_.size(); ++i) {
        tree_[i + 1] += int64_t(blocks_[i].size());
        // Each finished node is passed to its parent once, so the build is linear: node 3 adds
        // into node 4.
        const size_t parent = (i + 1) + ((i + 1) & (~(i + 1) + 1));
        if (parent < tree_.size()) tree_[parent] += tree_[i + 1];
    }
}

bool RankIndex::Insert(const RankKey& key) {
    if (blocks_.empty()) {
        blocks_.push_back({key});
        blocks_.back().reserve(2 * kBlock);
        size_ = 1;
        RebuildTree();
        return true;
    }
    size_t b = FindBlock(key);
    if (b == blocks_.size()) b = blocks_.size() - 1;  // larger than everything: append
    auto& block = blocks_[b];
    auto it = std::lower_bound(block.begin(), block.end(), key);
    if (it != block.end() && *it == key) return false;
    block.insert(it, key);
    last_[b] = block.back();
    ++size_;
    // At 1024 keys the block splits into two of 512.
    if (block.size() >= 2 * kBlock) {
        std::vector<RankKey> upper(block.begin() + std::ptrdiff_t(kBlock), block.end());
        upper.reserve(2 * kBlock);
        block.resize(kBlock);
        blocks_.insert(blocks_.begin() + std::ptrdiff_t(b) + 1, std::move(upper));
        RebuildTree();
    } else {
        AddToTree(b, 1);
    }
    return true;
}

bool RankIndex::Erase(const RankKey& key) {
    const size_t b = FindBlock(key);
    if (b == blocks_.size()) return false;
    auto& block = blocks_[b];
    auto it = std::lower_bound(block.begin(), block.end(), key);
    if (it == block.end() || !(*it == key)) return false;
    block.erase(it);
    --size_;
    if (block.empty()) {
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(b));
        RebuildTree();
    } else {
        last_[b] = block.back();
        AddToTree(b, -1);
    }
    return true;
}

size_t RankIndex::CountBefore(const RankKey& key) const {
    const size_t b = FindBlock(key);
    // Every key is smaller, or the index is empty and size_ is 0.
    if (b == blocks_.size()) return size_;
    const auto& block = blocks_[b];
    return PrefixSize(b) +
           size_t(std::lower_bound(block.begin(), block.end(), key) - block.begin());
}

std::vector<RankKey> RankIndex::Slice(size_t offset, size_t count) const {
    std::vector<RankKey> out;
    if (offset >= size_ || count == 0) return out;
    // Descend the Fenwick tree to the block that holds position `offset`.
    size_t pos = 0;
    size_t remaining = offset;
    size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step > 0; step /= 2) {
        // With three blocks of 512 and offset 1100, step 2 skips 1024 keys and step 1 does not
        // fit, leaving block 2, index 76. The <= sends offset 1024 to index 0 of block 2.
        if (pos + step < tree_.size() && size_t(tree_[pos + step]) <= remaining) {
            pos += step;
            remaining -= size_t(tree_[pos]);
        }
    }
    // pos blocks lie wholly before the offset.
    for (size_t b = pos; b < blocks_.size() && out.size() < count; ++b) {
        const auto& block = blocks_[b];
        for (size_t i = (b == pos ? remaining : 0); i < block.size() && out.size() < count; ++i) {
            out.push_back(block[i]);
        }
    }
    return out;
}

}  // namespace pellumo::server
