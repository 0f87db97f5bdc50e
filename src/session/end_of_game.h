// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/ccqizi.h"
#include "engine/math.h"
#include "engine/node.h"

namespace pellumo {
class MyDeze;
}

// The parts of the end-of-game display that need no scene objects.
namespace pellumo::session {

// Draws for a fill tile's flight: one of 2 x XNUM + 2 x YNUM - 3 places
// around the board (45 on the 12 x 12 board).
int FlyOffDrawCount(int xnum, int ynum);

// Where a fill tile flies for the draw `r` (1 to FlyOffDrawCount), in board
// coordinates (x the column, y the row): row -5 above the board, column 20
// right of it, row 20 below it, column -5 left of it.
engine::Vec2 FlyOffTarget(int r, int xnum, int ynum);

// What the display shows now, for the driver and the tests: "none",
// "character" (strokes 0 to 3), "fill" (stroke 4), "red" (stroke 5),
// "flying" (stroke 6) or "certificate".
std::string DisplayPhase(bool displaying, bool certificateShown, int stroke);

// The end-of-game display of a won game: the character 中 written stroke by
// stroke in tiles of its own (never the board's: they take no part in play)
// over the emptied board, a field of fill tiles, the character turning red,
// the field flying off, then the certificate. It keeps its own tiles, steps
// and texts; the game controller starts it and hears when it is over.
class EndOfGameDisplay {
  public:
    explicit EndOfGameDisplay(MyDeze& game) : game_(game) {}

    // Starts the display on the board of a won game; the game-over screen
    // follows the flight.
    void DisplayZhongziFixed12x12();
    // The character of the last display off the board: at the next frame
    // (`dt` 0) or `dt` seconds from now.
    void RemoveArrayZhongzi(float dt);
    void ShowCertification(bool bShow);
    // A screen of a new size: every display tile on its cell at the new tile
    // size, and a shown certificate drawn again for it (its date stays).
    void FitScreen();
    // The timed moves of the display's tiles, once a frame.
    void UpdateZhongziTiles(float dt);

    // What it shows, for the driver and the tests.
    int Stroke() const { return iCurrBiHuaIndex; }
    int Entry() const { return iCurrCiBiPositionIndex; }
    using Tiles = std::vector<std::unique_ptr<CCQizi>>;
    const Tiles& CharacterTiles() const { return arrayQiziZhongzi; }
    const Tiles& FillTiles() const { return arrayQiziFa; }
    const engine::Node* CharacterGroup() const { return boardZhongzi; }
    const engine::Node* FillGroup() const { return boardFa; }
    bool CertificateShown() const { return boardScore && boardScore->shown; }
    struct Certificate {
        const engine::Node *title, *userName, *bestScore, *lastScore, *completion, *time, *app;
    };
    // The certificate's lines, once it has been shown.
    Certificate Lines() const {
        return {text_iCert1Title,     text_iCert2UserName,   text_iCert3BestScore,
                text_iCert4LastScore, text_iCert5Completion, text_iCert6Time,
                text_iCert7App};
    }

  private:
    void DisplayZhongziCallBackFixed12x12(float dt);
    bool IsSamePosQiziInArrayQiziZhongzi(int iPos) const;
    void RangZidanFeiFixed12x12(Tiles& array);
    void ShowGameOverCallBack(float dt);
    // Runs `fn` dt after the due time of the last display step.
    void AfterFromDue(double dt, std::function<void()> fn);

    MyDeze& game_;
    Tiles arrayQiziZhongzi;
    Tiles arrayQiziFa;  // made once, reused by every display
    int iCurrBiHuaIndex = 0;
    int iCurrCiBiPositionIndex = -1;
    float fZhongziStepInterval = 0.2f;  // the wait before the next display step
    // When the pending display step is meant to run: each wait counts from
    // there, not from the frame that ran the step, so frames never add up.
    double tZhongziStepDue = 0;
    engine::Node* boardZhongzi = nullptr;
    engine::Node* boardFa = nullptr;
    engine::Node* boardScore = nullptr;
    engine::Node* text_iCert1Title = nullptr;
    engine::Node* text_iCert2UserName = nullptr;
    engine::Node* text_iCert3BestScore = nullptr;
    engine::Node* text_iCert4LastScore = nullptr;
    engine::Node* text_iCert5Completion = nullptr;
    engine::Node* text_iCert6Time = nullptr;
    engine::Node* text_iCert7App = nullptr;
};

}  // namespace pellumo::session
