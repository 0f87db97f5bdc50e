// SPDX-License-Identifier: Apache-2.0
#include "board/qipan.h"

#include <algorithm>
#include <cmath>

#include "board/app.h"
#include "common/deal_text.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/text.h"

namespace pellumo {
// ---------------------------------------------------------------- circle

DrawCircle::DrawCircle(engine::Vec3 center, float r, std::shared_ptr<int> liveCount)
    : radius(r), center_(center), liveCount_(std::move(liveCount)) {
    // Builds the tile board, deals it, lays it out on the screen and finds the tile under a
    // pointer; a short-lived circle marks a tile. Awake sets the counts, root node and index
    // tables that the other steps use, and SetQiziScale sets the scale that placing and hit tests
    // share. A deal is two tables, each the inverse of the other, which ResetQiziPosition turns
    // into cells. Array indices and table positions start at 0, cells at 1.
    if (liveCount_) ++*liveCount_;
}

DrawCircle::~DrawCircle() {
    // The count is shared with the board, which keeps the full frame rate while it is above zero.
    if (liveCount_) --*liveCount_;
    if (line && engine()) E().world.RemoveChild(line);
}

// Angles start at the right and run counterclockwise, a full turn over `segments` steps.
engine::Vec2 DrawCircle::Point(int k) const {
    const double a = k * 2.0 * 3.14159265358979 / segments;
    return {static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))};
}

void DrawCircle::Start() {
    line = E().world.AddChild(engine::NodeKind::Polyline);
    line->name = "circle";
    line->localPosition = center_;
    line->layer = 10;
    line->tint = {1.f, 0.85f, 0.1f, 1.f};
    line->lineWidth = radius * 0.09f;
    line->points.resize(segments + 1);
    for (int k = 0; k < segments; ++k) line->points[k] = Point(k);
    // The extra last point repeats the first, which closes the ring.
    line->points[segments] = line->points[0];
}

void DrawCircle::Update(float) {
    if (currentSegment <= segments && line) {
        // The index runs up to and including `segments`; the remainder sends that last one back to
        // point 0, keeping the ring closed.
        line->points[currentSegment] = Point(currentSegment % segments);
        ++currentSegment;
    }
}

// ---------------------------------------------------------------- board

Qipan::Qipan() {
    keepAcrossScenes = true;
}

// TNUM has to be known before the two tables are sized, and boardMain has to exist before any tile
// is created under it.
void Qipan::Awake() {
    SetDeviceScreenScaler();
    XNUM = App::XNUM0;
    YNUM = App::YNUM0;
    TNUM = XNUM * YNUM;
    boardMain = E().world.AddChild();
    boardMain->name = "boardMain";
    boardMain->localPosition = {0, 0, QIZI_HEIGHT};
    log().Info(engine::Cat("000 start XNUM=", XNUM, ",YNUM=", YNUM, ",NTopRows=", NTopRows));
    std::string model = E().system ? E().system->DeviceModel() : "";
    biPad = model.find("iPad") != std::string::npos ? 1 : 0;
    SetQiziCXCY();
    iRandomToNatural.assign(TNUM, 0);
    iNaturalToRandom.assign(TNUM, 0);
}

Qipan::~Qipan() {
    // The engine may already be gone at shutdown, and then there is no world to remove the node
    // from.
    if (engine() && boardMain) E().world.RemoveChild(boardMain);
}

void Qipan::Update(float dt) {
    // Cues come before the tile updates, so a state changed since the last frame is drawn in this
    // one.
    UpdateCues();
    bool moving = false, pulsing = false;
    // Every tile is updated, even once one is known to be moving. A single moving tile or live
    // circle outweighs any number of pulsing ones.
    for (auto& q : arrayQizi)
        if (q->Update(dt)) (q->OnlyPulsing() ? pulsing : moving) = true;
    if (moving || LiveCircles() > 0)
        E().KeepAnimating();
    else if (pulsing)
        E().KeepAnimatingSlowly();
}

void Qipan::ZhunbeiKongPai() {
    ZhunbeiKongPaiForMahjong();
}

// Creates the tiles in natural order, 4 colours by 9 orders by 4 copies, 144 in all. Tile n first
// lands on cell n; a deal moves it later through ResetQiziPosition.
void Qipan::ZhunbeiKongPaiForMahjong() {
    int n = 0;
    for (int iColor = 1; iColor <= 4; ++iColor)
        for (int iOrder = 1; iOrder <= 9; ++iOrder)
            for (int iSub = 1; iSub <= 4; ++iSub) {
                // Stops at the cell count, so no tile gets an index beyond the deal tables.
                if (++n > TNUM) return;
                CCQizi* q = CreateQiziForMajong(n, GetQiziPng(iColor, iOrder, iSub));
                q->iOrder = iOrder;
                q->iPosition = n;
                q->iColor = iColor;
                q->fScale = fScaleQizi;
                q->iSub = iSub;
                // Starting from an empty array this equals board::NaturalIndex: colour 2, order 1,
                // copy 1 is the 37th tile and gets 36. ResetQiziPosition uses it to index the deal
                // table.
                q->iArrayIndex = static_cast<int>(arrayQizi.size()) - 1;
                q->bMatched = false;
                q->bActive = true;
            }
}

// The array owns the tile and the returned pointer only borrows it. The pointer stays good as the
// array grows, because each tile is allocated on its own.
CCQizi* Qipan::CreateQiziForMajong(int iPos, const std::string& fname) {
    auto q = std::make_unique<CCQizi>();
    engine::Node* tile = boardMain->AddChild();
    tile->name = "qizi";
    q->gameObjectQizi = tile;
    q->qiziBaseSprite = tile->AddChild(engine::NodeKind::Sprite);
    q->qiziFaceSprite = tile->AddChild(engine::NodeKind::Sprite);
    q->qiziFaceSprite->sprite = E().sheet.Find(fname);
    q->setPosition(GetPositionFromiPos(iPos));
    q->SetScale(fScaleQizi);
    ChangeOneQiziBackground(q.get(), GetCurrentBackgroundIndex());
    ChangeOneQiziTextColor(q.get(), GetCurrentTextColorIndex());
    q->iPosition = iPos;
    arrayQizi.push_back(std::move(q));
    return arrayQizi.back().get();
}

void Qipan::XiPai_Sort() {
    for (int i = 0; i < TNUM; ++i) iRandomToNatural[i] = iNaturalToRandom[i] = i;
}

// Shuffles by swapping slot i with one at or after it. Later steps leave slot i alone, so its
// inverse entry can be written at once.
void Qipan::XiPai() {
    XiPai_Sort();
    for (int i = 0; i < TNUM; ++i) {
        // The upper bound keeps i + a inside the table: at i = 140, a is at most 3 and the slot at
        // most 143.
        int a = E().random.Range(0, TNUM - i - 1);
        std::swap(iRandomToNatural[i], iRandomToNatural[i + a]);
        iNaturalToRandom[iRandomToNatural[i]] = i;
    }
}

// Everything is checked before the first write, so text that is refused leaves the current deal as
// it was.
bool Qipan::XiPai_FromStringGame(const std::string& text) {
    auto layout = common::ParseDealText(text);
    if (!layout || TNUM != common::kDealTiles) return false;
    for (int i = 0; i < TNUM; ++i) {
        iRandomToNatural[i] = (*layout)[i];
        iNaturalToRandom[(*layout)[i]] = i;
    }
    return true;
}

// Column 0 is the natural index at position k, column 1 the position of natural index k. Neither
// is derived from the other, so the caller's table must hold true inverses.
void Qipan::SetDemoLayoutForLurio(const int (&table)[144][2]) {
    if (XNUM != 12) return;
    for (int k = 0; k < TNUM; ++k) {
        iRandomToNatural[k] = table[k][0];
        iNaturalToRandom[k] = table[k][1];
    }
}

// Writes one pair and leaves the entries it displaces. After a sorted deal, setting position 0 to
// index 5 leaves position 5 also at 5 until the caller sets that one too, so a caller must finish
// a whole permutation.
void Qipan::SetNaturalIndexFromRandomPosition(int iIndexPos, int index) {
    if (iIndexPos < 0 || iIndexPos >= TNUM || index < 0 || index >= TNUM) return;
    iRandomToNatural[iIndexPos] = index;
    iNaturalToRandom[index] = iIndexPos;
}

// Gives -1 for an index off the board; otherwise the result is a position from 0, one less than
// the cell number.
int Qipan::GetRandomPositionIndexFromNatualIndex(int i) const {
    return i >= 0 && i < TNUM ? iNaturalToRandom[i] : -1;
}

int Qipan::GetNaturalIndexFromRandomPosition(int i) const {
    return i >= 0 && i < TNUM ? iRandomToNatural[i] : -1;
}

void Qipan::ResetQiziPosition() {
    for (auto& q : arrayQizi) {
        // Table positions start at 0 and cells at 1, so position 0 becomes cell 1. This also gives
        // removed tiles a cell again.
        q->iPosition = iNaturalToRandom[q->iArrayIndex] + 1;
        q->setPosition(GetPositionFromiPos(q->iPosition));
    }
}

// Inactive tiles are passed over, so an emptied cell gives null just as a number off the board
// does.
CCQizi* Qipan::GetQiziFromPos(int iPos) const {
    if (iPos <= 0 || iPos > TNUM) return nullptr;
    for (const auto& q : arrayQizi)
        if (q->bActive && q->iPosition == iPos) return q.get();
    return nullptr;
}

// The tile stays in the array, so indices and borrowed pointers hold. Bringing it back takes both
// ResetAllQiziActive, for its state, and ResetQiziPosition, for its cell.
void Qipan::RemoveQizi(CCQizi* qizi) {
    if (!qizi) return;
    qizi->bSelected = false;
    qizi->bActive = false;
    qizi->Show(false);
    qizi->iPosition = -1;
}

void Qipan::ResetAllQiziActive() {
    for (auto& q : arrayQizi) {
        q->Show(true);
        q->bActive = true;
        q->iCXMove = q->iCYMove = 0;
        q->iXMove = q->iYMove = 0;
        q->bSelected = q->bHinted = q->bMatched = false;
        q->SetToSelectedColor(false);
    }
    // No tile has the array index -1, so no tile is drawn as current.
    currentTile = -1;
}

// The tint is reset on every tile, since a hint also tints tiles whose bHinted is not set. A
// selected tile keeps bSelected but loses its tint.
void Qipan::ResetAllQiziHinted() {
    for (auto& q : arrayQizi) {
        q->bHinted = false;
        q->SetToSelectedColor(false);
    }
}

void Qipan::SetAllQiziToBackDirectly() {
    for (auto& q : arrayQizi) q->SetToBackDirectly();
}

CCQizi* Qipan::GetOneSelectedQizi() const {
    for (const auto& q : arrayQizi)
        if (q->bActive && q->bSelected) return q.get();
    return nullptr;
}

void Qipan::OnClickChangeBackgroundColor() {
    int i = GetCurrentBackgroundIndex() + 1;
    // Steps past the last background back to the first; the choice is stored before the tiles are
    // redrawn.
    if (i >= iBackgroundTotalNum) i = 0;
    Settings().SetSwitchValue(_iSwitchBackgroundIndex, i);
    ChangeAllQiziBackground(i);
}

void Qipan::OnClickChangeTextColor() {
    int i = GetCurrentTextColorIndex() + 1;
    if (i >= iTextColorTotalNum) i = 0;
    Settings().SetSwitchValue(_iSwitchTextColorIndex, i);
    ChangeAllQiziTextColor(i);
}

void Qipan::ChangeAllQiziBackground(int i) {
    for (auto& q : arrayQizi) ChangeOneQiziBackground(q.get(), i);
}

void Qipan::ChangeOneQiziBackground(CCQizi* qizi, int i) {
    if (!qizi || !qizi->qiziBaseSprite) return;
    // The double remainder brings any index into range, negative ones too: -1 picks the last
    // background.
    qizi->qiziBaseSprite->sprite =
        iBackgroundStartIndex +
        ((i % iBackgroundTotalNum) + iBackgroundTotalNum) % iBackgroundTotalNum;
}

void Qipan::ChangeAllQiziTextColor(int i) {
    for (auto& q : arrayQizi) ChangeOneQiziTextColor(q.get(), i);
}

void Qipan::ChangeOneQiziTextColor(CCQizi* qizi, int i) {
    if (qizi && qizi->qiziFaceSprite) qizi->qiziFaceSprite->tint = board::FaceColor(i);
}

int Qipan::GetCurrentBackgroundIndex() const {
    return Settings().GetSwitchValue(_iSwitchBackgroundIndex, iBackgroundDefaultIndex);
}

int Qipan::GetCurrentTextColorIndex() const {
    return Settings().GetSwitchValue(_iSwitchTextColorIndex, iTextColorDefaultIndex);
}

// ---------------------------------------------------------------- cues

const char* TileCueName(TileCue cue) {
    switch (cue) {
        case TileCue::Current:
            return "cue-current";
        case TileCue::Selected:
            return "cue-selected";
        case TileCue::Hinted:
            return "cue-hinted";
        case TileCue::None:
            break;
    }
    return "";
}

// The order of the tests is the priority: a tile that is both current and selected shows only the
// current mark. Hidden or removed tiles show none.
TileCue Qipan::CueFor(const CCQizi& q) const {
    if (!q.bActive || !q.IsShown()) return TileCue::None;
    if (q.iArrayIndex == currentTile) return TileCue::Current;
    if (q.bSelected) return TileCue::Selected;
    if (q.ShowsHintMark()) return TileCue::Hinted;
    return TileCue::None;
}

void Qipan::UpdateCues() {
    for (auto& q : arrayQizi) {
        const TileCue want = CueFor(*q);
        const char* name = TileCueName(want);
        // The mark's name records which cue it draws, so an unchanged tile is skipped and nodes
        // are rebuilt only on a change. A tile that has a mark but wants none goes on to DrawCue,
        // which removes it.
        if (q->cueMark ? q->cueMark->name == name : want == TileCue::None) continue;
        DrawCue(*q, want);
    }
}

void Qipan::DrawCue(CCQizi& q, TileCue cue) {
    if (!q.gameObjectQizi) return;
    // The old mark goes first, so a tile never carries two.
    if (q.cueMark) q.gameObjectQizi->RemoveChild(q.cueMark);
    q.cueMark = nullptr;
    if (cue == TileCue::None) return;
    engine::Node* mark = q.gameObjectQizi->AddChild(engine::NodeKind::Polyline);
    mark->name = TileCueName(cue);
    mark->layer = 2;  // over the face
    // Near-black with a touch of blue: dark on the ivory tile, the pink
    // tint and the felt alike, and unlike the yellow circle.
    mark->tint = {0.06f, 0.08f, 0.28f, 1.f};
    // Sizes are unscaled because the mark is a child of the tile's node and takes the tile's
    // scale, pulse included.
    const float hx = qizi_cx * 0.5f, hy = qizi_cy * 0.5f;
    switch (cue) {
        case TileCue::Current:
            mark->lineWidth = qizi_cx * 0.11f;
            // Five points draw a closed frame just inside the tile's edge.
            mark->points = {{-hx * 0.9f, -hy * 0.92f},
                            {hx * 0.9f, -hy * 0.92f},
                            {hx * 0.9f, hy * 0.92f},
                            {-hx * 0.9f, hy * 0.92f},
                            {-hx * 0.9f, -hy * 0.92f}};
            break;
        case TileCue::Selected:
            mark->lineWidth = qizi_cx * 0.12f;
            // A single bar near the bottom edge.
            mark->points = {{-hx * 0.7f, -hy * 0.8f}, {hx * 0.7f, -hy * 0.8f}};
            break;
        case TileCue::Hinted: {
            // A small diamond in the upper right corner; its right tip is at 0.58 + 0.34 = 0.92 of
            // the half width, still on the tile.
            const float cx = hx * 0.58f, cy = hy * 0.66f, r = hx * 0.34f;
            mark->lineWidth = qizi_cx * 0.1f;
            mark->points = {{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}, {cx, cy - r}};
            break;
        }
        case TileCue::None:
            break;
    }
    q.cueMark = mark;
}

// ---------------------------------------------------------------- layout

void Qipan::SetDeviceScreenScaler() {
    // Scale 1 is 160 dpi, so a 320 dpi display gives 2.
    iPhoneScale = E().camera.dpi / 160.f;
}

void Qipan::SetQiziCXCY() {
    // The tile template is one base sprite; its drawn box is the tile size.
    engine::Vec2 size = E().sheet.WorldSize(iBackgroundStartIndex);
    // If the sheet gives no usable size the earlier one stays, which keeps zero out of the
    // divisions in SetQiziScale.
    if (size.x > 0 && size.y > 0) {
        qizi_cx = size.x;
        qizi_cy = size.y;
    }
    qizi_cz = 0.1f;
}

// The orthographic size is half the visible height, hence the factor 2.
float Qipan::GetQipanCY_Full() const {
    return 2.f * E().camera.orthographicSize;
}

float Qipan::GetQipanCX() const {
    const auto& c = E().camera;
    return GetQipanCY_Full() * c.screenWidth / static_cast<float>(c.screenHeight);
}

// Only the safe area's share of the height counts, while GetQipanCX uses the full screen width.
float Qipan::GetQipanCY() const {
    const auto& c = E().camera;
    return GetQipanCY_Full() * c.safeArea.h / static_cast<float>(c.screenHeight);
}

// The steps go by raw pixel height: 400 gives 32, 401 to 720 give 50, anything higher 90.
// TileWidthPixelsFor repeats them and must stay in step.
float Qipan::GetBannerHeightOfScreen() const {
    int h = E().camera.screenHeight;
    if (h <= 400) return 32;
    if (h > 720) return 90;
    return 50;
}

// Turns the banner's height into world units: with 10 units of height, 1000 pixels and scale 1, a
// banner of 90 takes 0.9.
float Qipan::GetBannerHeight() const {
    return GetQipanCY() * GetBannerHeightOfScreen() / (E().camera.screenHeight / iPhoneScale);
}

float Qipan::GetToolBarHeight() const {
    const auto& c = E().camera;
    return (panelToolbarHeight + ANIMALBOARD * 0.5f) * c.orthographicSize * iPhoneScale /
           c.screenHeight * 1.2f;
}

// Only computes fScaleQizi; tiles that already exist keep their scale and place until they are set
// again.
void Qipan::SetQiziScale() {
    SetQiziCXCY();
    const auto& c = E().camera;
    float W = GetQipanCX(), H = GetQipanCY();
    log().Info(engine::Cat("Screen.resolution.width=", c.screenWidth,
                           ",Screen.resolution.height=", c.screenHeight, ",height=", c.screenHeight,
                           ",widht=", c.screenWidth, ",dpi=", c.dpi));
    log().Info(engine::Cat("cxQizi=", qizi_cx, ",cyQizi=", qizi_cy, ",cxWin=", W, ",cyWin=", H));
    log().Info(engine::Cat("GetToolBarHeight=", GetToolBarHeight(),
                           ",GetBannerHeight=", GetBannerHeight(),
                           ",GetBannerHeightOfScreen=", GetBannerHeightOfScreen()));
    log().Info(engine::Cat("001 XNUM=", XNUM, ",YNUM=", YNUM, ",NTopRows=", NTopRows));
    float A = H - (GetToolBarHeight() + GetBannerHeight());
    // The smaller of the two fits wins, so the board fits both across and down. The height is
    // shared with NTopRows extra rows above the board.
    fScaleQizi = std::min((W - 2 * ANIMALBOARD) / XNUM / qizi_cx,
                          (A - 2 * ANIMALBOARD) / (YNUM + NTopRows) / qizi_cy);
    log().Info(engine::Cat("fScaleQizi=", fScaleQizi));
}

// Works from the given size instead of the camera's screen size, so a window size can be tried
// before it is used. It takes the whole height as the safe area.
float Qipan::TileWidthPixelsFor(int width, int height, float dpi, float toolbarPanel) const {
    if (width <= 0 || height <= 0) return 0;
    // The lengths of GetBannerHeight, GetToolBarHeight and SetQiziScale, in
    // pixels: a world unit is height / (2 x orthographic size) of them.
    const float h = static_cast<float>(height), scale = dpi / 160.f;
    const float unit = h / GetQipanCY_Full();
    const float banner = (height <= 400 ? 32.f : height > 720 ? 90.f : 50.f) * scale;
    // GetToolBarHeight multiplies by 1.2 and the orthographic size, which is half the height; in
    // pixels that comes to 0.6.
    const float toolbar = (toolbarPanel + ANIMALBOARD * 0.5f) * scale * 0.6f;
    const float margin = ANIMALBOARD * unit;
    const float across = (static_cast<float>(width) - 2 * margin) / XNUM;
    // The last factor turns the tile height that fits into the matching width, so it can be
    // compared with `across`.
    const float down = (h - banner - toolbar - 2 * margin) / (YNUM + NTopRows) * qizi_cx / qizi_cy;
    // Bars and margins taller than the window would give a negative size, so it stops at 0.
    return std::max(0.f, std::min(across, down));
}

float Qipan::GetBoardBottomLineY() const {
    float H = GetQipanCY(), B = GetBannerHeight(), T = GetToolBarHeight();
    float ch = qizi_cy * fScaleQizi;
    // World y is 0 at mid-height, and the spare height is split evenly below and above the rows.
    // With H = 10, B = T = 1 and rows 6 high, this is 1 + 1 - 5 = -3.
    return T + (H - (B + T) - ch * (YNUM + NTopRows)) * 0.5f - H * 0.5f;
}

float Qipan::GetBoardTopLineY() const {
    return GetBoardBottomLineY() + qizi_cy * fScaleQizi * YNUM;
}

engine::Vec3 Qipan::GetPositionFromXY(float X, float Y) const {
    float cw = qizi_cx * fScaleQizi, ch = qizi_cy * fScaleQizi;
    float W = GetQipanCX();
    // The window width cancels out, leaving the columns centred on x = 0: with tiles 1 wide and 12
    // columns, X = 1 gives -5.5 and X = 12 gives 5.5.
    float x = cw * 0.5f + (X - 1) * cw + (W - cw * XNUM) * 0.5f - W * 0.5f;
    // Rows count downwards while world y grows upwards, so row 1 lies half a tile below the top
    // line. sizeMove shifts all rows alike.
    float y = sizeMove + GetBoardBottomLineY() + ch * YNUM - ch * 0.5f - (Y - 1) * ch;
    return {x, y, QIZI_HEIGHT};
}

engine::Vec3 Qipan::GetPositionFromiPos(int iPos) const {
    // A number off the board, such as the -1 of a removed tile, gives the middle of the view.
    if (iPos < 1 || iPos > TNUM) return {0, 0, QIZI_HEIGHT};
    engine::Vec3 xy = GetXYFromiPosition(iPos);
    return GetPositionFromXY(xy.x, xy.y);
}

engine::Rect Qipan::TileScreenRect(int iPos) const {
    const auto& c = E().camera;
    const float u = c.UnitsPerPixel();
    const engine::Vec2 centre = c.WorldToScreen(GetPositionFromiPos(iPos));
    // Dividing by the world units in a pixel gives the size in pixels. The place comes from the
    // cell, so a tile in motion is not followed.
    const float w = qizi_cx * fScaleQizi / u, h = qizi_cy * fScaleQizi / u;
    return {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
}

float Qipan::LiveTilesTopOnScreen() const {
    // Screen y grows downwards, so the smallest value is the topmost; with no live tile the result
    // is the screen's bottom.
    float top = static_cast<float>(E().camera.screenHeight);
    for (const auto& q : arrayQizi)
        if (q->bActive) top = std::min(top, TileScreenRect(q->iPosition).y);
    return top;
}

engine::Vec3 Qipan::GetCenterPositionForY(float iYPos) const {
    return {0, GetPositionFromXY(1, iYPos).y, QIZI_HEIGHT};
}

// Tests the place where each tile is drawn now, so a moving tile is found on its way. The box uses
// the board's scale, so a pulse does not widen it.
CCQizi* Qipan::GetQiziFromPosition(engine::Vec3 p) const {
    float cw = qizi_cx * fScaleQizi, ch = qizi_cy * fScaleQizi;
    for (const auto& q : arrayQizi) {
        if (!q->bActive || q->iPosition < 1 || q->iPosition > XNUM * YNUM) continue;
        engine::Vec3 at = q->GetPosition();
        float left = at.x - cw / 2, bottom = at.y - ch / 2;
        // The left and bottom edges belong to the tile, the right and top ones do not, so a point
        // on a shared edge hits one tile only.
        if (left <= p.x && p.x < left + cw && bottom <= p.y && p.y < bottom + ch) return q.get();
    }
    return nullptr;
}

CCQizi* Qipan::GetTouchedVisibleQizi() const {
    const auto& in = E().input;
    return GetQiziFromPosition(E().camera.ScreenToWorld(in.pointer.x, in.pointer.y, 0));
}

void Qipan::DrawCircleQiziPosition(engine::Vec3 p) {
    // The radius is 0.65 of the tile's drawn height, so the ring reaches past its top and bottom
    // edges.
    auto* marker = E().Spawn<DrawCircle>(engine::Vec3{p.x, p.y, p.z - 10},
                                         fScaleQizi * qizi_cy * 0.5f * 1.3f, liveCircles_);
    E().DestroyAfter(marker, 1.0);
}

void Qipan::DrawCircleQiziIndex(int index) {
    if (CCQizi* q = QiziAt(index)) DrawCircleQiziPosition(q->GetPosition());
}

void Qipan::DrawCircleQiziIndexWithDelay(int index, float delay) {
    // The index is captured, not the tile, so the circle is drawn where the tile is when the delay
    // ends.
    E().scheduler.After(this, delay, [this, index] { DrawCircleQiziIndex(index); });
}

// ---------------------------------------------------------------- settings

engine::Settings Qipan::Settings() const {
    // The switch getters also go through here, so without an engine they ask a default-constructed
    // Settings.
    return engine() ? E().settings() : engine::Settings();
}

}  // namespace pellumo
