#include "server/rank_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace pellumo::server {
namespace {

// The index must agree with a plain ordered set through inserts and erases
// that split and empty blocks, at every position.
TEST(RankIndex, AgreesWithAnOrderedSetThroughSplitsAndErases) {
    std::mt19937_64 random(7);
    std::set<RankKey> reference;
    RankIndex index;
    auto check = [&] {
        ASSERT_EQ(index.size(), reference.size());
        std::vector<RankKey> all(reference.begin(), reference.end());
        for (size_t offset : {size_t(0), size_t(1), all.size() / 3, all.size() / 2,
                              all.size() > 10 ? all.size() - 10 : 0, all.size()}) {
            const auto slice = index.Slice(offset, 10);
            const size_t expected = std::min<size_t>(10, all.size() - std::min(offset, all.size()));
            ASSERT_EQ(slice.size(), expected) << offset;
            for (size_t i = 0; i < slice.size(); ++i) ASSERT_EQ(slice[i], all[offset + i]);
        }
        for (int probe = 0; probe < 50 && !all.empty(); ++probe) {
            const RankKey& key = all[random() % all.size()];
            ASSERT_EQ(index.CountBefore(key),
                      size_t(std::lower_bound(all.begin(), all.end(), key) - all.begin()));
            const RankKey absent{key.order, key.seq, key.player + 1'000'000};
            ASSERT_EQ(index.CountBefore(absent),
                      size_t(std::lower_bound(all.begin(), all.end(), absent) - all.begin()));
        }
    };

    // Few distinct scores, so ties are broken by seq and player.
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 1500; ++i) {
            RankKey key{int64_t(random() % 50), int64_t(random() % 1000), int64_t(random() % 5000)};
            EXPECT_EQ(index.Insert(key), reference.insert(key).second);
        }
        check();
        for (int i = 0; i < 1200 && !reference.empty(); ++i) {
            auto it = reference.begin();
            std::advance(it, random() % reference.size());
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
    for (int i = 0; i < 5000; ++i) keys.push_back({i / 3, i % 3, i});
    RankIndex assigned;
    assigned.Assign(keys);
    RankIndex inserted;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) inserted.Insert(*it);
    for (size_t offset = 0; offset < keys.size(); offset += 613) {
        EXPECT_EQ(assigned.Slice(offset, 7), inserted.Slice(offset, 7));
        EXPECT_EQ(assigned.CountBefore(keys[offset]), offset);
        EXPECT_EQ(inserted.CountBefore(keys[offset]), offset);
    }
}

}  // namespace
}  // namespace pellumo::server
