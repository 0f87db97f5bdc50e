// SPDX-License-Identifier: Apache-2.0
// Feeds one input to the move-record decoder and, when it decodes, to the
// replay. Whatever decodes must survive a round trip, and whatever replays
// as verified must be a real win: every tile of the 106 left by the opening
// hole taken off once (each undo puts one back), at a person's pace.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rules/move_record.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellumo::rules;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto record = DecodeMoveRecord(input, &why);
    Require(record.has_value() || !why.empty());
    if (!record) return 0;
    const auto again = DecodeMoveRecord(EncodeMoveRecord(*record), nullptr);
    Require(again.has_value() && *again == *record);
    int64_t played = 0;
    int net = 0;
    for (const RecordStep& s : record->steps) {
        if (s.kind != StepKind::Draw) played += s.ms;
        if (s.kind == StepKind::Remove) ++net;
        if (s.kind == StepKind::Undo) --net;
    }
    const ReplayVerdict v = ReplayMoveRecord(*record, played);
    Require(v.verified || !v.why.empty());
    if (!v.verified) return 0;
    Require(net == 106 && v.playedMs == played);
    for (const RecordStep& s : record->steps)
        Require(s.kind == StepKind::Draw || s.ms >= kFastestStepMs);
    // One millisecond of resolution, no more.
    Require(!ReplayMoveRecord(*record, played + 2).verified);
    return 0;
}
