#include "server/scores/guest_book.h"

namespace pellumo::server {

std::optional<bool> GuestBook::Reserve(const std::string& name, const std::string& platform,
                                       const std::string& app, int64_t now_ms) {
    const auto player = names_.PlayerOrZero(name);
    if (!player) return std::nullopt;
    if (*player != 0) return false;  // a player has it already
    bool reserved = false;
    if (rows_.InsertGuest(name, platform, app, now_ms, &reserved) != RowStatus::kOk)
        return std::nullopt;
    return reserved;
}

}  // namespace pellumo::server
