// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace pellumo::server {

// What a call of a store came to: one type for every store and for the
// services' answers over them, so a caller reads every store the same way.
// Each call says which of these it may answer; all of them may answer kError.
enum class StoreStatus {
    kOk,
    kNotFound,    // no such row, no such account, or no member of the player in a rank set
    kNotPresent,  // a rank set that is not built (or was dropped): rebuild it
    kConflict,    // a "write if still as read" check failed; nothing was written
    kDuplicate,   // what the write brings is stored already (a play, a guest name)
    kNameTaken,   // an account's user name is another account's
    kEmailTaken,  // an account's address is another account's
    kRefused,     // a submission the rules turn away; nothing was written
    kError,       // the store failed (down, full, damaged); nothing was written
};

}  // namespace pellumo::server
