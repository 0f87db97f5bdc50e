// SPDX-License-Identifier: Apache-2.0
#include "server/scores/score_service.h"

#include <httplib.h>

#include <vector>

#include "common/base64.h"
#include "rules/move_record.h"
#include "server/base/crypto.h"
#include "server/base/server_log.h"
#include "server/base/validation.h"
#include "server/http/http_server.h"

namespace pellumo::server {

namespace {

Reply Refused(std::string_view why, int status = 400) {
    return Reply{status, std::string(common::kReplyFailed) + ": " + std::string(why)};
}

Reply StorageFailed() {
    return Refused("the server could not store or read this, try again", 500);
}

// A required value, form-decoded (as the game sends names) and bounded.
std::optional<std::string> FormField(const Query& q, std::string_view key, size_t max_bytes) {
    auto value = q.Form(key);
    if (!value || value->size() > max_bytes) return std::nullopt;
    return value;
}

std::string MissingOrBad(std::string_view key) {
    return "missing or malformed " + std::string(key);
}

std::string NameRefusal(NameProblem problem) {
    switch (problem) {
        case NameProblem::kEmpty:
            return "empty name";
        case NameProblem::kTooLong:
            return "name longer than 64 bytes";
        case NameProblem::kNotUtf8:
            return "name is not UTF-8";
        case NameProblem::kControlCharacter:
            return "name contains control characters";
        case NameProblem::kReservedWord:
            return "name contains a reserved word";
        case NameProblem::kOk:
            break;
    }
    return "bad name";
}

// The player's "name", checked; nothing, with `refusal` set, when unfit.
std::optional<std::string> PlayerField(const Query& q, Reply* refusal) {
    auto name = FormField(q, "name", 8192);
    if (!name) {
        *refusal = Refused(MissingOrBad("name"));
        return std::nullopt;
    }
    if (auto problem = CheckPlayerName(*name); problem != NameProblem::kOk) {
        *refusal = Refused(NameRefusal(problem));
        return std::nullopt;
    }
    return name;
}

// Five lines: the row count, the rows (separated by CR, each a TAB list of
// rank, name, score, the UTC time the score was reached and the same time in
// Unix seconds, and with `marks` whether the server replayed it), the
// player's rank, the player's score, the number of entries.
std::string TopListBody(const LeaderboardPage& page, const std::vector<bool>* marks) {
    std::string body;
    body.reserve(64 + page.rows.size() * 64);
    body += "rows\t" + std::to_string(page.rows.size()) + "\n";
    for (size_t i = 0; i < page.rows.size(); ++i) {
        const LeaderboardRow& row = page.rows[i];
        if (i > 0) body += '\r';
        body += std::to_string(row.rank);
        body += '\t';
        body += row.player;
        body += '\t';
        body += std::to_string(row.score);
        body += '\t';
        body += FormatUtc(row.achieved_ms);
        body += '\t';
        body += std::to_string(row.achieved_ms / 1000);
        if (marks) body += (*marks)[i] ? "\t1" : "\t0";
    }
    body += "\n";
    body += "rank\t" + std::to_string(page.player_rank) + "\n";
    body += "score\t" + std::to_string(page.player_score) + "\n";
    body += "total\t" + std::to_string(page.total) + "\n";
    return body;
}

// "Faster than P % of players": the share of the others with a slower time.
int64_t FasterThan(int64_t rank, int64_t total) {
    return rank > 0 && total > 1 ? (total - rank) * 100 / (total - 1) : 0;
}

// A signed text field of at most `max` decimal digits.
std::optional<int64_t> ParseSigned(std::string_view text, size_t max) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > max) return std::nullopt;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

}  // namespace

RecordCheck CheckMoveRecord(const Query& q, const BoardSpec& board, const BoardSpec& best_time,
                            int64_t score) {
    // The record is an optional key after the request's last one: a game
    // that sends none is listed as before, unverified.
    const auto text = q.Verbatim("record");
    if (!text) return {};
    RecordCheck check;
    check.sent = true;
    if (board.name != best_time.name) {
        check.why = "a move record comes only with a time";
    } else if (text->size() > (rules::kMaxRecordBytes + 2) / 3 * 4) {
        check.why = "the move record is too long";
    } else if (const auto bytes = common::Base64Decode(*text); !bytes) {
        check.why = "the move record is not Base64";
    } else if (const auto record = rules::DecodeMoveRecord(*bytes, &check.why); record) {
        const rules::ReplayVerdict verdict = rules::ReplayMoveRecord(*record, score);
        check.verified = verdict.verified;
        check.why = verdict.why;
        if (check.verified) check.bytes = *bytes;
    }
    return check;
}

ScoreCatalogue ScoreCatalogue::ForProduct(std::string_view product) {
    ScoreCatalogue c;
    c.best_time = {common::ScoreTableName(product, common::kBestTimeTable), true};
    c.completion = {common::ScoreTableName(product, common::kCompletionTable), false};
    c.deals = {common::ScoreTableName(product, common::kDealTable), true};
    c.verified_time = {c.best_time.name + "_verified", true};
    return c;
}

const BoardSpec* ScoreCatalogue::Leaderboard(std::string_view table) const {
    if (table == best_time.name) return &best_time;
    if (table == completion.name) return &completion;
    return nullptr;
}

ScoreService::ScoreService(Storage& storage, ScoreCatalogue catalogue, std::string score_key,
                           Clock clock, std::function<uint64_t()> random)
    : storage_(storage),
      catalogue_(std::move(catalogue)),
      score_key_(std::move(score_key)),
      clock_(std::move(clock)),
      random_(std::move(random)) {}

void ScoreService::Register(httplib::Server& http) {
    http.Get(std::string(common::kAddScorePage),
             QueryHandler([this](const Query& q) { return AddScore(q); }));
    http.Get(std::string(common::kAddGamePage),
             QueryHandler([this](const Query& q) { return AddGame(q); }));
    http.Get(std::string(common::kGetScorePage),
             QueryHandler([this](const Query& q) { return GetScore(q); }));
    http.Get(std::string(common::kGetTopScoresPage),
             QueryHandler([this](const Query& q) { return GetTopScores(q); }));
    http.Get(std::string(common::kGetGamePage),
             QueryHandler([this](const Query& q) { return GetGame(q); }));
    http.Get(std::string(common::kGetRecordPage),
             QueryHandler([this](const Query& q) { return GetRecord(q); }));
    if (daily_secret_.empty()) return;
    http.Get(std::string(common::kDailyDealPage),
             QueryHandler([this](const Query& q) { return DailyDeal(q); }));
    http.Get(std::string(common::kAddDailyPage),
             QueryHandler([this](const Query& q) { return AddDaily(q); }));
    http.Get(std::string(common::kGetDailyPage),
             QueryHandler([this](const Query& q) { return GetDaily(q); }));
}

bool ScoreService::SignatureMatches(std::string_view name, std::string_view score,
                                    std::string_view hash) const {
    // MD5 over name, score and a shared key is what the game can produce. It
    // proves only that the sender knows the key, which ships inside every copy
    // of the game, and it has no nonce, so a captured request can be replayed;
    // the merge rules make replays harmless (best-of, never-lower totals,
    // plays counted once per player, deal and time).
    auto given = NormaliseMd5Hex(hash);
    if (!given) return false;
    return DigestEquals(common::ScoreSignature(name, score, score_key_), *given);
}

// The leaderboard named by "tb", whose "order" must say which way it ranks.
const BoardSpec* ScoreService::OrderedLeaderboard(const Query& q, Reply* refusal) const {
    const auto table = FormField(q, "tb", kMaxShortField);
    if (!table) {
        *refusal = Refused(MissingOrBad("tb"));
        return nullptr;
    }
    const BoardSpec* board = catalogue_.Leaderboard(*table);
    if (!board) {
        *refusal = Refused("unknown table");
        return nullptr;
    }
    const auto order = FormField(q, "order", 8);
    if (!order || (*order != common::kLowerFirst && *order != common::kHigherFirst)) {
        *refusal = Refused(MissingOrBad("order"));
        return nullptr;
    }
    if ((*order == common::kLowerFirst) != board->lower_is_better) {
        *refusal = Refused("order does not match the table");
        return nullptr;
    }
    return board;
}

Reply ScoreService::AddScore(const Query& q) {
    Reply refusal;
    const BoardSpec* board = OrderedLeaderboard(q, &refusal);
    if (!board) return refusal;
    const auto name = FormField(q, "name", 8192);
    if (!name) return Refused(MissingOrBad("name"));
    if (auto problem = CheckPlayerName(*name); problem != NameProblem::kOk) {
        return Refused(NameRefusal(problem));
    }
    // "-" (or any single character) is how the game says it has no name yet.
    if (name->size() < 2) return Refused("a player name is needed");
    const auto score_text = FormField(q, "score", 16);
    const auto score = score_text ? ParsePositiveScore(*score_text) : std::nullopt;
    if (!score) return Refused(MissingOrBad("score"));
    const auto duplicates = FormField(q, "allowdupliatedscore", 8);
    if (!duplicates || (*duplicates != "yes" && *duplicates != "no")) {
        return Refused(MissingOrBad("allowdupliatedscore"));
    }
    const MergeRule rule = *duplicates == "yes" ? MergeRule::kBestResult : MergeRule::kRunningTotal;
    if (rule == MergeRule::kRunningTotal && board->lower_is_better) {
        return Refused("a running total needs a table where more is better");
    }
    const auto app = FormField(q, "app", kMaxShortField);
    if (!app || app->empty()) return Refused(MissingOrBad("app"));
    const auto hash = FormField(q, "hash", 64);
    if (!hash || !SignatureMatches(*name, *score_text, *hash)) return Refused("wrong hash", 403);
    const RecordCheck record = CheckMoveRecord(q, *board, catalogue_.best_time, *score);
    if (record.sent && !record.verified) {
        // The reason, never the record: it is the player's game.
        LogLine("uAddScore: move record refused: " + record.why);
        return Refused("the move record does not replay");
    }

    ScoreSubmission submission{*board, *name, *score, rule, clock_()};
    if (record.verified) {
        // The verified board first: a time there is always one the board of
        // all times also has once this request (or its retry) succeeds.
        ScoreSubmission verified = submission;
        verified.board = catalogue_.verified_time;
        if (storage_.Scores().Submit(verified) != StoreStatus::kOk) return StorageFailed();
        const StoreStatus kept = storage_.Scores().KeepRecord(
            catalogue_.verified_time, *name, *score, submission.now_ms, record.bytes);
        if (kept != StoreStatus::kOk && kept != StoreStatus::kDuplicate) return StorageFailed();
    }
    switch (storage_.Scores().Submit(submission)) {
        case StoreStatus::kOk:
            return Reply{200, std::string(kSucceeded)};
        case StoreStatus::kRefused:
            return Refused("not accepted");
        default:  // kError
            break;
    }
    return StorageFailed();
}

Reply ScoreService::AddGame(const Query& q) {
    const auto table = FormField(q, "tb", kMaxShortField);
    if (!table) return Refused(MissingOrBad("tb"));
    if (*table != catalogue_.deals.name) return Refused("unknown table");
    const auto order = FormField(q, "order", 8);
    if (!order || *order != common::kLowerFirst) return Refused(MissingOrBad("order"));
    const auto name = FormField(q, "name", 8192);
    if (!name) return Refused(MissingOrBad("name"));
    if (auto problem = CheckPlayerName(*name); problem != NameProblem::kOk) {
        return Refused(NameRefusal(problem));
    }
    const auto score_text = FormField(q, "score", 16);
    const auto score = score_text ? ParsePositiveScore(*score_text) : std::nullopt;
    if (!score) return Refused(MissingOrBad("score"));
    // The game puts the Base64 text into the address unescaped; the Base64 of
    // digits and TABs never holds '+' or '/', but its '=' padding must be kept.
    const auto game = q.Verbatim("game");
    if (!game || game->size() > kMaxDealField) return Refused(MissingOrBad("game"));
    const auto text = common::Base64Decode(*game);
    if (!text) return Refused("game is not Base64");
    const auto deal = common::ParseDealText(*text);
    if (!deal) return Refused("game is not a deal of 144 tiles");
    const auto app = FormField(q, "app", kMaxShortField);
    if (!app || app->empty()) return Refused(MissingOrBad("app"));
    const auto hash = FormField(q, "hash", 64);
    if (!hash || !SignatureMatches(*name, *score_text, *hash)) return Refused("wrong hash", 403);

    const int64_t now = clock_();
    // Whoever holds an open daily deal could hand it round as a challenge to
    // be rehearsed before the ranked run; a deal merely like it is a deal.
    if (const auto daily = open_daily_ ? open_daily_->Match(*deal, now) : std::nullopt) {
        LogLine("uAddGame: deal refused: it is daily deal " + std::to_string(*daily) +
                ", still open");
        return Refused("an open daily deal is not stored as a challenge");
    }

    DealSubmission submission{catalogue_.deals, *name, *score, *deal, now};
    if (storage_.Deals().Submit(submission) != StoreStatus::kOk) return StorageFailed();
    // After the success marker, which is all an older game reads: the deal's
    // players and the share of the others this time beat.
    const auto standing = storage_.Deals().Standing(submission);
    if (!standing) {
        LogLine("uAddGame: the play is stored, its standing could not be read");
        return Reply{200, std::string(kSucceeded)};
    }
    const int64_t faster = standing->others > 0 ? standing->slower * 100 / standing->others : 0;
    return Reply{200, std::string(kSucceeded) + "\nplayers\t" +
                          std::to_string(standing->others + 1) + "\nfaster_than\t" +
                          std::to_string(faster) + "\n"};
}

Reply ScoreService::GetScore(const Query& q) {
    const auto table = FormField(q, "tb", kMaxShortField);
    if (!table) return Refused(MissingOrBad("tb"));
    const BoardSpec* board = catalogue_.Leaderboard(*table);
    if (!board) return Refused("unknown table");
    const auto name = FormField(q, "name", 8192);
    if (!name) return Refused(MissingOrBad("name"));
    if (auto problem = CheckPlayerName(*name); problem != NameProblem::kOk) {
        return Refused(NameRefusal(problem));
    }
    const auto word = FormField(q, "timeflag", 16);
    const auto period = word ? ParsePeriod(*word) : std::nullopt;
    if (!period) return Refused(MissingOrBad("timeflag"));

    LeaderboardQuery query{*board, *period, clock_(), *name, 0, 0};
    const auto standing = storage_.Scores().Standing(query);
    if (!standing) return StorageFailed();
    return Reply{200, std::string(kSucceeded) + std::to_string(standing->player_score)};
}

Reply ScoreService::GetTopScores(const Query& q) {
    Reply refusal;
    const BoardSpec* board = OrderedLeaderboard(q, &refusal);
    if (!board) return refusal;
    const auto from_text = FormField(q, "fromindex", 16);
    const auto from = from_text ? ParseSmallCount(*from_text) : std::nullopt;
    if (!from) return Refused(MissingOrBad("fromindex"));
    const auto word = FormField(q, "timeflag", 16);
    const auto period = word ? ParsePeriod(*word) : std::nullopt;
    if (!period) return Refused(MissingOrBad("timeflag"));
    const auto name = FormField(q, "name", 8192);
    if (!name) return Refused(MissingOrBad("name"));
    if (auto problem = CheckPlayerName(*name); problem != NameProblem::kOk) {
        return Refused(NameRefusal(problem));
    }

    // Optional, after the request's last key: "only" pages the verified
    // times; "marked" adds to each row a sixth field, 1 when that time is
    // one the server replayed. A request without it is answered as before.
    const auto verified = FormField(q, "verified", 8);
    if (verified && *verified != "only" && *verified != "marked")
        return Refused(MissingOrBad("verified"));
    const bool only = verified && *verified == "only";
    if (only && board->name != catalogue_.best_time.name) return Refused("only times are verified");
    LeaderboardQuery query{
        only ? catalogue_.verified_time : *board, *period, clock_(), *name, *from, kPageRows};
    const auto page = storage_.Scores().Page(query);
    if (!page) return StorageFailed();
    std::vector<bool> marks(page->rows.size(), only);
    if (verified && !only && board->name == catalogue_.best_time.name) {
        for (size_t i = 0; i < page->rows.size(); ++i) {
            LeaderboardQuery mine{catalogue_.verified_time, *period, query.now_ms,
                                  page->rows[i].player,     0,       0};
            const auto standing = storage_.Scores().Standing(mine);
            if (!standing) return StorageFailed();
            marks[i] = standing->player_rank > 0 && standing->player_score == page->rows[i].score;
        }
    }

    std::string body = TopListBody(*page, verified ? &marks : nullptr);
    return Reply{200, std::move(body)};
}

Reply ScoreService::GetRecord(const Query& q) {
    const auto table = FormField(q, "tb", kMaxShortField);
    if (!table) return Refused(MissingOrBad("tb"));
    if (*table != catalogue_.best_time.name) return Refused("unknown table");
    Reply refusal;
    const auto name = PlayerField(q, &refusal);
    if (!name) return refusal;
    StoredRecord kept;
    switch (storage_.Scores().FindRecord(catalogue_.verified_time, *name, &kept)) {
        case StoreStatus::kOk:
            break;
        case StoreStatus::kNotFound:
            return Refused("no move record kept for this player", 404);
        default:
            return StorageFailed();
    }
    // Three lines: success, the replayed time, the record in Base64.
    return Reply{200, std::string(kSucceeded) + "\nscore\t" + std::to_string(kept.score) +
                          "\nrecord\t" + common::Base64Encode(kept.record) + "\n"};
}

Reply ScoreService::GetGame(const Query& q) {
    const auto table = FormField(q, "tb", kMaxShortField);
    if (!table) return Refused(MissingOrBad("tb"));
    if (*table != catalogue_.deals.name) return Refused("unknown table");
    const auto deal = storage_.Deals().Pick(catalogue_.deals, random_());
    if (!deal) return Refused("no deal stored yet", 404);

    // Eleven lines; the game reads the average time from line 9 and the deal
    // from line 10, each after its label and a TAB.
    std::string body;
    body += std::string(kSucceeded) + "\n";
    body += "table\t" + catalogue_.deals.name + "\n";
    body += "deal\t" + std::to_string(deal->id) + "\n";
    body += "plays\t" + std::to_string(deal->plays) + "\n";
    body += "best\t" + std::to_string(deal->best_ms) + "\n";
    body += "best_player\t" + deal->best_player + "\n";
    body += "first_player\t" + deal->first_player + "\n";
    body += "first_played\t" + FormatUtc(deal->first_ms) + "\n";
    body += "last_played\t" + FormatUtc(deal->last_ms) + "\n";
    body += "score\t" + std::to_string(deal->average_ms) + "\n";
    body += "game\t" + common::Base64Encode(common::FormatDealText(deal->deal)) + "\n";
    return Reply{200, std::move(body)};
}

// ---------------------------------------------------------------- daily deal

BoardSpec ScoreService::DailyBoard(int64_t deal) const {
    return {catalogue_.best_time.name + "_daily_" + std::to_string(deal), true};
}

std::string ScoreService::RunToken(const std::string& player, int64_t deal,
                                   int64_t issued_ms) const {
    const std::string head = std::to_string(deal) + "." + std::to_string(issued_ms);
    return head + "." +
           HmacSha256Hex(daily_secret_, "run token\n" + player + "\n" + head).substr(0, 32);
}

std::string ScoreService::PracticeToken(const std::string& player, int64_t deal,
                                        int64_t issued_ms) const {
    const std::string head = std::to_string(deal) + "." + std::to_string(issued_ms);
    return head + "." +
           HmacSha256Hex(daily_secret_, "practice token\n" + player + "\n" + head).substr(0, 32);
}

std::optional<Streak> ScoreService::StreakOf(const std::string& player, int64_t current) {
    // The deals played among the last ones, oldest first; a streak longer
    // than this look back shows as this long.
    constexpr int64_t kLookBack = 120;
    Streak s;
    for (int64_t deal = std::max<int64_t>(1, current - kLookBack); deal <= current; ++deal) {
        LeaderboardQuery mine{DailyBoard(deal), Period::kAllTime, clock_(), player, 0, 0};
        const auto standing = storage_.Scores().Standing(mine);
        if (!standing) return std::nullopt;
        if (standing->player_rank > 0) s = AfterDeal(s, deal);
    }
    return s;
}

Reply ScoreService::DailyDeal(const Query& q) {
    Reply refusal;
    const auto name = PlayerField(q, &refusal);
    if (!name) return refusal;
    if (name->size() < 2) return Refused("a player name is needed");
    const auto offset_text = FormField(q, "offset", 8);
    const auto offset = offset_text ? ParseSigned(*offset_text, 4) : std::nullopt;
    if (!offset) return Refused(MissingOrBad("offset"));
    const auto hash = FormField(q, "hash", 64);
    if (!hash || !SignatureMatches(*name, *offset_text, *hash)) return Refused("wrong hash", 403);
    const int64_t now = clock_();
    const auto today = DealFor(now, *offset * 60'000);
    if (!today) return Refused("no daily deal for that date");
    // An optional last key asks for a missed deal of this month, played
    // unranked: its token is signed for practice, which uAddDaily never takes.
    int64_t deal = *today;
    bool practice = false;
    if (q.Has("deal")) {
        const auto missed_text = FormField(q, "deal", 12);
        const auto missed = missed_text ? ParseSmallCount(*missed_text) : std::nullopt;
        if (!missed) return Refused(MissingOrBad("deal"));
        if (!MissedDealPlayable(*missed, *today, now))
            return Refused("that deal cannot be played now");
        deal = *missed;
        practice = true;
    }
    const std::string token =
        practice ? PracticeToken(*name, deal, now) : RunToken(*name, deal, now);
    // Three lines after success: the deal's number, the run token, the deal.
    return Reply{200, std::string(kSucceeded) + "\ndeal\t" + std::to_string(deal) + "\ntoken\t" +
                          token + "\ngame\t" +
                          common::Base64Encode(
                              common::FormatDealText(server::DailyDeal(daily_secret_, deal))) +
                          "\n"};
}

Reply ScoreService::AddDaily(const Query& q) {
    Reply refusal;
    const auto name = PlayerField(q, &refusal);
    if (!name) return refusal;
    const auto score_text = FormField(q, "score", 16);
    const auto score = score_text ? ParsePositiveScore(*score_text) : std::nullopt;
    if (!score) return Refused(MissingOrBad("score"));
    const auto token = FormField(q, "token", 64);
    if (!token) return Refused(MissingOrBad("token"));
    const auto hash = FormField(q, "hash", 64);
    if (!hash || !SignatureMatches(*name, *score_text, *hash)) return Refused("wrong hash", 403);
    const size_t dot = token->find('.'), dot2 = token->find('.', dot + 1);
    const auto deal =
        dot == std::string::npos ? std::nullopt : ParseSigned(token->substr(0, dot), 9);
    const auto issued = dot2 == std::string::npos
                            ? std::nullopt
                            : ParseSigned(token->substr(dot + 1, dot2 - dot - 1), 15);
    if (!deal || !issued || *deal < 1 || !DigestEquals(RunToken(*name, *deal, *issued), *token))
        return Refused("not a run token of this player");
    const int64_t now = clock_();
    if (!ResultTaken(*deal, now)) return Refused("this deal is closed");
    if (*issued + *score > now) return Refused("the run is longer than its token is old");
    // A daily result always comes with its record, and only a replayed one
    // of this very deal counts.
    const RecordCheck record =
        CheckMoveRecord(q, catalogue_.best_time, catalogue_.best_time, *score);
    const auto decoded =
        record.verified ? rules::DecodeMoveRecord(record.bytes, nullptr) : std::nullopt;
    if (!decoded || decoded->deal != server::DailyDeal(daily_secret_, *deal)) {
        LogLine("uAddDaily: move record refused: " +
                (record.why.empty()
                     ? std::string(record.sent ? "another deal's record" : "no record")
                     : record.why));
        return Refused("the move record does not replay");
    }
    const BoardSpec board = DailyBoard(*deal);
    LeaderboardQuery mine{board, Period::kAllTime, now, *name, 0, 0};
    const auto before = storage_.Scores().Standing(mine);
    if (!before) return StorageFailed();
    // Only the first run of a player counts; later ones are played, not ranked.
    if (before->player_rank > 0) return Refused("this deal is ranked once for each player");
    ScoreSubmission submission{board, *name, *score, MergeRule::kBestResult, now};
    if (storage_.Scores().Submit(submission) != StoreStatus::kOk) return StorageFailed();
    const StoreStatus kept = storage_.Scores().KeepRecord(board, *name, *score, now, record.bytes);
    if (kept != StoreStatus::kOk && kept != StoreStatus::kDuplicate) return StorageFailed();
    const auto after = storage_.Scores().Standing(mine);
    const auto streak = StreakOf(*name, *deal);
    if (!after || !streak) return StorageFailed();
    return Reply{200, std::string(kSucceeded) + "\nrank\t" + std::to_string(after->player_rank) +
                          "\ntotal\t" + std::to_string(after->total) + "\nfaster_than\t" +
                          std::to_string(FasterThan(after->player_rank, after->total)) +
                          "\nstreak\t" + std::to_string(streak->length) + "\n"};
}

Reply ScoreService::GetDaily(const Query& q) {
    const auto deal_text = FormField(q, "deal", 12);
    const auto deal = deal_text ? ParseSmallCount(*deal_text) : std::nullopt;
    if (!deal || *deal < 1) return Refused(MissingOrBad("deal"));
    Reply refusal;
    const auto name = PlayerField(q, &refusal);
    if (!name) return refusal;
    const int64_t now = clock_();
    LeaderboardQuery query{DailyBoard(*deal), Period::kAllTime, now, *name, 0, 0};
    const auto standing = storage_.Scores().Standing(query);
    if (!standing) return StorageFailed();
    // The page of ten around the player (from the top for one not on it).
    query.offset = std::max<int64_t>(0, standing->player_rank - 1 - kPageRows / 2);
    query.limit = kPageRows;
    const auto page = storage_.Scores().Page(query);
    const auto streak = StreakOf(*name, *deal);
    if (!page || !streak) return StorageFailed();
    return Reply{200, TopListBody(*page, nullptr) + "faster_than\t" +
                          std::to_string(FasterThan(page->player_rank, page->total)) +
                          "\nstreak\t" + std::to_string(StreakShown(*streak, *deal)) +
                          // After the last key, so an older game reads the page as before.
                          "\nfreezes\t" + std::to_string(FreezesHeld(*streak, *deal)) + "\n"};
}

}  // namespace pellumo::server
