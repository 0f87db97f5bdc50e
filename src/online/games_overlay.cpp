// SPDX-License-Identifier: Apache-2.0
#include "online/games_overlay.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "common/server_text.h"
#include "engine/engine.h"
#include "ui/dialog_look.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"
#include "ui/scene_frame.h"
#include "ui/style.h"

namespace pellumo::online {
namespace {

// Reference sizes (a 640 x 1134 phone), scaled to the screen.
constexpr float kPad = 30, kTitle = 36, kBack = 86;
// BodyHeight reserves room from these and DrawLeaderboards steps by them, so a change here moves
// both together.
constexpr float kHeading = 48, kRow = 44, kRowText = 28;
// An achievement uses 30 for its text, a gap of 12 and 16 for the bar, 58 of its 86 units; the
// remaining 28 separate it from the next one.
constexpr float kAchievement = 86, kAchievementText = 30, kBar = 16;

}  // namespace

// Copies the top entries in the order given and marks the player's own on the way. A missing own
// entry and one outside the top both add a last row, so five top entries and an own rank of 12
// give six rows.
std::vector<GamesBoardRow> BoardRows(const GamesBoardList& list,
                                     const std::function<std::string(int64_t)>& valueText,
                                     const Localizer& language) {
    std::vector<GamesBoardRow> rows;
    auto row = [&](const GamesBoardEntry& e, bool own) {
        // The name column holds 24 characters of the service's names.
        return GamesBoardRow{std::to_string(e.rank), common::NameForPlace(e.name, 256, 24),
                             valueText(e.value), own, false};
    };
    bool ownListed = false;
    for (const auto& e : list.top) {
        // Rank and name must both agree: with an own entry of rank 3 named Ann, a top entry of
        // rank 3 named Ben is not picked out.
        const bool own = list.own && e.rank == list.own->rank && e.name == list.own->name;
        ownListed = ownListed || own;
        rows.push_back(row(e, own));
    }
    // With no own entry either, the list is two rows, this note and the "You" line below it.
    if (list.top.empty())
        rows.push_back({"", language.Localize("No scores yet"), "", false, false});
    if (!list.own)
        rows.push_back({"", language.Localize("You"), "-", true, true});
    else if (!ownListed) {
        rows.push_back(row(*list.own, true));
        // Makes DrawLeaderboards draw a line above this row, since its rank need not follow on
        // from the row before.
        rows.back().apart = true;
    }
    return rows;
}

GamesOverlay::GamesOverlay(const Localizer& language, GamesServiceClient* client,
                           MainCameraController* shell, PlayGamesIds ids)
    : language_(language), client_(client), shell_(shell), ids_(std::move(ids)) {
    keepAcrossScenes = true;
}

GamesOverlay::~GamesOverlay() {
    // Compares the pointer with the camera controller found now, without reading through it, so a
    // shell that has already gone is not called.
    if (shell_ && engine() && E().Find<MainCameraController>() == shell_)
        shell_->CloseOverlay(this);
}

void GamesOverlay::Click() {
    E().sounds().Play("click2.wav");
}

// Starts a load and returns; the answers come back through Loaded or Failed. Each call gets a new
// generation number, so switching screens during a load makes the older answers stale.
void GamesOverlay::Open(GamesScreen screen) {
    screen_ = screen;
    // Only a closed overlay grows from nothing. Opening the other screen while one is up keeps the
    // panel at its present size.
    if (status_ == Status::kClosed) zoom_ = 0;
    status_ = Status::kLoading;
    const unsigned generation = ++generation_;
    if (shell_) shell_->OpenOverlay(this, [this] { Close(); });
    if (engine()) E().KeepAnimating();
    // Comes after the status is set to loading, because Failed does nothing in any other status.
    if (!client_) return Failed(generation);
    // The shared pointer dies with the overlay. Callbacks test this weak copy first, before they
    // touch generation_, which would be a read from a destroyed object.
    std::weak_ptr<int> alive = alive_;
    if (screen == GamesScreen::kLeaderboards) {
        // Set before the first request, because the client may answer within the call itself, as
        // it does when not signed in.
        waiting_ = 2;
        for (int k = 0; k < 2; ++k) {
            const std::string& id = k == 0 ? ids_.bestTime : ids_.winCount;
            client_->LoadTop(id, kTopShown, [this, alive, generation, k](auto list) {
                if (alive.expired() || generation != generation_) return;
                // One missing board fails the whole screen. The other board's answer then finds
                // the status changed and is ignored.
                if (!list) return Failed(generation);
                // The captured k, not the order of arrival, decides the place: 0 is the best time
                // and 1 the won games, as Rows expects.
                boards_[size_t(k)] = std::move(*list);
                Loaded(generation);
            });
        }
        return;
    }
    waiting_ = 1;
    client_->LoadAchievements([this, alive, generation](auto rows) {
        if (alive.expired() || generation != generation_) return;
        if (!rows) return Failed(generation);
        // Filled aside and copied to progress_ only when all five are found, so a reply that lacks
        // one does not leave a mix of old and new values.
        std::array<int, 5> progress{};
        for (size_t i = 0; i < progress.size(); ++i) {
            // Looked up by id, so the order of the service's rows does not matter and rows for
            // other ids are passed over.
            const auto it = std::find_if(rows->begin(), rows->end(), [&](const auto& r) {
                return r.first == ids_.achievements[i];
            });
            // The service lists every achievement there is; one missing is a
            // reply we cannot read.
            if (it == rows->end()) return Failed(generation);
            progress[i] = it->second;
        }
        progress_ = progress;
        Loaded(generation);
    });
}

// Counts down the answers still due: for the leaderboards 2 becomes 1 after the first board, which
// leaves the ring turning, and 0 after the second, which shows both.
void GamesOverlay::Loaded(unsigned generation) {
    if (generation != generation_ || status_ != Status::kLoading) return;
    if (--waiting_ <= 0) status_ = Status::kShown;
    if (engine()) E().KeepAnimating();
}

// The first failure takes the status out of loading, so when both boards fail the message is shown
// once.
void GamesOverlay::Failed(unsigned generation) {
    if (generation != generation_ || status_ != Status::kLoading) return;
    status_ = Status::kFailed;
    if (shell_) shell_->ShowInstantMessage(language_.Localize("Communication error"));
    if (engine()) E().KeepAnimating();
}

// Used by the Back button and handed to the shell in Open. The test on the first line makes a
// second call harmless: no second click and no second call to the shell.
void GamesOverlay::Close() {
    if (status_ == Status::kClosed) return;
    Click();
    // Set before the shell is told, so if that call led back here it would end at the test above.
    status_ = Status::kClosed;
    ++generation_;  // answers still on their way are dropped
    if (shell_) shell_->CloseOverlay(this);
    if (engine()) E().KeepAnimating();
}

std::vector<GamesBoardRow> GamesOverlay::Rows(int board) const {
    if (board == 0)
        return BoardRows(
            boards_[0],
            [this](int64_t v) {
                // The service's values have 64 bits and timeScoreText takes 32, so larger values
                // are held at INT32_MAX instead of wrapping round to a wrong time.
                const auto t = static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
                return timeScoreText ? timeScoreText(t) : std::to_string(t);
            },
            language_);
    return BoardRows(
        boards_[1], [](int64_t v) { return std::to_string(v); }, language_);
}

// Index 0 gives 100 games and index 4 gives 500, in the order of the ids in ids_.achievements.
std::string GamesOverlay::AchievementTitle(int index) const {
    return Format(language_.LocalizedTemplate("Win %d games"), (index + 1) * 100);
}

// ---------------------------------------------------------------- drawing

float GamesOverlay::BodyHeight(float s, int columns) const {
    // At scale 1 this is 5 x 86 = 430. The result must grow in proportion to s, since OnGui's
    // fitting relies on it.
    if (screen_ == GamesScreen::kAchievements) return 5 * kAchievement * s;
    // A heading and the top rows with the player's own under them, per board.
    const float board = (kHeading + (kTopShown + 1) * kRow + 8) * s;
    // One board is 48 + 6 x 44 + 8 = 320 units at scale 1, so two columns need 320, and two
    // stacked boards with a gap of 20 need 660.
    return columns == 2 ? board : 2 * board + 20 * s;
}

// Grows by 10 a second, so opening takes a tenth of a second. Once zoom_ reaches 1 this stops
// asking for further frames.
void GamesOverlay::Update(float dt) {
    if (status_ == Status::kClosed || zoom_ >= 1) return;
    zoom_ = std::min(1.f, zoom_ + dt * 10.f);
    E().KeepAnimating();
}

// Lays out the whole panel anew in each frame from the window size, the status and the zoom, so
// resizing needs no handling of its own.
void GamesOverlay::OnGui() {
    if (status_ == Status::kClosed) return;
    // zoom_ is 0 when a screen has just opened; the lower bound keeps panel and text sizes above
    // zero.
    const float zoom = std::clamp(zoom_, 0.05f, 1.f);
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const float sw = screen.x, sh = screen.y;
    ImFont* font = ImGui::GetFont();
    using namespace ui::palette;
    // Side by side where the screen is wide enough, one above the other on a phone.
    const int columns = screen_ == GamesScreen::kLeaderboards && sw > sh * 1.2f ? 2 : 1;
    // Title band, body and button with the padding between them. At scale 1 the stacked
    // leaderboards take 110 + 660 + 146 = 916.
    auto panelHeight = [&](float r) {
        return (kTitle + 44 + kPad) * r + BodyHeight(r, columns) + (kPad + kBack + kPad) * r;
    };
    // Made smaller until it fits a low window, as a long dialog is.
    float s = ui::SceneScale();
    // With a window 800 high and a scale of 1, 916 exceeds the allowed 768, so s becomes about
    // 0.84. The height is proportional to s, so one pass does nearly all of it and the rest only
    // take up rounding.
    for (int k = 0; k < 4 && panelHeight(s) > sh * 0.96f; ++k) s *= sh * 0.96f / panelHeight(s);
    // Applied after the fitting, which must judge the full-size panel; otherwise a small opening
    // panel would seem to fit and then outgrow the window.
    s *= zoom;
    const float panelW = std::min((columns == 2 ? 1060 : 560) * s, sw - 32 * s);
    const float panelH = panelHeight(s), pad = kPad * s, innerW = panelW - 2 * pad;
    const float band = (kTitle + 44) * s;

    ui::BeginScreenVeil("##games", zoom);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Centres the panel at 47% of the height, a little above the middle, but keeps a top margin.
    // In a window 1000 high, a panel of 960 would start at -10 and is moved to 20.
    const ImVec2 p0((sw - panelW) * 0.5f, std::max(sh * 0.47f - panelH * 0.5f,
                                                   std::min(sh * 0.02f, (sh - panelH) * 0.5f)));
    const ImVec2 p1(p0.x + panelW, p0.y + panelH);
    ui::DrawPanel(dl, p0, p1, s, band);
    const std::string title =
        language_.Localize(screen_ == GamesScreen::kLeaderboards ? "Leaderboards" : "Achievements");
    ui::DrawCentredLines(dl, font, kTitle * s, {title}, p0.x + pad, innerW, p0.y + 20 * s,
                         ui::ToU32(kIvory));

    const float top = p0.y + band + pad;
    const float bodyH = BodyHeight(s, columns);
    const float centreY = top + bodyH * 0.45f;
    if (status_ == Status::kLoading) {
        ui::DrawBusyRing(dl, ImVec2(p0.x + panelW * 0.5f, centreY), s, E().Time());
        ui::DrawCentredLines(dl, font, kAchievementText * s, {language_.Localize("Please wait")},
                             p0.x + pad, innerW, centreY + 64 * s, ui::ToU32(kFeltDark));
        // The ring turns with the time, so it needs new frames for as long as loading lasts.
        E().KeepAnimating();
    } else if (status_ == Status::kFailed) {
        const float size = kAchievementText * s;
        const auto lines =
            ui::WrapLines(font, size, language_.Localize("Communication error"), innerW);
        ui::DrawCentredLines(dl, font, size, lines, p0.x + pad, innerW,
                             centreY - ui::LinesHeight(lines, size) * 0.5f, ui::ToU32(kInk));
    } else if (screen_ == GamesScreen::kLeaderboards) {
        DrawLeaderboards(s, top, p0.x + pad, innerW, columns);
    } else {
        DrawAchievements(s, top, p0.x + pad, innerW);
    }
    // Drawn in every open status, so a slow or failed load can be left too.
    const bool back =
        ui::PanelButton(0, ImVec2(p0.x + pad, top + bodyH + pad), ImVec2(innerW, kBack * s), s,
                        {language_.Localize("Back"), "", true, false, false});
    ui::EndScreenVeil();
    // Waits until the veil has been ended, so the begin and end calls stay paired in the frame
    // that closes the overlay.
    if (back) Close();
}

void GamesOverlay::DrawLeaderboards(float s, float top, float left, float width, int columns) {
    using namespace ui::palette;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* font = ImGui::GetFont();
    const float gap = 24 * s;
    const float boardW = columns == 2 ? (width - gap) * 0.5f : width;
    // The same sum as in BodyHeight; if they differed, the second board would run into the Back
    // button or leave a hole above it.
    const float boardH = (kHeading + (kTopShown + 1) * kRow + 8) * s;
    const float rowH = kRow * s, text = kRowText * s, inset = 14 * s;
    for (int b = 0; b < 2; ++b) {
        const float x = left + (columns == 2 ? b * (boardW + gap) : 0);
        float y = top + (columns == 2 ? 0 : b * (boardH + 20 * s));
        const std::string heading = language_.Localize(b == 0 ? "Best Score" : "Won games");
        dl->AddText(font, 30 * s, ImVec2(x + 4 * s, y + 6 * s), ui::ToU32(kFeltDark),
                    heading.c_str());
        y += kHeading * s;
        const auto rows = Rows(b);
        // The dark table has its full six rows even when fewer are filled, so the size does not
        // depend on the reply.
        const float tableH = (kTopShown + 1) * rowH;
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + boardW, y + tableH), ui::ToU32(kFeltDark),
                          14 * s);
        for (size_t r = 0; r < rows.size() && r < size_t(kTopShown + 1); ++r) {
            const GamesBoardRow& row = rows[r];
            E().AddInterfaceGlyphs(row.name);  // players' names from the service
            const float fy = y + r * rowH;
            if (row.apart && r > 0)
                dl->AddLine(ImVec2(x + 10 * s, fy), ImVec2(x + boardW - 10 * s, fy),
                            ui::ToU32(kGold), std::max(1.f, 2 * s));
            // The own row's highlight takes the place of the stripe that odd rows get.
            if (row.own) {
                dl->AddRectFilled(ImVec2(x + 4 * s, fy + 3 * s),
                                  ImVec2(x + boardW - 4 * s, fy + rowH - 3 * s),
                                  ui::ToU32(ui::Lighter(kFeltDark, 0.12f)), 10 * s);
            } else if (r % 2 == 1) {
                dl->AddRectFilled(ImVec2(x, fy), ImVec2(x + boardW, fy + rowH),
                                  ui::ToU32(ui::Lighter(kFeltDark, 0.06f)));
            }
            const ImU32 colour = ui::ToU32(row.own ? kGold : kIvory);
            const float ty = fy + (rowH - text) * 0.5f;
            // Measured so that the rank ends 44 units in from the inset: 9 and 10 line up on their
            // last digit, and names start at 60.
            const float rankW = font->CalcTextSizeA(text, FLT_MAX, 0, row.rank.c_str()).x;
            dl->AddText(font, text, ImVec2(x + inset + 44 * s - rankW, ty), colour,
                        row.rank.c_str());
            const float valueW = font->CalcTextSizeA(text, FLT_MAX, 0, row.value.c_str()).x;
            const float valueX = x + boardW - inset - valueW;
            // The name is cut off 10 units before the value, whose width is measured first, so a
            // long name cannot run over the number.
            const ImVec4 clip(x + inset + 60 * s, fy, valueX - 10 * s, fy + rowH);
            dl->AddText(font, text, ImVec2(clip.x, ty), colour, row.name.c_str(), nullptr, 0.f,
                        &clip);
            dl->AddText(font, text, ImVec2(valueX, ty), colour, row.value.c_str());
        }
    }
}

void GamesOverlay::DrawAchievements(float s, float top, float left, float width) {
    using namespace ui::palette;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* font = ImGui::GetFont();
    const float text = kAchievementText * s, bar = kBar * s;
    for (int i = 0; i < 5; ++i) {
        const float y = top + i * kAchievement * s;
        const int percent = std::clamp(progress_[size_t(i)], 0, 100);
        const bool done = percent >= 100;
        const std::string title = AchievementTitle(i);
        const std::string amount = std::to_string(percent) + "%";
        dl->AddText(font, text, ImVec2(left + 4 * s, y), ui::ToU32(kInk), title.c_str());
        const float amountW = font->CalcTextSizeA(text, FLT_MAX, 0, amount.c_str()).x;
        dl->AddText(font, text, ImVec2(left + width - 4 * s - amountW, y),
                    ui::ToU32(done ? kFelt : kFeltDark), amount.c_str());
        const float by = y + text + 12 * s;
        dl->AddRectFilled(ImVec2(left, by), ImVec2(left + width, by + bar), ui::ToU32(kIvoryDeep),
                          bar * 0.5f);
        // The fill is at least as wide as the bar is high, which keeps its rounded ends: at scale
        // 1 and a width of 500, 1% would be 5 and is drawn as 16. At 0% nothing is drawn.
        if (percent > 0)
            dl->AddRectFilled(ImVec2(left, by),
                              ImVec2(left + std::max(bar, width * percent / 100.f), by + bar),
                              ui::ToU32(done ? kFelt : kGold), bar * 0.5f);
    }
}

}  // namespace pellumo::online
