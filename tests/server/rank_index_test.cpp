// SPDX-License-Identifier: Apache-2.0
#include "server/stores/memory/rank_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>

namespace pellumo::server {
namespace {

// The index must agree with a plain ordered set through inserts and erases
// that split and empty blocks, at every position.
TEST(RankIndex, AgreesWithAnOrderedSetThroughSplitsAndErases) {
    // A fixed seed makes a failure repeat with the same keys.
    std::mt19937_64 random(7);
    std::set<RankKey> reference;
    RankIndex index;
    // A fatal assertion in here returns from the lambda only; the test itself goes on.
    auto check = [&] {
        ASSERT_EQ(index.size(), reference.size());
        std::vector<RankKey> all(reference.begin(), reference.end());
        for (size_t offset : {size_t(0), size_t(1), all.size() / 3, all.size() / 2,
                              all.size() > 10 ? all.size() - 10 : 0, all.size()}) {
            const auto slice = index.Slice(offset, 10);
            // The offset is cut to the size first, or the unsigned subtraction could wrap. With 1
            // key, offset 1 gives 0 keys expected; with 1500 keys, offset 1490 gives 10.
            const size_t expected = std::min<size_t>(10, all.size() - std::min(offset, all.size()));
            ASSERT_EQ(slice.size(), expected) << offset;
            for (size_t i = 0; i < slice.size(); ++i) ASSERT_EQ(slice[i], all[offset + i]);
        }
        for (int probe = 0; probe < 50 && !all.empty(); ++probe) {
            const RankKey& key = all[random() % all.size()];
            // The distance to lower_bound is the number of smaller keys, which is the rank
            // CountBefore must return.
            ASSERT_EQ(index.CountBefore(key),
                      size_t(std::lower_bound(all.begin(), all.end(), key) - all.begin()));
            // Players drawn below stay under 5000, so this key is never in the index. It sorts
            // after all keys with the same order and seq, and its rank must still be right.
            const RankKey absent{key.order, key.seq, key.player + 1'000'000};
            ASSERT_EQ(index.CountBefore(absent),
                      size_t(std::lower_bound(all.begin(), all.end(), absent) - all.begin()));
        }
    };

    // Few distinct scores, so ties are broken by seq and player.
    for (int round = 0; round < 6; ++round) {
        // A round adds up to 1500 keys and takes out 1200, so the index grows by about 300 each
        // time and both checks see a different size.
        for (int i = 0; i < 1500; ++i) {
            RankKey key{int64_t(random() % 50), int64_t(random() % 1000), int64_t(random() % 5000)};
            // Both sides report whether the key was new, so a key drawn twice must be refused by
            // both.
            EXPECT_EQ(index.Insert(key), reference.insert(key).second);
        }
        check();
        for (int i = 0; i < 1200 && !reference.empty(); ++i) {
            auto it = reference.begin();
            std::advance(it, random() % reference.size());
            // Copied, because the erase below destroys the element the iterator points to.
            const RankKey key = *it;
            reference.erase(it);
            EXPECT_TRUE(index.Erase(key));
            EXPECT_FALSE(index.Erase(key));
        }
        check();
    }
    // Emptied completely and refilled.
    for (const RankKey& key : std::vector<RankKey>(reference.begin(), reference.end())) {
        EXPECT_TRUE(index.Erase(key));
    }
    // The loop emptied only the index, so the reference has to follow before the refill.
    reference.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_TRUE(index.Slice(0, 10).empty());
    EXPECT_EQ(index.CountBefore({1, 1, 1}), 0u);
    EXPECT_TRUE(index.Insert({5, 5, 5}));
    reference.insert({5, 5, 5});
    check();
}

TEST(RankIndex, AssignBuildsTheSameIndexAsInserts) {
    std::vector<RankKey> keys;
    // These keys rise with i, so Assign gets a sorted list and a key's rank is its position: i = 7
    // gives {2, 1, 7} at rank 7.
    for (int i = 0; i < 5000; ++i) keys.push_back({i / 3, i % 3, i});
    RankIndex assigned;
    assigned.Assign(keys);
    RankIndex inserted;
    // Inserted from the largest down, so each new key goes in before all the others.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) inserted.Insert(*it);
    for (size_t offset = 0; offset < keys.size(); offset += 613) {
        EXPECT_EQ(assigned.Slice(offset, 7), inserted.Slice(offset, 7));
        EXPECT_EQ(assigned.CountBefore(keys[offset]), offset);
        EXPECT_EQ(inserted.CountBefore(keys[offset]), offset);
    }
}

// Every key's rank and a few slices against a sorted copy of the reference.
void ExpectSameAs(const RankIndex& index, const std::set<RankKey>& reference,
                  std::mt19937_64& random) {
    ASSERT_EQ(index.size(), reference.size());
    const std::vector<RankKey> all(reference.begin(), reference.end());
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(index.CountBefore(all[i]), i) << i;
    // Asking for five more than there are must give just the whole list, in order.
    EXPECT_EQ(index.Slice(0, all.size() + 5), all);
    for (int probe = 0; probe < 20 && !all.empty(); ++probe) {
        const size_t offset = random() % all.size();
        const auto slice = index.Slice(offset, 10);
        const size_t end = std::min(all.size(), offset + 10);
        ASSERT_EQ(slice, std::vector<RankKey>(all.begin() + std::ptrdiff_t(offset),
                                              all.begin() + std::ptrdiff_t(end)));
    }
}

// A leaderboard's life: players' entries move (erase the old key, insert the
// new one) with many equal scores, players come and go, and whole stretches of
// the list empty out, which removes nodes and finally repacks the index.
TEST(RankIndex, FollowsMovingEntriesWithTiesLikeAnOrderedSet) {
    struct Case {
        const char* name;
        int players;
        int scores;  // distinct score values: few means many ties
        int moves;
    };
    const Case cases[] = {
        {"a few players", 40, 5, 2000},
        {"many ties", 3000, 3, 20000},
        {"spread scores", 5000, 1'000'000, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(uint64_t(c.players));
        std::set<RankKey> reference;
        // The key each player holds now, or nothing. Erase needs the full old key, so it has to be
        // remembered here.
        std::vector<std::optional<RankKey>> current(size_t(c.players));
        RankIndex index;
        int64_t seq = 0;
        for (int move = 0; move < c.moves; ++move) {
            const size_t player = random() % current.size();
            if (current[player]) {
                ASSERT_TRUE(index.Erase(*current[player]));
                reference.erase(*current[player]);
            }
            if (random() % 8 == 0) {
                current[player].reset();  // left this board
            } else {
                // The rising seq makes each key new even if a player draws the same score again,
                // so the first insert must succeed and the repeated one must fail.
                current[player] =
                    RankKey{int64_t(random() % uint64_t(c.scores)), ++seq, int64_t(player)};
                ASSERT_TRUE(index.Insert(*current[player]));
                ASSERT_FALSE(index.Insert(*current[player]));
                reference.insert(*current[player]);
            }
            // This compares the rank of every key, so it runs only at moves 0, 4000, 8000 and so
            // on.
            if (move % 4000 == 0) ExpectSameAs(index, reference, random);
        }
        ExpectSameAs(index, reference, random);
        // Empty all but every 50th entry, from the front, the back and the middle.
        std::vector<RankKey> keys(reference.begin(), reference.end());
        for (size_t i = 0; i < keys.size(); ++i) {
            // Two steps in three take position i, the third counts back from the end: with 100
            // keys, i = 0 to 4 gives 0, 99, 2, 3, 97. The next line passes over positions already
            // erased and keeps multiples of 50.
            const size_t at = i % 3 == 0 ? i : i % 3 == 1 ? keys.size() - 1 - i / 2 : i;
            if (at % 50 == 0 || !reference.count(keys[at])) continue;
            ASSERT_TRUE(index.Erase(keys[at]));
            reference.erase(keys[at]);
        }
        ExpectSameAs(index, reference, random);
        for (int i = 0; i < 2000; ++i) {
            // seq goes on from the moves above, so these keys are new even for players who still
            // have an entry.
            const RankKey key{int64_t(random() % uint64_t(c.scores)), ++seq, int64_t(i)};
            ASSERT_EQ(index.Insert(key), reference.insert(key).second);
        }
        ExpectSameAs(index, reference, random);
    }
}

// Sizes around the node capacities, where Assign's packing and the first
// splits and removals meet.
TEST(RankIndex, AssignedIndexesOfEverySizeAcceptChanges) {
    // Read from the class, so the sizes below stay at the borders if the capacities change.
    const size_t leaf = RankIndex::kLeafKeys;
    const size_t fan = RankIndex::kFanout;
    for (size_t n : {size_t(0), size_t(1), size_t(2), leaf - 1, leaf, leaf + 1, leaf * fan - 1,
                     leaf * fan, leaf * fan * 3 + 7}) {
        SCOPED_TRACE(n);
        std::mt19937_64 random(n);
        std::vector<RankKey> keys;
        // The order rises by 2 after every four keys, so i = 5 gives {2, 1, 1}. Player is 1
        // throughout, which leaves room for keys right before and after an existing one.
        for (size_t i = 0; i < n; ++i) keys.push_back({int64_t(i / 4) * 2, int64_t(i % 4), 1});
        RankIndex index;
        index.Assign(keys);
        std::set<RankKey> reference(keys.begin(), keys.end());
        ExpectSameAs(index, reference, random);
        // Before all, after all, between equal scores, and out again.
        const RankKey extra[] = {{-1, 0, 0}, {int64_t(n), 0, 0}, {2, 1, 0}, {2, 1, 2}};
        for (const RankKey& key : extra) {
            // None of the extra keys has player 1, so none is a duplicate. {2, 1, 0} and {2, 1, 2}
            // enclose {2, 1, 1}, which is there from n = 6 on.
            ASSERT_EQ(index.Insert(key), reference.insert(key).second);
            ASSERT_EQ(index.CountBefore(key),
                      size_t(std::distance(reference.begin(), reference.find(key))));
        }
        ExpectSameAs(index, reference, random);
        for (const RankKey& key : extra) {
            ASSERT_TRUE(index.Erase(key));
            reference.erase(key);
        }
        ExpectSameAs(index, reference, random);
        // Erasing a key that was never there must report false and leave the size alone, which is
        // n again now that the four extras are out.
        EXPECT_FALSE(index.Erase({-5, 0, 0}));
        EXPECT_EQ(index.size(), n);
    }
}

}  // namespace
}  // namespace pellumo::server
