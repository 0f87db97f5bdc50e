// SPDX-License-Identifier: Apache-2.0
#include "accounts/ui_account_manager.h"

#include "common/server_text.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/settings.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo::accounts {
namespace {

using common::AccountRequest;
using Reply = engine::HttpResponse;

constexpr char kScene[] = "LoginScene";

// A transfer that brought no answer is told as such on every screen, so a
// screen never stays on "Please wait".
// What went wrong goes to the log; the player reads the game's own words.
bool NoAnswer(const Reply& r, AccountScreen& screen) {
    // Whatever its value, a nonzero status without an error text counts as an answer, and the
    // caller judges the body. Status 0 is also what Post reports when no server is configured.
    if (r.status != 0 && r.error.empty()) return false;
    screen.GetLoginCanvas->log().Warning("account request failed: " +
                                         (r.error.empty() ? "no answer" : r.error));
    screen.ShowRed("Communication error");
    return true;
}

// Null before the manager is attached to an engine, or when the engine has no preferences. Callers
// test it and then skip the storing.
engine::Preferences* Prefs(UiAccountManager* m) {
    return m->engine() ? m->E().preferences : nullptr;
}

std::string Stored(UiAccountManager* m, const char* key) {
    engine::Preferences* p = Prefs(m);
    return p ? p->GetString(key, "") : std::string();
}

// The stored number in decimal, or empty when none is stored.
std::string StoredNumber(UiAccountManager* m, const char* key) {
    engine::Preferences* p = Prefs(m);
    // HasKey tells a stored 0, which gives "0", from a number never stored, which gives an empty
    // string.
    return p && p->HasKey(key) ? std::to_string(p->GetInt(key, 0)) : std::string();
}

}  // namespace

std::array<float, 4> WarningLine::Colour() const {
    switch (tone) {
        case Tone::kRed:
            return {1, 0, 0, 1};
        case Tone::kGreen:
            return {0, 1, 0, 1};
        // Leaves the switch for the grey below, which also serves as the return for a tone outside
        // the enumerators.
        case Tone::kNeutral:
            break;
    }
    return {0.2f, 0.2f, 0.2f, 1};
}

// ------------------------------------------------------------------ screens

TextInput* AccountScreen::Find(const std::string& name) {
    for (TextInput& i : inputs)
        if (i.name == name) return &i;
    return nullptr;
}

std::string& AccountScreen::Text(const std::string& name) {
    // The name must be one of this screen's inputs, spelled in the same case, since Find's null is
    // not tested here. The address is "Email" on some screens, "email" on others and
    // "userNameToEmail" at log-in.
    return Find(name)->text;
}

void AccountScreen::Show(const std::string& key, const std::string& suffix) {
    ShowRed(key, suffix);
}

void AccountScreen::ShowRed(const std::string& key, const std::string& suffix) {
    // Only the key is looked up in the language; the suffix is appended as it comes.
    WarningMsg = {GetLoginCanvas->localizer().Localize(key) + suffix, WarningLine::Tone::kRed};
}

void AccountScreen::ShowGreen(const std::string& key) {
    WarningMsg = {GetLoginCanvas->localizer().Localize(key), WarningLine::Tone::kGreen};
}

void AccountScreen::ShowServerText(std::string_view reply) {
    const auto text = common::ShowableServerText(reply, kWarningChars);
    // The log gets the size of an unreadable reply and not its bytes; the player gets the general
    // message below.
    if (!text)
        GetLoginCanvas->log().Warning("account server: an unreadable reply of " +
                                      std::to_string(reply.size()) + " bytes");
    // The server's text goes through the same lookup as the game's own keys, so a reply that
    // matches a key is shown in the player's language.
    ShowRed(text ? *text : "Communication error");
}

void AccountScreen::Wait() {
    WarningMsg = {GetLoginCanvas->localizer().Localize("Please wait"), WarningLine::Tone::kNeutral};
}

LoginSystem::LoginSystem(UiAccountManager* m) : AccountScreen(m) {
    inputs = {{"userNameToEmail", "Email", "", false}, {"passwordName", "Password", "", true}};
}

void LoginSystem::Login() {
    LogIn("testinfo");
}

void LoginSystem::Delete() {
    // The same log-in as Login; just the string handed to the ban check differs.
    LogIn("info");
}

// Two requests in a row: the ban check, and from its callback the log-in itself. Each failure ends
// the chain with a red line that replaces "Please wait", and the inputs stay as typed for another
// try.
void LoginSystem::LogIn(const char* mac) {
    UiAccountManager* m = GetLoginCanvas;
    const std::string email = TrimWhite(Text("userNameToEmail"));
    // Kept before anything is sent, so FillEmails can offer the address on the other screens even
    // if this log-in fails.
    if (auto* p = Prefs(m)) p->SetString(kPrefTempEmail, email);
    Wait();
    const Secrets& s = m->config().secrets;
    // The lambda's s is a copy of the secrets, though s here is a reference. The inputs are not
    // copied: the log-in form reads them when the ban check has answered, so a change made
    // meanwhile is what gets sent.
    m->Post(AccountRequest::kCheckBanned, BanCheckBeforeLogin(mac, s),
            [this, m, s](const Reply& r) {
                if (NoAnswer(r, *this)) return;
                switch (ReadBanCheck(r.text)) {
                    case BanVerdict::kBanned:
                        return Show("This account is banned");
                    case BanVerdict::kOther:
                        return ShowServerText(r.text);
                    case BanVerdict::kGoOn:
                        break;
                }
                Wait();
                m->Post(AccountRequest::kLogin,
                        LoginForm(Text("userNameToEmail"), Text("passwordName"), s),
                        [this, m](const Reply& r) {
                            if (NoAnswer(r, *this)) return;
                            const AccountRecord record = ParseAccountRecord(r.text);
                            // "1" is an activated account and "2" one still to be activated. With
                            // another status the field holds the server's message, so just these
                            // two must have a readable record.
                            const bool known = record.status == "1" || record.status == "2";
                            if (known && !IsRecordReadable(record)) {
                                m->log().Warning(
                                    "account server: a log-in record that does "
                                    "not read");
                                return ShowRed("Communication error");
                            }
                            if (known) {
                                // Stored before the branches below, so the account's details are
                                // in the preferences by the time the welcome and the
                                // CheckUserLogin hook run.
                                if (auto* p = Prefs(m)) StoreRecord(*p, record);
                                Text("passwordName").clear();
                            }
                            if (record.status == "1") {
                                m->SetActivated(1);
                                m->ShowWelcomeMessage(record.username, true);
                                m->CheckUserLogin();
                            } else if (record.status == "2") {
                                // The password was right, but the account needs its code first:
                                // the false sends the player to the activation screen instead of
                                // closing the scene.
                                m->SetActivated(0);
                                m->ShowWelcomeMessage(record.username, false);
                            } else {
                                ShowServerText(record.status);
                            }
                        });
            });
}

void LoginSystem::backToMain() {
    GetLoginCanvas->Close();
}

RegisterSystem::RegisterSystem(UiAccountManager* m) : AccountScreen(m) {
    // The names are keys for Text and FillEmails, and "Age" also tells OnGui where to draw the
    // dropdown that hasSex asks for. Renaming an input means changing those places too.
    inputs = {{"firstName", "First name", "firstName_def", false},
              {"lastName", "Last name", "lastName_def", false},
              {"Age", "Age", "50", false},
              {"Country", "Country", "Country_def", false},
              {"userName", "User name", "", false},
              {"Email", "Email", "", false},
              {"Password", "Password", "", true}};
    hasSex = true;
}

// Ban check first, then the local checks on the inputs, then the registration. The local checks
// sit in the first callback, so a bad password is reported only after the server has answered.
void RegisterSystem::Register() {
    UiAccountManager* m = GetLoginCanvas;
    Wait();
    const Secrets& s = m->config().secrets;
    m->Post(AccountRequest::kCheckBanned, BanCheckBeforeRegistration(s), [this, m](const Reply& r) {
        if (NoAnswer(r, *this)) return;
        switch (ReadBanCheck(r.text)) {
            case BanVerdict::kBanned:
                return Show("This account is banned");
            case BanVerdict::kOther:
                return ShowServerText(r.text);
            case BanVerdict::kGoOn:
                break;
        }
        PersonalDetails d{Text("firstName"), Text("lastName"), Text("Age"), Text("Country")};
        if (auto f = CheckRegistration(d, Text("userName"), Text("Password"), m->config().settings))
            return Show(f->key, f->suffix);
        // Puts the age back into the input as the check left it, so the screen shows the value
        // that passed.
        Text("Age") = d.age;
        // Stored only once the checks have passed. ShowWelcomeMessage below opens the activation
        // screen, whose empty e-mail input FillEmails then fills from this key.
        if (auto* p = Prefs(m)) p->SetString(kPrefTempEmail, TrimWhite(Text("Email")));
        Registration reg{Text("userName"), Text("Email"), Text("Password"), m->config().platform,
                         m->config().app};
        m->Post(AccountRequest::kRegister, RegisterForm(reg, m->config().secrets),
                [this, m](const Reply& r) {
                    if (NoAnswer(r, *this)) return;
                    const std::string name = TrimWhite(Text("userName"));
                    // The setting picks how the reply is trimmed, whether an empty reply gets a
                    // message of its own, and whether the activation switch is cleared here. Both
                    // ways need exactly "1" to go on.
                    const bool fromEmail = m->config().settings.ActiveFromEmail;
                    const std::string reply =
                        fromEmail ? TrimReply(r.text) : TrimWhiteAndBom(r.text);
                    if (fromEmail && reply.empty()) return Show("Nothing returned...");
                    if (reply != "1") return ShowServerText(fromEmail ? reply : r.text);
                    if (!fromEmail) m->SetActivated(0);
                    // A new account has no session here until it logs in.
                    if (auto* p = Prefs(m)) p->DeleteKey(kPrefToken);
                    Text("Password").clear();
                    // False opens the activation screen, in both settings.
                    m->ShowWelcomeMessage(name, false);
                });
    });
}

ActiveAccount::ActiveAccount(UiAccountManager* m) : AccountScreen(m) {
    inputs = {{"Code", "Code", "", false}, {"Email", "Email", "", false}};
}

void ActiveAccount::Active() {
    UiAccountManager* m = GetLoginCanvas;
    m->Post(AccountRequest::kActivate, CodeForm(Text("Code"), m->config().secrets),
            [this, m](const Reply& r) {
                if (NoAnswer(r, *this)) return;
                if (TrimReply(r.text) != "1") return ShowServerText(r.text);
                // Shown by the shell and not on this screen's warning line, which goes away with
                // the scene two lines down.
                m->InstantMessage("Thank you for registration");
                m->SetActivated(1);
                m->Close();
            });
}

// The activation and deletion screens share the new-code address; the
// account's state decides which code the server mails.
void ActiveAccount::Resend() {
    UiAccountManager* m = GetLoginCanvas;
    m->Post(AccountRequest::kNewCode, EmailForm(Text("Email"), m->config().secrets),
            [this](const Reply& r) {
                if (NoAnswer(r, *this)) return;
                // This screen stays open, so the player can type the code that was mailed.
                if (TrimReply(r.text) == "1") return ShowGreen("Code has been sent to your Email");
                ShowServerText(r.text);
            });
}

void ActiveAccount::backToMain() {
    GetLoginCanvas->Close();
}

DeleteAccount::DeleteAccount(UiAccountManager* m) : AccountScreen(m) {
    inputs = {{"Code", "Code", "", false}, {"Email", "Email", "", false}};
}

void DeleteAccount::Delete() {
    UiAccountManager* m = GetLoginCanvas;
    Wait();
    // Deletion takes both the mailed code and the session token, so a session the server has ended
    // can turn up here as well as a wrong code.
    m->Post(AccountRequest::kDelete,
            DeleteForm(Text("Code"), Stored(m, kPrefToken), m->config().secrets),
            [this, m](const Reply& r) {
                // The order matters: a reply is read only when there is one. SessionEnded has by
                // then moved the player to the login screen, so nothing more may be done here.
                if (NoAnswer(r, *this) || m->SessionEnded(r.text, *this)) return;
                if (TrimReply(r.text) != "1") return ShowServerText(r.text);
                m->InstantMessage("Your account has been successfully deleted");
                m->SetActivated(0);
                if (auto* p = Prefs(m)) {
                    // The user name is not in this list: ClearRegisteredName below sees to it,
                    // through the logout hook where there is one.
                    for (const char* key : {kPrefToken, kPrefEmail, kPrefUserId, kPrefFirstName,
                                            kPrefLastName, kPrefCountry, kPrefAge})
                        p->DeleteKey(key);
                    // Emptied as well, or FillEmails would go on offering the deleted account's
                    // address.
                    p->SetString(kPrefTempEmail, "");
                }
                m->ClearRegisteredName();
                m->Close();
            });
}

void DeleteAccount::Resend() {
    UiAccountManager* m = GetLoginCanvas;
    // Goes before Post, which may call the callback at once; set after it, the neutral line would
    // cover the error.
    Wait();
    m->Post(AccountRequest::kNewCode, EmailForm(Text("Email"), m->config().secrets),
            [this](const Reply& r) {
                if (NoAnswer(r, *this)) return;
                if (TrimReply(r.text) == "1") return ShowGreen("Code has been sent to your Email");
                ShowServerText(r.text);
            });
}

void DeleteAccount::backToMain() {
    GetLoginCanvas->Close();
}

forgetPassword::forgetPassword(UiAccountManager* m) : AccountScreen(m) {
    inputs = {{"email", "Email", "", false}};
}

void forgetPassword::sendCode() {
    UiAccountManager* m = GetLoginCanvas;
    m->Post(AccountRequest::kResetCode, EmailForm(Text("email"), m->config().secrets),
            [this, m](const Reply& r) {
                if (NoAnswer(r, *this)) return;
                if (TrimReply(r.text) != "1") return ShowServerText(r.text);
                // From here on this screen is no longer the enabled one, so a message set on its
                // own warning line would not be seen.
                m->ToggleCanvas("reset");
                // Said where the code is to be typed, so the player knows to
                // look in the mail.
                m->ResetCanvas.ShowGreen("Code has been sent to your Email");
            });
}

ResetPassword::ResetPassword(UiAccountManager* m) : AccountScreen(m) {
    inputs = {{"Code", "Code", "", false}, {"Password", "New password", "", true}};
}

void ResetPassword::Reset() {
    UiAccountManager* m = GetLoginCanvas;
    m->Post(AccountRequest::kResetPassword,
            ResetForm(Text("Code"), Text("Password"), m->config().secrets),
            [this, m](const Reply& r) {
                if (NoAnswer(r, *this)) return;
                if (TrimWhite(r.text) != "1") return ShowServerText(r.text);
                Text("Password").clear();
                // Every session ended with the reset.
                if (auto* p = Prefs(m)) p->DeleteKey(kPrefToken);
                // The good news goes to the login screen; an old warning left here would greet the
                // player the next time the reset screen opens.
                WarningMsg = {};
                m->ToggleCanvas("login");
                m->LoginCanvas.ShowGreen("Password is updated");
            });
}

AccountSystem::AccountSystem(UiAccountManager* m) : AccountScreen(m) {
    inputs = {{"firstName", "First name", "", false},
              {"lastName", "Last name", "", false},
              {"Age", "Age", "", false},
              {"Country", "Country", "", false},
              {"email", "Email", "", false},
              {"Password", "New password", "", true}};
    hasSex = true;
}

// Fills the screen from the preferences, without a request. OpenDetails calls it each time, so
// edits that were not saved are dropped, along with an old password and warning.
void AccountSystem::Load() {
    UiAccountManager* m = GetLoginCanvas;
    userID = StoredNumber(m, kPrefUserId);
    Text("firstName") = Stored(m, kPrefFirstName);
    Text("lastName") = Stored(m, kPrefLastName);
    Text("email") = Stored(m, kPrefEmail);
    Text("Age") = StoredNumber(m, kPrefAge);
    Text("Country") = Stored(m, kPrefCountry);
    Text("Password").clear();
    WarningMsg = {};
}

// Query picks which half is saved: "password" sends just the new password, "information" the other
// inputs, and another string does nothing. The two have separate checks, so an empty password
// input does not hold up a change of name.
void AccountSystem::UpdateAccount(const std::string& Query) {
    UiAccountManager* m = GetLoginCanvas;
    const Secrets& s = m->config().secrets;
    // An ID that is missing or does not read is sent as 0.
    const int id = ParseRecordNumber(userID).value_or(0);
    const std::string token = Stored(m, kPrefToken);
    if (Query == "password") {
        if (auto f = CheckPassword(Text("Password"), m->config().settings))
            return ShowRed(f->key, f->suffix);
        m->Post(AccountRequest::kUpdate, PasswordChangeForm(id, Text("Password"), token, s),
                [this, m](const Reply& r) {
                    if (NoAnswer(r, *this) || m->SessionEnded(r.text, *this)) return;
                    if (TrimReply(r.text) != "1") return ShowServerText(r.text);
                    // Cleared after success only; on a refusal the player can correct what was
                    // typed.
                    Text("Password").clear();
                    ShowGreen("Password is updated");
                });
    } else if (Query == "information") {
        PersonalDetails d{Text("firstName"), Text("lastName"), Text("Age"), Text("Country")};
        if (auto f = CheckDetails(d, m->config().settings)) return ShowRed(f->key, f->suffix);
        Text("Age") = d.age;
        // A copy for the callback, as with d: what gets stored is what was sent, even if the
        // player edits the inputs while the request is out.
        const std::string email = Text("email");
        m->Post(AccountRequest::kUpdate, DetailsForm(id, d, Sex, email, token, s),
                [this, m, d, email](const Reply& r) {
                    if (NoAnswer(r, *this) || m->SessionEnded(r.text, *this)) return;
                    if (TrimWhite(r.text) != "1") return ShowServerText(r.text);
                    // The login screen shows the stored account: what was
                    // just saved, not what the last log-in brought.
                    if (auto* p = Prefs(m)) {
                        p->SetString(kPrefFirstName, d.firstName);
                        p->SetString(kPrefLastName, d.lastName);
                        p->SetString(kPrefCountry, d.country);
                        p->SetString(kPrefEmail, email);
                        // An age that does not read as a number leaves the stored one as it was.
                        if (auto age = ParseRecordNumber(d.age)) p->SetInt(kPrefAge, *age);
                    }
                    ShowGreen("Information is updated");
                });
    }
}

// Fetches the account's record again with the stored token and writes it over the preferences. The
// inputs are not reloaded, since success closes the scene and OpenDetails loads them anew.
void AccountSystem::Refresh() {
    UiAccountManager* m = GetLoginCanvas;
    Wait();
    m->Post(AccountRequest::kRefresh,
            SessionForm(ParseRecordNumber(userID).value_or(0), Stored(m, kPrefToken),
                        m->config().secrets),
            [this, m](const Reply& r) {
                if (NoAnswer(r, *this) || m->SessionEnded(r.text, *this)) return;
                const AccountRecord record = ParseAccountRecord(r.text);
                // The status is tested first because a refusal carries the server's message in it,
                // which is more use to the player than a general error about the record.
                if (record.status != "1") return ShowServerText(record.status);
                if (!IsRecordReadable(record)) return ShowRed("Communication error");
                if (auto* p = Prefs(m)) StoreRecord(*p, record);
                // The scene closes at once: the player reads it over the game.
                m->InstantMessage(m->localizer().Localize("Account is refreshed"));
                m->Close();
            });
}

// ------------------------------------------------------------------ manager

UiAccountManager::UiAccountManager(const Localizer& language, AccountConfig config, Hooks hooks)
    : language_(language), config_(std::move(config)), hooks_(std::move(hooks)) {}

UiAccountManager::~UiAccountManager() {
    // The callbacks capture the manager and its screens, so requests still out are cancelled
    // before either is destroyed. An object never attached to an engine has nothing to cancel.
    if (engine() && E().http) E().http->Cancel(this);
}

void UiAccountManager::Awake() {
    enabled_ = Canvas::kLogin;
    FillEmails();
}

void UiAccountManager::Start() {}

// Offers the address typed last to the five screens that ask for one. An input that already holds
// text keeps it, so this can run at each change of screen; the details screen is left out because
// Load gives it the account's own address.
void UiAccountManager::FillEmails() {
    const std::string temp = Stored(this, kPrefTempEmail);
    if (temp.empty()) return;
    for (std::string* input :
         {&LoginCanvas.Text("userNameToEmail"), &RegisterCanvas.Text("Email"),
          &ActiveCanvas.Text("Email"), &DeleteCanvas.Text("Email"), &ForgetCanvas.Text("email")})
        if (input->empty()) *input = temp;
}

// These are the strings ToggleCanvas compares with, so the names passed to it must match them
// letter for letter.
const char* UiAccountManager::CanvasName(Canvas c) {
    switch (c) {
        case Canvas::kLogin:
            return "login";
        case Canvas::kRegister:
            return "register";
        case Canvas::kForget:
            return "forget";
        case Canvas::kReset:
            return "reset";
        case Canvas::kActive:
            return "active";
        case Canvas::kDelete:
            return "delete";
        case Canvas::kDetails:
            return "details";
    }
    return "";
}

AccountScreen& UiAccountManager::Screen(Canvas c) {
    switch (c) {
        case Canvas::kRegister:
            return RegisterCanvas;
        case Canvas::kForget:
            return ForgetCanvas;
        case Canvas::kReset:
            return ResetCanvas;
        case Canvas::kActive:
            return ActiveCanvas;
        case Canvas::kDelete:
            return DeleteCanvas;
        case Canvas::kDetails:
            return DetailsCanvas;
        // Login breaks out to the return below, which also gives the function a valid reference
        // for a value outside the enumerators.
        case Canvas::kLogin:
            break;
    }
    return LoginCanvas;
}

// Opens a screen by name and returns whether there was one. An unknown name changes nothing.
bool UiAccountManager::ToggleCanvas(const std::string& open) {
    // The details screen is missing on purpose of the list's use: it must be loaded before it
    // shows, so OpenDetails opens it, and "details" gives false here.
    for (Canvas c : {Canvas::kLogin, Canvas::kRegister, Canvas::kForget, Canvas::kReset,
                     Canvas::kActive, Canvas::kDelete}) {
        if (open != CanvasName(c)) continue;
        // The new screen's inputs start without the keyboard, even one that
        // shares a name with the input that had it.
        if (c != enabled_) ReleaseKeyboard();
        enabled_ = c;
        // A screen fills its e-mail input when it first shows, from the
        // address typed last (a registration just made, say).
        FillEmails();
        return true;
    }
    return false;
}

void UiAccountManager::OpenDetails() {
    // Load comes before the switch, so the first frame of the screen already shows the stored
    // values.
    DetailsCanvas.Load();
    ReleaseKeyboard();
    enabled_ = Canvas::kDetails;
}

// Greets the player and stores the name, then leaves by one of two ways: true closes the scene
// after a full log-in, false goes on to the activation screen.
void UiAccountManager::ShowWelcomeMessage(const std::string& strUserName, bool bBackToMain) {
    if (hooks_.shell) hooks_.shell->ShowWelcomeMessage(strUserName);
    if (auto* p = Prefs(this)) p->SetString(kPrefUserName, strUserName);
    if (bBackToMain)
        Close();
    else
        ToggleCanvas("active");
}

void UiAccountManager::Close() {
    E().UnloadScene(kScene);
}

void UiAccountManager::LogOut() {
    // The scene stays open. Buttons asks SignedIn again on its next call, so the login screen's
    // choices follow the stored token without a reset here.
    EndSession(E(), config_);
    ClearRegisteredName();
}

bool UiAccountManager::SignedIn() const {
    // The cast is there because the helpers take a plain pointer; they only read through it.
    // Signed in means a token is stored here, and the server may still refuse it.
    return !Stored(const_cast<UiAccountManager*>(this), kPrefToken).empty();
}

StoredDetails UiAccountManager::sampleGetInformatio() const {
    auto* self = const_cast<UiAccountManager*>(this);
    // Filled by position, so this order must follow the fields of StoredDetails: two strings
    // swapped would compile and show under the wrong labels.
    return {Stored(self, kPrefFirstName), Stored(self, kPrefLastName),
            Stored(self, kPrefEmail),     StoredNumber(self, kPrefUserId),
            StoredNumber(self, kPrefAge), Stored(self, kPrefCountry),
            Stored(self, kPrefUserName)};
}

void UiAccountManager::Post(common::AccountRequest request, const engine::FormFields& fields,
                            std::function<void(const engine::HttpResponse&)> done) {
    if (config_.serverUrl.empty() || !E().http) {
        // Here done runs before Post returns, while elsewhere it waits for the server. Callers
        // must therefore finish their own changes, such as Wait, before they call Post. The status
        // 0 makes NoAnswer report it like a failed transfer.
        done(Reply{0, "", "no account server is configured"});
        return;
    }
    // Registered under this, which is what the destructor cancels by.
    E().http->PostForm(this, config_.Url(request), fields, std::move(done), kAccountReplyLimit);
}

void UiAccountManager::InstantMessage(const std::string& text) {
    if (hooks_.shell) hooks_.shell->ShowInstantMessage(text);
}

void UiAccountManager::SetActivated(int value) {
    engine::Settings(Prefs(this)).SetSwitchValue(_iSwitch_Acount_Activated, value);
}

void UiAccountManager::CheckUserLogin() {
    if (hooks_.checkUserLogin) hooks_.checkUserLogin();
}

void UiAccountManager::ClearRegisteredName() {
    // The hook takes the place of the direct write: with one set, clearing the stored name is left
    // to it.
    if (hooks_.logout)
        hooks_.logout();
    else if (auto* p = Prefs(this))
        p->SetString(kPrefUserName, "");
}

// Recognises the server's reply to a token it no longer takes, and moves the player from the given
// screen to the login. True means the reply is dealt with and the caller must return; false leaves
// it to the caller to read.
bool UiAccountManager::SessionEnded(const std::string& reply, AccountScreen& from) {
    if (TrimReply(reply) != "Please log in again") return false;
    if (auto* p = Prefs(this)) p->DeleteKey(kPrefToken);
    // Takes away this screen's "Please wait", which would still be there when it is opened again.
    from.WarningMsg = {};
    ToggleCanvas("login");
    LoginCanvas.Show("Please log in again");
    return true;
}

// Builds the current screen's buttons afresh on each call. OnGui draws this list and Press
// searches it, so a press by name reaches just what the screen offers at that moment.
std::vector<UiAccountManager::Button> UiAccountManager::Buttons() {
    // Keeps the pointer and not a copy of the text, so the name must outlive the button; the
    // string literals passed below do.
    auto to = [this](const char* name) { return [this, name] { ToggleCanvas(name); }; };
    switch (enabled_) {
        case Canvas::kLogin: {
            std::vector<Button> b = {{"login", "Login", [this] { LoginCanvas.Login(); }},
                                     {"register", "Register", to("register")},
                                     {"forget", "Forgot password?", to("forget")}};
            // These three need an account, so they come and go with the stored token.
            if (SignedIn()) {
                b.push_back({"details", "Account details", [this] { OpenDetails(); }});
                b.push_back({"delete", "Delete account", to("delete")});
                b.push_back({"logout", "Logout", [this] { LogOut(); }});
            }
            // The last value sets back, which makes OnGui leave the button out of the paired rows
            // and draw it apart from them.
            b.push_back({"back", "Back", [this] { LoginCanvas.backToMain(); }, true});
            return b;
        }
        case Canvas::kRegister:
            return {{"register", "Register", [this] { RegisterCanvas.Register(); }},
                    {"back", "Back", to("login"), true}};
        case Canvas::kForget:
            return {{"send", "Send code", [this] { ForgetCanvas.sendCode(); }},
                    {"back", "Back", to("login"), true}};
        case Canvas::kReset:
            return {{"reset", "Reset password", [this] { ResetCanvas.Reset(); }},
                    {"back", "Back", to("login"), true}};
        case Canvas::kActive:
            return {{"activate", "Activate", [this] { ActiveCanvas.Active(); }},
                    {"resend", "Resend code", [this] { ActiveCanvas.Resend(); }},
                    {"back", "Back", [this] { ActiveCanvas.backToMain(); }, true}};
        case Canvas::kDelete:
            return {{"delete", "Delete account", [this] { DeleteCanvas.Delete(); }},
                    {"resend", "Resend code", [this] { DeleteCanvas.Resend(); }},
                    {"back", "Back", [this] { DeleteCanvas.backToMain(); }, true}};
        case Canvas::kDetails:
            return {
                {"password", "Change password",
                 [this] { DetailsCanvas.UpdateAccount("password"); }},
                {"information", "Update", [this] { DetailsCanvas.UpdateAccount("information"); }},
                {"refresh", "Refresh", [this] { DetailsCanvas.Refresh(); }},
                {"back", "Back", to("login"), true}};
    }
    return {};
}

bool UiAccountManager::Press(const std::string& name) {
    for (Button& b : Buttons()) {
        if (b.name != name) continue;
        // The action may change the screen, but the loop's list is a copy that lives until the
        // return, so b stays valid while it runs.
        b.action();
        return true;
    }
    return false;
}

bool UiAccountManager::OnBackKey() {
    // Each of the seven screens has a button of this name, so the key does what that button does:
    // close the scene from login, activation and deletion, and return to the login from the
    // others.
    return Press("back");
}

}  // namespace pellumo::accounts
