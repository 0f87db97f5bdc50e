// SPDX-License-Identifier: Apache-2.0
#include "storage/deal_code.h"

#include "common/base64.h"
#include "common/deal_text.h"

namespace pellumo {

// Turns a deal into text and back in two forms: the deal text in standard Base64, and a shorter
// code of one byte a cell. Both ways back leave it to ParseDealText to say what a deal is.
static_assert(common::kDealTiles == kRecordTiles);

std::string EncodeDeal(const TileRow& dealt) {
    return common::Base64Encode(common::FormatDealText(dealt));
}

std::optional<TileRow> DecodeDeal(std::string_view encoded) {
    std::optional<std::string> text = common::Base64Decode(encoded);
    if (!text) return std::nullopt;
    return common::ParseDealText(*text);
}

std::string ChallengeCode(const TileRow& dealt) {
    std::string bytes;
    for (int natural : dealt) bytes.push_back(static_cast<char>(natural));
    std::string code = common::Base64Encode(bytes);
    for (char& c : code) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return code;  // 144 bytes make no padding
}

std::optional<TileRow> DealOfChallengeCode(std::string_view code) {
    // 4 * 144 / 3 = 192; tested first, so a text of another length is not even copied.
    if (code.size() != 4 * common::kDealTiles / 3) return std::nullopt;
    std::string standard(code);
    for (char& c : standard) {
        // Keeps one spelling for each code, as '+' would otherwise read the same as '-'.
        if (c == '+' || c == '/') return std::nullopt;
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    }
    const auto bytes = common::Base64Decode(standard);
    if (!bytes || bytes->size() != static_cast<size_t>(common::kDealTiles)) return std::nullopt;
    TileRow dealt{};
    // Through unsigned char, so byte 200 stays 200 instead of turning negative.
    for (int k = 0; k < common::kDealTiles; ++k) dealt[k] = static_cast<unsigned char>((*bytes)[k]);
    // Only a whole deal: each tile once.
    if (!common::ParseDealText(common::FormatDealText(dealt))) return std::nullopt;
    return dealt;
}

}  // namespace pellumo
