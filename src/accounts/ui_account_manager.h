// SPDX-License-Identifier: Apache-2.0
// "LoginScene": the account screens. `UiAccountManager` holds the screens,
// exactly one of them enabled, switches between them and greets the player
// after a log-in or registration; each screen class sends its own requests.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "accounts/account_client.h"
#include "engine/behaviour.h"
#include "engine/http.h"
#include "engine/math.h"
#include "ui/localization.h"

namespace pellumo {
class MainCameraController;
}

namespace pellumo::accounts {

class UiAccountManager;

struct TextInput {
    std::string name;   // the screen's own name of the input
    std::string label;  // a language key
    std::string text;
    bool password = false;
};

// The screen's message line and its colour.
struct WarningLine {
    enum class Tone { kNeutral, kRed, kGreen };
    std::string text;
    Tone tone = Tone::kNeutral;
    std::array<float, 4> Colour() const;
};

// What every screen has: its inputs, its warning line and the manager that
// switches screens (`GetLoginCanvas`).
struct AccountScreen {
    explicit AccountScreen(UiAccountManager* manager) : GetLoginCanvas(manager) {}
    UiAccountManager* GetLoginCanvas;
    std::vector<TextInput> inputs;
    WarningLine WarningMsg;
    // The sex dropdown's index: 0 "Sex", 1 "Female", 2 "Male" (where there is one).
    int Sex = 0;
    bool hasSex = false;

    TextInput* Find(const std::string& name);
    std::string& Text(const std::string& name);
    // The warning line, localised: red, or neutral while waiting.
    void Show(const std::string& key, const std::string& suffix = "");
    void ShowRed(const std::string& key, const std::string& suffix = "");
    void ShowGreen(const std::string& key);
    // What the server answered, as far as the warning line can show it;
    // "Communication error" when it is nothing a player could read.
    void ShowServerText(std::string_view reply);
    void Wait();
};

struct LoginSystem : AccountScreen {
    explicit LoginSystem(UiAccountManager* m);
    void Login();
    void Delete();
    void backToMain();

  private:
    void LogIn(const char* mac);
};

struct RegisterSystem : AccountScreen {
    explicit RegisterSystem(UiAccountManager* m);
    void Register();
};

struct ActiveAccount : AccountScreen {
    explicit ActiveAccount(UiAccountManager* m);
    void Active();
    void Resend();
    void backToMain();
};

struct DeleteAccount : AccountScreen {
    explicit DeleteAccount(UiAccountManager* m);
    void Delete();
    void Resend();
    void backToMain();
};

struct forgetPassword : AccountScreen {
    explicit forgetPassword(UiAccountManager* m);
    void sendCode();
};

struct ResetPassword : AccountScreen {
    explicit ResetPassword(UiAccountManager* m);
    void Reset();
};

struct AccountSystem : AccountScreen {
    explicit AccountSystem(UiAccountManager* m);
    std::string userID;
    void Load();
    void UpdateAccount(const std::string& Query);
    void Refresh();
};

// The stored account as the login screen shows it while one is signed in
// (`sampleGetInformatio`).
struct StoredDetails {
    std::string firstName, lastname, email, id, age, country, username;
};

class UiAccountManager : public engine::Behaviour {
  public:
    enum class Canvas { kLogin, kRegister, kForget, kReset, kActive, kDelete, kDetails };

    struct Hooks {
        MainCameraController* shell = nullptr;
        // `MyScoreCenter.CheckUserLogin` and `MyScoreCenter.Logout`.
        std::function<void()> checkUserLogin;
        std::function<void()> logout;
        // The foot of the advertising banner (screen pixels): the card keeps
        // below it.
        std::function<float()> bannerBottom;
    };

    // The screens show their texts in the game's `language`.
    UiAccountManager(const Localizer& language, AccountConfig config, Hooks hooks);
    ~UiAccountManager() override;
    void Awake() override;
    void Start() override;
    void OnGui() override;
    bool OnBackKey() override;

    // Enables the screen named `open` ("login", "register", "forget",
    // "reset", "active", "delete"); any other name changes nothing. False then.
    bool ToggleCanvas(const std::string& open);
    // The account details screen, filled from the store.
    void OpenDetails();
    void ShowWelcomeMessage(const std::string& strUserName, bool bBackToMain);
    void Close();
    // Ends the stored session here and on the server; the screen stays.
    void LogOut();

    Canvas enabled() const { return enabled_; }
    static const char* CanvasName(Canvas c);
    AccountScreen& Screen(Canvas c);
    AccountScreen& EnabledScreen() { return Screen(enabled_); }
    bool SignedIn() const;
    StoredDetails sampleGetInformatio() const;

    // A screen's buttons, as the player sees them and the driver presses them.
    struct Button {
        std::string name;   // what `press` takes
        std::string label;  // a language key
        std::function<void()> action;
        bool back = false;  // drawn as the way out
    };
    std::vector<Button> Buttons();
    // Presses the enabled screen's button `name`; false when it has none.
    bool Press(const std::string& name);
    // Where each button was drawn in the last frame, as much of it as
    // shows, so that a script can put the pointer on it.
    struct DrawnButton {
        std::string name;
        engine::Rect rect;
    };
    const std::vector<DrawnButton>& DrawnButtons() const { return drawnButtons_; }
    // The input that held the keyboard in the last frame, or empty.
    const std::string& FocusedInput() const { return focusedInput_; }
    // Where the card was drawn in the last frame.
    const engine::Rect& Card() const { return card_; }
    // The input that holds the keyboard lets go of it, so that text set from
    // outside is not overwritten by the copy it edits.
    void ReleaseKeyboard();
    // How many buttons the pointer has pressed so far.
    int PointerPresses() const { return pointerPresses_; }

    // --- for the screens -------------------------------------------------------
    const AccountConfig& config() const { return config_; }
    const Localizer& localizer() const { return language_; }
    // Posts a form to the request's address; the answer comes on the main
    // thread, never after the scene is gone.
    void Post(common::AccountRequest request, const engine::FormFields& fields,
              std::function<void(const engine::HttpResponse&)> done);
    void InstantMessage(const std::string& text);
    void SetActivated(int value);
    void CheckUserLogin();
    void ClearRegisteredName();
    // The server's answer that the stored session is no longer good: the
    // session goes and the player logs in again. True when it was that.
    bool SessionEnded(const std::string& reply, AccountScreen& from);

    LoginSystem LoginCanvas{this};
    RegisterSystem RegisterCanvas{this};
    forgetPassword ForgetCanvas{this};
    ResetPassword ResetCanvas{this};
    ActiveAccount ActiveCanvas{this};
    DeleteAccount DeleteCanvas{this};
    AccountSystem DetailsCanvas{this};

  private:
    void FillEmails();
    void NoteDrawn(const std::string& name);
    const Localizer& language_;
    AccountConfig config_;
    Hooks hooks_;
    Canvas enabled_ = Canvas::kLogin;
    // The card's layout of the last frame: the inputs' own height and the rest.
    float fieldsHeight_ = 0, restHeight_ = 0;
    std::vector<DrawnButton> drawnButtons_;
    int pointerPresses_ = 0;
    std::string focusedInput_;
    engine::Rect card_;
};

}  // namespace pellumo::accounts
