// SPDX-License-Identifier: Apache-2.0
#include "ui/toolbar.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "board/app.h"
#include "board/qipan.h"
#include "engine/engine.h"
#include "ui/scene_frame.h"
#include "ui/style.h"

namespace pellumo {
namespace {

// Lays out, draws and presses the band of buttons at the foot of the screen, with the time panel
// above it. FitScreen writes the band's height into the board, and ComputeLayout turns the height
// the board reports and the camera's size into a grid. Drawing and ButtonRect both take their
// rectangles from that grid, so a caller that asks where a button is gets the place where it is
// drawn. Clicks are noted while the ImGui windows are being built and acted on after they are
// closed, through the Press methods that other code can call as well.
constexpr float kPi = 3.14159265f;

ImVec4 ToImGui(const engine::Color& c) {
    return {c.r, c.g, c.b, c.a};
}

ImVec2 Add(ImVec2 a, float x, float y) {
    return {a.x + x, a.y + y};
}

// Draws one picture centred on `c`, `s` pixels across, in colour `col`.
// `on` is the sound mark: waves while sound is on, a cross while it is off.
void DrawIcon(ImDrawList* dl, ToolbarIcon icon, ImVec2 c, float s, ImU32 col, ImU32 back, bool on) {
    // Positions below are fractions of `r`, half the picture's size, so a picture keeps its
    // proportions at any size. Y grows downwards, so a negative y offset lies above the centre.
    const float r = s * 0.5f;
    // The floor keeps small pictures legible: 40 pixels across gives a stroke of 3.6, while 12
    // would give 1.08 and is raised to 1.5.
    const float t = std::max(1.5f, s * 0.09f);  // stroke
    switch (icon) {
        case ToolbarIcon::None:
            break;
        case ToolbarIcon::New: {
            // A fresh tile with a plus on its face.
            dl->AddRect(Add(c, -r * 0.62f, -r * 0.85f), Add(c, r * 0.62f, r * 0.85f), col, r * 0.2f,
                        0, t);
            dl->AddLine(Add(c, -r * 0.32f, 0), Add(c, r * 0.32f, 0), col, t);
            dl->AddLine(Add(c, 0, -r * 0.32f), Add(c, 0, r * 0.32f), col, t);
            break;
        }
        case ToolbarIcon::Start:
            dl->AddTriangleFilled(Add(c, -r * 0.55f, -r * 0.75f), Add(c, -r * 0.55f, r * 0.75f),
                                  Add(c, r * 0.75f, 0), col);
            break;
        case ToolbarIcon::End:
            dl->AddRectFilled(Add(c, -r * 0.6f, -r * 0.6f), Add(c, r * 0.6f, r * 0.6f), col,
                              r * 0.15f);
            break;
        case ToolbarIcon::Info:
            dl->AddCircle(c, r * 0.85f, col, 32, t);
            dl->AddCircleFilled(Add(c, 0, -r * 0.42f), t * 0.8f, col, 12);
            dl->AddLine(Add(c, 0, -r * 0.12f), Add(c, 0, r * 0.5f), col, t * 1.2f);
            break;
        case ToolbarIcon::Option: {
            // A gear: teeth round a ring.
            for (int k = 0; k < 8; ++k) {
                // Eight teeth stand 45 degrees apart. They start at 0.45 r, inside the disc of 0.6
                // r drawn next, so their inner ends are hidden and no gap shows at the root.
                const float a = k * kPi / 4;
                dl->AddLine(Add(c, std::cos(a) * r * 0.45f, std::sin(a) * r * 0.45f),
                            Add(c, std::cos(a) * r * 0.88f, std::sin(a) * r * 0.88f), col,
                            t * 1.6f);
            }
            dl->AddCircleFilled(c, r * 0.6f, col, 32);
            // The hole is painted, not cut out, so `back` must be the colour the button was filled
            // with, or a disc of another colour would show in the gear.
            dl->AddCircleFilled(c, r * 0.26f, back, 24);
            break;
        }
        case ToolbarIcon::Demo: {
            // A tile with a play mark, beside New's tile with a plus: the
            // game playing itself.
            dl->AddRect(Add(c, -r * 0.62f, -r * 0.85f), Add(c, r * 0.62f, r * 0.85f), col, r * 0.2f,
                        0, t);
            dl->AddTriangleFilled(Add(c, -r * 0.22f, -r * 0.35f), Add(c, -r * 0.22f, r * 0.35f),
                                  Add(c, r * 0.36f, 0), col);
            break;
        }
        case ToolbarIcon::Undo: {
            // An arrow turning back to the left.
            dl->PathArcTo(Add(c, r * 0.05f, r * 0.1f), r * 0.6f, -kPi * 0.95f, kPi * 0.55f, 24);
            dl->PathStroke(col, 0, t);
            // The head's anchor works out at (-0.6 r, 0.05 r), close to where the arc begins at
            // about (-0.54 r, 0.01 r). Moving the arc means moving this too.
            const ImVec2 tip = Add(c, -r * 0.55f - r * 0.05f, r * 0.1f - r * 0.05f);
            dl->AddTriangleFilled(Add(tip, -r * 0.32f, -r * 0.02f), Add(tip, r * 0.3f, -r * 0.05f),
                                  Add(tip, -r * 0.02f, r * 0.4f), col);
            break;
        }
        case ToolbarIcon::Hint: {
            // A light bulb.
            dl->AddCircleFilled(Add(c, 0, -r * 0.2f), r * 0.55f, col, 32);
            dl->AddRectFilled(Add(c, -r * 0.25f, r * 0.3f), Add(c, r * 0.25f, r * 0.62f), col,
                              r * 0.08f);
            dl->AddLine(Add(c, -r * 0.22f, r * 0.78f), Add(c, r * 0.22f, r * 0.78f), col, t);
            break;
        }
        case ToolbarIcon::Score: {
            // A podium of three bars.
            const float w = r * 0.48f, base = r * 0.8f;
            // The bars share one base line and are 0.8, 1.5 and 1.1 r high, the middle one the
            // tallest. It is 0.9 w wide against w for the others, which leaves a slit of 0.05 w on
            // either side.
            dl->AddRectFilled(Add(c, -w * 1.5f, base - r * 0.8f), Add(c, -w * 0.5f, base), col,
                              r * 0.06f);
            dl->AddRectFilled(Add(c, -w * 0.45f, base - r * 1.5f), Add(c, w * 0.45f, base), col,
                              r * 0.06f);
            dl->AddRectFilled(Add(c, w * 0.5f, base - r * 1.1f), Add(c, w * 1.5f, base), col,
                              r * 0.06f);
            break;
        }
        case ToolbarIcon::Sound: {
            // A speaker, with waves while sound is on and a cross while off.
            const ImVec2 o = Add(c, -r * 0.3f, 0);
            dl->AddRectFilled(Add(o, -r * 0.55f, -r * 0.25f), Add(o, -r * 0.2f, r * 0.25f), col);
            dl->AddTriangleFilled(Add(o, -r * 0.3f, 0), Add(o, r * 0.2f, -r * 0.62f),
                                  Add(o, r * 0.2f, r * 0.62f), col);
            if (on) {
                for (int k = 1; k <= 2; ++k) {
                    // Two arcs open to the right, 54 degrees up and down from the level, with
                    // radii of 0.58 r and 0.86 r.
                    dl->PathArcTo(Add(o, r * 0.2f, 0), r * (0.3f + 0.28f * k), -kPi * 0.3f,
                                  kPi * 0.3f, 12);
                    dl->PathStroke(col, 0, t);
                }
            } else {
                const ImVec2 x = Add(c, r * 0.55f, 0);
                dl->AddLine(Add(x, -r * 0.28f, -r * 0.28f), Add(x, r * 0.28f, r * 0.28f), col, t);
                dl->AddLine(Add(x, -r * 0.28f, r * 0.28f), Add(x, r * 0.28f, -r * 0.28f), col, t);
            }
            break;
        }
        case ToolbarIcon::Time:
            dl->AddCircle(c, r * 0.82f, col, 32, t);
            dl->AddLine(c, Add(c, 0, -r * 0.55f), col, t);
            dl->AddLine(c, Add(c, r * 0.4f, 0), col, t);
            break;
        case ToolbarIcon::More:
            for (int k = -1; k <= 1; ++k)
                dl->AddCircleFilled(Add(c, k * r * 0.62f, 0), r * 0.18f, col, 16);
            break;
    }
}

}  // namespace

// `board` may be null: FitScreen then does nothing and HeightPixels falls back to a fixed height.
Toolbar::Toolbar(Qipan* board) : board_(board) {
    keepAcrossScenes = true;
    // The board measures its room when the game controller starts, after
    // this; two rows of buttons need more than the board's default band.
}

void Toolbar::Awake() {
    FitScreen();
}

// Landscape gets half the height because ComputeLayout then puts the buttons in a single row. The
// height is written only when this runs, while ComputeLayout tests the shape at each call, so this
// has to run again after the window changes between the two shapes.
void Toolbar::FitScreen() {
    const auto& c = E().camera;
    if (board_)
        board_->panelToolbarHeight =
            Landscape(c.screenWidth, c.screenHeight) ? kPanelHeight * 0.5f : kPanelHeight;
}

Toolbar::Layout Toolbar::ComputeLayout() const {
    const auto& cam = E().camera;
    Layout l{};
    l.height = HeightPixels();
    l.width = static_cast<float>(cam.screenWidth);
    l.top = static_cast<float>(cam.screenHeight) - l.height;
    // Two rows when there are more buttons than fit one comfortably, unless
    // the window is wide enough for all of them side by side.
    const int n = static_cast<int>(buttons.size());
    const int rows = n > 7 && !Landscape(cam.screenWidth, cam.screenHeight) ? 2 : 1;
    // Rounds up, so the first row takes the odd button: 9 buttons in 2 rows give 5 and 4. The
    // minimum of 1 keeps the divisions here and in ButtonRectAt from dividing by zero when there
    // are no buttons.
    l.perRow = std::max(1, (n + rows - 1) / rows);
    // The gap is 8 % of a row's height, at least 3 pixels, and is counted above, between and below
    // the rows. A band 200 high with 2 rows has gaps of 8 and buttons of (200 - 24) / 2 = 88.
    l.gap = std::max(3.f, l.height / rows * 0.08f);
    l.buttonHeight = (l.height - l.gap * (rows + 1)) / rows;
    // In a window much wider than the band is high the buttons keep a
    // button's shape instead of stretching into flat bars, and the rows
    // stand in the middle.
    l.buttonWidth = std::min((l.width - l.gap * (l.perRow + 1)) / l.perRow,
                             kWidestButtonShape * l.buttonHeight);
    // When the width was not capped this comes out as exactly one gap; when it was, the spare
    // width is split evenly between both sides.
    l.left = (l.width - l.buttonWidth * l.perRow - l.gap * (l.perRow - 1)) * 0.5f;
    return l;
}

// Fills row by row from the left: with 5 to a row, button 7 stands in row 1, column 2. A shorter
// last row starts at the same left edge as the first and is not centred.
engine::Rect Toolbar::ButtonRectAt(const Layout& l, int i) const {
    return {l.left + (i % l.perRow) * (l.buttonWidth + l.gap),
            l.top + l.gap + (i / l.perRow) * (l.buttonHeight + l.gap), l.buttonWidth,
            l.buttonHeight};
}

// Gives the first button of that name, or a default rectangle if there is none. It does not look
// at `shown` or at whether the button is enabled.
engine::Rect Toolbar::ButtonRect(const std::string& name) const {
    const Layout l = ComputeLayout();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].name == name) return ButtonRectAt(l, static_cast<int>(i));
    return {};
}

Toolbar::~Toolbar() = default;

// The board's height is in world units, so dividing by the units per pixel gives pixels. Without a
// board it is a fixed 140.
float Toolbar::HeightPixels() const {
    if (!board_) return 140.f;
    return board_->GetToolBarHeight() / E().camera.UnitsPerPixel();
}

// The pointer reaches into `buttons`, so it must not be kept across a change to that list.
ToolbarButton* Toolbar::Find(const std::string& name) {
    for (auto& b : buttons)
        if (b.name == name) return &b;
    return nullptr;
}

// A hidden toolbar disables every button. `interactable` counts only for managed buttons, and a
// button without an `enabled` callback passes that last test.
bool Toolbar::IsEnabled(const ToolbarButton& b) const {
    if (!shown) return false;
    if (b.managed && !b.interactable) return false;
    return !b.enabled || b.enabled();
}

// Presses a button as a click would, under the same IsEnabled test. `why` may be null and is
// written only on refusal. A button without a handler still counts as pressed and returns true.
bool Toolbar::Press(const std::string& name, std::string* why) {
    ToolbarButton* b = Find(name);
    if (!b) {
        if (why) *why = "no button named " + name;
        return false;
    }
    if (!IsEnabled(*b)) {
        if (why) *why = "button " + name + " is disabled";
        return false;
    }
    if (b->onClick) b->onClick();
    return true;
}

void Toolbar::OnGui() {
    if (!shown) return;
    const Layout l = ComputeLayout();
    const float h = l.height, w = l.width, top = l.top;
    if (panelTime.shown) DrawTimePanel(top);

    // Place and size are set in every frame, so the band follows the window when that is resized.
    ImGui::SetNextWindowPos(ImVec2(0, top));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::palette::kFeltDark);
    // NoBringToFrontOnFocus matters here: without it a click on the band would raise it over
    // windows that lie on top of it.
    ImGui::Begin("##toolbar", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddLine(ImVec2(0, top + 1), ImVec2(w, top + 1), ui::ToU32(ui::palette::kGold),
                std::max(1.f, h * 0.015f));

    const int n = static_cast<int>(buttons.size());
    const float bw = l.buttonWidth, bh = l.buttonHeight;
    ImFont* font = ImGui::GetFont();
    // Pictures and labels at the interface's one scale, the dialogs' own,
    // as far as the button holds them.
    const float s = ui::InterfaceScaleOf(E().camera);
    // The smallest of three limits wins. On a button 100 wide and 88 high the label may be at most
    // min(26.4, 22) = 22 pixels, however large the interface's scale is.
    const float textSize = std::min({kLabelSize * s, bh * 0.3f, bw * 0.22f});
    // Holds a copy of the name, not a reference into the list, and is acted on after the loop, so
    // a handler may change `buttons` without disturbing this iteration.
    std::string clicked;
    for (int i = 0; i < n; ++i) {
        const ToolbarButton& b = buttons[static_cast<size_t>(i)];
        // Decides the look and whether ImGui takes the click. Press asks IsEnabled again, so that
        // test has the last word.
        const bool on = LooksEnabled(b);
        const engine::Rect r = ButtonRectAt(l, i);
        const ImVec2 p0(r.x, r.y);
        const ImVec2 p1(p0.x + bw, p0.y + bh);
        ImGui::SetCursorScreenPos(p0);
        // The buttons share the label "##b", so the index is what gives each its own ImGui id.
        ImGui::PushID(i);
        ImGui::BeginDisabled(!on);
        if (ImGui::InvisibleButton("##b", ImVec2(bw, bh))) clicked = b.name;
        const bool held = ImGui::IsItemActive();
        ImGui::EndDisabled();
        // The keys that press it, where a pointer can rest on it.
        if (!b.shortcut.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s (%s)", b.label.c_str(), b.shortcut.c_str());
        ImGui::PopID();

        ImVec4 fill = on ? ui::palette::kFelt : ImVec4(0.09f, 0.2f, 0.15f, 1.f);
        if (held) fill = ToImGui(b.pressedTint);
        const float round = bh * 0.22f;
        dl->AddRectFilled(p0, p1, ui::ToU32(fill), round);
        dl->AddRect(p0, p1, ui::ToU32(on ? ui::palette::kGold : ImVec4(0.3f, 0.38f, 0.33f, 1.f)),
                    round, 0, std::max(1.f, h * 0.01f));
        const ImVec4 ink = on ? ui::palette::kIvory : ToImGui(App::colorButtonDisabled);
        const ImU32 back = ui::ToU32(held ? ToImGui(b.pressedTint) : fill);
        // With a label the picture is limited to half the button's height and centred 36 % down,
        // to leave the foot for the text; without one it may take 60 % and sits in the middle.
        const float iconSize = std::min(kIconSize * s, b.hasLabel ? bh * 0.5f : bh * 0.6f);
        const float iconY = b.hasLabel ? p0.y + bh * 0.36f : p0.y + bh * 0.5f;
        DrawIcon(dl, b.icon, ImVec2((p0.x + p1.x) * 0.5f, iconY), iconSize, ui::ToU32(ink), back,
                 toggleSound);
        if (b.hasLabel) {
            const std::string& text = b.icon == ToolbarIcon::Time ? clockText : b.label;
            const ImVec2 size = font->CalcTextSizeA(textSize, bw, 0, text.c_str());
            const float scale = size.x > bw - 4 ? (bw - 4) / size.x : 1.f;
            const float ts = textSize * scale;
            // The text ends a tenth of the button's height above its lower edge. A managed button
            // brings its own label colour, which gives way to the common disabled colour while the
            // button is off.
            dl->AddText(font, ts,
                        ImVec2((p0.x + p1.x - size.x * scale) * 0.5f, p1.y - bh * 0.1f - ts),
                        ui::ToU32(ToImGui(!on         ? App::colorButtonDisabled
                                          : b.managed ? b.labelColor
                                                      : App::colorButtonEnabled)),
                        text.c_str());
        }
        if (b.icon == ToolbarIcon::Time && !kindLeftText.empty()) {
            // A gold tab on the button's top edge, dark ink on it: read by its
            // words, not its colour.
            const float ts = textSize * 0.85f;
            const ImVec2 size = font->CalcTextSizeA(ts, FLT_MAX, 0, kindLeftText.c_str());
            const float padX = ts * 0.35f, padY = ts * 0.12f;
            // Across the button's top edge, clear of the clock's picture.
            const float tabH = size.y + 2 * padY;
            // The tab's right end is fixed and it grows to the left with its text. About a third
            // lies on the button: a tab 20 high reaches 7 pixels below the button's top edge and
            // 13 above it.
            const ImVec2 t1(p1.x - bh * 0.08f, p0.y + tabH * 0.35f);
            const ImVec2 t0(t1.x - size.x - 2 * padX, t1.y - tabH);
            // It reaches above the band, which would clip it; it stays in the
            // band's window, under any dialog.
            dl->PushClipRectFullScreen();
            dl->AddRectFilled(t0, t1, ui::ToU32(ui::palette::kGold), ts * 0.3f);
            dl->AddText(font, ts, ImVec2(t0.x + padX, t0.y + padY), ui::ToU32(ui::palette::kInk),
                        kindLeftText.c_str());
            dl->PopClipRect();
        }
    }
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    // Runs after the window is closed and the styles are popped, so the handler starts with
    // ImGui's stacks balanced.
    if (!clicked.empty()) Press(clicked);
}

void Toolbar::DrawTimePanel(float bandTop) {
    const auto& cam = E().camera;
    const float w = static_cast<float>(cam.screenWidth);
    const float scale = ui::InterfaceScaleOf(cam);
    const float pw = std::min(w - 24.f, 520.f * scale);
    // The pivot (0.5, 1) pins the middle of the panel's lower edge just above the band. The height
    // is left to the content, so added lines make the panel grow upwards and not over the buttons.
    ImGui::SetNextWindowPos(ImVec2(w * 0.5f, bandTop - 10.f * scale), ImGuiCond_Always,
                            ImVec2(0.5f, 1.f));
    ImGui::SetNextWindowSize(ImVec2(pw, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24 * scale, 16 * scale));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 18 * scale);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, std::max(1.f, 3 * scale));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8 * scale, 8 * scale));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::palette::kIvory);
    ImGui::PushStyleColor(ImGuiCol_Border, ui::palette::kGold);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kInk);
    ImGui::Begin("##timepanel", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kFelt);
    ImGui::TextUnformatted(panelTime.txtUserName.c_str());
    ImGui::PopStyleColor();
    ui::SceneRule();
    for (const std::string* s : {&panelTime.txtScoreTime, &panelTime.txtScoreBestTime,
                                 &panelTime.txtScoreWins, &panelTime.txtScoreDate})
        ImGui::TextUnformatted(s->c_str());
    bool coins = false, pause = false;
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 14 * scale);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12 * scale, 8 * scale));
    ImGui::PushStyleColor(ImGuiCol_Button, ui::palette::kGold);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::Lighter(ui::palette::kGold, 0.2f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::palette::kFeltLight);
    // An empty text leaves the button out, and PressPause refuses on the same condition, so a
    // press by code cannot do what the panel does not offer.
    if (!panelTime.txtPause.empty())
        pause =
            ImGui::Button(panelTime.txtPause.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, 0));
    if (!panelTime.txtCoins.empty())
        coins =
            ImGui::Button(panelTime.txtCoins.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, 0));
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(2);
    ImGui::End();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(4);
    // Handled once the panel's window and styles are closed, for the same reason as the band's
    // clicks.
    if (coins) PressCoins();
    if (pause) PressPause();
}

// Returns false, with the reason in `why` if given, unless both the toolbar and its panel are
// shown with a pause text. True means the press was accepted, even if no handler is set.
bool Toolbar::PressPause(std::string* why) {
    if (!shown || !panelTime.shown || panelTime.txtPause.empty()) {
        if (why) *why = "the time panel shows no pause";
        return false;
    }
    if (onClickPause) onClickPause();
    return true;
}

bool Toolbar::PressCoins(std::string* why) {
    if (!shown || !panelTime.shown) {
        if (why) *why = "the time panel is not shown";
        return false;
    }
    if (onClickCoins) onClickCoins();
    return true;
}

}  // namespace pellumo
