// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "server/base/big_array.h"

namespace pellumo::server {

// Hash tables for the per-player lookups of every rank query, with a million
// players and more. Open addressing with linear probing keeps a lookup to
// about one cache line, where a node-based map follows two or three pointers
// to scattered nodes. Entries are only ever added or replaced: the tables
// hold what is committed, and nothing committed about a player is deleted.

inline uint64_t MixHash(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
}

// Player id -> value.
template <class V>
class IdTable {
  public:
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::min();  // never an id

    size_t size() const { return size_; }

    const V* Find(int64_t id) const {
        if (slots_.empty()) return nullptr;
        for (size_t i = MixHash(uint64_t(id)) & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.id == id) return &slot.value;
            if (slot.id == kNone) return nullptr;
        }
    }

    // Adds the id or replaces its value.
    void Put(int64_t id, V value) {
        if ((size_ + 1) * 8 > slots_.size() * 5) Grow();
        for (size_t i = MixHash(uint64_t(id)) & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.id == kNone) {
                slot.id = id;
                slot.value = std::move(value);
                ++size_;
                return;
            }
            if (slot.id == id) {
                slot.value = std::move(value);
                return;
            }
        }
    }

    void Reserve(size_t n) {
        while ((n + 1) * 8 > slots_.size() * 5) Grow();
    }

  private:
    struct Slot {
        int64_t id = kNone;
        V value{};
    };

    void Grow() {
        std::vector<Slot, BigArrayAllocator<Slot>> old(std::max<size_t>(16, slots_.size() * 2));
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        size_ = 0;
        for (Slot& slot : old) {
            if (slot.id != kNone) Put(slot.id, std::move(slot.value));
        }
    }

    std::vector<Slot, BigArrayAllocator<Slot>> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

// Player name -> id. The name is kept in the slot, so a name that fits the
// string's own buffer (up to 15 bytes) is compared without a further access.
class NameTable {
  public:
    size_t size() const { return size_; }

    const int64_t* Find(std::string_view name) const {
        if (slots_.empty()) return nullptr;
        const uint64_t hash = HashOf(name);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.hash == 0) return nullptr;
            if (slot.hash == hash && slot.name == name) return &slot.id;
        }
    }

    // Adds the name unless it is there already.
    void Add(std::string_view name, int64_t id) {
        if ((size_ + 1) * 8 > slots_.size() * 5) Grow();
        Insert(HashOf(name), std::string(name), id);
    }

  private:
    struct Slot {
        uint64_t hash = 0;  // 0: empty
        int64_t id = 0;
        std::string name;
    };

    static uint64_t HashOf(std::string_view name) {
        const uint64_t h = MixHash(std::hash<std::string_view>{}(name));
        return h == 0 ? 1 : h;
    }

    void Insert(uint64_t hash, std::string&& name, int64_t id) {
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.hash == 0) {
                slot.hash = hash;
                slot.id = id;
                slot.name = std::move(name);
                ++size_;
                return;
            }
            if (slot.hash == hash && slot.name == name) return;
        }
    }

    void Grow() {
        std::vector<Slot, BigArrayAllocator<Slot>> old(std::max<size_t>(16, slots_.size() * 2));
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        size_ = 0;
        for (Slot& slot : old) {
            if (slot.hash != 0) Insert(slot.hash, std::move(slot.name), slot.id);
        }
    }

    std::vector<Slot, BigArrayAllocator<Slot>> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

}  // namespace pellumo::server
