// SPDX-License-Identifier: Apache-2.0
#include "session/end_of_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/app.h"
#include "online/my_score_center.h"
#include "rules/zhongzi.h"
#include "services/online_seams.h"
#include "session/time_score.h"
#include "storage/high_scores.h"
#include "support/game_world.h"
#include "ui/localization.h"

namespace {

namespace fs = std::filesystem;
using pellumo::CCQizi;
using pellumo::MyDeze;
using pellumo::engine::Vec3;
using pellumo::testing::GameWorld;

// Our own wording, so the tests read the game's formats and not the
// shipped translations.
constexpr char kTexts[] =
    "REPORT_SCORE\tCleared in %@\n"
    "Best\tBest\n"
    "Completion\tDone\n"
    "Demo\tDemo\n"
    "Pellumo\tPellumo\n";

// Each test plays a real game in a GameWorld on a data folder of its own, then steps the clock
// frame by frame and reads the end-of-game display between frames. The helpers boil the display
// down to counts, so a test can set a whole timeline out as a table. Cases that need a fresh game
// call TearDown and SetUp themselves; the moment WinGame returned belongs to the old world and has
// to be taken again.
class EndOfGameTest : public ::testing::Test {
  public:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name keep test programs running side by side out of each other's
        // files. A test that calls SetUp again gets the same path, which is why the folder is
        // emptied before it is made.
        folder = fs::temp_directory_path() /
                 ("pellumo-end-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        w = std::make_unique<GameWorld>(folder);
        SpeakTestTexts();
    }
    void TearDown() override {
        // The world goes before its folder, so that nothing it still does on the way out can put
        // files back after the removal.
        w.reset();
        fs::remove_all(folder);
    }

    MyDeze& g() const { return w->Game(); }
    // The language is the game's own: a new world starts with none.
    void SpeakTestTexts() const {
        w->context.language.Set(*pellumo::Localization::Parse(kTexts, "test").table);
    }

    // Plays a real game to its last tile; returns the moment it finished.
    double WinGame() {
        // 106 steps are the 144 tiles less the 38 of the character, one tile a step. The bound
        // also ends the loop if the game stops making progress; the check after it then tells a
        // win from a game merely left standing.
        w->StartPlaying();
        for (int i = 0; i < 106 && w->Game().Session()._GameStage == pellumo::_PlayingGame; ++i)
            w->PlayOneStep();
        EXPECT_TRUE(g().Session().bGameTotallyCompleted);
        return w->engine.Time();
    }
    // Lands on the first frame at or after t, so up to a frame late, and does nothing if t is
    // already past. The tests ask for moments about 0.1 s clear of each change, which leaves room
    // for that frame.
    void AdvanceTo(double t) {
        while (w->engine.Time() < t) w->Frame();
    }
    // Counts tiles whose base carries exactly the red tint. Tiles not yet laid are not in the
    // list, so 0 can mean an empty character as well as an untinted one.
    int RedCharacterTiles() const {
        int n = 0;
        for (const auto& q : g().endDisplay().CharacterTiles())
            if (q->qiziBaseSprite->tint == pellumo::board::kRedTint) ++n;
        return n;
    }
    // Fill tiles stay in the list when they are hidden, so the size of the list says nothing about
    // what is on screen; this count does.
    int ShownFillTiles() const {
        int n = 0;
        for (const auto& q : g().endDisplay().FillTiles()) n += q->IsShown() ? 1 : 0;
        return n;
    }
    // A tile with move time left counts as flying, whether or not it is shown.
    int MovingFillTiles() const {
        int n = 0;
        for (const auto& q : g().endDisplay().FillTiles()) n += q->fMoveTime > 0 ? 1 : 0;
        return n;
    }
    bool CertificateShown() const { return g().endDisplay().CertificateShown(); }
    // The name of the phase comes from the same function the game offers, fed with the live
    // session flag, the certificate and the stroke. The tests compare it with the tile counts, so
    // a phase that runs ahead of its tiles shows up.
    std::string Phase() const {
        return pellumo::session::DisplayPhase(g().Session().bDisplayingZhongzi, CertificateShown(),
                                              g().endDisplay().Stroke());
    }
    std::vector<std::string> DialogMessages() const {
        std::vector<std::string> out;
        for (const auto* d : w->Dialogs()) out.push_back(d->txtDialogMessage);
        return out;
    }
    // The list in the data folder, as the next run would read it.
    std::vector<pellumo::HighScoreRecord> StoredList() const {
        // A second list, read from the file, not the one the running game holds: a win that is in
        // memory but not yet written does not count here.
        pellumo::HighScores list(folder);
        list.Load();
        return list.savedGames;
    }
    // With no file there is no list to load, and that counts as no records.
    size_t StoredHighScores() const {
        return fs::exists(folder / pellumo::kHighScoreFileName) ? StoredList().size() : 0;
    }
    // The board coordinates a world position stands for.
    std::pair<float, float> BoardXY(Vec3 p) const {
        // Two neighbouring cells on the diagonal give the step in x and y, sign included, and the
        // rest is a straight line through them. A point halfway between columns 1 and 2 gives 1.5,
        // and points off the board work too, such as the -5 and 20 where the fill tiles land.
        const Vec3 a = w->Board().GetPositionFromXY(1, 1);
        const Vec3 b = w->Board().GetPositionFromXY(2, 2);
        return {1 + (p.x - a.x) / (b.x - a.x), 1 + (p.y - a.y) / (b.y - a.y)};
    }

    fs::path folder;
    // Held by pointer so that a test can drop the world and build another on the same folder.
    std::unique_ptr<GameWorld> w;
};

// The cases are both ends of each run of draws on a 12 by 12 board: 1 to 12 go above, 13 to 23 to
// the right, 24 to 35 below, 36 to 45 to the left. The runs are 12, 11, 12 and 10 long, which
// makes the 45 draws; the right side ends at row 11 and the left at row 10.
TEST(FlyOffTarget, EachDrawLandsOnOneSideOffTheBoard) {
    struct Case {
        int r;
        float x, y;
    } cases[] = {
        {1, 1, -5},  {12, 12, -5}, {13, 20, 1}, {23, 20, 11},
        {24, 1, 20}, {35, 12, 20}, {36, -5, 1}, {45, -5, 10},
    };
    for (const auto& c : cases) {
        const auto t = pellumo::session::FlyOffTarget(c.r, 12, 12);
        EXPECT_EQ(t.x, c.x) << c.r;
        EXPECT_EQ(t.y, c.y) << c.r;
    }
    EXPECT_EQ(pellumo::session::FlyOffDrawCount(12, 12), 45);
}

TEST_F(EndOfGameTest, DisplayFollowsItsTimelineFromTheFinish) {
    const double t0 = WinGame();
    EXPECT_TRUE(g().Session().bDisplayingZhongzi);
    EXPECT_TRUE(DialogMessages().empty());
    // An entry of the character lands every 0.2 s: the first, of one tile, at 0.2, the second, of
    // two, at 0.4, the 28th at 28 x 0.2 = 5.6 s. Fill, red and flight follow a second apart at
    // 6.6, 7.6 and 8.6, and the certificate two seconds later at 10.6. The rows stand 0.1 s to
    // either side of these moments.
    struct Moment {
        double at;  // seconds after the finish
        const char* phase;
        int characterTiles, fillShown, red, moving;
        bool certificate;
    } moments[] = {
        {0.1, "character", 0, 0, 0, 0, false},     {0.3, "character", 1, 0, 0, 0, false},
        {0.5, "character", 3, 0, 0, 0, false},     {5.5, "character", 37, 0, 0, 0, false},
        {5.7, "character", 38, 0, 0, 0, false},    {6.5, "character", 38, 0, 0, 0, false},
        {6.7, "fill", 38, 106, 0, 0, false},       {7.5, "fill", 38, 106, 0, 0, false},
        {7.7, "red", 38, 106, 38, 0, false},       {8.5, "red", 38, 106, 38, 0, false},
        {8.7, "flying", 38, 106, 38, 106, false},  {10.5, "flying", 38, 106, 38, 106, false},
        {10.7, "certificate", 38, 0, 38, 0, true},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.at);
        AdvanceTo(t0 + m.at);
        EXPECT_EQ(Phase(), m.phase);
        EXPECT_EQ(static_cast<int>(g().endDisplay().CharacterTiles().size()), m.characterTiles);
        EXPECT_EQ(ShownFillTiles(), m.fillShown);
        EXPECT_EQ(RedCharacterTiles(), m.red);
        EXPECT_EQ(MovingFillTiles(), m.moving);
        EXPECT_EQ(CertificateShown(), m.certificate);
        // New is held back for as long as the display runs.
        EXPECT_EQ(g().Session().bDisplayingZhongzi, !m.certificate);
        if (!m.certificate) {
            EXPECT_FALSE(g().toolbar().CanEnableNewButton());
            EXPECT_TRUE(DialogMessages().empty());
        }
    }
    // The whole list is compared, so a message given twice fails as surely as a missing one.
    EXPECT_EQ(
        DialogMessages(),
        std::vector<std::string>{"Cleared in " + MyDeze::GetTimeScore(g().Session().iPuzzleScore)});
    // New is looked at again after the message has been answered and a frame has run, not while
    // the dialog is still up.
    ASSERT_TRUE(w->Shell().PressDialogButton(w->Dialogs().front()->id, 0));
    w->Frame();
    EXPECT_TRUE(g().toolbar().CanEnableNewButton());
    // The board's own list keeps its 144 tiles, none of them on the board.
    EXPECT_EQ(w->Board().arrayQizi.size(), 144u);
    EXPECT_EQ(w->LiveCount(), 0);
}

TEST_F(EndOfGameTest, CertificateComesAtItsTimeWhateverTheFrameRate) {
    for (float dt : {1.f / 60, 1.f / 45, 1.f / 24}) {
        SCOPED_TRACE(dt);
        // A new world for each rate, since a won game cannot be won again; t0 is taken after it.
        TearDown();
        SetUp();
        const double t0 = WinGame();
        while (w->engine.Time() + dt < t0 + 10.6) w->Frame(dt);
        // The loop has stopped where one more frame would reach 10.6 s, so the certificate must
        // still be away.
        EXPECT_FALSE(CertificateShown());
        // Within a frame of its time: the display's waits do not pile up frames.
        w->Frame(dt);
        // Two frames are the whole allowance. At 24 frames a second a 0.2 s wait is 4.8 frames; if
        // each of the 28 entries rounded its wait up to 5, the certificate would come about 0.23 s
        // late, more than five frames, and fail here.
        w->Frame(dt);
        EXPECT_TRUE(CertificateShown());
    }
}

TEST_F(EndOfGameTest, SoundsOfTheDisplayInOrder) {
    const double t0 = WinGame();
    AdvanceTo(t0 + 11);
    std::vector<std::string> played = w->audio.TakePlayed();
    // What was heard before the winning sound belongs to play and is skipped. From there to the
    // end the lists must match exactly, so an extra sound fails too.
    auto from = std::find(played.begin(), played.end(), "wingame.wav");
    ASSERT_NE(from, played.end());
    std::vector<std::string> expected = {"wingame.wav"};
    // 28 entries of the character, then the fill and the red tint.
    for (int k = 0; k < 28 + 2; ++k) expected.push_back("click2.wav");
    expected.push_back("rangzidanfei.wav");
    expected.push_back("end.wav");
    EXPECT_EQ(std::vector<std::string>(from, played.end()), expected);
}

TEST_F(EndOfGameTest, EachEntryPutsItsCellsDownTogether) {
    const double t0 = WinGame();
    std::vector<std::vector<int>> steps;
    size_t seen = 0;
    while (w->engine.Time() < t0 + 6) {
        w->Frame();
        // The list grows by one entry at a time, so a frame in which its size changed holds
        // exactly the cells of that entry. This relies on frames much shorter than the 0.2 s
        // between entries.
        if (g().endDisplay().CharacterTiles().size() == seen) continue;
        std::vector<int> cells;
        for (size_t k = seen; k < g().endDisplay().CharacterTiles().size(); ++k)
            cells.push_back(g().endDisplay().CharacterTiles()[k]->iPosition);
        steps.push_back(cells);
        seen = g().endDisplay().CharacterTiles().size();
    }
    const auto pattern = pellumo::rules::SetZhongZiInfoFixed12x12();
    std::vector<std::vector<int>> expected;
    // The expected order comes from the pattern itself: stroke by stroke, entry by entry, each
    // entry unpacked into the cells it puts down together.
    for (int stroke = 0; stroke < 4; ++stroke)
        for (int e = 0; e < pattern.iMeibiCardCount[stroke]; ++e)
            expected.push_back(pellumo::rules::UnpackEntry(pattern.iMeibiCardPosition[stroke][e]));
    ASSERT_EQ(steps.size(), 28u);
    EXPECT_EQ(steps, expected);
    // Fixed values beside the computed ones, so that a mistake in unpacking, which would change
    // both lists alike, is still noticed. The index skips the 3 entries of the first stroke and
    // lands on the tenth of the second; the next line also skips the second stroke's 11.
    EXPECT_EQ(steps[3 + 9], (std::vector<int>{59, 58}));
    EXPECT_EQ(steps[3 + 11 + 6], (std::vector<int>{20, 19, 18}));
    std::set<int> cells;
    for (const auto& q : g().endDisplay().CharacterTiles()) {
        cells.insert(q->iPosition);
        EXPECT_EQ(q->GetPosition().x, w->Board().GetPositionFromiPos(q->iPosition).x);
        EXPECT_EQ(q->GetPosition().y, w->Board().GetPositionFromiPos(q->iPosition).y);
        EXPECT_EQ(q->qiziFaceSprite->sprite, w->engine.sheet.Find("majiangtile-ipadhd_31"));
    }
    // As many different cells as tiles: no cell of the character is laid twice.
    EXPECT_EQ(cells.size(), 38u);
}

TEST_F(EndOfGameTest, FillTilesAreMadeOnceAndFlyOffTheBoardInEveryGame) {
    const auto pattern = pellumo::rules::PatternCells(pellumo::rules::SetZhongZiInfoFixed12x12());
    const std::set<int> patternCells(pattern.begin(), pattern.end());
    // Addresses of the tiles of the first game. Both games run in one world, with no SetUp between
    // them, so finding the same addresses in the second game shows the tiles were used again and
    // not made anew.
    std::set<const CCQizi*> firstTiles;
    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE(game);
        if (game == 1) {
            ASSERT_TRUE(w->Shell().PressDialogButton(w->Dialogs().front()->id, 0));
            w->Frame();
            g().onClickNew();
            w->Frame();
            // New takes the red character and the certificate away.
            EXPECT_TRUE(g().endDisplay().CharacterTiles().empty());
            EXPECT_TRUE(g().endDisplay().CharacterGroup()->Children().empty());
            EXPECT_FALSE(CertificateShown());
        }
        const double t0 = WinGame();
        AdvanceTo(t0 + 6.7);
        ASSERT_EQ(g().endDisplay().FillTiles().size(), 106u);
        EXPECT_EQ(g().endDisplay().FillGroup()->Children().size(), 106u);
        std::set<int> cells;
        for (const auto& q : g().endDisplay().FillTiles()) {
            EXPECT_TRUE(q->IsShown());
            EXPECT_EQ(patternCells.count(q->iPosition), 0u) << q->iPosition;
            const Vec3 at = w->Board().GetPositionFromiPos(q->iPosition);
            EXPECT_EQ(q->GetPosition().x, at.x);
            EXPECT_EQ(q->GetPosition().y, at.y);
            // One unit off the board's own depth, while x and y are exactly those of the cell.
            EXPECT_EQ(q->GetPosition().z, at.z + 1);
            EXPECT_EQ(q->qiziFaceSprite->sprite, w->engine.sheet.Find("majiangtile-ipadhd_32"));
            cells.insert(q->iPosition);
            if (game == 0)
                firstTiles.insert(q.get());
            else
                EXPECT_EQ(firstTiles.count(q.get()), 1u);
        }
        // 106 different cells, none of them in the pattern, are with its 38 the whole board of
        // 144.
        EXPECT_EQ(cells.size(), 106u);

        AdvanceTo(t0 + 10.7);
        std::set<char> sides;
        for (const auto& q : g().endDisplay().FillTiles()) {
            EXPECT_FALSE(q->IsShown());
            const auto [x, y] = BoardXY(q->GetPosition());
            // The four landing lines of FlyOffTarget, -5 and 20 each way. The tolerance is for the
            // float arithmetic of turning world positions back into cells.
            const bool above = std::fabs(y + 5) < 1e-3f, below = std::fabs(y - 20) < 1e-3f;
            const bool left = std::fabs(x + 5) < 1e-3f, right = std::fabs(x - 20) < 1e-3f;
            EXPECT_TRUE(above || below || left || right) << x << "," << y;
            if (above) sides.insert('t');
            if (below) sides.insert('b');
            if (left) sides.insert('l');
            if (right) sides.insert('r');
        }
        EXPECT_EQ(sides.size(), 4u);
        // Hidden after the flight but still kept, ready for the next game.
        EXPECT_EQ(g().endDisplay().FillTiles().size(), 106u);
    }
}

TEST_F(EndOfGameTest, CertificateLinesStandAtTheirCells) {
    struct Case {
        const char* name;
        std::string username, guest;
        int best, wins;
        const char* userLine;
        const char* bestLine;
        const char* winsLine;
    } cases[] = {
        // Signed out, the won game waits to be reported but counts already;
        // signed in, its time beats the slower past best at once.
        {"before any sign-in", "", "", 0, 0, "-", "Best: -", "Done: 1"},
        {"a guest with a past", "", "guest20261", 83000, 7, "guest20261", nullptr, "Done: 8"},
        {"a registered player", "Lin", "guest20261", 3723000, 12, "Lin", nullptr, "Done: 13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.username.empty()) w->preferences.SetString(pellumo::kPrefUserName, c.username);
        if (!c.guest.empty()) w->preferences.SetString(pellumo::kPrefGuestUserName, c.guest);
        // Zero stands for a player with no past: the setting is left unwritten, not written as 0.
        if (c.best)
            pellumo::engine::Settings(&w->preferences)
                .SetSwitchValue(pellumo::_iSwitch_iBestTimePas, c.best);
        if (c.wins)
            pellumo::engine::Settings(&w->preferences)
                .SetSwitchValue(pellumo::_iSwitch_iCompletion, c.wins);
        // The score centre was made in SetUp, before these settings were written, so it has to
        // load them before the game is won.
        w->context.scoreCenter->LoadOfflineBestScores();
        const double t0 = WinGame();
        AdvanceTo(t0 + 10.7);
        ASSERT_TRUE(CertificateShown());
        const std::string date = g().Session().strDateFinished.substr(0, 10);
        EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}/\d{2}/\d{2})"))) << date;
        const struct {
            const pellumo::engine::Node* line;
            std::string text;
            int x, y;
        } lines[] = {
            {g().endDisplay().Lines().title, "Certificate", 3, 1},
            {g().endDisplay().Lines().time, date, 10, 3},
            {g().endDisplay().Lines().userName, c.userLine, 3, 9},
            {g().endDisplay().Lines().lastScore, MyDeze::GetTimeScore(g().Session().iPuzzleScore),
             3, 10},
            {g().endDisplay().Lines().bestScore,
             c.bestLine ? c.bestLine : "Best: " + MyDeze::GetTimeScore(g().Session().iPuzzleScore),
             10, 9},
            {g().endDisplay().Lines().completion, c.winsLine, 10, 10},
        };
        // A null bestLine above means the time of this very win, which has to beat the stored
        // 83000 or 3723000. The wins shown are the stored ones plus this one, 7 giving 8 and 12
        // giving 13.
        for (const auto& l : lines) {
            SCOPED_TRACE(l.text);
            EXPECT_EQ(l.line->text, l.text);
            EXPECT_TRUE(l.line->ShownInHierarchy());
            const Vec3 cell = w->Board().GetPositionFromXY(l.x, l.y);
            EXPECT_FLOAT_EQ(l.line->WorldPosition().x, cell.x);
            EXPECT_FLOAT_EQ(l.line->WorldPosition().y, cell.y);
            if (l.line == g().endDisplay().Lines().title) continue;
            // Beside the character, as wide as the line may be drawn, it
            // keeps clear of every character tile on its row.
            const float cw = w->Board().qizi_cx * w->Board().fScaleQizi;
            // Measured at the widest the line may be drawn, not at the text it happens to hold, so
            // a longer name fits as well. That width must come to more than three tiles.
            const float half = l.line->textMaxWidth * 0.5f;
            EXPECT_GT(half, 1.5f * cw);
            for (const int at :
                 pellumo::rules::PatternCells(pellumo::rules::SetZhongZiInfoFixed12x12())) {
                const Vec3 tile = w->Board().GetPositionFromiPos(at);
                if (std::abs(tile.y - cell.y) > cw * 0.1f) continue;
                // From centre to centre, less half a tile, there must be room for half the line
                // and three quarters of a tile more. A line three tiles wide would need its centre
                // 1.5 + 0.75 + 0.5 = 2.75 tiles from the nearest character tile on its row.
                EXPECT_GE(std::abs(tile.x - cell.x) - cw * 0.5f, half + cw * 0.75f - 1e-3f)
                    << "cell " << at;
            }
        }
        EXPECT_EQ(g().endDisplay().Lines().app->text, "Pellumo");
        EXPECT_FLOAT_EQ(g().endDisplay().Lines().app->WorldPosition().x, 0.f);
        EXPECT_FLOAT_EQ(g().endDisplay().Lines().app->WorldPosition().y,
                        w->Board().GetCenterPositionForY(12).y);
    }
}

// A registered name of two characters or more comes first, then a guest name, then "-". Length is
// in characters, not bytes: 林 is three bytes in UTF-8 and is still refused, while 林峰 is accepted.
TEST_F(EndOfGameTest, UserNameOfTheScoreCentre) {
    struct Case {
        std::string username, guest;
        const char* name;
    } cases[] = {
        {"", "", "-"},
        {"", "guest", "-"},  // five characters are not a guest name
        {"", "player123", "-"},
        {"", "guest12345", "guest12345"},
        {"x", "guest12345", "guest12345"},  // one character is no registered name
        {"Lin", "guest12345", "Lin"},
        {"林", "", "-"},
        {"林峰", "", "林峰"},
    };
    for (const auto& c : cases) {
        w->preferences.SetString(pellumo::kPrefUserName, c.username);
        w->preferences.SetString(pellumo::kPrefGuestUserName, c.guest);
        EXPECT_EQ(pellumo::services::SignedOutOnline(w->engine).GetUserName(), c.name)
            << "'" << c.username << "' '" << c.guest << "'";
    }
}

// The certificate asks the score centre, whichever client stands there.
TEST_F(EndOfGameTest, TheCertificateAsksTheOnlineClients) {
    // Fixed answers that the game played here could not produce by itself. They must reach the
    // certificate as they are: 41 wins without this one added, and 61000 ms as 1:01.
    struct SignedIn : pellumo::services::OnlineSeams {
        bool IsScoreSentToGooglePlay() const override { return false; }
        void StartupGooglePlayServiceDo() override {}
        void CheckUserLogin() override {}
        int32_t GetTotalWinCountToReport() const override { return 41; }
        int32_t GetBestScorePast() const override { return 61000; }
        std::string GetUserName() const override { return "Mei"; }
    };
    // The old world is let go first; assigning alone would build the new one on the same folder
    // while the old still stood.
    w.reset();
    w = std::make_unique<GameWorld>(folder, pellumo::services::ServicesConfig{},
                                    std::make_unique<SignedIn>());
    SpeakTestTexts();
    const double t0 = WinGame();
    AdvanceTo(t0 + 10.7);
    ASSERT_TRUE(CertificateShown());
    EXPECT_EQ(g().endDisplay().Lines().userName->text, "Mei");
    EXPECT_EQ(g().endDisplay().Lines().bestScore->text, "Best: 1:01");
    EXPECT_EQ(g().endDisplay().Lines().completion->text, "Done: 41");
}

TEST_F(EndOfGameTest, TheWinIsRecordedAtTheWinningTapAndTheGameOverScreenShowsItOnce) {
    const double t0 = WinGame();
    // In the file before the display has drawn anything: nothing that ends
    // the program during the display can lose it.
    ASSERT_EQ(StoredHighScores(), 1u);
    const pellumo::HighScoreRecord recorded = StoredList()[0];
    EXPECT_EQ(recorded, pellumo::HighScoreRecord("User name", g().Session().iPuzzleScore,
                                                 g().Session().strDateFinished));
    AdvanceTo(t0 + 10.5);
    EXPECT_TRUE(DialogMessages().empty());
    AdvanceTo(t0 + 10.7);
    EXPECT_EQ(StoredList(), std::vector<pellumo::HighScoreRecord>{recorded});
    EXPECT_EQ(DialogMessages(),
              std::vector<std::string>{"Cleared in " + MyDeze::GetTimeScore(recorded.totalScore)});
    AdvanceTo(t0 + 20);
    EXPECT_EQ(StoredList(), std::vector<pellumo::HighScoreRecord>{recorded});
}

TEST_F(EndOfGameTest, DemoGetsItsCertificateButNoScoreMessageNorRecord) {
    w->StartPlaying();
    for (int i = 0; i < 105; ++i) w->PlayOneStep();
    // The first 105 tiles go as in ordinary play and the flags are set just before the last, so
    // the win itself is what happens under them.
    g().SetDemoFlags(true, true);
    const int coins = g().coins().Coins();
    g().boardRules().RemoveTwoQizi(nullptr, g().Session().qiziKenbo);
    ASSERT_EQ(w->Game().Session()._GameStage, pellumo::_FinishedGame);
    const double t0 = w->engine.Time();
    w->audio.TakePlayed();
    AdvanceTo(t0 + 10.7);
    ASSERT_TRUE(CertificateShown());
    EXPECT_EQ(g().endDisplay().Lines().title->text, "Certificate (Demo)");
    EXPECT_TRUE(w->Played("end.wav"));
    EXPECT_TRUE(DialogMessages().empty());
    EXPECT_EQ(StoredHighScores(), 0u);
    EXPECT_EQ(g().coins().Coins(), coins + 1);
}

TEST_F(EndOfGameTest, EndingEarlyGivesTheCompletionAndTryAgainButNoDisplay) {
    // The completion is the share of the 106 tiles taken: 10 / 106 is 9.43% and 53 / 106 is
    // 50.00%, the first step count to get the other wording. With nothing taken there is no dialog
    // at all.
    struct Case {
        int steps;
        std::vector<std::string> dialogs;
    } cases[] = {
        {0, {}},
        {10, {"Game Over\n\nDone: 9.43%"}},
        // From half on, the word in the format stays as it is written.
        {53, {"Game Over\n\nWhat a pity\nCompletion: 50.00%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        TearDown();
        SetUp();
        w->StartPlaying();
        for (int i = 0; i < c.steps; ++i) w->PlayOneStep();
        // Sounds and messages from play are taken out here, so what is read below comes from
        // ending the game.
        w->audio.TakePlayed();
        w->Shell().TakeRequestedMessages();
        g().onClickEndDo();
        EXPECT_EQ(w->Game().Session()._GameStage, pellumo::_FinishedGame);
        EXPECT_EQ(DialogMessages(), c.dialogs);
        EXPECT_EQ(w->Shell().TakeRequestedMessages(),
                  std::vector<std::string>{"Please try again!"});
        const auto played = w->audio.TakePlayed();
        const auto end = std::find(played.begin(), played.end(), "end.wav");
        ASSERT_NE(end, played.end());
        EXPECT_NE(std::find(end, played.end(), "Qoz_End_Have_Pair.wav"), played.end());
        // Longer than the 10.6 s the display takes to its certificate, so one started by mistake
        // would have shown itself by now.
        w->Advance(11);
        EXPECT_FALSE(g().Session().bDisplayingZhongzi);
        EXPECT_TRUE(g().endDisplay().CharacterTiles().empty());
        EXPECT_FALSE(CertificateShown());
        EXPECT_EQ(StoredHighScores(), 0u);
        EXPECT_EQ(DialogMessages(), c.dialogs);
    }
}

TEST_F(EndOfGameTest, DeadEndNoticeNeverComesInPlayAndSaysNoMoreMovesWhenAnnounced) {
    w->StartPlaying();
    w->PlayOneStep();
    w->audio.TakePlayed();
    w->Advance(2.5);
    // Under the tap rule some tile can always go.
    EXPECT_FALSE(g().Session().bEndNoticeAnnounced);
    EXPECT_TRUE(w->Dialogs().empty());
    EXPECT_FALSE(w->Played("ding_dong.wav"));

    struct Case {
        bool bHaveMore;
        bool shown;
    } cases[] = {{true, false}, {false, true}};
    // The case with moves left has to come first: nothing resets the flag or closes the dialog
    // between rounds, so after the other case it would find both already there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bHaveMore);
        g().AnnounceEndNoticeResult(c.bHaveMore);
        EXPECT_EQ(g().Session().bEndNoticeAnnounced, c.shown);
        EXPECT_EQ(w->Played("ding_dong.wav"), c.shown);
        ASSERT_EQ(w->Dialogs().size(), c.shown ? 1u : 0u);
        if (c.shown) {
            const auto* d = w->Dialogs().front();
            EXPECT_EQ(d->txtDialogTitle, "Good job!");
            EXPECT_EQ(d->txtDialogMessage, "No more moves");
            EXPECT_EQ(d->txtButtonCancel, "OK");
            EXPECT_TRUE(d->arrayDialogMessages.empty());
        }
    }
}

}  // namespace
