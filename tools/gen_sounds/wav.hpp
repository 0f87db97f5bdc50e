// SPDX-License-Identifier: Apache-2.0
// The smallest WAV writer that does the job: 16-bit mono PCM, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pellumo::sounds {

// Writes `samples` as a RIFF/WAVE file; false if the file cannot be written.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate);

}  // namespace pellumo::sounds
