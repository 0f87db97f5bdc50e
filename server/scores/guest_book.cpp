// SPDX-License-Identifier: Apache-2.0
#include "server/scores/guest_book.h"

namespace pellumo::server {

// Reserves a guest name by first ruling out one a player holds, then letting the insert decide
// between guests.
StoreStatus GuestBook::Reserve(const std::string& name, const std::string& platform,
                               const std::string& app, int64_t now_ms) {
    const auto player = names_.PlayerOrZero(name);
    if (!player) return StoreStatus::kError;
    if (*player != 0) return StoreStatus::kDuplicate;  // a player has it already
    bool reserved = false;
    // kOk says only that the insert ran; reserved tells whether this call got the name.
    if (rows_.InsertGuest(name, platform, app, now_ms, &reserved) != StoreStatus::kOk)
        return StoreStatus::kError;
    return reserved ? StoreStatus::kOk : StoreStatus::kDuplicate;
}

}  // namespace pellumo::server
