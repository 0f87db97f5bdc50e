// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/board_math.h"
#include "board/ccqizi.h"
#include "engine/behaviour.h"
#include "engine/node.h"
#include "engine/settings.h"

namespace pellumo {

// The circle drawn around a tile: a closed outline of `segments` pieces.
class DrawCircle : public engine::Behaviour {
  public:
    // `liveCount` counts the markers on screen; the board keeps it.
    DrawCircle(engine::Vec3 center, float radius, std::shared_ptr<int> liveCount = nullptr);
    ~DrawCircle() override;
    void Start() override;
    void Update(float dt) override;

    float radius;
    int segments = 50;
    float displayDuration = 1.5f;
    int currentSegment = 0;
    engine::Node* line = nullptr;

  private:
    engine::Vec2 Point(int k) const;
    engine::Vec3 center_;
    // Shared, as a marker may outlive the board at shutdown.
    std::shared_ptr<int> liveCount_;
};

// The shape a tile wears for its state, beside its tint and pulse: the
// current tile an outline, the selected one a bar along its edge, a hinted
// one a diamond in its corner. The node's name says which.
enum class TileCue { None, Current, Selected, Hinted };
const char* TileCueName(TileCue cue);

// The board: the tiles, the index maps and the layout on screen. One per
// game scene; it survives the menu scenes.
class Qipan : public engine::Behaviour {
  public:
    Qipan();
    ~Qipan() override;
    void Awake() override;
    void Update(float dt) override;

    // --- the board model -----------------------------------------------------
    int XNUM = 12, YNUM = 12, TNUM = 144;
    std::vector<std::unique_ptr<CCQizi>> arrayQizi;
    std::vector<int> iRandomToNatural, iNaturalToRandom;
    int biPad = 0;
    int iBackgroundDefaultIndex = 1, iBackgroundTotalNum = 3, iBackgroundStartIndex = 44;
    int iTextColorTotalNum = 8, iTextColorDefaultIndex = 0;
    engine::Node* boardMain = nullptr;

    void ZhunbeiKongPai();
    void ZhunbeiKongPaiForMahjong();
    static std::string GetQiziPng(int iColor, int iOrder, int iSub) {
        return board::GetQiziPng(iColor, iOrder, iSub);
    }
    CCQizi* CreateQiziForMajong(int iPos, const std::string& fname);
    void XiPai_Sort();
    void XiPai();
    // False, and nothing changed, when the text is not a valid layout.
    bool XiPai_FromStringGame(const std::string& text);
    // The demo deal: row k gives iRandomToNatural[k] and iNaturalToRandom[k].
    void SetDemoLayoutForLurio(const int (&table)[144][2]);
    void SetNaturalIndexFromRandomPosition(int iIndexPos, int index);
    int GetRandomPositionIndexFromNatualIndex(int i) const;
    int GetNaturalIndexFromRandomPosition(int i) const;
    void ResetQiziPosition();
    CCQizi* GetQiziFromPos(int iPos) const;
    int GetiPositionFromXY(int x, int y) const { return board::GetiPositionFromXY(x, y); }
    engine::Vec3 GetXYFromiPosition(int p) const { return board::GetXYFromiPosition(p); }
    void RemoveQizi(CCQizi* qizi);
    void ResetAllQiziActive();
    void ResetAllQiziHinted();
    void SetAllQiziToBackDirectly();
    void FanChengAnPaiCallBack() { SetAllQiziToBackDirectly(); }
    CCQizi* GetOneSelectedQizi() const;
    void OnClickChangeBackgroundColor();
    void OnClickChangeTextColor();
    void ChangeAllQiziBackground(int i);
    void ChangeOneQiziBackground(CCQizi* qizi, int i);
    void ChangeAllQiziTextColor(int i);
    void ChangeOneQiziTextColor(CCQizi* qizi, int i);
    int GetCurrentBackgroundIndex() const;
    int GetCurrentTextColorIndex() const;
    CCQizi* QiziAt(int naturalIndex) const {
        return naturalIndex >= 0 && naturalIndex < static_cast<int>(arrayQizi.size())
                   ? arrayQizi[naturalIndex].get()
                   : nullptr;
    }

    // --- the layout on screen ----------------------------------------------
    static constexpr float QIZI_HEIGHT = -50.f;
    static constexpr float fCanvaResolutionWidth = 640.f;
    static constexpr float fCanvaResolutionHeight = 1134.f;
    float iPhoneScale = 1.f;

    float qizi_cx = 1.f, qizi_cy = 1.3f, qizi_cz = 0.1f;
    float fScaleQizi = 1.f;
    int NTopRows = 0;
    float ANIMALBOARD = 2.f;
    float sizeMove = 0.f;
    float panelToolbarHeight = 150.f;  // the toolbar panel, in canvas units

    void SetDeviceScreenScaler();
    void SetQiziCXCY();
    void SetQiziScale();
    float GetQipanCY_Full() const;
    float GetQipanCX() const;
    float GetQipanCY() const;
    float GetBannerHeightOfScreen() const;
    float GetBannerHeight() const;
    float GetBannerOnlyHeight() const { return GetBannerHeight(); }
    float GetToolBarHeight() const;
    float GetBannerAndToolbarHeight() const { return GetBannerHeight() + GetToolBarHeight(); }
    float GetBoardBottomLineY() const;
    float GetBoardTopLineY() const;
    float GetIntervalCX() const { return 0; }
    float GetIntervalCY() const { return 0; }
    bool IsScreenRotated() const { return false; }
    engine::Vec3 GetPositionFromXY(float iXBoard, float iYBoard) const;
    engine::Vec3 GetPositionFromiPos(int iPos) const;
    // How wide a tile would be, in pixels, on a screen of `width` x `height`
    // at `dpi` with a toolbar panel `toolbarPanel` canvas units high: the
    // layout above worked out for a screen the camera does not have.
    float TileWidthPixelsFor(int width, int height, float dpi, float toolbarPanel) const;
    // Where the tile at a cell is on the screen, in pixels.
    engine::Rect TileScreenRect(int iPos) const;
    // The top edge of the highest live tile on the screen, in pixels; the
    // screen's bottom when no tile is live.
    float LiveTilesTopOnScreen() const;
    engine::Vec3 GetCenterPositionForY(float iYPos) const;
    CCQizi* GetQiziFromPosition(engine::Vec3 p) const;
    CCQizi* GetTouchedVisibleQizi() const;
    void DrawCircleQiziPosition(engine::Vec3 p);
    void DrawCircleQiziIndex(int index);
    void DrawCircleQiziIndexWithDelay(int index, float delay);
    int LiveCircles() const { return *liveCircles_; }  // circle markers on screen now

    // The current tile by its natural index, or none: the game sets it; the
    // board draws its cue.
    int currentTile = -1;
    TileCue CueFor(const CCQizi& q) const;
    // Every tile's cue node made to match its state now.
    void UpdateCues();

  private:
    void DrawCue(CCQizi& q, TileCue cue);
    engine::Settings Settings() const;
    engine::Node* templateTile_ = nullptr;
    std::shared_ptr<int> liveCircles_ = std::make_shared<int>(0);
};

}  // namespace pellumo
