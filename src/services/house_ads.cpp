// SPDX-License-Identifier: Apache-2.0
#include "services/house_ads.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/text.h"
#include "ui/localization.h"

namespace pellumo::services {
namespace {

// Our promotions: features of this game, nobody else's product. Their texts
// come from the language files like every other text of the game.
constexpr int kCreativeCount = 4;

// Expects k already wrapped to 0..3, with 3 served by the default branch. Case 0 must stay the
// daily challenge, since DrawInterstitial opens the daily deal for a creative that wraps to 0.
HouseCreative Creative(int k, const Localizer& language) {
    switch (k) {
        case 0:
            return {
                language.Localize("Try the daily challenge!"),
                language.Localize("A new top list every day. How fast can you clear the board?")};
        case 1:
            return {
                language.Localize("Play another player's deal"),
                language.Localize("Challenge mode deals a board someone else finished. Beat their "
                                  "average time!")};
        case 2:
            return {
                language.Localize("Stuck? Ask for a hint"),
                language.Localize("Hints light up the pairs you can still take, twice a game.")};
        default:
            return {language.Localize("Climb the weekly top list"),
                    language.Localize("Sign in to the score centre and send your best time.")};
    }
}

ImU32 Rgb(int r, int g, int b, int a = 255) {
    return IM_COL32(r, g, b, a);
}

// A tile of our own drawing: ivory face, jade edge, and one of three marks.
void DrawTile(ImDrawList* dl, ImVec2 p, float w, int mark) {
    const float h = w * 1.3f;
    const float r = w * 0.12f;
    // Shadow, face, edge and mark are added in this order because later shapes in a draw list
    // cover earlier ones.
    dl->AddRectFilled({p.x + w * 0.08f, p.y + w * 0.1f}, {p.x + w * 1.08f, p.y + h + w * 0.1f},
                      Rgb(0, 70, 60, 120), r);
    dl->AddRectFilled(p, {p.x + w, p.y + h}, Rgb(250, 244, 226), r);
    // The floor of one pixel keeps the edge visible on tiles narrower than 20 pixels.
    dl->AddRect(p, {p.x + w, p.y + h}, Rgb(22, 120, 98), r, 0, std::max(1.f, w * 0.05f));
    const ImVec2 c{p.x + w * 0.5f, p.y + h * 0.5f};
    // Callers pass the creative number plus the tile's place in the row, so neighbouring tiles
    // differ. For creative 4, three tiles get the marks 1, 2 and 0.
    switch (mark % 3) {
        case 0:  // one big circle
            dl->AddCircleFilled(c, w * 0.3f, Rgb(196, 40, 44));
            dl->AddCircle(c, w * 0.18f, Rgb(250, 244, 226), 0, std::max(1.f, w * 0.05f));
            break;
        case 1:  // three sticks
            for (int k = -1; k <= 1; ++k)
                dl->AddRectFilled({c.x + k * w * 0.22f - w * 0.06f, c.y - h * 0.3f},
                                  {c.x + k * w * 0.22f + w * 0.06f, c.y + h * 0.3f},
                                  Rgb(22, 130, 80), w * 0.05f);
            break;
        default:  // four dots
            // k % 2 picks the column and k / 2 the row. Dots 0 and 3 are red and 1 and 2 blue, so
            // each diagonal has one colour.
            for (int k = 0; k < 4; ++k)
                dl->AddCircleFilled(
                    {c.x + (k % 2 ? 1 : -1) * w * 0.2f, c.y + (k / 2 ? 1 : -1) * h * 0.2f},
                    w * 0.12f, k % 3 ? Rgb(30, 80, 160) : Rgb(196, 40, 44));
            break;
    }
}

// Anchored at its top right corner, so a longer translation grows to the left and stays on screen
// at the right. The box is the text plus 0.3 of the size on both sides: 40 pixels of text at size
// 20 make it 52 wide.
void Badge(ImDrawList* dl, ImFont* font, float size, ImVec2 topRight, const char* text) {
    const ImVec2 t = font->CalcTextSizeA(size, 1e6f, 0, text);
    const ImVec2 a{topRight.x - t.x - size * 0.6f, topRight.y};
    dl->AddRectFilled(a, {topRight.x, topRight.y + t.y + size * 0.2f}, Rgb(246, 196, 60),
                      size * 0.3f);
    dl->AddText(font, size, {a.x + size * 0.3f, a.y + size * 0.1f}, Rgb(60, 40, 0), text);
}

void CentredText(ImDrawList* dl, ImFont* font, float size, float cx, float y, float wrap,
                 ImU32 colour, const char* text) {
    // Line by line, so that each wrapped line is centred on its own.
    const char* s = text;
    const char* end = text + std::char_traits<char>::length(text);
    while (s < end) {
        // ImGui wants the scale relative to the font's own size here, not the size in pixels.
        const char* lineEnd = font->CalcWordWrapPositionA(size / font->FontSize, s, end, wrap);
        // When not even one character fits the width, the wrap position can be the start itself.
        // Stepping on by one keeps the loop from running forever.
        if (lineEnd == s) lineEnd = s + 1;
        const ImVec2 t = font->CalcTextSizeA(size, 1e6f, 0, s, lineEnd);
        dl->AddText(font, size, {cx - t.x * 0.5f, y}, colour, s, lineEnd);
        y += t.y * 1.15f;
        // The blanks at the break are skipped, otherwise they would count in the next line's width
        // and push it off centre.
        s = lineEnd;
        while (s < end && *s == ' ') ++s;
    }
}

}  // namespace

// The remainder of a negative number is not positive in C++, hence the second step: -1 gives -1,
// then 3, and 6 gives 2.
HouseCreative HouseCreativeAt(int index, const Localizer& language) {
    constexpr int n = kCreativeCount;
    return Creative(((index % n) + n) % n, language);
}

// ------------------------------------------------------------------ banner

class HouseBanner : public BannerView {
  public:
    // The service keeps a plain pointer to each banner for drawing, so it has to outlive the
    // banners it made.
    HouseBanner(HouseAdService* service, int creative) : service_(service), creative(creative) {
        service_->banners_.push_back(this);
    }
    // A pending load step captures this banner and the service's list points to it. Both ties are
    // cut here, or the step or the next OnGui would use a dead object.
    ~HouseBanner() override {
        if (auto* s = service_->Steps()) s->Cancel(this);
        std::erase(service_->banners_, this);
    }
    // The answer comes from a scheduled step, and the mode is read when that step runs, so a
    // change of mode during the wait counts. Without an engine no event is raised at all.
    void LoadAd(const AdRequest&) override {
        auto* steps = service_->Steps();
        if (!steps) return;
        steps->After(this, service_->loadSeconds, [this] {
            switch (service_->mode) {
                case AdsMode::House:
                    // Set before the events, so that a listener already finds the banner loaded.
                    // OnGui draws only banners with this flag.
                    loaded = true;
                    if (events.onLoaded) events.onLoaded();
                    if (events.onImpression) events.onImpression();
                    break;
                case AdsMode::None:
                    if (events.onLoadFailed) events.onLoadFailed("No fill.");
                    break;
                case AdsMode::Fail:
                    if (events.onLoadFailed)
                        events.onLoadFailed("Internal error (house ads set to fail).");
                    break;
            }
        });
    }

  private:
    HouseAdService* service_;

  public:
    int creative = 0;
    bool loaded = false;
};

// ------------------------------------------------------------ interstitial

class HouseInterstitial : public InterstitialAd {
  public:
    HouseInterstitial(HouseAdService* service, int creative)
        : creative(creative), service_(service) {}
    // Besides cancelling the timed close, this gives up the screen if the advertisement dies while
    // showing. Otherwise the service would draw through a dangling pointer.
    ~HouseInterstitial() override {
        if (auto* s = service_->Steps()) s->Cancel(this);
        if (service_->showing_ == this) service_->showing_ = nullptr;
    }
    // An advertisement can be shown once, and only one can be on screen per service.
    bool CanShowAd() const override { return !used_ && !service_->showing_; }
    void Show() override {
        if (!CanShowAd()) {
            if (events.onFailedToShow)
                events.onFailedToShow(used_ ? "The ad has already been shown."
                                            : "Another ad is showing.");
            return;
        }
        // Both marks are set before any event is raised, so a handler that asks CanShowAd or calls
        // Show again is refused.
        used_ = true;
        service_->showing_ = this;
        shownAt = service_->Now();
        // Closes by itself after the set time, through the same Close that a tap uses.
        if (auto* s = service_->Steps())
            s->After(this, service_->closeAfterSeconds, [this] { Close(); });
        if (events.onOpening) events.onOpening();
        if (events.onImpression) events.onImpression();
        // A house ad earns nothing, but says so like a paid one would.
        if (events.onPaid) events.onPaid(AdValue{"XXX", 0});
    }
    // The close handler may destroy this advertisement (the next load
    // discards it), so nothing of `this` is touched after calling it.
    void Close() {
        // The timer, a tap and CloseFullScreenAd all end here. Whichever comes first wins, and a
        // later call does nothing, so onClosed is raised once.
        if (service_->showing_ != this) return;
        // Cleared before the handler runs, so the handler may show another advertisement at once.
        service_->showing_ = nullptr;
        if (auto* s = service_->Steps()) s->Cancel(this);
        // Called through a local copy, because destroying this advertisement also destroys its
        // events, and the function must survive its own call.
        auto closed = events.onClosed;
        if (closed) closed();
    }
    void Click() {
        auto click = events.onClick;
        if (click) click();
    }

    int creative = 0;
    // Engine time at which it was shown; the countdown in the footer is reckoned from it.
    double shownAt = 0;

  private:
    HouseAdService* service_;
    bool used_ = false;
};

// ----------------------------------------------------------------- service

HouseAdService::HouseAdService(engine::Engine* engine, const Localizer& language, AdsMode m,
                               double seconds)
    : mode(m), loadSeconds(seconds), engine_(engine), language_(language) {}

// Null without an engine, which callers have to check. Loads then get no answer, and a shown
// advertisement does not close by itself.
engine::Scheduler* HouseAdService::Steps() const {
    return engine_ ? &engine_->scheduler : nullptr;
}

double HouseAdService::Now() const {
    return engine_ ? engine_->Time() : 0.0;
}

// The steps for Initialize and for interstitial loads are owned by the service, and a load step
// captures it, so they must not run after it.
HouseAdService::~HouseAdService() {
    if (auto* s = Steps()) s->Cancel(this);
}

void HouseAdService::SetRequestConfiguration(const RequestConfiguration&) {}

void HouseAdService::Initialize(std::function<void()> done) {
    // Reported through the scheduler and not from inside this call, so the caller can finish its
    // own set-up first.
    if (auto* s = Steps(); s && done) s->NextFrame(this, std::move(done));
}

std::unique_ptr<BannerView> HouseAdService::CreateBanner(const std::string&, BannerSize,
                                                         AdPosition) {
    // Banners and interstitials draw from one counter, so successive advertisements rotate through
    // the promotions. The unit id, size and position are ignored; the place on screen comes from
    // bannerBand.
    return std::make_unique<HouseBanner>(this, creatives_++);
}

void HouseAdService::LoadInterstitial(const std::string&, const AdRequest&,
                                      InterstitialLoaded done) {
    auto* steps = Steps();
    if (!steps || !done) return;
    // Taken when the load is requested, so a load that ends without an advertisement also moves
    // the rotation on.
    const int creative = creatives_++;
    // Owned by the service, as there is no advertisement yet that could own the step.
    steps->After(this, loadSeconds, [this, creative, done = std::move(done)] {
        switch (mode) {
            case AdsMode::House:
                done(std::make_unique<HouseInterstitial>(this, creative), std::nullopt);
                break;
            case AdsMode::None:
                done(nullptr, std::nullopt);
                break;
            case AdsMode::Fail:
                done(nullptr, std::string("Internal error (house ads set to fail)."));
                break;
        }
    });
}

bool HouseAdService::CloseFullScreenAd() {
    if (!showing_) return false;
    // The close handler may destroy the advertisement, so it is not touched after this call.
    showing_->Close();
    return true;
}

void HouseAdService::OnGui() {
    for (const HouseBanner* b : banners_)
        if (b->loaded) DrawBanner(*b);
    if (showing_) DrawInterstitial(*showing_);
}

void HouseAdService::DrawBanner(const HouseBanner& banner) {
    float top = 0, height = 0;
    // The owner of the layout tells where the band is. Without this hook the height stays 0 and
    // nothing is drawn, as with a band under 8 pixels.
    if (bannerBand) bannerBand(&top, &height);
    if (height < 8) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The background list lies behind all ImGui windows, so the banner never covers the game's own
    // dialogs.
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    ImFont* font = ImGui::GetFont();
    const ImVec2 a{0, top}, b{display.x, top + height};
    // The corners go clockwise from the top left, which makes the band dark at the left and bright
    // at the right.
    dl->AddRectFilledMultiColor(a, b, Rgb(10, 78, 74), Rgb(30, 140, 110), Rgb(30, 140, 110),
                                Rgb(10, 78, 74));
    dl->AddLine({a.x, b.y - 1}, {b.x, b.y - 1}, Rgb(246, 196, 60), 2.f);
    const float tileW = height * 0.5f;
    for (int k = 0; k < 2; ++k)
        DrawTile(dl,
                 {height * 0.2f + k * tileW * 0.7f, top + height * 0.5f - tileW * 0.65f - k * 3.f},
                 tileW, banner.creative + k);
    const HouseCreative c = HouseCreativeAt(banner.creative, language_);
    const float headline = std::min(height * 0.36f, font->FontSize * 1.1f);
    const float small = headline * 0.62f;
    // Clears both tiles: at height 60 they are 30 wide, the second ends at 12 + 21 + 30 = 63, and
    // the text starts at 69.
    const float x = height * 0.2f + tileW * 1.9f;
    dl->AddText(font, headline, {x, top + height * 0.16f}, Rgb(255, 255, 255), c.headline.c_str());
    dl->AddText(font, small, {x, top + height * 0.16f + headline * 1.15f}, Rgb(210, 240, 228),
                language_.Localize("Pellumo - free puzzle fun").c_str());
    Badge(dl, font, small, {display.x - height * 0.12f, top + height * 0.1f},
          language_.Localize("AD").c_str());
}

void HouseAdService::DrawInterstitial(HouseInterstitial& ad) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(display);
    // Asked for in each pass, so that no other window stays in front and takes the tap.
    ImGui::SetNextWindowFocus();
    // Two style variables and one colour are pushed, and both ways out of this function must pop
    // exactly these.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(8, 24, 40, 245));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##house-interstitial", nullptr, flags)) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        ImFont* font = ImGui::GetFont();
        const float W = display.x, H = display.y;
        const float cardW = W * 0.84f, cardH = H * 0.62f;
        // Slightly above the middle, to leave room for the footer. On a display 1000 high the card
        // is 620 high and starts at 171, leaving 209 below it.
        const ImVec2 a{(W - cardW) * 0.5f, (H - cardH) * 0.45f};
        const ImVec2 b{a.x + cardW, a.y + cardH};
        dl->AddRectFilled({a.x + 8, a.y + 10}, {b.x + 8, b.y + 10}, Rgb(0, 0, 0, 110), 24.f);
        dl->AddRectFilled(a, b, Rgb(253, 248, 236), 24.f);
        dl->AddRectFilled(a, {b.x, a.y + cardH * 0.38f}, Rgb(16, 104, 92), 24.f,
                          ImDrawFlags_RoundCornersTop);
        const float tileW = cardW * 0.16f;
        // The middle tile is centred on the card, as -0.5 * 1.15 + 0.075 is -0.5 tile widths, and
        // it is raised a little above its neighbours.
        for (int k = 0; k < 3; ++k)
            DrawTile(dl,
                     {a.x + cardW * 0.5f + (k - 1.5f) * tileW * 1.15f + tileW * 0.075f,
                      a.y + cardH * 0.38f * 0.5f - tileW * 0.65f + (k == 1 ? -tileW * 0.12f : 0)},
                     tileW, ad.creative + k);
        const HouseCreative c = HouseCreativeAt(ad.creative, language_);
        const float big = font->FontSize * 1.35f;
        float y = a.y + cardH * 0.44f;
        CentredText(dl, font, big, W * 0.5f, y, cardW * 0.86f, Rgb(16, 70, 62), c.headline.c_str());
        // Room for a headline of two lines, which take 2 * 1.15 = 2.3 times its size.
        y += big * 2.6f;
        CentredText(dl, font, font->FontSize, W * 0.5f, y, cardW * 0.8f, Rgb(70, 70, 70),
                    c.body.c_str());
        // The call to action: a pill that, like everything here, just closes.
        const float pillW = cardW * 0.5f, pillH = font->FontSize * 2.f;
        const ImVec2 p{W * 0.5f - pillW * 0.5f, b.y - pillH - cardH * 0.07f};
        dl->AddRectFilled(p, {p.x + pillW, p.y + pillH}, Rgb(214, 64, 52), pillH * 0.5f);
        CentredText(dl, font, font->FontSize, W * 0.5f, p.y + pillH * 0.5f - font->FontSize * 0.55f,
                    pillW, Rgb(255, 255, 255), language_.Localize("Play now").c_str());
        Badge(dl, font, font->FontSize * 0.7f, {b.x - 14, a.y + 14},
              language_.Localize("HOUSE AD").c_str());
        // Rounded up, so the count reaches 0 only when the time is over: with 5 s to wait and 2.3
        // s gone, 2.7 shows as 3. The lower bound covers a frame drawn late, before the timed
        // close has run.
        const int left =
            std::max(0, static_cast<int>(std::ceil(closeAfterSeconds - (Now() - ad.shownAt))));
        const std::string footer = Format(language_.Localize("Tap anywhere to close (%d s)"), left);
        CentredText(dl, font, font->FontSize * 0.8f, W * 0.5f, b.y + H * 0.04f, W,
                    Rgb(200, 214, 226), footer.c_str());
        // Read before End, because the hover test refers to the current window. That window fills
        // the display, so a tap anywhere counts.
        const bool clicked = ImGui::IsWindowHovered() && ImGui::IsMouseClicked(0);
        // The window and the styles are finished before the tap is handled, since its handlers may
        // destroy the advertisement or run other code of the game.
        ImGui::End();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar(2);
        // The countdown changes without any input, so further frames are requested while it is on
        // screen.
        if (engine_) engine_->KeepAnimating();
        if (clicked) {
            // The daily deal's promotion takes the player where it promises.
            if (ad.creative % kCreativeCount == 0 && openDailyDeal) openDailyDeal();
            ad.Click();
            // The click handler could have closed it already.
            if (showing_ == &ad) ad.Close();
        }
        // This branch has already ended the window and popped its styles; falling through would do
        // both twice.
        return;
    }
    // ImGui requires End even when Begin returns false, and the pushed styles have to go as well.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
}

}  // namespace pellumo::services
