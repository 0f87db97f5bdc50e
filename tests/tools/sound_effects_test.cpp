// SPDX-License-Identifier: Apache-2.0
// Checks the sound effects that pellumo-gen-sounds wrote for this build, with a
// WAV reader of its own so the writer is not checking itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Parses each generated WAV file from its raw bytes and holds it to limits on format, length,
// loudness and edges. ReadWav turns a path into a Wav, or into nothing when the structure does not
// hold, and takes its numbers through Le. SoundEffect runs once per row of kEffects, and a last
// test compares the samples of the rows pair by pair. The tests share only the table and the
// directory: each reads its files afresh.
const std::string kDir = std::string(PELLUMO_ASSETS_DIR) + "/sounds/";

struct Wav {
    uint16_t format = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t byte_rate = 0;
    uint16_t block = 0;
    uint16_t bits = 0;
    std::vector<int16_t> samples;
    // Divides the sample count by the rate with no regard to channels, so the length is right for
    // mono only; two channels would read as twice as long. A rate of 0 gives 0 instead of a
    // division by zero.
    double seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0.0; }
};

// Builds a little-endian number byte by byte, whatever the host's byte order: 44 AC 00 00 gives
// 0xAC44, or 44100. The caller must know that `at + bytes` lies inside `b` and ask for at most
// four bytes.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

std::optional<Wav> ReadWav(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), {});
    // The size test stands first so that the tags and length are read only from 12 bytes or more;
    // a file that did not open is empty and ends here. The stated length leaves out the first 8
    // bytes: a file of 1044 bytes must say 1036.
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE" || Le(b, 4, 4) + 8 != b.size()) {
        return std::nullopt;
    }
    Wav w;
    bool have_fmt = false;
    bool have_data = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<long>(at),
                             b.begin() + static_cast<long>(at) + 4);
        const uint32_t size = Le(b, at + 4, 4);
        const size_t body = at + 8;
        // Has to come before the body is read: the reads below rely on it to stay inside `b`.
        if (body + size > b.size()) return std::nullopt;
        // A format chunk under 16 bytes is passed over like an unknown one, so `have_fmt` stays
        // false and the file is refused at the end.
        if (id == "fmt " && size >= 16) {
            w.format = static_cast<uint16_t>(Le(b, body, 2));
            w.channels = static_cast<uint16_t>(Le(b, body + 2, 2));
            w.rate = Le(b, body + 4, 4);
            w.byte_rate = Le(b, body + 8, 4);
            w.block = static_cast<uint16_t>(Le(b, body + 12, 2));
            w.bits = static_cast<uint16_t>(Le(b, body + 14, 2));
            have_fmt = true;
        } else if (id == "data") {
            if (size % 2 != 0) return std::nullopt;
            for (size_t i = 0; i < size; i += 2) {
                w.samples.push_back(static_cast<int16_t>(Le(b, body + i, 2)));
            }
            have_data = true;
        }
        // Chunks start at even offsets and the padding byte is not part of `size`: a chunk of 17
        // bytes moves on by 18.
        at = body + size + (size & 1);
    }
    if (!have_fmt || !have_data) return std::nullopt;
    return w;
}

struct Effect {
    const char* file;
    double min_seconds;
    double max_seconds;
};

// What each one is for sets how long it may be: a click must not drag, the
// end-of-game flourishes may take their time.
const Effect kEffects[] = {
    {"click2.wav", 0.02, 0.08},      {"switch3.wav", 0.08, 0.6},
    {"bloop5.wav", 0.1, 0.6},        {"winpoint.wav", 0.1, 0.6},
    {"wingame.wav", 0.8, 1.8},       {"end.wav", 0.3, 1.2},
    {"fanfare.wav", 0.8, 1.8},       {"ding_dong.wav", 0.3, 1.2},
    {"rangzidanfei.wav", 0.15, 0.6}, {"Qoz_End_Have_Pair.wav", 0.3, 1.0},
};

// googletest finds this by argument-dependent lookup and prints the file name for the parameter,
// not the bytes of the struct.
void PrintTo(const Effect& e, std::ostream* os) {
    *os << e.file;
}

class SoundEffect : public ::testing::TestWithParam<Effect> {};

TEST_P(SoundEffect, IsAudibleUnclippedMonoPcmOfTheRightLength) {
    const Effect& e = GetParam();
    const std::optional<Wav> w = ReadWav(kDir + e.file);
    ASSERT_TRUE(w.has_value()) << "not a readable WAV file";
    EXPECT_EQ(w->format, 1) << "PCM";
    EXPECT_EQ(w->channels, 1);
    EXPECT_EQ(w->rate, 44100u);
    EXPECT_EQ(w->bits, 16);
    EXPECT_EQ(w->block, 2);
    EXPECT_EQ(w->byte_rate, 88200u);
    EXPECT_GE(w->seconds(), e.min_seconds);
    EXPECT_LE(w->seconds(), e.max_seconds);
    ASSERT_FALSE(w->samples.empty());

    int peak = 0;
    for (int16_t s : w->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // The floor of 1 keeps a silent file away from the logarithm of zero. Against 32768, the two
    // limits below let through peaks from 16423 to 29204.
    const double peak_db = 20.0 * std::log10(std::max(peak, 1) / 32768.0);
    EXPECT_LT(peak, 32767) << "reaches full scale";
    EXPECT_GT(peak_db, -6.0) << "too quiet";
    EXPECT_LT(peak_db, -1.0) << "no headroom";
    // Starting or stopping away from zero is heard as a click.
    EXPECT_LT(std::abs(w->samples.front()), 328);
    // 328 is about one per cent of full scale.
    EXPECT_LT(std::abs(w->samples.back()), 328);
}

INSTANTIATE_TEST_SUITE_P(All, SoundEffect, ::testing::ValuesIn(kEffects),
                         [](const ::testing::TestParamInfo<Effect>& info) {
                             // Test names take letters, digits and underscores only, so the
                             // extension goes and other characters become underscores.
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST(SoundEffects, AreAllDifferent) {
    std::vector<std::vector<int16_t>> all;
    for (const Effect& e : kEffects) {
        const std::optional<Wav> w = ReadWav(kDir + e.file);
        ASSERT_TRUE(w.has_value()) << e.file;
        all.push_back(w->samples);
    }
    // `all[i]` belongs to `kEffects[i]` because an unreadable file has already ended the test.
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t j = i + 1; j < all.size(); ++j) {
            EXPECT_NE(all[i], all[j]) << kEffects[i].file << " and " << kEffects[j].file;
        }
    }
}

}  // namespace
