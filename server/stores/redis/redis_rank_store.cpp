// SPDX-License-Identifier: Apache-2.0
#include "server/stores/redis/redis_rank_store.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "server/base/crypto.h"
#include "server/base/server_log.h"

namespace pellumo::server {

namespace {

// Sets of a period go this long after their last write: longer than the
// pruning keeps them, so only sets no process remembers go this way. Counted
// from the write, not from the period, so that a clock of the server's
// callers that differs from Redis's can never expire a live set.
constexpr int64_t kTimedSetLifeSeconds = 6LL * 7 * 86'400;
// Members written per command while a set is rebuilt, and commands per round trip.
constexpr size_t kRebuildChunk = 1000;
constexpr size_t kRebuildCommandsPerTrip = 16;
// Half-built sets of a rebuild that never finished disappear after this.
constexpr int kBuildKeySeconds = 600;
// A double holds every integer up to here exactly.
constexpr int64_t kMaxExactScore = int64_t(1) << 53;
// Three 64-bit numbers of 16 hex digits each: 3 * 16 = 48.
constexpr size_t kMemberBytes = 48;

// Whether the set's marker matches the generation: KEYS[3] marker, KEYS[4] generation.
constexpr const char* kPresentLua = R"lua(
local function present()
  return redis.call('GET', KEYS[3]) == (redis.call('GET', KEYS[4]) or '0')
end
)lua";

// Sequences compared as numbers, in two halves a double holds exactly.
constexpr const char* kNewerLua = R"lua(
local function newer(a, b)
  local ah, bh = tonumber(string.sub(a, 1, 8), 16), tonumber(string.sub(b, 1, 8), 16)
  if ah ~= bh then return ah > bh end
  return tonumber(string.sub(a, 9, 16), 16) > tonumber(string.sub(b, 9, 16), 16)
end
)lua";

// KEYS: set, members, marker, generation. ARGV: player, score, member, life (s, 0: for ever).
// -1: not present; 0: an older or the same entry; 1: stored.
constexpr const char* kPutBody = R"lua(
if not present() then return -1 end
local old = redis.call('HGET', KEYS[2], ARGV[1])
if old then
  if not newer(ARGV[3], old) then return 0 end
  redis.call('ZREM', KEYS[1], old)
end
redis.call('ZADD', KEYS[1], ARGV[2], ARGV[3])
redis.call('HSET', KEYS[2], ARGV[1], ARGV[3])
if ARGV[4] ~= '0' then
  redis.call('EXPIRE', KEYS[1], ARGV[4])
  redis.call('EXPIRE', KEYS[2], ARGV[4])
  redis.call('EXPIRE', KEYS[3], ARGV[4])
end
return 1
)lua";

// KEYS as for put. ARGV: player. -1: not present; 0: no member; 1: removed.
constexpr const char* kRemoveBody = R"lua(
if not present() then return -1 end
local old = redis.call('HGET', KEYS[2], ARGV[1])
if not old then return 0 end
redis.call('ZREM', KEYS[1], old)
redis.call('HDEL', KEYS[2], ARGV[1])
return 1
)lua";

// KEYS as for put. ARGV: player ('' for none), first, last, rows wanted ('1').
// {-1}: not present; {1, total, position or -1, member, score, {member, score, ...}}.
constexpr const char* kReadBody = R"lua(
if not present() then return {-1} end
local total = redis.call('ZCARD', KEYS[1])
local position, member, score = -1, '', ''
if ARGV[1] ~= '' then
  local m = redis.call('HGET', KEYS[2], ARGV[1])
  if m then
    local p = redis.call('ZRANK', KEYS[1], m)
    if not p then return redis.error_reply('member of ' .. ARGV[1] .. ' missing from the set') end
    position, member, score = p, m, redis.call('ZSCORE', KEYS[1], m)
  end
end
local rows = {}
if ARGV[4] == '1' then rows = redis.call('ZRANGE', KEYS[1], ARGV[2], ARGV[3], 'WITHSCORES') end
return {1, total, position, member, score, rows}
)lua";

// KEYS: generation, then set, members and marker of each set. ARGV: player.
// One answer for each set: {-1}: not present; {0}: no member; {1, member, score}.
constexpr const char* kFindBody = R"lua(
local generation = redis.call('GET', KEYS[1]) or '0'
local found = {}
for i = 2, #KEYS, 3 do
  if redis.call('GET', KEYS[i + 2]) ~= generation then
    found[#found + 1] = {-1}
  else
    local m = redis.call('HGET', KEYS[i + 1], ARGV[1])
    if m then
      found[#found + 1] = {1, m, redis.call('ZSCORE', KEYS[i], m)}
    else
      found[#found + 1] = {0}
    end
  end
end
return found
)lua";

// KEYS: set, members, marker, generation, built set, built members.
// ARGV: members expected, life (s, 0: for ever). -2: the built set is not whole.
constexpr const char* kSwapBody = R"lua(
local n = tonumber(ARGV[1])
if redis.call('ZCARD', KEYS[5]) ~= n or redis.call('HLEN', KEYS[6]) ~= n then
  redis.call('UNLINK', KEYS[5], KEYS[6])
  return -2
end
redis.call('UNLINK', KEYS[1], KEYS[2])
if n > 0 then
  redis.call('RENAME', KEYS[5], KEYS[1])
  redis.call('RENAME', KEYS[6], KEYS[2])
end
redis.call('SET', KEYS[3], redis.call('GET', KEYS[4]) or '0')
for i = 1, 3 do
  if ARGV[2] ~= '0' then redis.call('EXPIRE', KEYS[i], ARGV[2]) else redis.call('PERSIST', KEYS[i]) end
end
return 1
)lua";

// KEYS: leases, generation. ARGV: this server, lease in ms.
// {servers whose lease ran out, whether ours was still there}.
constexpr const char* kHeartbeatBody = R"lua(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local had = redis.call('HEXISTS', KEYS[1], ARGV[1])
redis.call('HSET', KEYS[1], ARGV[1], now + tonumber(ARGV[2]))
local gone = 0
local all = redis.call('HGETALL', KEYS[1])
for i = 1, #all, 2 do
  if tonumber(all[i + 1]) < now then
    redis.call('HDEL', KEYS[1], all[i])
    gone = gone + 1
  end
end
if gone > 0 then redis.call('INCR', KEYS[2]) end
return {gone, had}
)lua";

// A script is called by its SHA-1 and sent whole only when Redis does not know it, so both are
// kept and must come from the same text.
struct ScriptText {
    std::string body;
    std::string sha;
};

// EVALSHA wants the digest as 40 lowercase hex digits: SHA-1 gives 20 bytes and each becomes two
// digits, 0xa3 turning into "a3".
std::string Sha1Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
    }
    return hex;
}

ScriptText MakeScript(std::string body) {
    return ScriptText{body, Sha1Hex(body)};
}

// The helpers go in front because Lua's local functions have to be defined before the body uses
// them. The static is built once, by the first caller, even when several threads arrive together.
const ScriptText& PutScript() {
    static const ScriptText s = MakeScript(std::string(kPresentLua) + kNewerLua + kPutBody);
    return s;
}
// No sequence comparison here: a removal takes away whatever member the player has.
const ScriptText& RemoveScript() {
    static const ScriptText s = MakeScript(std::string(kPresentLua) + kRemoveBody);
    return s;
}
const ScriptText& ReadScript() {
    static const ScriptText s = MakeScript(std::string(kPresentLua) + kReadBody);
    return s;
}
// Goes without the shared presence helper, which expects marker and generation as KEYS[3] and
// KEYS[4]. Here the generation comes first and the body compares the markers itself.
const ScriptText& FindScript() {
    static const ScriptText s = MakeScript(kFindBody);
    return s;
}
// No presence test, as this is the script that makes a set present.
const ScriptText& SwapScript() {
    static const ScriptText s = MakeScript(kSwapBody);
    return s;
}
// The script reads Redis's clock for the leases, so servers whose clocks differ still agree on
// when one has run out.
const ScriptText& HeartbeatScript() {
    static const ScriptText s = MakeScript(kHeartbeatBody);
    return s;
}

// Offset binary, so that negative numbers sort before positive ones too.
void AppendHex64(std::string* out, int64_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Flipping the sign bit turns signed order into unsigned order: -1 becomes 7fffffffffffffff
    // and 1 becomes 8000000000000001. With a fixed 16 digits, highest first, comparing the text
    // compares the numbers.
    const uint64_t bits = uint64_t(value) ^ (uint64_t(1) << 63);
    for (int shift = 60; shift >= 0; shift -= 4) out->push_back(kHex[(bits >> shift) & 15]);
}

// The reverse of AppendHex64. It takes lowercase digits only and does not check the length;
// DecodeMember passes exactly 16 characters.
bool ParseHex64(std::string_view text, int64_t* value) {
    uint64_t bits = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        bits = (bits << 4) | uint64_t(digit);
    }
    *value = int64_t(bits ^ (uint64_t(1) << 63));
    return true;
}

// Redis orders members of equal score by their bytes, so the field order is the tie rule: smaller
// seq first, then smaller player. The put script also reads the seq from the first 16 characters,
// so neither the order nor the widths can change alone.
std::string EncodeMember(const RankMember& m) {
    std::string member;
    member.reserve(kMemberBytes);
    AppendHex64(&member, m.seq);
    AppendHex64(&member, m.player);
    AppendHex64(&member, m.achieved_ms);
    return member;
}

// The sorted-set score: smaller is better.
std::optional<std::string> OrderOf(const RankSetId& set, int64_t score) {
    // The limit also keeps the negation below from overflowing, as INT64_MIN is far outside it.
    if (score > kMaxExactScore || score < -kMaxExactScore) return std::nullopt;
    // Redis sorts ascending, so a board where higher is better stores the negative: 120 and 90
    // become -120 and -90, and 120 comes first.
    return std::to_string(set.lower_is_better ? score : -score);
}

// Undoes EncodeMember and OrderOf. On false `out` may be partly filled, so the callers reset it or
// throw it away.
bool DecodeMember(const RankSetId& set, std::string_view member, std::string_view order,
                  RankMember* out) {
    if (member.size() != kMemberBytes) return false;
    if (!ParseHex64(member.substr(0, 16), &out->seq) ||
        !ParseHex64(member.substr(16, 16), &out->player) ||
        !ParseHex64(member.substr(32, 16), &out->achieved_ms)) {
        return false;
    }
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string text(order);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Empty text needs its own test, because strtod then stops at the end just as it does after a
    // good number. The range is checked before the cast below, which is undefined for a double
    // that does not fit.
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value != std::floor(value) ||
        std::fabs(value) > double(kMaxExactScore)) {
        return false;
    }
    out->score = set.lower_is_better ? int64_t(value) : -int64_t(value);
    return true;
}

// Text, because the scripts compare the argument with the string '0'.
std::string LifeSeconds(const RankSetId& set) {
    return set.period == Period::kAllTime ? "0" : std::to_string(kTimedSetLifeSeconds);
}

// The type is tested first: `integer` is 0 in a nil or a string too, which would otherwise pass
// for the answer 0.
bool IsInteger(const RedisValue& v, int64_t wanted) {
    return v.type == RedisValue::Type::kInteger && v.integer == wanted;
}

}  // namespace

// `set` is the sorted set that gives ranks; `members` is a hash from player to the encoded member
// stored there, by which a player's old member is found and removed. `marker` holds the generation
// the set was built under, `generation` the current one.
struct RedisRankStore::Keys {
    std::string set, members, marker, generation;
};

RedisRankStore::Keys RedisRankStore::KeysOf(const RankSetId& set) const {
    // The braces keep a set's keys in one slot, should the keys ever be spread.
    const std::string base = options_.prefix + ":rank:{" + std::to_string(set.board) + ":" +
                             std::to_string(int(set.period)) + ":" + std::to_string(set.bucket) +
                             (set.lower_is_better ? ":asc" : ":desc") + "}";
    // The generation key names no set, so a single INCR on it puts the markers of all of them out
    // of date. With prefix p, board 7, period 1 and bucket 0, an ascending set is
    // p:rank:{7:1:0:asc}:z.
    return Keys{base + ":z", base + ":h", base + ":present", options_.prefix + ":rank:generation"};
}

RedisRankStore::RedisRankStore(RedisRankOptions options)
    : options_(std::move(options)), client_(options_.redis) {
    // Set before the thread starts, because the heartbeat sends it. A process id alone can repeat
    // on another machine or after a restart, hence the random part.
    writer_id_ = std::to_string(::getpid()) + "-" + RandomSecret().substr(0, 12);
    heartbeat_ = std::thread([this] { HeartbeatLoop(); });
}

RedisRankStore::~RedisRankStore() {
    {
        // The flag changes under the mutex the loop waits with; otherwise the notify could fall
        // between its test and its wait and be missed.
        std::lock_guard lock(heartbeat_mutex_);
        stopping_ = true;
    }
    heartbeat_cv_.notify_all();
    // After this no heartbeat can renew the lease that is deleted below.
    heartbeat_.join();
    // A clean stop leaves nothing unput, so it ends its lease without
    // invalidating anything. Not so with sets still owed.
    std::lock_guard lock(owed_mutex_);
    // With sets still owed the lease is left to run out; another server's heartbeat then raises
    // the generation, which invalidates the owed sets along with the rest. A failed HDEL ends the
    // same way, at the cost of rebuilds.
    if (owed_.empty()) {
        RedisValue reply;
        std::string error;
        client_.Run({"HDEL", options_.prefix + ":rank:leases", writer_id_}, &reply, &error);
    }
}

void RedisRankStore::LogProblem(const std::string& what) {
    // Once per kind of trouble, not once per request while Redis is down.
    std::lock_guard lock(log_mutex_);
    // Only the last message is compared, so two problems that alternate are logged each time.
    if (what == last_problem_) return;
    last_problem_ = what;
    LogLine("pellumo-server: rank sets: " + what);
}

bool RedisRankStore::Check(std::string* error) {
    RedisValue reply;
    if (!client_.Run({"PING"}, &reply, error)) return false;
    // Run returns true for an error reply too, such as one asking for a login.
    if (reply.is_error()) {
        *error = "Redis at " + options_.redis.address + ": " + reply.text;
        return false;
    }
    return true;
}

// Deletes nothing. A set is present while its marker equals the generation, so raising that from 4
// to 5 makes sets marked 4 not present until they are rebuilt. A missing generation counts as 0,
// and INCR makes it 1.
bool RedisRankStore::InvalidateAll(std::string* error) {
    RedisValue reply;
    if (!client_.Run({"INCR", options_.prefix + ":rank:generation"}, &reply, error)) return false;
    if (reply.is_error()) {
        *error = reply.text;
        return false;
    }
    return true;
}

// RunScripts overwrites the first two words when it falls back to EVAL; the key count and what
// follows it are the same for both commands.
std::vector<std::string> RedisRankStore::ScriptCommand(const std::string& sha,
                                                       const std::vector<std::string>& keys,
                                                       const std::vector<std::string>& args) {
    std::vector<std::string> command = {"EVALSHA", sha, std::to_string(keys.size())};
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// The commands must all call the script in `body`, since that is the text sent again. Error
// replies other than NOSCRIPT stay in `replies` for the caller to look at.
bool RedisRankStore::RunScripts(const std::string& body,
                                std::vector<std::vector<std::string>> commands,
                                std::vector<RedisValue>* replies, std::string* error) {
    if (!client_.Pipeline(commands, replies, error)) return false;
    // A Redis that restarted has forgotten the scripts: those go again whole.
    std::vector<size_t> again;
    std::vector<std::vector<std::string>> resent;
    for (size_t i = 0; i < replies->size(); ++i) {
        const RedisValue& reply = (*replies)[i];
        // NOSCRIPT means the script did not start, so sending it again cannot apply it twice. If
        // only the second of three commands gets it, that one goes out as EVAL and its answer
        // replaces replies[1].
        if (reply.is_error() && reply.text.rfind("NOSCRIPT", 0) == 0) {
            again.push_back(i);
            resent.push_back(std::move(commands[i]));
            resent.back()[0] = "EVAL";
            resent.back()[1] = body;
        }
    }
    if (again.empty()) return true;
    std::vector<RedisValue> more;
    // Fails the whole call even though other commands may have been answered; PutAll then owes the
    // set of each put it sent.
    if (!client_.Pipeline(resent, &more, error)) return false;
    for (size_t k = 0; k < again.size(); ++k) (*replies)[again[k]] = std::move(more[k]);
    return true;
}

// Unlike in RunScripts, an error reply counts as a failure here.
bool RedisRankStore::Script(const std::string& body, const std::string& sha,
                            const std::vector<std::string>& keys,
                            const std::vector<std::string>& args, RedisValue* reply,
                            std::string* error) {
    std::vector<RedisValue> replies;
    if (!RunScripts(body, {ScriptCommand(sha, keys, args)}, &replies, error)) return false;
    *reply = std::move(replies.front());
    if (reply->is_error()) {
        *error = "Redis: " + reply->text;
        return false;
    }
    return true;
}

// Notes a set whose state in Redis is in doubt. Nothing is sent until SettleOwed runs.
void RedisRankStore::Owe(const RankSetId& set) {
    std::lock_guard lock(owed_mutex_);
    owed_.insert(set);
}

// Deletes the markers of owed sets, so that they read as not present and get rebuilt. With `only`,
// nothing is done unless that set is owed, but then all owed sets are settled in the same trip. On
// false the caller must not use the set yet.
bool RedisRankStore::SettleOwed(const RankSetId* only) {
    // Held during the round trip: an Owe made meanwhile has to wait, so the clear() below cannot
    // wipe it out unsettled.
    std::lock_guard lock(owed_mutex_);
    if (owed_.empty()) return true;
    if (only && !owed_.count(*only)) return true;
    std::vector<std::vector<std::string>> commands;
    for (const RankSetId& set : owed_) commands.push_back({"DEL", KeysOf(set).marker});
    std::vector<RedisValue> replies;
    std::string error;
    if (!client_.Pipeline(commands, &replies, &error)) {
        LogProblem(error);
        return false;
    }
    // One refusal keeps the whole list for the next try; deleting a marker that is already gone
    // changes nothing.
    for (const RedisValue& reply : replies) {
        if (reply.is_error()) return false;
    }
    owed_.clear();
    return true;
}

// An empty RankRead asks for neither a player nor rows, so the script does little more than the
// presence test.
StoreStatus RedisRankStore::Present(const RankSetId& set) {
    RankPage page;
    return Read(set, RankRead{}, &page);
}

StoreStatus RedisRankStore::Put(const RankSetId& set, const RankMember& member) {
    return PutAll({RankPut{set, member}}).front();
}

std::vector<StoreStatus> RedisRankStore::PutAll(const std::vector<RankPut>& puts) {
    // Starts out as errors, so that a put skipped in the loop reports a failure.
    std::vector<StoreStatus> statuses(puts.size(), StoreStatus::kError);
    std::vector<std::vector<std::string>> commands;
    std::vector<size_t> sent;  // which put each command is
    for (size_t i = 0; i < puts.size(); ++i) {
        const RankPut& put = puts[i];
        // A set owed from an earlier write has to lose its marker first, or this put would land in
        // a set that may lack that write and still looks whole.
        if (!SettleOwed(&put.set)) continue;
        const auto order = OrderOf(put.set, put.member.score);
        if (!order) continue;  // cannot be held exactly
        const Keys keys = KeysOf(put.set);
        commands.push_back(ScriptCommand(PutScript().sha,
                                         {keys.set, keys.members, keys.marker, keys.generation},
                                         {std::to_string(put.member.player), *order,
                                          EncodeMember(put.member), LifeSeconds(put.set)}));
        sent.push_back(i);
    }
    if (commands.empty()) return statuses;
    std::vector<RedisValue> replies;
    std::string error;
    if (!RunScripts(PutScript().body, std::move(commands), &replies, &error)) {
        // Maybe stored, maybe not: the sets must not be trusted again as they are.
        for (size_t i : sent) Owe(puts[i].set);
        LogProblem(error);
        return statuses;
    }
    // Replies follow `sent`, not `puts`: when puts 0 and 2 were sent and 1 was skipped, replies[1]
    // belongs to statuses[2].
    for (size_t k = 0; k < sent.size(); ++k) {
        const RedisValue& reply = replies[k];
        if (reply.is_error()) {
            Owe(puts[sent[k]].set);
            LogProblem("Redis: " + reply.text);
        } else {
            // An answer of 0 is kOk too: with seq 12 stored, a put of seq 9 is out of date and the
            // set already holds the newer entry.
            statuses[sent[k]] = IsInteger(reply, -1) ? StoreStatus::kNotPresent : StoreStatus::kOk;
        }
    }
    return statuses;
}

StoreStatus RedisRankStore::Remove(const RankSetId& set, int64_t player) {
    if (!SettleOwed(&set)) return StoreStatus::kError;
    const Keys keys = KeysOf(set);
    RedisValue reply;
    std::string error;
    if (!Script(RemoveScript().body, RemoveScript().sha,
                {keys.set, keys.members, keys.marker, keys.generation}, {std::to_string(player)},
                &reply, &error)) {
        // An error leaves open whether the member is gone, so the set is owed as after a failed
        // put.
        Owe(set);
        LogProblem(error);
        return StoreStatus::kError;
    }
    if (IsInteger(reply, -1)) return StoreStatus::kNotPresent;
    if (IsInteger(reply, 0)) return StoreStatus::kNotFound;
    return StoreStatus::kOk;
}

// One script answers everything, so total, position and rows come from the same state of the set.
// A failure here owes nothing, since reading leaves the set as it was.
StoreStatus RedisRankStore::Read(const RankSetId& set, const RankRead& read, RankPage* page) {
    *page = RankPage{};
    if (!SettleOwed(&set)) return StoreStatus::kError;
    // A negative offset must not reach ZRANGE, which would count it from the end. Both ends of
    // ZRANGE are inclusive, so offset 20 and limit 10 ask for 20 to 29.
    const bool rows = read.limit > 0 && read.offset >= 0;
    // ZRANGE's last position, kept from overflowing.
    const int64_t last =
        rows ? (read.limit > INT64_MAX - read.offset ? INT64_MAX : read.offset + read.limit - 1)
             : 0;
    const Keys keys = KeysOf(set);
    RedisValue reply;
    std::string error;
    if (!Script(ReadScript().body, ReadScript().sha,
                {keys.set, keys.members, keys.marker, keys.generation},
                {read.player != 0 ? std::to_string(read.player) : std::string(),
                 std::to_string(rows ? read.offset : 0), std::to_string(last), rows ? "1" : "0"},
                &reply, &error)) {
        LogProblem(error);
        return StoreStatus::kError;
    }
    // Clears what was decoded so far, so that a failed read does not hand out half a page.
    auto nonsense = [&] {
        LogProblem("Redis answered a read with something unexpected");
        *page = RankPage{};
        return StoreStatus::kError;
    };
    if (reply.type != RedisValue::Type::kArray || reply.items.empty()) return nonsense();
    // The not-present answer has this one item only, so it is tested before the check for six.
    if (IsInteger(reply.items[0], -1)) return StoreStatus::kNotPresent;
    const auto& items = reply.items;
    if (items.size() != 6 || !IsInteger(items[0], 1) ||
        items[1].type != RedisValue::Type::kInteger ||
        items[2].type != RedisValue::Type::kInteger || items[5].type != RedisValue::Type::kArray) {
        return nonsense();
    }
    page->total = items[1].integer;
    page->player_position = items[2].integer;
    // At -1 there is no member to decode and player_member keeps its zeros. A member that names
    // another player than the one asked for is refused.
    if (page->player_position >= 0 &&
        (!DecodeMember(set, items[3].text, items[4].text, &page->player_member) ||
         page->player_member.player != read.player)) {
        return nonsense();
    }
    const auto& flat = items[5].items;
    // WITHSCORES gives one flat list of member, score, member, score: ten rows are twenty items.
    if (flat.size() % 2 != 0) return nonsense();
    for (size_t i = 0; i < flat.size(); i += 2) {
        RankMember member;
        if (!DecodeMember(set, flat[i].text, flat[i + 1].text, &member)) return nonsense();
        page->members.push_back(member);
    }
    return StoreStatus::kOk;
}

// Either output may be null, and neither is written unless the result is kOk. Read takes player 0
// as none, so 0 is not found here.
StoreStatus RedisRankStore::Find(const RankSetId& set, int64_t player, RankMember* member,
                                 int64_t* position) {
    RankPage page;
    const StoreStatus status = Read(set, RankRead{player, 0, 0}, &page);
    if (status != StoreStatus::kOk) return status;
    if (page.player_position < 0) return StoreStatus::kNotFound;
    if (member) *member = page.player_member;
    if (position) *position = page.player_position;
    return StoreStatus::kOk;
}

std::vector<StoreStatus> RedisRankStore::FindAll(const std::vector<RankSetId>& sets, int64_t player,
                                                 std::vector<RankMember>* members) {
    std::vector<StoreStatus> statuses(sets.size(), StoreStatus::kError);
    members->assign(sets.size(), RankMember{});
    std::vector<std::string> keys;
    std::vector<size_t> sent;  // which set each answer is for
    for (size_t i = 0; i < sets.size(); ++i) {
        if (!SettleOwed(&sets[i])) continue;
        Keys k = KeysOf(sets[i]);
        // The script wants the generation once and then three keys a set: three sets make ten
        // keys, and its loop stops at KEYS 2, 5 and 8.
        if (keys.empty()) keys.push_back(k.generation);
        keys.push_back(std::move(k.set));
        keys.push_back(std::move(k.members));
        keys.push_back(std::move(k.marker));
        sent.push_back(i);
    }
    if (sent.empty()) return statuses;
    // Every set in one script: a submission asks for its three at once.
    RedisValue reply;
    std::string error;
    if (!Script(FindScript().body, FindScript().sha, keys, {std::to_string(player)}, &reply,
                &error)) {
        LogProblem(error);
        return statuses;
    }
    // With another number of answers they could not be matched to the sets, so the statuses stay
    // kError.
    if (reply.type != RedisValue::Type::kArray || reply.items.size() != sent.size()) {
        LogProblem("Redis answered a find with something unexpected");
        return statuses;
    }
    // Answers are judged one by one, so a bad one leaves the others standing. A member found in
    // the hash but not in the sorted set comes with a nil score, whose empty text DecodeMember
    // refuses.
    for (size_t k = 0; k < sent.size(); ++k) {
        const RedisValue& found = reply.items[k];
        const size_t at = sent[k];
        if (found.type != RedisValue::Type::kArray || found.items.empty()) {
            LogProblem("Redis answered a find with something unexpected");
        } else if (IsInteger(found.items[0], -1)) {
            statuses[at] = StoreStatus::kNotPresent;
        } else if (IsInteger(found.items[0], 0)) {
            statuses[at] = StoreStatus::kNotFound;
        } else if (found.items.size() == 3 && IsInteger(found.items[0], 1) &&
                   DecodeMember(sets[at], found.items[1].text, found.items[2].text,
                                &(*members)[at]) &&
                   (*members)[at].player == player) {
            statuses[at] = StoreStatus::kOk;
        } else {
            (*members)[at] = RankMember{};
            LogProblem("Redis answered a find with something unexpected");
        }
    }
    return statuses;
}

// A count of 0 or a negative offset gives an empty list, and the status still tells whether the
// set is present.
StoreStatus RedisRankStore::Slice(const RankSetId& set, int64_t offset, int64_t count,
                                  std::vector<RankMember>* members) {
    RankPage page;
    members->clear();
    const StoreStatus status = Read(set, RankRead{0, offset, count}, &page);
    if (status == StoreStatus::kOk) *members = std::move(page.members);
    return status;
}

// `count` is left alone unless the result is kOk.
StoreStatus RedisRankStore::Count(const RankSetId& set, int64_t* count) {
    RankPage page;
    const StoreStatus status = Read(set, RankRead{}, &page);
    if (status == StoreStatus::kOk) *count = page.total;
    return status;
}

// Writes the members to two temporary keys in chunks, then has one script check their sizes and
// rename them over the old set. A player may appear only once in `members`: three members with one
// player twice leave 2 fields in the hash where 3 are expected, and the swap is refused. An empty
// list skips the writing and gives a present set without members.
StoreStatus RedisRankStore::Rebuild(const RankSetId& set, std::vector<RankMember> members) {
    if (!SettleOwed(&set)) return StoreStatus::kError;
    const Keys keys = KeysOf(set);
    // Built aside under names of its own, then swapped in at once.
    const std::string token = RandomSecret().substr(0, 16);
    // The random token keeps two rebuilds of one set, in this process or another, from writing
    // into each other's keys.
    const std::string built_set = keys.set + ":build:" + token;
    const std::string built_members = keys.members + ":build:" + token;
    auto fail = [&](const std::string& why) {
        // The swap may have run with its answer lost: never trust the set.
        Owe(set);
        LogProblem(why);
        RedisValue ignored;
        std::string error;
        // The outcome is ignored, as the rebuild has failed either way.
        client_.Run({"UNLINK", built_set, built_members}, &ignored, &error);
        return StoreStatus::kError;
    };
    std::vector<std::vector<std::string>> commands;
    // The queue is emptied only on success; after a failure both callers give up the rebuild.
    auto flush = [&]() -> bool {
        if (commands.empty()) return true;
        std::vector<RedisValue> replies;
        std::string error;
        if (!client_.Pipeline(commands, &replies, &error)) return false;
        for (const RedisValue& reply : replies) {
            if (reply.is_error()) return false;
        }
        commands.clear();
        return true;
    };
    for (size_t start = 0; start < members.size(); start += kRebuildChunk) {
        // 2500 members go out as 1000, 1000 and 500.
        const size_t end = std::min(members.size(), start + kRebuildChunk);
        std::vector<std::string> zadd = {"ZADD", built_set};
        std::vector<std::string> hset = {"HSET", built_members};
        for (size_t i = start; i < end; ++i) {
            const auto order = OrderOf(set, members[i].score);
            // Leaving the member out would make a set that looks whole and is not, so the entire
            // rebuild fails.
            if (!order) return fail("a score beyond +-2^53 cannot be ranked exactly");
            const std::string member = EncodeMember(members[i]);
            // ZADD takes the score before the member, HSET the player before it. Both get the same
            // bytes, because the put and remove scripts use the hash's copy to find the entry in
            // the sorted set.
            zadd.push_back(*order);
            zadd.push_back(member);
            hset.push_back(std::to_string(members[i].player));
            hset.push_back(member);
        }
        commands.push_back(std::move(zadd));
        commands.push_back(std::move(hset));
        // Queued after the first writes, as EXPIRE does nothing on a missing key. Later writes
        // leave the time running, so a build has 600 seconds from its first chunk; if the keys
        // vanish midway, the sizes come out wrong and the swap refuses them.
        if (start == 0) {
            commands.push_back({"EXPIRE", built_set, std::to_string(kBuildKeySeconds)});
            commands.push_back({"EXPIRE", built_members, std::to_string(kBuildKeySeconds)});
        }
        // The first chunk queues four commands and later ones two, so the first trip goes out
        // after seven chunks (4 + 6 * 2 = 16) and the following ones after eight.
        if (commands.size() >= kRebuildCommandsPerTrip && !flush())
            return fail("Redis failed while a set was rebuilt");
    }
    if (!flush()) return fail("Redis failed while a set was rebuilt");
    RedisValue reply;
    std::string error;
    // The sizes are compared before the old set is touched, and the marker is written after the
    // renames. Renamed keys bring the build's 600 seconds along, so the script then gives them the
    // set's own life or makes them persist.
    if (!Script(SwapScript().body, SwapScript().sha,
                {keys.set, keys.members, keys.marker, keys.generation, built_set, built_members},
                {std::to_string(members.size()), LifeSeconds(set)}, &reply, &error)) {
        return fail(error);
    }
    if (!IsInteger(reply, 1)) return fail("a rebuilt set was not whole (did Redis restart?)");
    return StoreStatus::kOk;
}

// Needs no SettleOwed first, because the marker goes here too. Unlinking keys that do not exist is
// not an error, so dropping an absent set is kOk.
StoreStatus RedisRankStore::Drop(const RankSetId& set) {
    const Keys keys = KeysOf(set);
    RedisValue reply;
    std::string error;
    if (!client_.Run({"UNLINK", keys.marker, keys.set, keys.members}, &reply, &error) ||
        reply.is_error()) {
        Owe(set);
        // `error` is empty when the trip worked and Redis itself refused the command.
        LogProblem(error.empty() ? reply.text : error);
        return StoreStatus::kError;
    }
    return StoreStatus::kOk;
}

void RedisRankStore::Heartbeat() {
    // Reaches owed sets that no request asks for any more. A failure is not acted on here, since
    // they stay owed until a later try.
    SettleOwed(nullptr);
    RedisValue reply;
    std::string error;
    // If this keeps failing, the lease runs out and another server's heartbeat raises the
    // generation, which covers writes this one could not deliver. The script renews the caller's
    // lease before it looks for expired ones.
    if (!Script(HeartbeatScript().body, HeartbeatScript().sha,
                {options_.prefix + ":rank:leases", options_.prefix + ":rank:generation"},
                {writer_id_, std::to_string(options_.lease_ms)}, &reply, &error)) {
        LogProblem(error);
        return;
    }
    if (reply.type != RedisValue::Type::kArray || reply.items.size() != 2) return;
    const int64_t gone = reply.items[0].integer;
    const bool had = reply.items[1].integer == 1;
    if (gone > 0) {
        LogLine("pellumo-server: rank sets: " + std::to_string(gone) +
                " server(s) stopped renewing their lease; every set is rebuilt from the "
                "durable rows");
    }
    // On the first beat a missing lease is normal, so it is reported only once this server has
    // registered.
    if (registered_ && !had) {
        LogLine("pellumo-server: rank sets: this server's lease had run out or Redis lost it");
    }
    registered_ = true;
    // A good beat ends the trouble, so the same message is logged again if it comes back.
    std::lock_guard lock(log_mutex_);
    last_problem_.clear();
}

void RedisRankStore::HeartbeatLoop() {
    // A quarter of the lease leaves room for missed beats: a lease of 20000 ms is renewed about
    // every 5000. The minimum of 1 keeps a tiny lease from making the loop spin.
    const auto interval = std::chrono::milliseconds(std::max(1, options_.lease_ms / 4));
    std::unique_lock lock(heartbeat_mutex_);
    while (!stopping_) {
        // Unlocked during the round trip, so the destructor can set stopping_ without waiting for
        // Redis; its join still waits for a beat under way.
        lock.unlock();
        Heartbeat();
        lock.lock();
        // The predicate ends the wait early on a stop and ignores wakeups without one.
        heartbeat_cv_.wait_for(lock, interval, [this] { return stopping_; });
    }
}

}  // namespace pellumo::server
