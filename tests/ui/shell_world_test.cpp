// SPDX-License-Identifier: Apache-2.0
// The application shell on the real controllers: the instant-message strip
// and its queue, the back key and the exit question, the guest name.
#include "ui/shell_world.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/app.h"
#include "engine/http.h"
#include "services/guest_names.h"
#include "support/game_world.h"
#include "support/test_seed.h"
#include "ui/localization.h"

namespace pellumo {
namespace {

using testing::GameWorld;
using testing::ShellWorld;

// ---------------------------------------------------------------- messages

TEST(InstantMessages, QueueInOrderFourSecondsEach) {
    // The shell alone has no game to send a greeting, so "first" is shown without anything ahead
    // of it.
    ShellWorld w;
    w.shell->ShowInstantMessage("first");
    w.shell->ShowInstantMessage("second");
    w.shell->ShowInstantMessage("third");
    struct Case {
        double at;            // seconds after the three were sent
        const char* showing;  // nullptr: none
        size_t waiting;
    };
    double now = 0;
    // The times stand just before and just after 4, 8 and 12 seconds. The waiting count leaves out
    // the message on show: three sent, one showing, two waiting.
    for (const Case c : {Case{0.1, "first", 2}, Case{3.9, "first", 2}, Case{4.1, "second", 1},
                         Case{7.9, "second", 1}, Case{8.1, "third", 0}, Case{11.9, "third", 0},
                         Case{12.1, nullptr, 0}}) {
        SCOPED_TRACE(c.at);
        // Advance takes a duration, so the table's absolute times become differences: from 3.9 to
        // 4.1 the clock moves 0.2 s.
        w.Advance(c.at - now);
        now = c.at;
        if (c.showing) {
            EXPECT_TRUE(w.shell->bDisplayingMessage);
            EXPECT_EQ(w.shell->strDisplayingMessage, c.showing);
        } else {
            EXPECT_FALSE(w.shell->bDisplayingMessage);
        }
        EXPECT_EQ(w.shell->arrayMessage.size(), c.waiting);
    }
    // The record of requests is separate from the queue: it still holds all three after the last
    // has left the screen.
    EXPECT_EQ(w.shell->TakeRequestedMessages(),
              (std::vector<std::string>{"first", "second", "third"}));
}

TEST(InstantMessages, SlideInStayAndSlideOut) {
    struct Case {
        double at;
        float top;  // strip's top edge, screen pixels (no board: no top line)
    };
    // Each slide lasts half a second. At 0.25 s the strip is halfway in at -45, from 0.5 to 3.5 s
    // it rests at 0, and at 3.75 s it is halfway out again.
    for (const Case c :
         {Case{0.25, -45}, Case{0.5, 0}, Case{2.0, 0}, Case{3.5, 0}, Case{3.75, -45}}) {
        SCOPED_TRACE(c.at);
        // A new world for each case keeps the times absolute, with no message left over from the
        // case before.
        ShellWorld w;
        w.shell->ShowInstantMessage("hello");
        w.Advance(c.at);
        EXPECT_NEAR(w.shell->fDisplayTop, c.top, 1.0f);
    }
}

TEST(InstantMessages, StayBelowACutOutOfTheScreen) {
    ShellWorld w;
    // Shortening the safe area by 60 while its origin stays put takes the strip off the top of the
    // screen, so the resting edge moves from 0 to 60. One second is past the slide, so the resting
    // place is what gets measured.
    w.engine.camera.safeArea.h = w.engine.camera.screenHeight - 60;
    w.shell->ShowInstantMessage("hello");
    w.Advance(1.0);
    EXPECT_NEAR(w.shell->fDisplayTop, 60.f, 1.0f);
}

// What was asked for is kept for whoever reads it (the driver), but only the
// latest: a window's long session, which nobody reads, keeps no more.
TEST(InstantMessages, OnlyTheLatestRequestsAreKept) {
    ShellWorld w;
    const size_t kept = MainCameraController::kKeptRequests;
    // With ten more requests than are kept, m0 to m9 are dropped: the oldest left is m10 and the
    // newest is numbered kept + 9. Taking the list also empties it.
    for (size_t k = 0; k < kept + 10; ++k) w.shell->ShowInstantMessage("m" + std::to_string(k));
    const std::vector<std::string> taken = w.shell->TakeRequestedMessages();
    ASSERT_EQ(taken.size(), kept);
    EXPECT_EQ(taken.front(), "m10");
    EXPECT_EQ(taken.back(), "m" + std::to_string(kept + 9));
    EXPECT_TRUE(w.shell->TakeRequestedMessages().empty());
}

// The strip stands between the banner and the highest live tile, or over
// the banner where that band is thin, at a phone's and a laptop's sizes.
TEST(InstantMessages, NeverMeetALiveTile) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{540, 960}, Size{1080, 1920}, Size{1366, 768}, Size{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        GameWorld w;
        w.engine.ResizeScreen(size.w, size.h);
        w.StartPlaying();
        w.Advance(10);  // the greetings are gone
        w.Shell().ShowInstantMessage("hello");
        // Samples every quarter second, so the slides are checked as well as the resting place.
        // The loop runs a little past the four seconds of a message and leaves early once the
        // strip has gone.
        for (double t = 0; t < 4.5; t += 0.25) {
            w.Advance(0.25);
            if (!w.Shell().bDisplayingMessage) break;
            const float top = w.Shell().fDisplayTop;
            // With its shadow.
            const float bottom = top + w.Shell().fDisplayHeight + w.Shell().fDisplayShadow;
            for (const auto& q : w.Board().arrayQizi) {
                if (!q->bActive) continue;
                const engine::Rect r = w.Board().TileScreenRect(q->iPosition);
                // Screen y grows downwards, so the strip is clear if it ends at or above the
                // tile's top or starts at or below its bottom. Touching edges count as clear.
                EXPECT_TRUE(bottom <= r.y || top >= r.y + r.h)
                    << "strip " << top << "-" << bottom << " over tile " << q->iPosition << " at "
                    << r.y << "-" << r.y + r.h;
            }
        }
    }
}

// Over a dialog the strip waits, unseen and its time not running, and comes
// once the dialog has gone.
TEST(InstantMessages, WaitWhileADialogIsOpen) {
    GameWorld w;
    // Ten seconds let the greetings run out; otherwise "hello" would wait behind them and the
    // checks would see another message.
    w.Advance(10);
    w.Shell().AskToExitGame();
    w.Advance(1);
    w.Shell().ShowInstantMessage("hello");
    // Six seconds is longer than a message's four, so the strip would be over by now if its time
    // ran behind the dialog. It counts as displaying, yet its clock stays at zero.
    w.Advance(6);
    EXPECT_TRUE(w.Shell().bDisplayingMessage);
    EXPECT_EQ(w.Shell().fDisplayingTime, 0.f);
    ASSERT_EQ(w.Dialogs().size(), 1u);
    // Button 0 closes the question without quitting; "Yes" is button 1.
    w.Shell().PressDialogButton(w.Dialogs()[0]->id, 0);
    w.Advance(1);
    EXPECT_TRUE(w.Shell().bDisplayingMessage);
    EXPECT_GT(w.Shell().fDisplayingTime, 0.f);
    // With the second before it this makes five seconds since the dialog closed, more than the
    // full four, because none of them were used up while waiting.
    w.Advance(4);
    EXPECT_FALSE(w.Shell().bDisplayingMessage);
}

TEST(InstantMessages, TheGameGreetsThePlayerAtStart) {
    GameWorld w;
    // No time is advanced first: the greeting is already up once the world has been built.
    EXPECT_TRUE(w.Shell().bDisplayingMessage);
    EXPECT_EQ(w.Shell().strDisplayingMessage, "Welcome to Pellumo");
}

TEST(InstantMessages, NoticesOfOtherPartsInEveryLanguage) {
    struct Case {
        const char* language;
        const char* welcome;
        const char* submitted;
        const char* submittedToPlay;
        const char* readyPlay;
        const char* readyCentre;
    };
    const Case cases[] = {
        {"en", "Welcome back, guest0001", "Scores submitted (Brio Score Center)",
         "Scores submitted (Google Play Games)", "Google Play is ready",
         "Brio Score Center is ready"},
        {"zh-CHS", "欢迎回来 guest0001", "成绩已提交 (Brio 成绩中心)",
         "成绩已提交 (Google Play Games)", "Google Play 已就绪", "Brio 成绩中心 已就绪"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ShellWorld w;
        w.language.Load(PELLUMO_LANG_DIR, c.language);
        bool toPlay = false;
        // The callback reads toPlay through a reference at the time it is called, so flipping the
        // variable between two identical calls changes which service the second one names.
        w.shell->isScoreSentToGooglePlay = [&toPlay] { return toPlay; };
        // What the app services do to the wording; the shell only asks.
        w.shell->gameCenterWording = [&w](std::string text) {
            return text == w.language.Localize("Game Center") ? std::string("Google Play Games")
                                                              : text;
        };
        w.shell->ShowWelcomeMessage("guest0001");
        w.shell->ShowScoreSubmitted();
        toPlay = true;
        w.shell->ShowScoreSubmitted();
        w.shell->ShowScoreCenterIsReady(true);
        w.shell->ShowScoreCenterIsReady(false);
        // The five notices are compared as requests, in the order sent, so the test need not wait
        // for each to have its turn on screen.
        EXPECT_EQ(w.shell->TakeRequestedMessages(),
                  (std::vector<std::string>{c.welcome, c.submitted, c.submittedToPlay, c.readyPlay,
                                            c.readyCentre}));
    }
}

// ---------------------------------------------------------------- back key

class ExitQuestion : public ::testing::Test {
  protected:
    // The process id and the test's name keep runs and tests apart. Clearing the folder first
    // matters because ids are reused, and a saved game left there would spoil the check that
    // nothing is saved yet.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("pellumo-ui-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The key is only a flag on the input, so a frame has to run before the shell acts on it.
    static void Back(GameWorld& w) {
        w.engine.input.backPressed = true;
        w.Frame();
    }
    // The size test comes before the elements are read, and && stops there, so a dialog with no
    // records does not have its first one looked up.
    static bool IsExitQuestion(const DialogController& d) {
        return d.txtDialogTitle == "Do you want to exit game?" && d.txtButtonCancel == "Cancel" &&
               d.arrayDialogMessages.size() == 1 && d.textsDialog[0] == "Yes" &&
               d.arrayDialogMessages[0].iMessageIndex == iVanta_AskExitGame &&
               d.arrayDialogMessages[0].bEnabled;
    }
    std::filesystem::path dir_;
};

TEST_F(ExitQuestion, OnlyWithoutADialog) {
    for (int before : {0, 1, 2}) {
        SCOPED_TRACE(before);
        GameWorld w(dir_);
        // With one or two notices open, a single Back clears them all and does not go on to ask
        // about leaving. Only a screen without dialogs leads to the question.
        for (int k = 0; k < before; ++k) w.Shell()._ShowMessage("notice");
        w.Frame();
        Back(w);
        w.Advance(0.5);
        const auto open = w.Dialogs();
        if (before == 0) {
            ASSERT_EQ(open.size(), 1u);
            EXPECT_TRUE(IsExitQuestion(*open[0]));
            EXPECT_EQ(w.DialogsOpen(), 1);
        } else {
            EXPECT_TRUE(open.empty());
            EXPECT_EQ(w.DialogsOpen(), 0);
        }
        EXPECT_FALSE(w.engine.QuitRequested());
    }
}

TEST_F(ExitQuestion, BackAgainCancelsIt) {
    GameWorld w(dir_);
    Back(w);
    ASSERT_EQ(w.Dialogs().size(), 1u);
    // The second press reaches the question itself and counts as Cancel: the dialog goes and no
    // quit is requested.
    Back(w);
    w.Advance(0.5);
    EXPECT_TRUE(w.Dialogs().empty());
    EXPECT_FALSE(w.engine.QuitRequested());
}

TEST_F(ExitQuestion, YesSavesTheGameInPlayAndQuits) {
    GameWorld w(dir_);
    w.StartPlaying();
    w.PlayOneStep();
    // Without this check, a game saved earlier would let the test pass even if leaving saved
    // nothing.
    ASSERT_FALSE(w.Game().savedGame().IsSaved());
    Back(w);
    ASSERT_EQ(w.Dialogs().size(), 1u);
    // Index 1 is "Yes", the question's single record, since index 0 is taken by the cancel button.
    ASSERT_TRUE(w.Shell().PressDialogButton(w.Dialogs()[0]->id, 1));
    EXPECT_TRUE(w.engine.QuitRequested());
    EXPECT_TRUE(w.Game().savedGame().IsSaved());
    // The saved text must equal what the game in play gives at this moment, so a stale or partial
    // save fails.
    EXPECT_EQ(w.Game().savedGame().GetSavedGameString(),
              w.Game().savedGame().GetGameString_Body_Normal());
    EXPECT_TRUE(w.Played("click2.wav"));
}

TEST_F(ExitQuestion, TheBoardTakesNoTouchWhileItIsOpen) {
    GameWorld w(dir_);
    w.StartPlaying();
    Back(w);
    const int live = w.LiveCount();
    auto others = w.OthersOfCurrentKind();
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(others.empty());
    w.Tap(others.front());
    EXPECT_EQ(w.LiveCount(), live);
}

// ---------------------------------------------------------------- guest name

// Requests are kept until the test answers them, as a later frame would.
// A pellumo.conf that did not read whole is told once, naming its first line
// left out, among the messages of the game's start; a file that could not be
// read at all is told too.
TEST(ConfigurationProblem, IsToldOnceAtTheStart) {
    // A positive number is the first line left out, 0 means the file could not be read at all, and
    // an empty optional means there was nothing to tell.
    struct Case {
        std::optional<int> line;
        const char* told;  // nullptr: nothing
    } cases[] = {
        {7, "Line 7 of pellumo.conf cannot be used and was left out."},
        {0, "pellumo.conf cannot be read; the game runs without it."},
        {std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told ? c.told : "(nothing)");
        services::ServicesConfig config;
        config.fileProblemLine = c.line;
        GameWorld w({}, config);
        const auto& shell = w.Shell();
        // The message on show is no longer in the queue, so it is put back in front to get the
        // whole list. Counting, and not just finding, also catches a notice told twice.
        std::vector<std::string> shown(shell.arrayMessage.begin(), shell.arrayMessage.end());
        if (shell.bDisplayingMessage) shown.insert(shown.begin(), shell.strDisplayingMessage);
        // With nothing to tell, the search is for an empty message and must find none.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), c.told ? c.told : ""), c.told ? 1 : 0);
        // The scene again, as after a return to it: not told twice.
        w.engine.UnloadScene("MahjongScene");
        w.Frame();
        w.engine.LoadScene("MahjongScene");
        w.Frame();
        w.Frame();
        // The shell is asked for afresh, because the earlier reference came from the scene that
        // has since been unloaded.
        const auto again = w.Shell().TakeRequestedMessages();
        EXPECT_EQ(std::count(again.begin(), again.end(), c.told ? c.told : ""), 0);
    }
}

// Holds requests in memory so that a test decides when an answer comes and what it says. Get
// appends to the list, Answer serves the oldest entry, and Cancel removes those of one owner.
class FakeHttp : public engine::HttpClient {
  public:
    struct Request {
        const void* owner;
        std::string url;
        engine::HttpCallback done;
    };
    void Get(const void* owner, const std::string& url, engine::HttpCallback done,
             size_t = engine::kDefaultReplyLimit) override {
        requests.push_back({owner, url, std::move(done)});
    }
    // Posts are dropped without calling back, so code waiting on a posted form would wait for ever
    // with this client.
    void PostForm(const void*, const std::string&, const engine::FormFields&, engine::HttpCallback,
                  size_t = engine::kDefaultReplyLimit) override {}
    void Cancel(const void* owner) override {
        std::erase_if(requests, [owner](const Request& r) { return r.owner == owner; });
    }
    // Does nothing, so running frames never delivers an answer; that happens in Answer alone.
    void Poll() override {}
    bool Busy() const override { return !requests.empty(); }
    // The request leaves the list before its callback runs, since the callback may ask again and a
    // push_back could move the elements under it. The list must not be empty, so tests check its
    // size first.
    void Answer(const engine::HttpResponse& response) {
        auto r = std::move(requests.front());
        requests.erase(requests.begin());
        r.done(response);
    }
    std::vector<Request> requests;
};

class GuestName : public ::testing::Test {
  protected:
    void SetUp() override {
        w.engine.http = &http;
        w.shell->_Vanta_GetGuestUserURL = "http://127.0.0.1:9/gas_php/register_guestuser.php?";
        // The spaces around it show the trimming, while & and # would break the query if they were
        // not escaped.
        w.shell->securePassword = "  s&cret#1 ";
        w.shell->onGuestNameStored = [this] { ++checks; };
        w.shell->guestNames = std::make_unique<services::AccountServerGuestNames>(w.engine);
        w.connected = true;
    }
    // Members are destroyed in reverse order, so the client goes before the world. Clearing the
    // pointer keeps the world's shutdown from reaching a client that no longer exists.
    void TearDown() override { w.engine.http = nullptr; }
    ShellWorld w;
    FakeHttp http;
    int checks = 0;
};

TEST_F(GuestName, AStoredNameIsUsedOnlyWhenItLooksLikeOne) {
    struct Case {
        const char* stored;  // nullptr: nothing stored
        bool connected;
        bool asks;
        const char* returned;
    };
    // A stored name that looks right is returned without asking. Anything else gives an empty
    // string at once, and a request goes out only while connected.
    for (const Case c :
         {Case{"guest0000000001", true, false, "guest0000000001"}, Case{"guest", true, true, ""},
          Case{"player", true, true, ""}, Case{nullptr, true, true, ""},
          Case{nullptr, false, false, ""}, Case{"guest", false, false, ""}}) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + (c.connected ? " on" : " off"));
        // The cases share one shell, so the pending request and the flag that blocks a second one
        // are both cleared; otherwise the next case could not ask.
        http.requests.clear();
        w.shell->bCreatingGuestName = false;
        w.preferences.DeleteKey("guestusername");
        if (c.stored) w.preferences.SetString("guestusername", c.stored);
        w.connected = c.connected;
        EXPECT_EQ(w.shell->GetGuestUserName(), c.returned);
        EXPECT_EQ(http.requests.size(), c.asks ? 1u : 0u);
    }
}

TEST_F(GuestName, TheRequestCarriesEscapedValues) {
    w.shell->GetGuestUserName();
    ASSERT_EQ(http.requests.size(), 1u);
    // The trimmed secret s&cret#1 is sent as s%26cret%231.
    EXPECT_EQ(http.requests[0].url,
              "http://127.0.0.1:9/gas_php/register_guestuser.php?"
              "platform=Android&secure=s%26cret%231&app=Pellumo");
}

TEST_F(GuestName, OneRequestAtATime) {
    w.shell->GetGuestUserName();
    // The first request is still unanswered, so this call adds none.
    w.shell->GetGuestUserName();
    EXPECT_EQ(http.requests.size(), 1u);
    http.Answer({403, "Failed", ""});
    w.shell->GetGuestUserName();
    EXPECT_TRUE(http.requests.empty());  // not at once after a refusal
    // Moving the clock by the whole first wait is enough, as a random wait may be shorter than
    // that but not longer.
    w.Advance(engine::RetryBackoff::kFirstWait);
    w.shell->GetGuestUserName();
    EXPECT_EQ(http.requests.size(), 1u);  // a later call asks again
}

// A server that never hands out a name is asked less and less often, however
// often the game wants one: every frame here, for ten minutes of the clock.
TEST_F(GuestName, AServerThatGivesNoNameIsAskedLessAndLessOften) {
    const unsigned seed = testing::TestSeed("AServerThatGivesNoNameIsAskedLessAndLessOften");
    // A refusal, replies with status 200 that hold no usable name, and a broken connection must
    // all lengthen the wait alike.
    const engine::HttpResponse answers[] = {
        {403, "Failed", ""},
        {200, "no name for you", ""},
        {200, std::string(2000, 'x') + "guest", ""},
        {0, "", "Connection reset by peer"},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.text.substr(0, 20) + "|" + answer.error);
        // The same seed and a fresh backoff give each kind of answer the same series of waits, so
        // the limits below mean the same for all four.
        w.engine.random.Seed(seed);
        w.shell->guestBackoff = {};
        const double start = w.engine.Time();
        int firstMinute = 0, all = 0;
        while (w.engine.Time() - start < 600) {
            // Asks at each quarter second of simulated time. Most calls are held back by the
            // backoff, and those that get through are answered at once, so no request stays
            // pending.
            w.shell->GetGuestUserName();
            if (!http.requests.empty()) {
                ++all;
                // With waits at their shortest, half of 1, 2, 4 s and so on, requests fall at 0,
                // 0.5, 1.5, 3.5, 7.5, 15.5 and 31.5 s. That makes seven in the first minute, and
                // the next would come at 63.5 s.
                if (w.engine.Time() - start < 60) ++firstMinute;
                http.Answer(answer);
            }
            w.Advance(0.25);
        }
        // Waits of 1 s doubling to 5 min, each at least half its length.
        EXPECT_LE(firstMinute, 7);
        EXPECT_LE(all, 11);
        // Even with full waits the requests would fall at 0, 1, 3, 7, 15, 31, 63, 127, 255 and 511
        // s, ten in all, so five is a loose lower limit.
        EXPECT_GE(all, 5);  // it does keep trying
        w.shell->TakeRequestedMessages();
    }
}

TEST_F(GuestName, WhatTheAnswerDoes) {
    struct Case {
        engine::HttpResponse answer;
        const char* stored;  // "" for nothing
        bool complains;
    };
    // "Failed" and a bare "guest" are refusals, which pass in silence. An empty reply, a failed
    // connection or a name with broken bytes, a line break or too much text is reported to the
    // player. None of these stores anything.
    const Case cases[] = {
        {{200, "guest0000000007", ""}, "guest0000000007", false},
        {{403, "Failed", ""}, "", false},
        {{200, "guest", ""}, "", false},
        {{200, "", ""}, "", true},
        {{0, "", "Couldn't connect to server"}, "", true},
        // What no name is, nor a refusal: a server talking nonsense.
        {{200, "guest\xff\xfe\xc0\x80", ""}, "", true},
        {{200, "guest\n" + std::string(100, 'x'), ""}, "", true},
        {{200, "guest" + std::string(10000, 'x'), ""}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.text.substr(0, 40) + "|" + c.answer.error);
        // Without a fresh backoff, the failure of the case before would hold this request back and
        // the size check below would fail.
        w.shell->guestBackoff = {};  // each answer as the first
        w.preferences.DeleteKey("guestusername");
        w.shell->TakeRequestedMessages();
        checks = 0;
        w.shell->GetGuestUserName();
        ASSERT_EQ(http.requests.size(), 1u);
        http.Answer(c.answer);
        // The flag must drop after a failure too, or no later call could ask again.
        EXPECT_FALSE(w.shell->bCreatingGuestName);
        EXPECT_EQ(w.preferences.GetString("guestusername", ""), c.stored);
        // A first character other than the terminator means a name is expected, and just then the
        // stored-name callback runs once.
        EXPECT_EQ(checks, *c.stored ? 1 : 0);
        const auto messages = w.shell->TakeRequestedMessages();
        EXPECT_EQ(messages, c.complains ? std::vector<std::string>{"Communication error"}
                                        : std::vector<std::string>{});
    }
    // The secret never reaches the log.
    for (const auto& line : w.logLines) EXPECT_EQ(line.find("cret"), std::string::npos) << line;
}

TEST_F(GuestName, WithoutAnHttpClientOrASourceTheRequestFails) {
    // With no client there is nothing that could answer later, so the failure is reported during
    // the call and the flag is not left set.
    w.engine.http = nullptr;
    EXPECT_EQ(w.shell->GetGuestUserName(), "");
    EXPECT_FALSE(w.shell->bCreatingGuestName);
    EXPECT_EQ(w.shell->TakeRequestedMessages(), std::vector<std::string>{"Communication error"});

    // The client is back, so the second failure comes from the absent name source alone; the empty
    // request list shows that the client was not reached.
    w.engine.http = &http;
    w.shell->guestNames.reset();
    EXPECT_EQ(w.shell->GetGuestUserName(), "");
    EXPECT_FALSE(w.shell->bCreatingGuestName);
    EXPECT_TRUE(http.requests.empty());
    EXPECT_EQ(w.shell->TakeRequestedMessages(), std::vector<std::string>{"Communication error"});
}

TEST_F(GuestName, AnAnswerDoesNotOutliveTheShell) {
    w.shell->GetGuestUserName();
    ASSERT_EQ(http.requests.size(), 1u);
    // The pending callback belongs to the shell, so its request has to be cancelled when the shell
    // goes, or an answer would reach a destroyed object. The frame after it lets the removal take
    // place, and w.shell must not be used from here on.
    w.engine.Destroy(w.shell);
    w.Frame();
    EXPECT_TRUE(http.requests.empty());
}

}  // namespace
}  // namespace pellumo
