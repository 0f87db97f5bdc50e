// SPDX-License-Identifier: Apache-2.0
#include "storage/deal_code.h"

#include "common/base64.h"
#include "common/deal_text.h"

namespace pellumo {

static_assert(common::kDealTiles == kRecordTiles);

std::string EncodeDeal(const TileRow& dealt) {
    return common::Base64Encode(common::FormatDealText(dealt));
}

std::optional<TileRow> DecodeDeal(std::string_view encoded) {
    std::optional<std::string> text = common::Base64Decode(encoded);
    if (!text) return std::nullopt;
    return common::ParseDealText(*text);
}

}  // namespace pellumo
