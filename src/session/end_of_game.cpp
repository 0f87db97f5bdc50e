// SPDX-License-Identifier: Apache-2.0
// The end of a game: the character 中 drawn stroke by stroke on a field of
// green dragons, the field flying off, the certificate, the game-over screen
// and the dead-end notice.
#include "session/end_of_game.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "board/app.h"
#include "board/qipan.h"
#include "engine/engine.h"
#include "services/ad_controller.h"
#include "services/online_seams.h"
#include "session/mydeze.h"
#include "session/time_score.h"
#include "storage/high_scores.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo {

// ---------------------------------------------------------------- pure parts

namespace session {

// The number of edge points to draw from; it must stay in step with the ranges in FlyOffTarget.
// For 12 by 12 it is 45.
int FlyOffDrawCount(int xnum, int ynum) {
    return 2 * xnum + 2 * ynum - 3;
}

// Walks round the board by `r`, counted from 1, and returns a column and row outside it. For 12 by
// 12: 1 to 12 give row -5, 13 to 23 give column 20, 24 to 35 give row 20, and from 36 on column
// -5. So 13 is (20, 1), 24 is (1, 20) and 36 is (-5, 1).
engine::Vec2 FlyOffTarget(int r, int xnum, int ynum) {
    constexpr float kBefore = -5.f, kBeyond = 20.f;
    if (r <= ynum) return {static_cast<float>(r), kBefore};
    if (r <= ynum + xnum - 1) return {kBeyond, static_cast<float>(r - ynum)};
    if (r <= ynum + 2 * xnum - 1) return {static_cast<float>(r - ynum - xnum + 1), kBeyond};
    return {kBefore, static_cast<float>(r - ynum - 2 * xnum + 1)};
}

// The running display is tested first, so a certificate still shown from an earlier game does not
// hide the phase.
std::string DisplayPhase(bool displaying, bool certificateShown, int stroke) {
    if (!displaying) return certificateShown ? "certificate" : "none";
    if (stroke <= 3) return "character";
    if (stroke == 4) return "fill";
    if (stroke == 5) return "red";
    return "flying";
}

}  // namespace session

namespace {

constexpr double kEntryStep = 0.2;
constexpr double kAfterLastEntry = 1.0;
constexpr float kFlightSeconds = 2.f;
constexpr double kFlightToGameOver = 2.0;
constexpr double kStillToGameOver = 0.3;

// The character's strokes are rows 0 to 3 of the pattern; 4 is the fill,
// 5 the red tint, 6 the flight.
constexpr int kLastStroke = 3;
constexpr int kFillStroke = 4, kRedStroke = 5;

// Drives the timed moves of the display's own tiles, which the board's frame
// call does not know about. One lives as long as the engine.
class ZhongziTiles : public engine::Behaviour {
  public:
    explicit ZhongziTiles(session::EndOfGameDisplay* display) : display_(display) {
        keepAcrossScenes = true;
    }
    void Update(float dt) override {
        if (display_) display_->UpdateZhongziTiles(dt);
    }

  private:
    session::EndOfGameDisplay* display_;
};

// A tile of the display: the board's tile object with the given face, on
// `parent` instead of in the board's tile list.
std::unique_ptr<CCQizi> MakeDisplayTile(Qipan& board, engine::Node* parent, int iPos,
                                        const std::string& face) {
    // The nodes hang under `parent`, while the returned object belongs to the caller. Removing a
    // tile therefore takes two steps: the node from its parent and the object from its array.
    auto q = std::make_unique<CCQizi>();
    engine::Node* tile = parent->AddChild();
    tile->name = "qizi";
    q->gameObjectQizi = tile;
    q->qiziBaseSprite = tile->AddChild(engine::NodeKind::Sprite);
    q->qiziFaceSprite = tile->AddChild(engine::NodeKind::Sprite);
    q->qiziFaceSprite->sprite = board.E().sheet.Find(face);
    q->setPosition(board.GetPositionFromiPos(iPos));
    q->fScale = board.fScaleQizi;
    q->SetScale(board.fScaleQizi);
    board.ChangeOneQiziBackground(q.get(), board.GetCurrentBackgroundIndex());
    board.ChangeOneQiziTextColor(q.get(), board.GetCurrentTextColorIndex());
    // The home cell. It tells which cells the character occupies and where a field tile returns
    // after its flight.
    q->iPosition = iPos;
    return q;
}

engine::Node* NewGroup(engine::Node* parent, const char* name) {
    engine::Node* n = parent->AddChild();
    n->name = name;
    return n;
}

// ---------------------------------------------------------------- the certificate's look

// Paper, ink and gold of the certificate.
constexpr engine::Color kPaper{0.99f, 0.96f, 0.87f, 1.f};
constexpr engine::Color kPaperShade{0.93f, 0.87f, 0.72f, 1.f};
// Columns 1 to 5 and 8 to 12 hold no character tile on the rows of the
// certificate's lines; three quarters of a column are kept clear on each
// side, so that a line never seems to touch the character.
constexpr float kFreeColumnsBesideTheCharacter = 5.f - 1.5f;
constexpr engine::Color kGold{0.83f, 0.66f, 0.22f, 1.f};
constexpr engine::Color kGoldDeep{0.58f, 0.42f, 0.10f, 1.f};
constexpr engine::Color kCinnabar{0.72f, 0.11f, 0.09f, 1.f};
constexpr engine::Color kInk{0.23f, 0.16f, 0.10f, 1.f};
constexpr engine::Color kShadow{0.f, 0.f, 0.f, 0.35f};
constexpr engine::Color kSealInk{0.42f, 0.36f, 0.30f, 1.f};

// The certificate sits under the red character, which shows on it as a
// seal; its texts sit over everything.
constexpr int kPaperLayer = -8;
constexpr int kTextLayer = 6;

engine::Node* AddRect(engine::Node* parent, engine::Vec2 centre, engine::Vec2 size,
                      engine::Color tint, int layer) {
    engine::Node* r = parent->AddChild(engine::NodeKind::Rect);
    r->localPosition = {centre.x, centre.y, 0};
    r->size = size;
    r->tint = tint;
    r->layer = layer;
    return r;
}

// A rectangular band of `width` around `half` (half sizes), as four strips:
// a software renderer fills strips far faster than it draws lines or
// blends a full rectangle under another.
void AddBand(engine::Node* parent, engine::Vec2 centre, engine::Vec2 half, float width,
             engine::Color tint, int layer) {
    // The band lies inside `half`. The side strips are shortened by the width at both ends, so the
    // corners are covered once: with half sizes 5 and 4 and width 1, the top and bottom are 10 by
    // 1 and the sides 1 by 6.
    const float w = width, hx = half.x, hy = half.y;
    AddRect(parent, {centre.x, centre.y + hy - w * 0.5f}, {2 * hx, w}, tint, layer);
    AddRect(parent, {centre.x, centre.y - hy + w * 0.5f}, {2 * hx, w}, tint, layer);
    AddRect(parent, {centre.x - hx + w * 0.5f, centre.y}, {w, 2 * hy - 2 * w}, tint, layer);
    AddRect(parent, {centre.x + hx - w * 0.5f, centre.y}, {w, 2 * hy - 2 * w}, tint, layer);
}

// A small diamond with a dot, the ornament of the corners and the rules.
void AddDiamond(engine::Node* parent, engine::Vec2 c, float r, int layer) {
    engine::Node* d = parent->AddChild(engine::NodeKind::Polyline);
    d->localPosition = {c.x, c.y, 0};
    // The first point is repeated at the end to close the outline.
    d->points = {{0, r}, {r, 0}, {0, -r}, {-r, 0}, {0, r}};
    d->tint = kCinnabar;
    d->lineWidth = r * 0.45f;
    d->layer = layer;
    AddRect(parent, c, {r * 0.5f, r * 0.5f}, kGoldDeep, layer);
}

engine::Node* AddLine(engine::Node* parent, const char* name, float height, bool bold,
                      engine::Color tint) {
    engine::Node* t = parent->AddChild(engine::NodeKind::Text);
    t->name = name;
    t->textHeight = height;
    t->textBold = bold;
    t->tint = tint;
    t->layer = kTextLayer;
    return t;
}

}  // namespace

// ---------------------------------------------------------------- the display

namespace session {

void EndOfGameDisplay::DisplayZhongziFixed12x12() {
    Qipan* board = game_.context().board;
    if (!board) return;
    game_.bDisplayingZhongzi = true;
    for (auto& q : board->arrayQizi) board->RemoveQizi(q.get());
    game_.SetZhongZiInfoFixed12x12();
    if (!boardZhongzi) boardZhongzi = NewGroup(board->boardMain, "boardZhongzi");
    if (!boardFa) boardFa = NewGroup(board->boardMain, "boardFa");
    engine::Engine& e = game_.E();
    if (!e.Find<ZhongziTiles>()) e.Spawn<ZhongziTiles>(this);
    iCurrBiHuaIndex = 0;
    iCurrCiBiPositionIndex = -1;
    fZhongziStepInterval = game_.bReduceMotion ? 0.f : static_cast<float>(kEntryStep);
    RemoveArrayZhongzi(0);
    const float dt = fZhongziStepInterval;
    tZhongziStepDue = e.Time();
    AfterFromDue(dt, [this, dt] { DisplayZhongziCallBackFixed12x12(dt); });
}

// The steps are the game controller's, so that they end with it.
void EndOfGameDisplay::AfterFromDue(double dt, std::function<void()> fn) {
    engine::Scheduler& scheduler = game_.E().scheduler;
    tZhongziStepDue += dt;
    scheduler.After(&game_, std::max(0.0, tZhongziStepDue - scheduler.Now()), std::move(fn));
}

void EndOfGameDisplay::DisplayZhongziCallBackFixed12x12(float dt) {
    Qipan* board = game_.context().board;
    if (!board) return;
    const rules::ZhongziPattern& zhongzi = game_.zhongzi;
    auto sound = [this](const char* name) { game_.context().sounds().Play(name); };
    int e = iCurrCiBiPositionIndex + 1;
    if (e >= zhongzi.iMeibiCardCount[iCurrBiHuaIndex]) {
        e = 0;
        ++iCurrBiHuaIndex;
    }
    iCurrCiBiPositionIndex = e;
    const int stroke = iCurrBiHuaIndex;
    if (stroke <= kLastStroke) {
        sound("click2.wav");
        const std::string face = Qipan::GetQiziPng(4, 5, 1);
        for (int cell : rules::UnpackEntry(zhongzi.iMeibiCardPosition[stroke][e]))
            arrayQiziZhongzi.push_back(MakeDisplayTile(*board, boardZhongzi, cell, face));
        if (stroke == kLastStroke && e == zhongzi.iMeibiCardCount[kLastStroke] - 1)
            dt = static_cast<float>(kAfterLastEntry);
    } else if (stroke == kFillStroke) {
        if (arrayQiziFa.empty()) {
            const std::string face = Qipan::GetQiziPng(4, 6, 1);
            for (int cell = 1; cell <= game_.TNUM; ++cell)
                if (!IsSamePosQiziInArrayQiziZhongzi(cell))
                    arrayQiziFa.push_back(MakeDisplayTile(*board, boardFa, cell, face));
        }
        for (auto& q : arrayQiziFa) {
            // A reused tile takes the style of today's settings and screen.
            board->ChangeOneQiziBackground(q.get(), board->GetCurrentBackgroundIndex());
            board->ChangeOneQiziTextColor(q.get(), board->GetCurrentTextColorIndex());
            q->fScale = board->fScaleQizi;
            q->SetScale(board->fScaleQizi);
            q->fMoveTime = 0;
            q->Show(true);
            engine::Vec3 at = board->GetPositionFromiPos(q->iPosition);
            at.z += 1;
            q->setPosition(at);
        }
        sound("click2.wav");
    } else if (stroke == kRedStroke) {
        for (auto& q : arrayQiziZhongzi) {
            q->SetToRed(true);
            // A red 中 on a red tile would vanish; darkened, it reads as a carved seal.
            if (q->qiziFaceSprite) q->qiziFaceSprite->tint = kSealInk;
        }
        sound("click2.wav");
    } else if (game_.bReduceMotion) {
        // Less motion: no flight; the fill goes at once and the final
        // picture follows shortly.
        for (auto& q : arrayQiziFa) q->Show(false);
        ShowGameOverCallBack(static_cast<float>(kStillToGameOver));
        return;
    } else {
        RangZidanFeiFixed12x12(arrayQiziFa);
        ShowGameOverCallBack(static_cast<float>(kFlightToGameOver));
        return;
    }
    // Less motion: the character is laid in one go, each step due at once.
    if (game_.bReduceMotion) dt = 0;
    fZhongziStepInterval = dt;
    AfterFromDue(dt, [this, dt] { DisplayZhongziCallBackFixed12x12(dt); });
}

bool EndOfGameDisplay::IsSamePosQiziInArrayQiziZhongzi(int iPos) const {
    return std::any_of(arrayQiziZhongzi.begin(), arrayQiziZhongzi.end(),
                       [iPos](const auto& q) { return q->iPosition == iPos; });
}

void EndOfGameDisplay::RemoveArrayZhongzi(float dt) {
    auto remove = [this] {
        Qipan* board = game_.context().board;
        for (auto& q : arrayQiziZhongzi) {
            if (board) board->RemoveQizi(q.get());
            if (boardZhongzi) boardZhongzi->RemoveChild(q->gameObjectQizi);
        }
        arrayQiziZhongzi.clear();
    };
    engine::Scheduler& scheduler = game_.E().scheduler;
    if (dt <= 0)
        scheduler.NextFrame(&game_, remove);
    else
        scheduler.After(&game_, dt, remove);
}

void EndOfGameDisplay::RangZidanFeiFixed12x12(Tiles& array) {
    Qipan* board = game_.context().board;
    if (!board) return;
    game_.context().sounds().Play("rangzidanfei.wav");
    const int xnum = game_.XNUM, ynum = game_.YNUM;
    const int draws = FlyOffDrawCount(xnum, ynum);
    engine::Engine& e = game_.E();
    for (auto& q : array) {
        const engine::Vec2 t = FlyOffTarget(e.random.Range(1, draws), xnum, ynum);
        q->moveToAndHide(board->GetPositionFromXY(t.x, t.y), kFlightSeconds);
    }
    e.KeepAnimating();
}

void EndOfGameDisplay::UpdateZhongziTiles(float dt) {
    bool animating = false;
    for (auto& q : arrayQiziFa) animating |= q->Update(dt);
    for (auto& q : arrayQiziZhongzi) animating |= q->Update(dt);
    if (animating) game_.E().KeepAnimating();
}

void EndOfGameDisplay::ShowGameOverCallBack(float dt) {
    AfterFromDue(dt, [this] {
        game_.bDisplayingZhongzi = false;
        game_.ShowGameOver();
    });
}

}  // namespace session

// ---------------------------------------------------------------- the game-over screen

void MyDeze::ShowGameOver() {
    endDisplay_.ShowCertification(true);
    const std::string text =
        bRelaxed ? NSLocalizedString("Board cleared! A relaxed game keeps no time.")
                 : Format(NSLocalizedString("REPORT_SCORE"), GetTimeScore(iPuzzleScore));
    Sound("end.wav");
    if (bDemo) return;
    // The high-score record was made at the winning tap (FinishGame).
    services::PlayExtraAd(ctx_.ads);
    if (!Shell()) return;
    // A challenge won is worth handing on: its Share beside the OK (a daily
    // deal, laid out from its text too, shares from its own page).
    if (strGameChallenge && kindOfDeal != GameKind::Daily &&
        ctx_.commands.Has(iVanta_ShareChallenge))
        Shell()->ShowDialog(
            "", text, "OK",
            {structDialogMessage(NSLocalizedString("Share"), "", true, iVanta_ShareChallenge)});
    else
        Shell()->_ShowMessage(text);
}

namespace session {

void EndOfGameDisplay::ShowCertification(bool bShow) {
    Qipan* board = game_.context().board;
    if (!bShow) {
        if (boardScore) boardScore->shown = false;
        return;
    }
    if (!board) return;
    const float cw = board->qizi_cx * board->fScaleQizi;
    const float ch = board->qizi_cy * board->fScaleQizi;
    const engine::Vec3 topLeft = board->GetPositionFromXY(1, 1);
    const int XNUM = game_.XNUM, YNUM = game_.YNUM;
    const engine::Vec3 bottomRight = board->GetPositionFromXY(XNUM, YNUM);
    const engine::Vec2 centre{(topLeft.x + bottomRight.x) * 0.5f,
                              (topLeft.y + bottomRight.y) * 0.5f};
    // The paper is drawn anew each time, so a changed screen or tile size
    // never leaves it out of place.
    if (boardScore) board->boardMain->RemoveChild(boardScore);
    boardScore = NewGroup(board->boardMain, "boardScore");
    const engine::Vec2 paper{cw * XNUM + cw * 0.3f, ch * YNUM + ch * 0.3f};
    const engine::Vec2 half{paper.x * 0.5f, paper.y * 0.5f};
    const float gold = cw * 0.08f, shade = cw * 0.18f, shadow = cw * 0.1f;
    // The shadow shows only right of and below the paper.
    AddRect(boardScore, {centre.x + half.x + gold + shadow * 0.5f, centre.y - shadow},
            {shadow, paper.y + 2 * gold}, kShadow, kPaperLayer);
    AddRect(boardScore, {centre.x + shadow, centre.y - half.y - gold - shadow * 0.5f},
            {paper.x + 2 * gold, shadow}, kShadow, kPaperLayer);
    AddBand(boardScore, centre, {half.x + gold, half.y + gold}, gold, kGold, kPaperLayer);
    AddBand(boardScore, centre, half, shade, kPaperShade, kPaperLayer);
    AddRect(boardScore, centre, {paper.x - 2 * shade, paper.y - 2 * shade}, kPaper, kPaperLayer);
    const engine::Vec2 outer{half.x - cw * 0.24f, half.y - cw * 0.24f};
    const engine::Vec2 inner{outer.x - cw * 0.13f, outer.y - cw * 0.13f};
    AddBand(boardScore, centre, outer, cw * 0.07f, kCinnabar, kPaperLayer);
    AddBand(boardScore, centre, inner, cw * 0.035f, kGold, kPaperLayer);
    for (float sx : {-1.f, 1.f})
        for (float sy : {-1.f, 1.f})
            AddDiamond(
                boardScore,
                {centre.x + sx * (outer.x - cw * 0.035f), centre.y + sy * (outer.y - cw * 0.035f)},
                cw * 0.22f, kPaperLayer);
    // Rules either side of the name of the game, on its row.
    const float appY = board->GetCenterPositionForY(12).y;
    for (float sx : {-1.f, 1.f}) {
        AddRect(boardScore, {centre.x + sx * cw * 3.3f, appY}, {cw * 2.6f, cw * 0.05f}, kGold,
                kPaperLayer);
        AddDiamond(boardScore, {centre.x + sx * cw * 4.85f, appY}, cw * 0.14f, kPaperLayer);
    }

    text_iCert1Title = AddLine(boardScore, "text_iCert1Title", ch * 0.52f, true, kCinnabar);
    text_iCert6Time = AddLine(boardScore, "text_iCert6Time", ch * 0.34f, false, kInk);
    text_iCert2UserName = AddLine(boardScore, "text_iCert2UserName", ch * 0.4f, true, kInk);
    text_iCert4LastScore = AddLine(boardScore, "text_iCert4LastScore", ch * 0.62f, true, kCinnabar);
    text_iCert3BestScore = AddLine(boardScore, "text_iCert3BestScore", ch * 0.36f, false, kInk);
    text_iCert5Completion = AddLine(boardScore, "text_iCert5Completion", ch * 0.36f, false, kInk);
    text_iCert7App = AddLine(boardScore, "text_iCert7App", ch * 0.5f, true, kGoldDeep);

    const GameContext& ctx = game_.context();
    auto localized = [this](const char* key) { return game_.NSLocalizedString(key); };
    text_iCert1Title->text =
        game_.bDemo ? Format("Certificate ({0})", localized("Demo")) : std::string("Certificate");
    text_iCert6Time->text = LocalDateTimeText(ctx.engine.WallTime()).substr(0, 10);
    text_iCert2UserName->text = ctx.online->GetUserName();
    text_iCert4LastScore->text = game_.bRelaxed ? game_.NSLocalizedString("Relaxed")
                                                : MyDeze::GetTimeScore(game_.iPuzzleScore);
    // A best time of 0 stands for none, and is not a time to show.
    const int32_t best = ctx.online->GetBestScorePast();
    text_iCert3BestScore->text =
        Format("{0}: {1}", localized("Best"), best > 0 ? MyDeze::GetTimeScore(best) : "-");
    text_iCert5Completion->text = Format("{0}: {1}", localized("Completion"),
                                         std::to_string(ctx.online->GetTotalWinCountToReport()));
    text_iCert7App->text = localized("Pellumo");

    const struct {
        engine::Node* line;
        int x, y;
    } cells[] = {
        {text_iCert1Title, 3, 1},      {text_iCert6Time, 10, 3},
        {text_iCert2UserName, 3, 9},   {text_iCert4LastScore, 3, 10},
        {text_iCert3BestScore, 10, 9}, {text_iCert5Completion, 10, 10},
    };
    for (const auto& c : cells) c.line->SetWorldPosition(board->GetPositionFromXY(c.x, c.y));
    // The lines beside the character keep to the five free columns they are
    // centred in, clear of its tiles: a long name or a wide date
    // is drawn smaller rather than run into them.
    for (engine::Node* line : {text_iCert6Time, text_iCert2UserName, text_iCert4LastScore,
                               text_iCert3BestScore, text_iCert5Completion})
        line->textMaxWidth = cw * kFreeColumnsBesideTheCharacter;
    text_iCert7App->SetWorldPosition(board->GetCenterPositionForY(12));
    boardScore->shown = true;
}

}  // namespace session

// ---------------------------------------------------------------- the dead-end notice

void MyDeze::AnnounceEndNoticeResult(bool bHaveMore) {
    // Nothing happens while moves remain. Otherwise the flag is set before the dialog opens, and
    // without a shell the sound alone gives the notice.
    if (bHaveMore) return;
    bEndNoticeAnnounced = true;
    Sound("ding_dong.wav");
    if (Shell()) Shell()->ShowDialog("Good job!", NSLocalizedString("No more moves"), "OK");
}

}  // namespace pellumo
