// SPDX-License-Identifier: Apache-2.0
#include "storage/saved_moves.h"

#include "common/atomic_file.h"
#include "storage/checked_file.h"
#include "storage/game_record.h"

namespace pellumo {
namespace {

// Joins a start time and a move record into one checked payload and takes them apart again.
// Decoding goes in stages, first the envelope, then the start time's line, then the moves, and the
// first stage that fails ends it with nothing. SavedMovesFile puts the same bytes on disk and
// reads them back.
constexpr FileMagic kMagic = {'P', 'S', 'M', '1'};
constexpr std::uint32_t kVersion = 1;

}  // namespace

std::string EncodeSavedMoves(const SavedMoves& moves) {
    return WrapPayload(kMagic, kVersion,
                       moves.puzzleStart + "\n" + rules::EncodeMoveRecord(moves.record));
}

std::optional<SavedMoves> DecodeSavedMoves(std::string_view bytes, std::string* why) {
    const auto payload = UnwrapPayload(bytes, kMagic, kVersion, why);
    if (!payload) return std::nullopt;
    // The first newline is the divider, so `puzzleStart` must not contain one; later newline bytes
    // belong to the move record.
    const size_t line = payload->find('\n');
    // The parsed number serves only as a check. The result keeps the text as written, so "12.50"
    // does not come back as "12.5".
    if (line == std::string_view::npos || !ParseRecordDecimal(payload->substr(0, line))) {
        if (why) *why = "no start time";
        return std::nullopt;
    }
    auto record = rules::DecodeMoveRecord(payload->substr(line + 1), why);
    if (!record) return std::nullopt;
    return SavedMoves{std::string(payload->substr(0, line)), std::move(*record)};
}

bool SavedMovesFile::Save(const SavedMoves& moves, std::string* error) {
    common::RemoveStaleTemporaries(path_);
    return common::WriteFileAtomic(path_, EncodeSavedMoves(moves), error,
                                   common::FileAccess::Shared);
}

std::optional<SavedMoves> SavedMovesFile::Read(std::string* why) const {
    common::ReadFailure failure = common::ReadFailure::None;
    const auto bytes = common::ReadWholeFile(path_, why, &failure);
    if (!bytes) {
        // An empty `why` is how a caller tells a missing file from one that could not be read.
        if (failure == common::ReadFailure::Missing && why) why->clear();
        return std::nullopt;
    }
    return DecodeSavedMoves(*bytes, why);
}

bool SavedMovesFile::Remove(std::string* error) const {
    return common::RemoveFile(path_, error);
}

}  // namespace pellumo
