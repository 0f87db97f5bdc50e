// SPDX-License-Identifier: Apache-2.0
#include "storage/saved_game_file.h"

#include "common/atomic_file.h"
#include "storage/checked_file.h"

namespace pellumo {
namespace {

// Wraps a record's bytes for the disk, unwraps them again, and sorts the ways a read can fail into
// SavedGameStatus. Save encodes and then replaces the file; Read loads the whole file and passes
// it to DecodeSavedGameFile. The record itself is not parsed on either path, so Ok speaks for the
// envelope alone.
constexpr FileMagic kMagic = {'P', 'S', 'G', '1'};
constexpr std::uint32_t kVersion = 1;

}  // namespace

std::string EncodeSavedGameFile(std::string_view record) {
    return WrapPayload(kMagic, kVersion, record);
}

SavedGameStatus DecodeSavedGameFile(std::string_view bytes, std::string* record, std::string* why) {
    std::optional<std::string_view> payload = UnwrapPayload(bytes, kMagic, kVersion, why);
    // Whatever the envelope check refuses ends up as Damaged; only `why` can tell the reasons
    // apart, and `record` is left untouched.
    if (!payload) return SavedGameStatus::Damaged;
    // The payload is only a view, so its bytes are copied out: Read's buffer is gone once it
    // returns.
    if (record) record->assign(*payload);
    return SavedGameStatus::Ok;
}

SavedGameFile::SavedGameFile(std::filesystem::path dataFolder)
    : path_(std::move(dataFolder) / kSavedGameFileName) {}

bool SavedGameFile::Save(std::string_view record, std::string* error, int* errorCode) {
    // Only this program writes here, so leftovers can only be from a run that died mid-write.
    common::RemoveStaleTemporaries(path_);
    return common::WriteFileAtomic(path_, EncodeSavedGameFile(record), error,
                                   common::FileAccess::Shared, errorCode);
}

SavedGameStatus SavedGameFile::Read(std::string* record, std::string* why) const {
    common::ReadFailure failure = common::ReadFailure::None;
    std::optional<std::string> bytes = common::ReadWholeFile(path_, why, &failure);
    if (!bytes) {
        // Only a failure reported as Missing counts as no saved game. A kind not named here falls
        // to Unreadable, so it is not mistaken for an absent file.
        switch (failure) {
            case common::ReadFailure::Missing:
                return SavedGameStatus::Missing;
            case common::ReadFailure::Unusable:
                return SavedGameStatus::Damaged;
            default:
                return SavedGameStatus::Unreadable;
        }
    }
    return DecodeSavedGameFile(*bytes, record, why);
}

bool SavedGameFile::Remove(std::string* error) const {
    return common::RemoveFile(path_, error);
}

std::optional<std::filesystem::path> SavedGameFile::KeepAside(std::string* error) const {
    return common::MoveAside(path_, error);
}

}  // namespace pellumo
