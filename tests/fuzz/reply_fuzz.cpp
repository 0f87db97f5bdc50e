// SPDX-License-Identifier: Apache-2.0
// Feeds one input, as a server's reply, to every reader of replies the game
// has: the score server's pages, scores and deals, the account server's
// status and records, the games service's lists, and the checks of text that
// is to be shown. Besides the sanitizers, what a reader accepts must keep to
// its promises: a page holds no more rows than allowed and no negative
// numbers, shown text is valid UTF-8 of at most its place's length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "accounts/account_rules.h"
#include "common/server_text.h"
#include "common/utf8.h"
#include "online/games_service_client.h"
#include "online/score_protocol.h"
#include "ui/guest_name.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellumo;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const online::TopScoresPage page = online::ParseTopScoresPage(input, 7);
    Require(page.rows.size() <= 7);
    if (page.parsed) Require(page.rank >= 0 && page.score >= 0 && page.total >= 0);
    if (auto deal = online::ParseChallengeDeal(input)) Require(deal->score > 0);
    if (auto standing = online::ParseDealStanding(input))
        Require(standing->players >= 1 && standing->fasterThan >= 0 && standing->fasterThan <= 100);
    if (auto record = online::ParseRecordReply(input)) Require(record->size() <= input.size());
    Require(online::GetScoreValue(true, input) >= -1);

    const accounts::AccountRecord record = accounts::ParseAccountRecord(input);
    if (accounts::IsRecordReadable(record)) {
        Require(common::IsValidUtf8(record.username) && !record.username.empty());
        Require(accounts::ParseRecordNumber(record.id).value_or(0) > 0);
    }
    (void)accounts::ReadBanCheck(input);

    for (size_t chars : {size_t(1), size_t(24), size_t(120)}) {
        if (auto shown = common::ShowableServerText(input, chars)) {
            Require(common::IsValidUtf8(*shown));
            Require(!shown->empty() && CodePoints(*shown) <= chars);
            for (unsigned char c : *shown) Require(c >= 0x20 && c != 0x7F);
        }
    }
    if (common::IsShowableName(input, 64)) Require(common::IsValidUtf8(input) && size <= 64);
    const std::string name = common::NameForPlace(input, 256, 24);
    Require(common::IsValidUtf8(name) && CodePoints(name) <= 24);
    (void)ui::LooksLikeGuestName(input);

    if (auto list = online::ParseTopReply(input, 5)) {
        Require(list->top.size() <= 5);
        for (const auto& e : list->top) Require(e.rank >= 1 && e.value >= 0);
    }
    if (auto rows = online::ParseAchievementsReply(input))
        for (const auto& [id, percent] : *rows) Require(percent >= 0 && percent <= 100);
    return 0;
}
