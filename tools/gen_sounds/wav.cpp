// SPDX-License-Identifier: Apache-2.0
#include "wav.hpp"

#include <fstream>

namespace pellumo::sounds {

namespace {

// Low byte first whatever the host's byte order, so 0x1234 is stored as 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}

// The array type accepts only four-character literals; the terminating NUL is left out of the
// file.
void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate) {
    constexpr uint16_t kChannels = 1;
    constexpr uint16_t kBits = 16;
    constexpr uint16_t kBlock = kChannels * kBits / 8;
    const auto data_bytes = static_cast<uint32_t>(samples.size() * kBlock);

    std::vector<uint8_t> out;
    out.reserve(44 + data_bytes);
    PutTag(out, "RIFF");
    // Counts what follows this field: 4 bytes of form type, 24 of format chunk, 8 of data header,
    // then the samples.
    Put32(out, 36 + data_bytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, kChannels);
    Put32(out, rate);
    Put32(out, rate * kBlock);
    Put16(out, kBlock);
    Put16(out, kBits);
    PutTag(out, "data");
    Put32(out, data_bytes);
    // The cast keeps the two's complement bits, so -2 becomes 0xFFFE and is stored as FE FF.
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));

    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Flushing before the test brings out errors on buffered bytes; a failed open also ends up
    // false here.
    return static_cast<bool>(f.flush());
}

}  // namespace pellumo::sounds
