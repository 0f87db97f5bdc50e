// SPDX-License-Identifier: Apache-2.0
#include "server/accounts/account_service.h"

#include <httplib.h>

#include <algorithm>

#include "common/command_line.h"
#include "common/text.h"
#include "server/base/validation.h"
#include "server/http/http_server.h"

namespace pellumo::server {

using common::AccountRequest;

namespace {

// What the game shows as it stands (after its language lookup).
constexpr char kRefused[] = "Request refused";
constexpr char kLocked[] = "Too many attempts. Please try again later.";
// One text for an unknown address and for a wrong password, so the answer does not tell which it
// was.
constexpr char kWrongLogin[] = "Wrong e-mail address or password";
// Also one text for several cases: a code that is unknown, expired, already used, or meant for
// another purpose.
constexpr char kWrongCode[] = "Wrong or expired code";
constexpr char kLogInAgain[] = "Please log in again";
constexpr char kNameTaken[] = "This user name is already taken";
constexpr char kBadName[] = "This user name cannot be used";
constexpr char kGuest[] = "Please don't contain GUEST";
constexpr char kBadEmail[] = "Please enter a valid e-mail address";
// Sent when a logged-in player changes the address. Registration does not use it: there a taken
// address is answered like a new one.
constexpr char kEmailTaken[] = "This e-mail address is already registered";
constexpr char kShort[] = "Password is too short";
constexpr char kLong[] = "Password is too long";
constexpr char kBadText[] = "Please do not use commas or control characters";
constexpr char kNamesRequired[] = "First name and last name are required";
constexpr char kAgeRequired[] = "Age is required";
constexpr char kCountryRequired[] = "Country is required";
constexpr char kBadAge[] = "Age is wrong";
constexpr char kServerError[] = "Server error. Please try again later.";
constexpr char kBannedHere[] = "This account is banned";

// In bytes, while the minimum is in characters. It bounds the text handed to the hasher, both for
// a new password and at login.
constexpr size_t kMaxPasswordBytes = 1024;
constexpr size_t kMaxEmailBytes = 254;

// The default "1" is the plain success body; calls that return data pass a record instead.
Reply Ok(std::string body = "1") {
    return Reply{200, std::move(body)};
}

// Changes ASCII letters alone and leaves other bytes as they are, so UTF-8 text stays valid. Both
// the stored keys and the lookups go through it; if one side changed, accounts would no longer be
// found.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

// A missing field and an empty one look the same here. SecretOk reads the form directly because it
// refuses a missing one.
std::string Field(const Query& form, const char* key) {
    return form.Form(key).value_or(std::string());
}

// A detail that goes into the account record: the record is split at ','
// and each field trimmed, so neither commas nor line breaks may be in it.
std::optional<std::string> CleanDetail(std::string_view text) {
    // Trimmed before the checks, so the length limit is on what is stored. An empty result is
    // still valid; callers that need a value test for it themselves.
    text = common::Trim(text);
    if (text.size() > kMaxShortField || !IsValidUtf8(text)) return std::nullopt;
    for (char ch : text) {
        // Without the cast, bytes above 0x7f could be negative where char is signed, and would be
        // refused as control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || c == ',') return std::nullopt;
    }
    return std::string(text);
}

// Plain addresses only: nothing that could end a mail header or a command.
std::optional<std::string> CleanEmail(std::string_view text) {
    text = common::Trim(text);
    // Three bytes is the shortest form that can pass, as in "a@b".
    if (text.size() < 3 || text.size() > kMaxEmailBytes) return std::nullopt;
    const size_t at = text.find('@');
    // Exactly one '@', with 1 to 64 bytes before it and something after it. This also guarantees
    // that the domain below is not empty, which front() and back() need.
    if (at == 0 || at == std::string_view::npos || at > 64 || at + 1 == text.size() ||
        text.find('@', at + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view domain = text.substr(at + 1);
    if (domain.front() == '.' || domain.back() == '.' ||
        domain.find("..") != std::string_view::npos) {
        return std::nullopt;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // Before the '@' the listed signs are allowed, after it just letters, digits, '-' and '.';
        // `i == at` lets the '@' itself through. The comma is in neither set, which Record relies
        // on. "x.y@z" passes, as no dot is asked of the domain, while "x@y,z" does not.
        const bool ok = i < at ? alnum || std::string_view("!#$%&'*+-/=?^_`{|}~.").find(c) !=
                                              std::string_view::npos
                               : alnum || c == '-' || c == '.' || i == at;
        if (!ok) return std::nullopt;
    }
    // Returned with its capitals, since this is the form mail is sent to. Callers apply Lower
    // themselves for the key.
    return std::string(text);
}

// Counts the bytes that begin a character, skipping UTF-8 continuation bytes (binary 10xxxxxx):
// "é" is the two bytes c3 a9 and counts as 1. The result means something for valid UTF-8 alone.
size_t CodePoints(std::string_view text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

// A new password, already trimmed: what the player typed, so text and no
// control characters, and long enough in characters, not bytes.
std::optional<Reply> PasswordRefusal(const std::string& password, int min_characters) {
    // Comes first because CodePoints below needs valid UTF-8. Commas are allowed, as a password is
    // never written into the account record.
    if (!IsValidUtf8(password) || std::any_of(password.begin(), password.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        })) {
        return Reply{400, kBadText};
    }
    if (CodePoints(password) < size_t(min_characters)) return Reply{400, kShort};
    if (password.size() > kMaxPasswordBytes) return Reply{400, kLong};
    return std::nullopt;
}

// Empty is 0, as the game sends an age left empty.
std::optional<int64_t> ParseAge(std::string_view text) {
    text = common::Trim(text);
    if (text.empty()) return 0;
    // Three digits at most, so the sum cannot overflow and the largest result is 999. A sign is
    // not a digit, so "-1" is refused. Any range beyond this is the caller's to check; the "sex"
    // field is read with this function too.
    if (text.size() > 3) return std::nullopt;
    int64_t age = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        age = age * 10 + (c - '0');
    }
    return age;
}

// Login, the code checks and deletion build the same key, so wrong passwords and wrong codes count
// against one account together. The mail limits use the same form of key in counters of their own.
std::string AccountKey(const std::string& email_key) {
    return "account " + email_key;
}

}  // namespace

// All the refusal texts defined above, in one list. A new constant has to be added here by hand,
// as nothing ties the two together. The list is built at the first call and lives until the
// program ends, so the reference stays good.
const std::vector<std::string>& AccountMessages() {
    static const std::vector<std::string> messages = {
        kRefused,         kLocked,  kWrongLogin,  kWrongCode,     kLogInAgain,
        kNameTaken,       kBadName, kGuest,       kBadEmail,      kEmailTaken,
        kShort,           kLong,    kBadText,     kNamesRequired, kAgeRequired,
        kCountryRequired, kBadAge,  kServerError, kBannedHere,
    };
    return messages;
}

// The hasher is set up from options_, not from the parameter, which has been moved from by then.
// That needs options_ to be declared before hasher_ in the class, since members are initialised in
// that order.
AccountService::AccountService(AccountStore& store, Mailer& mailer, AccountServiceOptions options,
                               Clock clock)
    : store_(store),
      mailer_(mailer),
      options_(std::move(options)),
      clock_(std::move(clock)),
      hasher_(options_.cost, options_.hash_concurrency) {}

// Each handler copies its request, as the loop variable is gone when a call arrives, but it holds
// `this`: the service has to live as long as the server can still call it.
void AccountService::Register(httplib::Server& http) {
    for (const auto& address : common::AccountAddresses()) {
        const AccountRequest request = address.request;
        http.Post(options_.settings.Path(request),
                  FormHandler([this, request](const Query& form, const std::string& client) {
                      return Handle(request, form, client);
                  }));
    }
}

// The one way in for all requests: clear out what has expired if due, turn away banned addresses,
// then dispatch. The methods behind it can rely on the ban check, except CheckBanned, which has to
// report the ban and not be stopped by it.
Reply AccountService::Handle(AccountRequest request, const Query& form,
                             const std::string& address) {
    ExpireNowAndThen(clock_());
    if (request != AccountRequest::kCheckBanned) {
        // An honest game asks first and stops; the ban holds for any other.
        const StoreStatus ban = store_.FindBan(address);
        // If the store cannot say whether there is a ban, the request is refused and not let
        // through.
        if (ban == StoreStatus::kError) return Reply{500, kServerError};
        if (ban == StoreStatus::kOk) return Reply{403, kBannedHere};
    }
    switch (request) {
        case AccountRequest::kCheckBanned:
            return CheckBanned(form, address);
        case AccountRequest::kLogin:
            return Login(form, address);
        case AccountRequest::kRegister:
            return Enrol(form, address);
        case AccountRequest::kActivate:
            return Activate(form, address);
        case AccountRequest::kNewCode:
            // The last argument tells the two apart: false chooses between activation and deletion
            // by the account's state, true always means a password reset.
            return SendCode(form, address, false);
        case AccountRequest::kDelete:
            return Delete(form, address);
        case AccountRequest::kResetCode:
            return SendCode(form, address, true);
        case AccountRequest::kResetPassword:
            return ResetPassword(form, address);
        case AccountRequest::kUpdate:
            return Update(form, address);
        case AccountRequest::kRefresh:
            return Refresh(form, address);
        case AccountRequest::kLogout:
            return Logout(form, address);
    }
    return Reply{404, kRefused};
}

// Runs on whichever request comes first after the due time, so no timer thread is needed. With a
// due time of 100000 and now 100500, the next round is due at 160500.
void AccountService::ExpireNowAndThen(int64_t now) {
    int64_t due = next_expiry_ms_.load();
    // Several threads may find the time due at once; the exchange succeeds for one of them, and
    // the others return and get on with their requests.
    if (now < due || !next_expiry_ms_.compare_exchange_strong(due, now + 60'000)) return;
    store_.Expire(now);
    // Attempts older than the failure window no longer count towards a lock, so they can go.
    store_.ForgetAttempts(now - kFailureWindowMs);
}

// Checks the shared secret sent in `field`. With login_secret_too set, the login secret is
// accepted as well; Login and CheckBanned ask for that.
bool AccountService::SecretOk(const Query& form, const char* field, bool login_secret_too) {
    const auto secret = form.Form(field);
    if (!secret) return false;
    const auto trimmed = common::Trim(*secret);
    // Both comparisons always run: which secret matched takes no time to tell.
    const bool main = ConstantTimeEquals(trimmed, options_.secret);
    const bool login = ConstantTimeEquals(trimmed, options_.login_secret);
    // Both results are already worked out here, so the short circuit of || skips no comparison.
    return main || (login_secret_too && login);
}

// The common opening of most requests: a try for the address, then the secret. An empty result
// means go on. `tries` belongs to the caller, so that a failure found later in the same request
// can still be marked on the try taken here.
std::optional<Reply> AccountService::Refusal(const Query& form, const std::string& address,
                                             Tries& tries, const char* field,
                                             bool login_secret_too) {
    // Taken before the secret is looked at, so a locked address gets 429 even with the right one.
    if (!tries.address.Take(address_failures_, address, clock_())) return Reply{429, kLocked};
    if (!SecretOk(form, field, login_secret_too)) {
        // Keep marks the try as a failure. Paths that end well never call it.
        tries.address.Keep();
        return Reply{403, kRefused};
    }
    return std::nullopt;
}

// The order of the fields is the format, since the game splits at ','. An account with id 42 and
// no details gives "1,42,,,,player,0,a@b", and a token would follow as a ninth field. No field may
// contain a comma, which CleanDetail and CleanEmail see to.
std::string AccountService::Record(const char* status, const AccountRow& a,
                                   const std::string& token) {
    std::string record = std::string(status) + "," + std::to_string(a.id) + "," + a.first_name +
                         "," + a.last_name + "," + a.country + "," + a.username + "," +
                         std::to_string(a.age) + "," + a.email;
    if (!token.empty()) record += "," + token;
    return record;
}

// The store gets the hash and the expiry; the code itself exists just in the return value, to be
// mailed. Empty when the store fails, and then nothing must be sent.
std::optional<std::string> AccountService::Issue(int64_t account, CodePurpose purpose) {
    const std::string code = NewCode();
    if (!store_.PutCode(CodeRow{Sha256Hex(code), account, purpose, clock_() + kCodeLifetimeMs}))
        return std::nullopt;
    return code;
}

// An empty token asks for a new one, as at login. Refresh passes the existing token, so the same
// hash is stored with a later expiry. As with codes, the store sees the hash alone.
std::optional<std::string> AccountService::OpenSession(int64_t account, const std::string& token) {
    const std::string t = token.empty() ? NewToken() : token;
    if (!store_.PutSession(SessionRow{Sha256Hex(t), account, clock_() + kSessionLifetimeMs}))
        return std::nullopt;
    return t;
}

void AccountService::Mail(const AccountRow& account, CodePurpose purpose, const std::string& code) {
    // Indexed by the number of the CodePurpose, with slot 0 unused. Both lists have to follow the
    // order of that enum, or a mail would name the wrong action.
    static const char* const kWhat[] = {"", "activate your account", "delete your account",
                                        "choose a new password"};
    static const char* const kWhatZh[] = {"", "激活账号", "删除账号", "重设密码"};
    const int p = int(purpose);
    MailMessage m;
    m.to = account.email;
    m.subject = "Pellumo: your code";
    // The 15 minutes are written out in both languages; a change to kCodeLifetimeMs needs a change
    // here too.
    m.body = "Hello " + account.username + ",\n\nyour code to " + kWhat[p] + " is\n\n    " +
             ShowCode(code) +
             "\n\nIt works once, within 15 minutes. If you did not ask for it, ignore this "
             "message: nothing changes without the code.\n\n" +
             account.username + "，您好：\n\n您用于" + kWhatZh[p] + "的验证码是 " + ShowCode(code) +
             "，15 分钟内有效，仅可使用一次。如果这不是您本人的操作，请忽略本邮件。\n";
    mailer_.Send(std::move(m));
}

// Carries no code and changes nothing in the account: it tells the owner what the registration
// reply keeps quiet about.
void AccountService::MailAlreadyRegistered(const std::string& email) {
    MailMessage m;
    m.to = email;
    m.subject = "Pellumo: your account";
    m.body =
        "Someone tried to register a Pellumo account with this address, which already has "
        "one. If it was you and you forgot your password, use \"Forgot password\" in the "
        "game. Otherwise ignore this message.\n\n"
        "有人尝试用此邮箱注册 Pellumo 账号，但此邮箱已有账号。如果是您本人且忘记了密码，请在游戏中"
        "使用“忘记密码”。否则请忽略本邮件。\n";
    mailer_.Send(std::move(m));
}

// ---------------------------------------------------------------------------

Reply AccountService::CheckBanned(const Query& form, const std::string& address) {
    Tries tries;
    // Either secret will do here, as at login.
    if (auto refusal = Refusal(form, address, tries, "secureid", true)) return *refusal;
    const StoreStatus ban = store_.FindBan(address);
    if (ban == StoreStatus::kError) return Reply{500, kServerError};
    // "3" (let through, with a reason) is never sent: nothing here needs it.
    return Ok(ban == StoreStatus::kOk ? "2" : "1");
}

// Works in a fixed order: secret, tries, password, then session. A wrong secret is counted
// directly against the address, because the tries are taken further down, when the account key is
// known.
Reply AccountService::Login(const Query& form, const std::string& address) {
    if (!SecretOk(form, "secureid", true)) {
        address_failures_.Fail(address, clock_());
        return Reply{403, kRefused};
    }
    const std::string password = Field(form, "password");
    const auto email = CleanEmail(Field(form, "email"));
    // A text that is no address still counts, cut to an address's length.
    const std::string key =
        AccountKey(Lower(email.value_or(Field(form, "email").substr(0, kMaxEmailBytes))));
    // Refused before the password is looked at: a lock must hold even
    // against the right one.
    Tries tries;
    const int64_t now = clock_();
    // The address comes first, and || stops there if it is locked, so a locked address does not
    // use up tries of the account it names.
    if (!tries.address.Take(address_failures_, address, now) ||
        !tries.account.Take(account_failures_, key, now)) {
        return Reply{429, kLocked};
    }
    std::optional<AccountRow> account;
    if (email) account = store_.FindByEmail(Lower(*email));
    // The length is tested before Verify, so an overlong password never reaches the hash for a
    // known account.
    const bool good = account && password.size() <= kMaxPasswordBytes &&
                      hasher_.Verify(account->password_hash, password);
    // An unknown address goes through the hasher as well, so that the time of the answer does not
    // give away whether the account exists.
    if (!account) hasher_.VerifyNothing(password);
    if (!good) {
        // Marks the address and the account together: one guards against many accounts tried from
        // one place, the other against one account tried from many.
        tries.Failed();
        return Reply{401, kWrongLogin};
    }
    // The right password wipes the account's earlier failures. The address keeps its own, so
    // logging in to one account does not free it to go on guessing at others.
    tries.account.Clear();
    if (hasher_.NeedsRehash(account->password_hash)) {
        // The cost was raised since this hash was made.
        if (auto rehashed = hasher_.Hash(password)) {
            // Login is where the plain password is at hand, so the hash is renewed here. The
            // result of the update is not looked at: if it fails, the old hash still works and the
            // login goes on.
            account->password_hash = *rehashed;
            store_.Update(*account);
        }
    }
    // "2" means the password was right but the account awaits its activation code. The details are
    // sent, but no token, so no session is opened.
    if (!account->activated) return Ok(Record("2", *account, {}));
    const auto token = OpenSession(account->id);
    if (!token) return Reply{500, kServerError};
    return Ok(Record("1", *account, *token));
}

// Checks the fields one by one and answers with the first problem, then hashes, inserts, and mails
// a code if the settings ask for activation. Nothing is stored before Insert.
Reply AccountService::Enrol(const Query& form, const std::string& address) {
    if (!SecretOk(form, "secure", false)) {
        address_failures_.Fail(address, clock_());
        return Reply{403, kRefused};
    }
    const auto& s = options_.settings;
    AccountRow row;
    const auto username = CleanDetail(Field(form, "username"));
    // The empty case is tested first, since the other two tests read the name. The lower limit is
    // in bytes.
    if (!username || CheckPlayerName(*username) != NameProblem::kOk || username->size() < 2)
        return Reply{400, kBadName};
    // Found anywhere in the name and in any case, so "MyGuest7" is refused too.
    if (Lower(*username).find("guest") != std::string::npos) return Reply{400, kGuest};
    const auto email = CleanEmail(Field(form, "email"));
    if (!email) return Reply{400, kBadEmail};
    // Trimmed before the length check and the hash, so spaces at the ends do not count as
    // characters.
    const std::string password(common::Trim(Field(form, "password")));
    if (auto refusal = PasswordRefusal(password, s.minPassword)) return *refusal;
    const auto first = CleanDetail(Field(form, "firstname"));
    const auto last = CleanDetail(Field(form, "lastname"));
    const auto country = CleanDetail(Field(form, "country"));
    const auto platform = CleanDetail(Field(form, "platform"));
    const auto app = CleanDetail(Field(form, "app"));
    if (!first || !last || !country || !platform || !app) return Reply{400, kBadText};
    if (s.nameRequierd && (first->empty() || last->empty())) return Reply{400, kNamesRequired};
    if (s.countryRequierd && country->empty()) return Reply{400, kCountryRequired};
    const auto age = ParseAge(Field(form, "age"));
    const auto sex = ParseAge(Field(form, "sex"));
    // The screen sends fixed placeholders for these (age "100"), so only
    // their form is checked here; the details change checks the range.
    if (!age) return Reply{400, kBadAge};
    if (!sex || *sex > 2) return Reply{400, kRefused};

    // Hashed before anything is looked up, so that an address already
    // registered answers in the same time as a new one.
    const auto hash = hasher_.Hash(password);
    if (!hash) return Reply{500, kServerError};
    // The address and the name are each kept twice: as typed, for mail and display, and in lower
    // case as the key.
    row.email = *email;
    row.email_key = Lower(*email);
    row.username = *username;
    row.username_key = Lower(*username);
    row.password_hash = *hash;
    row.first_name = *first;
    row.last_name = *last;
    row.country = *country;
    row.age = *age;
    row.sex = *sex;
    // Without activation by mail the account can be used at once, and the code further down is not
    // issued.
    row.activated = !s.ActiveFromEmail;
    row.platform = *platform;
    row.app = *app;
    row.created_ms = clock_();
    const int64_t now = clock_();
    const std::string key = AccountKey(row.email_key);
    // No lookup comes before this: the status of Insert itself reports a taken name or address. It
    // also has to set row.id, which the activation code is tied to below.
    switch (store_.Insert(row)) {
        case StoreStatus::kOk:
            break;
        case StoreStatus::kNameTaken:
            // Said openly, unlike a taken address: the player has to choose another name.
            return Reply{409, kNameTaken};
        case StoreStatus::kEmailTaken:
            // The same "1" as for a new account, so registering does not tell
            // who plays; the owner hears of it.
            if (registration_mails_.Take(key, now)) MailAlreadyRegistered(row.email);
            // Sent whether or not the mail limit allowed a message, so the reply does not differ.
            return Ok();
        default:
            return Reply{500, kServerError};
    }
    if (s.ActiveFromEmail) {
        const auto code = Issue(row.id, CodePurpose::kActivate);
        // The account is already stored at this point. A new activation code can still be asked
        // for through SendCode.
        if (!code) return Reply{500, kServerError};
        // Counts the activation mail against the same limit as the "already registered" mail, so
        // both kinds together are bounded for each address.
        registration_mails_.Fail(key, now);
        Mail(row, CodePurpose::kActivate, *code);
    }
    return Ok();
}

// Finds a code that is good for `purpose` but does not spend it; the caller does that with
// TakeCode once the rest is ready. Expects that Refusal has already taken the address's try. On
// failure the reply is in `refusal`.
std::optional<CodeRow> AccountService::FindCode(const Query& form, CodePurpose purpose,
                                                Tries& tries, Reply* refusal) {
    const auto code = NormaliseCode(Field(form, "code"));
    std::optional<CodeRow> row;
    if (code) row = store_.FindCode(Sha256Hex(*code));
    std::string key;
    if (row) {
        // The account is known through the code alone, as the form is not asked for an address. An
        // unknown code leaves the key empty, and the failure then counts against the client's
        // address.
        if (auto account = store_.FindById(row->account)) key = AccountKey(account->email_key);
    }
    if (!key.empty() && !tries.account.Take(account_failures_, key, clock_())) {
        *refusal = Reply{429, kLocked};
        return std::nullopt;
    }
    // A code is expired from the very millisecond of expires_ms on. The wrong purpose counts as a
    // failure too, so a deletion code cannot reset a password.
    if (!row || row->purpose != purpose || row->expires_ms <= clock_()) {
        tries.Failed();
        *refusal = Reply{401, kWrongCode};
        return std::nullopt;
    }
    return row;
}

Reply AccountService::Activate(const Query& form, const std::string& address) {
    Tries tries;
    if (auto refusal = Refusal(form, address, tries)) return *refusal;
    Reply refusal;
    const auto code = FindCode(form, CodePurpose::kActivate, tries, &refusal);
    if (!code) return refusal;
    auto account = store_.FindById(code->account);
    // TakeCode spends the code, and its result decides: if two requests bring the same code, the
    // one that does not get it is refused. A missing account stops before that.
    if (!account || !store_.TakeCode(code->hash)) {
        tries.address.Keep();
        return Reply{401, kWrongCode};
    }
    account->activated = true;
    if (store_.Update(*account) != StoreStatus::kOk) return Reply{500, kServerError};
    return Ok();
}

// Apart from the limits, the reply depends on the form of the address alone. Whether there is an
// account, and whether a code was issued, stays out of it.
Reply AccountService::SendCode(const Query& form, const std::string& address, bool reset) {
    if (!SecretOk(form, "secure", false)) {
        address_failures_.Fail(address, clock_());
        return Reply{403, kRefused};
    }
    const auto email = CleanEmail(Field(form, "email"));
    if (!email) return Reply{400, kBadEmail};
    const int64_t now = clock_();
    const std::string key = AccountKey(Lower(*email));
    // Counted for every address asked about, known or not, so the answer
    // is the same for both.
    AttemptTry asked, mailed;
    // The first limit is on who asks, the second on who would get the mail. They are kept just
    // below, once both have allowed it, so a refusal by the second is not marked on the first.
    if (!asked.Take(address_mails_, address, now) || !mailed.Take(account_mails_, key, now))
        return Reply{429, kLocked};
    asked.Keep();
    mailed.Keep();
    if (const auto account = store_.FindByEmail(Lower(*email))) {
        // One address serves both screens: an account not yet activated
        // gets its activation code, an active one a deletion code.
        const CodePurpose purpose = reset                 ? CodePurpose::kReset
                                    : !account->activated ? CodePurpose::kActivate
                                                          : CodePurpose::kDelete;
        // A failure to issue is passed over without a word; reporting it would show that the
        // account exists.
        if (const auto code = Issue(account->id, purpose)) Mail(*account, purpose, *code);
    }
    return Ok();
}

// Turns the token in the form into its session and account. With need_id the form must also name
// the account's id, so a token paired with another account's id is refused. Every failure is
// marked on the address and gives the same empty result.
std::optional<AccountService::Session> AccountService::SessionOf(const Query& form, Tries& tries,
                                                                 bool need_id) {
    const std::string token = Field(form, "token");
    std::optional<SessionRow> row;
    // Tokens are 64 characters long; anything else is turned away without hashing or a lookup.
    if (token.size() == 64) row = store_.FindSession(Sha256Hex(token));
    std::optional<AccountRow> account;
    // The account is looked up just for a session that exists and has not expired, which is why
    // *row can be read at the end once `account` is set.
    if (row && row->expires_ms > clock_()) account = store_.FindById(row->account);
    const auto id = common::ParseNumber<int64_t>(Field(form, "id"), 1, INT64_MAX);
    if (!account || (need_id && (!id || *id != account->id))) {
        tries.address.Keep();
        return std::nullopt;
    }
    return Session{*row, *account};
}

// Needs two proofs: a live session and the code mailed to the account. The id is not asked for, as
// the session already names the account.
Reply AccountService::Delete(const Query& form, const std::string& address) {
    Tries tries;
    if (auto refusal = Refusal(form, address, tries)) return *refusal;
    const auto session = SessionOf(form, tries, false);
    if (!session) return Reply{401, kLogInAgain};
    const std::string key = AccountKey(session->account.email_key);
    // The same counter as for wrong passwords, so codes cannot be guessed here without limit.
    if (!tries.account.Take(account_failures_, key, clock_())) return Reply{429, kLocked};
    const auto code = NormaliseCode(Field(form, "code"));
    const auto row = code ? store_.FindCode(Sha256Hex(*code)) : std::nullopt;
    // Only this account's own deletion code, while it is good.
    if (!row || row->purpose != CodePurpose::kDelete || row->account != session->account.id ||
        row->expires_ms <= clock_() || !store_.TakeCode(row->hash)) {
        tries.Failed();
        return Reply{401, kWrongCode};
    }
    if (!store_.Delete(session->account.id)) return Reply{500, kServerError};
    return Ok();
}

// The order matters: the password is checked and hashed before the code is spent, so a password
// that is too short, or a hash that fails, leaves the code good for another try. No session is
// opened; the player logs in afterwards.
Reply AccountService::ResetPassword(const Query& form, const std::string& address) {
    Tries tries;
    if (auto refusal = Refusal(form, address, tries)) return *refusal;
    const std::string password(common::Trim(Field(form, "password")));
    if (auto refusal = PasswordRefusal(password, options_.settings.minPassword)) return *refusal;
    Reply refusal;
    const auto code = FindCode(form, CodePurpose::kReset, tries, &refusal);
    if (!code) return refusal;
    const auto hash = hasher_.Hash(password);
    if (!hash) return Reply{500, kServerError};
    auto account = store_.FindById(code->account);
    if (!account || !store_.TakeCode(code->hash)) {
        tries.address.Keep();
        return Reply{401, kWrongCode};
    }
    account->password_hash = *hash;
    if (store_.Update(*account) != StoreStatus::kOk) return Reply{500, kServerError};
    // Whoever knew the old password is logged out everywhere.
    store_.DeleteSessions(account->id, {});
    // Earlier wrong passwords no longer count, so a player locked out by them can log in with the
    // new one.
    tries.account.Clear();
    return Ok();
}

// Handles two separate changes, the password or the details, each request carrying out one of
// them. The session is enough for either; the old password is not asked for.
Reply AccountService::Update(const Query& form, const std::string& address) {
    Tries tries;
    if (auto refusal = Refusal(form, address, tries)) return *refusal;
    auto session = SessionOf(form, tries, true);
    if (!session) return Reply{401, kLogInAgain};
    // Starts from the whole stored row, so that fields the request does not change are written
    // back as they were.
    AccountRow account = session->account;
    const bool password_change = Field(form, "changePassword") == "1";
    const bool details_change = Field(form, "changeInformation") == "1";
    // Equal flags mean both or neither, and both cases are refused: the code below does exactly
    // one change.
    if (password_change == details_change) return Reply{400, kRefused};
    const auto& s = options_.settings;
    if (password_change) {
        const std::string password(common::Trim(Field(form, "newpassword")));
        if (auto refusal = PasswordRefusal(password, s.minPassword)) return *refusal;
        const auto hash = hasher_.Hash(password);
        if (!hash) return Reply{500, kServerError};
        account.password_hash = *hash;
        if (store_.Update(account) != StoreStatus::kOk) return Reply{500, kServerError};
        // This device stays logged in; every other one is logged out.
        store_.DeleteSessions(account.id, session->row.hash);
        return Ok();
    }
    const auto first = CleanDetail(Field(form, "firstname"));
    const auto last = CleanDetail(Field(form, "lastname"));
    const auto country = CleanDetail(Field(form, "country"));
    if (!first || !last || !country) return Reply{400, kBadText};
    // In the order and with the messages of the screen's own checks.
    if (s.nameRequierd && (first->empty() || last->empty())) return Reply{400, kNamesRequired};
    // Has to look at the text, because ParseAge turns an empty field into 0, which the range check
    // then lets through.
    if (s.ageRequierd && common::Trim(Field(form, "age")).empty()) return Reply{400, kAgeRequired};
    if (s.countryRequierd && country->empty()) return Reply{400, kCountryRequired};
    const auto age = ParseAge(Field(form, "age"));
    // 0 stands for no age given and skips the range; otherwise both limits are included. With a
    // minAge of 6, 5 is refused and 6 passes.
    if (!age || (*age != 0 && (*age < s.minAge || *age > s.maxAge))) return Reply{400, kBadAge};
    const auto sex = ParseAge(Field(form, "sex"));
    if (!sex || *sex > 2) return Reply{400, kRefused};
    const auto email = CleanEmail(Field(form, "email"));
    if (!email) return Reply{400, kBadEmail};
    account.first_name = *first;
    account.last_name = *last;
    account.country = *country;
    account.age = *age;
    account.sex = *sex;
    account.email = *email;
    // The key must change together with the address, or login would go on looking for the old one.
    account.email_key = Lower(*email);
    switch (store_.Update(account)) {
        case StoreStatus::kOk:
            return Ok();
        case StoreStatus::kEmailTaken:
            // Told openly here, unlike at registration. Nothing has been changed in this case.
            return Reply{409, kEmailTaken};
        default:
            return Reply{500, kServerError};
    }
}

// Extends a session that is still live; once it has expired, SessionOf refuses it and the player
// has to log in. The record is built from the row just read, so the game also receives details
// changed elsewhere.
Reply AccountService::Refresh(const Query& form, const std::string& address) {
    Tries tries;
    if (auto refusal = Refusal(form, address, tries)) return *refusal;
    const auto session = SessionOf(form, tries, true);
    if (!session) return Reply{401, kLogInAgain};
    // The same token, good for another full lifetime.
    const auto token = OpenSession(session->account.id, Field(form, "token"));
    if (!token) return Reply{500, kServerError};
    return Ok(Record("1", session->account, *token));
}

// Ends this one session, found by its token and id; sessions on other devices stay open.
Reply AccountService::Logout(const Query& form, const std::string& address) {
    Tries tries;
    if (auto refusal = Refusal(form, address, tries)) return *refusal;
    const auto session = SessionOf(form, tries, true);
    if (!session) return Reply{401, kLogInAgain};
    if (!store_.DeleteSession(session->row.hash)) return Reply{500, kServerError};
    return Ok();
}

}  // namespace pellumo::server
