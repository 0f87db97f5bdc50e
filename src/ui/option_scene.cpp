// SPDX-License-Identifier: Apache-2.0
#include "ui/option_scene.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/settings.h"
#include "ui/localization.h"
#include "ui/scene_frame.h"
#include "ui/style.h"
#include "ui/time_options.h"

namespace pellumo {
namespace {

// An on/off switch: a pill with a knob, the whole row pressable. True when
// it was pressed.
bool Switch(const char* id, const std::string& label, bool on) {
    const float s = ui::SceneScale();
    const float rowW = ImGui::GetContentRegionAvail().x;
    const float rowH = ImGui::GetFrameHeight();
    // The row's top left corner. The button below moves the cursor on, so pill, label and the next
    // row's start are all placed from this saved point.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // Goes before any drawing: the focus test that follows asks about the last item, which must be
    // this button and not the label.
    const bool pressed = ImGui::InvisibleButton(id, ImVec2(rowW, rowH));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The keyboard's place, which an invisible button does not draw.
    if (ImGui::IsItemFocused() && !GImGui->NavDisableHighlight)
        dl->AddRect(ImVec2(p.x - 4 * s, p.y - 4 * s),
                    ImVec2(p.x + rowW + 4 * s, p.y + rowH + 4 * s),
                    ImGui::GetColorU32(ImGuiCol_NavHighlight), 8 * s, 0, std::max(2.f, 3 * s));
    // With a scale of 1 and a row 50 high, the pill is 78 by 36 and starts 7 below the row's top,
    // flush with the right edge.
    const float pillW = 78 * s, pillH = rowH * 0.72f;
    const ImVec2 a(p.x + rowW - pillW, p.y + (rowH - pillH) * 0.5f);
    const ImVec2 b(a.x + pillW, a.y + pillH);
    dl->AddRectFilled(a, b, ui::ToU32(on ? ui::palette::kFelt : ui::palette::kDisabledFill),
                      pillH * 0.5f);
    // The knob's centre lies half a pill height from the end it rests at, and its radius is 3
    // scaled pixels less, so a rim of the pill shows around it: 15 in a pill 36 high.
    const float r = pillH * 0.5f - 3 * s;
    const ImVec2 knob(on ? b.x - pillH * 0.5f : a.x + pillH * 0.5f, (a.y + b.y) * 0.5f);
    dl->AddCircleFilled(knob, r, ui::ToU32(on ? ui::palette::kGold : ui::palette::kIvory), 24);
    const float textW = rowW - pillW - 12 * s;
    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y));
    ImGui::PushTextWrapPos(p.x + textW);
    // Measured as wrapped beside the pill, because a long translation can take several lines and
    // both the centring and the next row's start depend on its height.
    const ImVec2 size = ImGui::CalcTextSize(label.c_str(), nullptr, false, textW);
    // A label taller than the row would give a negative offset; the lower bound of 0 starts it at
    // the row's top instead.
    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + std::max(0.f, (rowH - size.y) * 0.5f)));
    ImGui::TextUnformatted(label.c_str());
    ImGui::PopTextWrapPos();
    // The next row starts below the taller of the two: with a row of 40, a label of 60 and a
    // spacing of 8, it starts 68 further down.
    ImGui::SetCursorScreenPos(
        ImVec2(p.x, p.y + std::max(rowH, size.y) + ImGui::GetStyle().ItemSpacing.y));
    return pressed;
}

}  // namespace

// Each hook may be left empty; the methods here test one before calling it.
OptionSceneController::OptionSceneController(const Localizer& language, Hooks hooks)
    : language_(language), hooks_(std::move(hooks)) {}

OptionSceneController::~OptionSceneController() = default;

// Fills the fields from the stored settings and preferences. The handlers below write both sides,
// so the fields stay the copy that OnGui draws from.
void OptionSceneController::Start() {
    toggleSubmitScoreToGooglePlayShown = false;
    toggleCoinConfirmationShown = false;
    // Stored as a whole percentage and used as a fraction: with nothing stored, 50 becomes 0.5.
    sliderSound =
        static_cast<float>(E().settings().GetSwitchValue(_iSwitchSoundVolumn, 50)) / 100.f;
    // Defaults to on while the Google Play switch below defaults to off, so with nothing stored
    // exactly one destination is chosen.
    toggleSubmitScoreToBrioScoreCenter =
        E().settings().GetSwitchValue(_iSwitch_SubmitToBrioCener, 1) == 1;
    toggleSpeech = E().preferences && E().preferences->GetInt("speech", 0) == 1;
    RefreshUserName();
    togglePauseWhenAway = ui::TimeOptionOn(E().preferences, ui::kPrefPauseWhenAway);
    toggleHideClock = ui::TimeOptionOn(E().preferences, ui::kPrefHideClock);
    toggleRelaxed = ui::TimeOptionOn(E().preferences, ui::kPrefRelaxed);
    toggleReduceMotion = ui::TimeOptionOn(E().preferences, ui::kPrefReduceMotion);
    toggleSubmitScoreToGooglePlay =
        E().settings().GetSwitchValue(_iSwitch_SubmitToGooglePlay, 0) == 1;
    // Without the hook the name is empty, which counts as another store and hides the row. On
    // Google Play the shown flag is left as it was; nothing here turns it on.
    const std::string store = hooks_.storeName ? hooks_.storeName() : std::string();
    if (store != "Google Play") toggleSubmitScoreToBrioScoreCenterShown = false;
    toggleColourVisionTiles =
        E().preferences && E().preferences->GetInt(kPrefColourVisionTiles, 0) == 1;
}

// Keeps a copy for OnGui, so the hook is not asked on every frame. Whatever may change the name
// has to call this again, as the two score switches do.
void OptionSceneController::RefreshUserName() {
    txtGuestUserName = hooks_.userName ? hooks_.userName() : std::string();
}

void OptionSceneController::OnSoundValueChanged(float value) {
    // MoveSlider passes its value on unchecked, so the range is enforced here, before anything is
    // played or stored.
    value = std::clamp(value, 0.f, 1.f);
    sliderSound = value;
    if (E().audio) E().audio->SetSourceVolume(value);
    E().settings().SetSwitchValue(_iSwitchSound, value > 0 ? 1 : 0);
    // The cast drops the fraction: 0.556 is stored as 55, and the next Start reads 0.55.
    E().settings().SetSwitchValue(_iSwitchSoundVolumn, static_cast<int>(value * 100));
    // Called last, so a hook that reads the settings finds the new switch and volume.
    if (hooks_.soundSwitchChanged) hooks_.soundSwitchChanged();
}

// This and the next three handlers work alike: the field changes at once, and without preferences
// the choice lives in the field alone.
void OptionSceneController::onTogglePauseWhenAway(bool isOn) {
    togglePauseWhenAway = isOn;
    if (E().preferences) E().preferences->SetInt(ui::kPrefPauseWhenAway, isOn ? 1 : 0);
}

void OptionSceneController::onToggleHideClock(bool isOn) {
    toggleHideClock = isOn;
    if (E().preferences) E().preferences->SetInt(ui::kPrefHideClock, isOn ? 1 : 0);
}

// Only records the choice; as the switch's label says, play changes from the next Start.
void OptionSceneController::onToggleRelaxed(bool isOn) {
    toggleRelaxed = isOn;
    if (E().preferences) E().preferences->SetInt(ui::kPrefRelaxed, isOn ? 1 : 0);
}

void OptionSceneController::onToggleReduceMotion(bool isOn) {
    toggleReduceMotion = isOn;
    if (E().preferences) E().preferences->SetInt(ui::kPrefReduceMotion, isOn ? 1 : 0);
}

void OptionSceneController::onToggleCoinConfirmation(bool isOn) {
    toggleCoinConfirmation = isOn;
    E().settings().SetSwitchValue(_iSwitchCoinConfirmation, isOn ? 1 : 0);
}

// The two score destinations exclude each other, so both switches are written on each change:
// turning this one off stores 0 here and 1 for the other. onToggleToBrioScoreCener is its mirror,
// and a change to one needs the same in the other.
void OptionSceneController::onToggleToGooglePlay(bool isOn) {
    toggleSubmitScoreToGooglePlay = isOn;
    E().settings().SetSwitchValue(_iSwitch_SubmitToGooglePlay, isOn ? 1 : 0);
    E().settings().SetSwitchValue(_iSwitch_SubmitToBrioCener, isOn ? 0 : 1);
    toggleSubmitScoreToBrioScoreCenter = !isOn;
    RefreshUserName();
}

void OptionSceneController::onToggleSpeech(bool isOn) {
    toggleSpeech = isOn;
    if (E().preferences) E().preferences->SetInt("speech", isOn ? 1 : 0);
    // Heard from the next line on; where Speech Dispatcher is missing the
    // switch stays on and the game silent, as it would at the next start.
    std::string why;
    E().announcer = isOn ? engine::OpenSpeechDispatcher("libspeechd.so.2", &why) : nullptr;
    // A null announcer is also the normal result of switching off, hence the test of `isOn` before
    // the reason is logged.
    if (isOn && !E().announcer) E().log.Info(why);
}

void OptionSceneController::onToggleToBrioScoreCener(bool isOn) {
    toggleSubmitScoreToBrioScoreCenter = isOn;
    E().settings().SetSwitchValue(_iSwitch_SubmitToBrioCener, isOn ? 1 : 0);
    E().settings().SetSwitchValue(_iSwitch_SubmitToGooglePlay, isOn ? 0 : 1);
    toggleSubmitScoreToGooglePlay = !isOn;
    RefreshUserName();
}

void OptionSceneController::onToggleColourVisionTiles(bool isOn) {
    // A sheet that cannot be drawn leaves the tiles, the switch and the
    // setting as they were: the player sees what the switch says.
    if (E().useTileSheet && !E().useTileSheet(isOn)) return;
    toggleColourVisionTiles = isOn;
    if (E().preferences) E().preferences->SetInt(kPrefColourVisionTiles, isOn ? 1 : 0);
}

// The fields and hooks are still read after the unload call, so this relies on the controller
// outliving that call.
void OptionSceneController::OnClickBack() {
    E().UnloadScene("OptionScene");
    if (toggleSubmitScoreToGooglePlay) {
        if (hooks_.startGooglePlaySignIn) hooks_.startGooglePlaySignIn();
    } else if (hooks_.loadOnlineBestScores) {
        hooks_.loadOnlineBestScores();
    }
}

// False when there is no account screen to open; the options then stay open.
bool OptionSceneController::OpenAccount() {
    if (!hooks_.openAccount) return false;
    E().UnloadScene("OptionScene");
    hooks_.openAccount();
    return true;
}

// Takes the same path as a drag, so the clamping, the saving and the hook apply here too.
void OptionSceneController::MoveSlider(float value) {
    OnSoundValueChanged(value);
}

// Flips a switch by its exact, case-sensitive name. True says that its handler ran, not that the
// value changed: onToggleColourVisionTiles may keep the old one. `why` may be null and is written
// only on failure.
bool OptionSceneController::FlipToggle(const std::string& name, std::string* why) {
    struct Entry {
        const char* name;
        bool shown;
        bool on;
        void (OptionSceneController::*flip)(bool);
    };
    // Built anew on each call, so it holds the current values. With the clock shown, "HideClock"
    // has `on` false and the call becomes onToggleHideClock(true).
    const Entry entries[] = {
        {"CoinConfirmation", toggleCoinConfirmationShown, toggleCoinConfirmation,
         &OptionSceneController::onToggleCoinConfirmation},
        {"GooglePlay", toggleSubmitScoreToGooglePlayShown, toggleSubmitScoreToGooglePlay,
         &OptionSceneController::onToggleToGooglePlay},
        {"BrioScoreCenter", toggleSubmitScoreToBrioScoreCenterShown,
         toggleSubmitScoreToBrioScoreCenter, &OptionSceneController::onToggleToBrioScoreCener},
        {"Speech", true, toggleSpeech, &OptionSceneController::onToggleSpeech},
        {"ColourVision", true, toggleColourVisionTiles,
         &OptionSceneController::onToggleColourVisionTiles},
        {"PauseWhenAway", true, togglePauseWhenAway, &OptionSceneController::onTogglePauseWhenAway},
        {"HideClock", true, toggleHideClock, &OptionSceneController::onToggleHideClock},
        {"Relaxed", true, toggleRelaxed, &OptionSceneController::onToggleRelaxed},
        {"ReduceMotion", true, toggleReduceMotion, &OptionSceneController::onToggleReduceMotion},
    };
    for (const Entry& e : entries) {
        if (name != e.name) continue;
        // A switch the player cannot see cannot be flipped by name either.
        if (!e.shown) {
            if (why) *why = "toggle " + name + " is hidden";
            return false;
        }
        (this->*e.flip)(!e.on);
        return true;
    }
    // The names in this text are written out by hand; a new table entry has to be added here as
    // well.
    if (why)
        *why = "no toggle named " + name +
               " (CoinConfirmation, GooglePlay, BrioScoreCenter, Speech, ColourVision, "
               "PauseWhenAway, HideClock, Relaxed, ReduceMotion)";
    return false;
}

void OptionSceneController::OnGui() {
    ui::BeginSceneFrame("##optionscene", language_.Localize("Option"));
    const float s = ui::SceneScale();

    // The volume: a speaker, the slider and the value in percent.
    ImGui::TextUnformatted(language_.Localize("Volume").c_str());
    // Made before the slider is handled, so during a drag the number follows one frame behind.
    const std::string percent =
        std::to_string(static_cast<int>(std::lround(sliderSound * 100))) + "%";
    // Room is kept for the longest text, so the slider's width does not change between "5%" and
    // "100%".
    const float percentW = ImGui::CalcTextSize("100%").x;
    ImGui::PushStyleVar(ImGuiStyleVar_GrabRounding, 14 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, 30 * s);
    ImGui::PushStyleColor(ImGuiCol_SliderGrab, ui::palette::kFelt);
    ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, ui::palette::kFeltDark);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - percentW - 12 * s);
    // The slider edits a copy; `sliderSound` itself changes only through the handler, which also
    // sets and stores the volume. The empty format keeps the slider from printing a number of its
    // own.
    float v = sliderSound;
    if (ImGui::SliderFloat("##volume", &v, 0.f, 1.f, "")) OnSoundValueChanged(v);
    // The counts must match the two colours and two style variables pushed above, or the slider's
    // look would leak into the rest of the frame.
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(2);
    ImGui::SameLine();
    ImGui::TextUnformatted(percent.c_str());
    ui::SceneRule();

    std::string why;
    // The shown flag is tested first, so a hidden switch is not drawn and takes up no room.
    if (toggleSubmitScoreToBrioScoreCenterShown &&
        Switch("##brio", language_.Localize("Submit scores to Brio Score Center"),
               toggleSubmitScoreToBrioScoreCenter))
        FlipToggle("BrioScoreCenter", &why);
    if (toggleSubmitScoreToGooglePlayShown &&
        Switch("##gplay", language_.Localize("Submit scores to Google Play Games"),
               toggleSubmitScoreToGooglePlay))
        FlipToggle("GooglePlay", &why);
    if (toggleCoinConfirmationShown &&
        Switch("##coins", language_.Localize("Confirm before using coins"), toggleCoinConfirmation))
        FlipToggle("CoinConfirmation", &why);
    // Accessibility: keys and speech.
    if (Switch("##speech", language_.Localize("Speech (reads the board aloud)"), toggleSpeech))
        FlipToggle("Speech", &why);

    // Seeing.
    ui::SceneRule();
    if (Switch("##colourvision", language_.Localize("Tile colours for colour vision"),
               toggleColourVisionTiles))
        FlipToggle("ColourVision", &why);

    // Time and motion: a block of its own.
    ui::SceneRule();
    if (Switch("##pauseaway", language_.Localize("Pause when the window is left"),
               togglePauseWhenAway))
        FlipToggle("PauseWhenAway", &why);
    if (Switch("##hideclock", language_.Localize("Hide the clock during play"), toggleHideClock))
        FlipToggle("HideClock", &why);
    if (Switch("##relaxed",
               language_.Localize("Relaxed play from the next Start: no clock, no scores sent"),
               toggleRelaxed))
        FlipToggle("Relaxed", &why);
    if (Switch("##reducemotion", language_.Localize("Reduce motion"), toggleReduceMotion))
        FlipToggle("ReduceMotion", &why);

    // Both buttons only note the press here. Their handlers unload the scene, so they run once the
    // frame has been closed.
    bool account = false;
    if (!txtGuestUserName.empty()) {
        ImGui::TextUnformatted((language_.Localize("User name") + ": " + txtGuestUserName).c_str());
    }
    // The stored name must be longer than one character: "A" gives no button, "Al" does.
    if (hooks_.openAccount && E().preferences &&
        E().preferences->GetString(kPrefUserName, "").size() > 1) {
        ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kIvory);
        account = ImGui::Button(language_.Localize("Account details").c_str(),
                                ImVec2(ImGui::GetContentRegionAvail().x, 0));
        ImGui::PopStyleColor();
    }
    bool back = ui::SceneBackButton(language_.Localize("Back"));
    ui::EndSceneFrame();
    if (back) OnClickBack();
    // Should both be pressed in one frame, going back wins and the scene is unloaded only once.
    if (account && !back) OpenAccount();
}

}  // namespace pellumo
