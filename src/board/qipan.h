#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/board_math.h"
#include "board/ccqizi.h"
#include "engine/behaviour.h"
#include "engine/node.h"
#include "engine/preferences.h"

namespace pellumo {

// Settings keys, stored as "key" followed by the number.
enum Switch_Key {
    _iSwitchSound = 999,
    _iSwitchSoundVolumn = 1000,
    _iSwitch_iBestTimePas = 1067,
    _iSwitch_iCompletion = 1068,
    _iSwitchCoinConfirmation = 1069,
    _iSwitch_SubmitToGooglePlay = 1070,
    _iSwitch_SubmitToBrioCener = 1071,
    _iSwitchBackgroundIndex = 1072,
    _iSwitchTextColorIndex = 1073,
    _iSwitch_Google_Play_Score = 1074,
    _iSwitch_Acount_Activated = 1075,
};

// Settings kept under a name of their own.
inline constexpr char kPrefUserName[] = "username";  // the registered player's name
inline constexpr char kPrefGuestUserName[] = "guestusername";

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

// The board: the tiles, the index maps, the layout on screen, the settings
// and the sounds. One per game scene; it survives the menu scenes.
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

    // --- settings and sound --------------------------------------------------
    // Need no board: the settings are the engine's.
    static int GetSwitchValue(const engine::Preferences* prefs, int iTag, int iDefault);
    static void SetSwitchValue(engine::Preferences* prefs, int iTag, int i);
    int GetSwitchValue(int iTag, int iDefault) const;
    void SetSwitchValue(int iTag, int i);
    void PlaySound(const std::string& strName);
    static const std::vector<std::string>& SoundNames();

  private:
    engine::Node* templateTile_ = nullptr;
    std::shared_ptr<int> liveCircles_ = std::make_shared<int>(0);
};

// Plays through the board when there is one: controllers may outlive it.
inline void Sound(Qipan* board, const char* name) {
    if (board) board->PlaySound(name);
}

}  // namespace pellumo
