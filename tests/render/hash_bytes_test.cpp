// SPDX-License-Identifier: Apache-2.0
// The interface's fingerprints: a frame is redrawn where they change, so any
// changed byte, wherever it lies among the lanes and the tail, must change one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/render/interface_shape.h"

namespace pellumo::platform {
namespace {

TEST(HashBytes, EveryByteCountsInEveryLaneAndTheTail) {
    // Sizes below one round of the lanes, at it, and with a tail after it.
    for (const size_t size : {size_t{1}, size_t{7}, size_t{31}, size_t{32}, size_t{33}, size_t{71},
                              size_t{96}, size_t{1000}}) {
        std::vector<unsigned char> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
        const uint64_t base = HashBytes(kHashStart, bytes.data(), size);
        EXPECT_EQ(base, HashBytes(kHashStart, bytes.data(), size)) << size << " bytes";
        EXPECT_NE(base, HashBytes(kHashStart, bytes.data(), size - 1))
            << size << " bytes, one less";
        for (size_t i = 0; i < size; ++i) {
            bytes[i] ^= 0x40;
            EXPECT_NE(base, HashBytes(kHashStart, bytes.data(), size))
                << "byte " << i << " of " << size;
            bytes[i] ^= 0x40;
        }
    }
}

TEST(HashBytes, TwoWordsSwappedBetweenLanesDiffer) {
    // The same words in other lanes: a vertex moved to another place.
    std::vector<uint64_t> words = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint64_t base = HashBytes(kHashStart, words.data(), words.size() * 8);
    std::swap(words[0], words[1]);
    EXPECT_NE(base, HashBytes(kHashStart, words.data(), words.size() * 8));
    std::swap(words[0], words[1]);
    std::swap(words[0], words[4]);
    EXPECT_NE(base, HashBytes(kHashStart, words.data(), words.size() * 8));
}

}  // namespace
}  // namespace pellumo::platform
