// SPDX-License-Identifier: Apache-2.0
#include "common/score_protocol.h"

#include "common/md5.h"

namespace pellumo::common {

// Builds table names by stripping and suffixing the product name, and signatures by handing one
// joined text to Md5Hex.
std::string ScoreTableName(std::string_view product, int kind) {
    std::string name;
    for (char c : product)
        if (c != ' ') name += c;
    // Searches from the start after each cut, so a "Free" formed by the joined remains goes too:
    // "FrFreeee" ends up empty.
    for (size_t at; (at = name.find("Free")) != std::string::npos;) name.erase(at, 4);
    return name + "_TB_" + std::to_string(kind);
}

std::string ScoreSignature(std::string_view name, std::string_view score, std::string_view key) {
    std::string text;
    text.reserve(name.size() + score.size() + key.size());
    text.append(name).append(score).append(key);
    return Md5Hex(text);
}

}  // namespace pellumo::common
