// SPDX-License-Identifier: Apache-2.0
#include "services/ad_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/house_ads.h"
#include "support/test_world.h"
#include "ui/main_camera_controller.h"

namespace pellumo::services {
namespace {

// Drives the ad controller over the house ad service in a simulated world and judges it by its log
// lines, its loaded flags and the ad on screen. Build wires shell, service and controller and runs
// one frame, after which banner and interstitial are loading. A test then moves time on, asks for
// a break or shows the ad directly, and follows it from request through opening to closing, which
// starts the next load. Break timing is counted from the start of the controller, so tests first
// advance to a chosen second.
constexpr const char* kAdTime = "Ad time. Please wait ...";

TEST(InterAdInterval, StrictlyMoreThan60Or90Seconds) {
    struct Case {
        double seconds;
        int completed;
        bool over;
    };
    // Five completed games lower the limit from 90 to 60 seconds, and reaching a limit is not
    // enough: 60 s with 5 games is false, 60.01 s is true; 90 s with 4 games is false, 91 s is
    // true. No number of games makes up for time, as the row with 0 s and 100 games shows.
    const std::vector<Case> cases = {
        {59, 4, false}, {59, 5, false}, {60, 5, false},  {60.01, 5, true},
        {61, 4, false}, {61, 5, true},  {90, 4, false},  {90.01, 0, true},
        {91, 4, true},  {91, 5, true},  {0, 100, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInterAdIntervalOver(c.seconds, c.completed), c.over)
            << c.seconds << " s, " << c.completed;
}

// A game scene's advertising: the shell for instant messages and the
// controller over our house service, loads taking 0.5 s.
class AdWorld : public ::testing::Test {
  protected:
    // The shell comes first because the controller is given it. The plain pointer `house` is taken
    // before the service is moved into the controller, since the unique_ptr is empty afterwards.
    // The frame at the end lets the controller start before startWall is read.
    void Build(AdsMode mode, int completed = 0) {
        shell = w.engine.Spawn<MainCameraController>(language);
        auto service = std::make_unique<HouseAdService>(&w.engine, language, mode, 0.5);
        house = service.get();
        house->bannerBand = [](float* top, float* height) {
            *top = 0;
            *height = 90;
        };
        ads = w.engine.Spawn<AdController>(std::move(service), DefaultAdUnitTable(), shell);
        // Reads completed_ at the time of the call, so the value assigned on the next line is the
        // one the controller sees.
        ads->completedGames = [this] { return completed_; };
        completed_ = completed;
        owner = w.engine.Spawn<engine::Behaviour>();
        w.Frame();
        startWall = w.engine.WallTime();
    }
    // Runs frames until `seconds` have passed since the controller started.
    void AdvanceToSinceStart(double seconds) {
        // Advances by what is still missing, so time already spent is not added twice: with 0.6 s
        // gone, a target of 91 runs 90.4 s more.
        w.Advance(seconds - (w.engine.WallTime() - startWall));
    }
    // Compares whole lines, so a log text that differs in one character counts as zero.
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(w.logLines.begin(), w.logLines.end(), line));
    }
    bool MessageShown(const std::string& text) {
        auto m = shell->TakeRequestedMessages();
        return std::find(m.begin(), m.end(), text) != m.end();
    }

    Localizer language;  // outlives the world, whose objects show it
    testing::TestWorld w;
    MainCameraController* shell = nullptr;
    AdController* ads = nullptr;
    // Not owned here: the service belongs to the controller it was moved into, and each Build
    // points this at a new one.
    HouseAdService* house = nullptr;
    engine::Behaviour* owner = nullptr;
    double startWall = 0;
    int completed_ = 0;
};

TEST_F(AdWorld, StartsInOrderAndLoadsBannerAndInterstitial) {
    Build(AdsMode::House);
    // The unit id line stands before step 1 and again right after each request, with the index
    // that was asked for in front: 1 for the banner, 2 for the interstitial.
    const std::vector<std::string> expected = {
        "1 admobid admob id ad id= ca-app-pub-0000000000000023/0000000001",
        "admob start step 1.",
        "admob start step 2.",
        "admob start step 3.",
        "Requesting Banner ad.",
        "1 admobid admob id ad id= ca-app-pub-0000000000000023/0000000001",
        "admob start step 4",
        "Requesting Interstitial ad.",
        "2 admobid admob id ad id= ca-app-pub-0000000000000023/0000000002",
        "admob start step 5.",
        "admob start step 7.",
        "admob start step 8.",
        "admob start step 9.",
    };
    // Looks for the lines as one unbroken run. Others may come before or after it, but one in
    // between fails the test.
    auto at = std::search(w.logLines.begin(), w.logLines.end(), expected.begin(), expected.end());
    EXPECT_NE(at, w.logLines.end());
    // Both requests are already logged, yet a load takes 0.5 s, so nothing has arrived until the
    // 0.6 s below have passed.
    EXPECT_FALSE(ads->bannerLoaded);
    EXPECT_EQ(ads->interstitialAd, nullptr);
    w.Advance(0.6);
    EXPECT_TRUE(ads->bannerLoaded);
    EXPECT_NE(ads->interstitialAd, nullptr);
    EXPECT_EQ(Count("Banner ad loaded."), 1);
    EXPECT_EQ(Count("Interstitial ad loaded."), 1);
}

TEST_F(AdWorld, UnitIdsFallBackToRow24WhereThisRowIsEmpty) {
    Build(AdsMode::House);
    // Only entry 2 is emptied here. Entry 3 falls back as well without being touched, while entry
    // 0 still comes from this product's own row.
    ads->units.thisProduct.ids[2] = "";
    EXPECT_EQ(ads->GetAdMobUnitId(2), "ca-app-pub-0000000000000024/0000000002");
    EXPECT_EQ(ads->GetAdMobUnitId(3), "ca-app-pub-0000000000000024/0000000003");
    EXPECT_EQ(ads->GetAdMobUnitId(0), "ca-app-pub-0000000000000023~0000000023");
    EXPECT_EQ(w.logLines.back(),
              "0 admobid admob id ad id= ca-app-pub-0000000000000023~0000000023");
}

struct BreakCase {
    double secondsSinceStart;
    int completed;
    bool shows;
};

class AdBreak : public AdWorld, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(AdBreak, ShowsOnlyAfterTheInterval) {
    const BreakCase c = GetParam();
    Build(AdsMode::House, c.completed);
    AdvanceToSinceStart(c.secondsSinceStart);
    ASSERT_NE(ads->interstitialAd, nullptr);
    // Takes out messages requested so far, so that the check for kAdTime judges PlayExtraAd alone.
    shell->TakeRequestedMessages();
    const int loadsBefore = Count("Requesting Interstitial ad.");
    // The question and the action have to agree: the same `shows` is expected of CanShowExtraAdNow
    // and of the message PlayExtraAd requests.
    EXPECT_EQ(CanShowExtraAdNow(ads), c.shows);
    PlayExtraAd(ads);
    EXPECT_EQ(MessageShown(kAdTime), c.shows);
    if (!c.shows) {
        // The held one is discarded and a fresh one loads.
        EXPECT_EQ(ads->interstitialAd, nullptr);
        EXPECT_EQ(Count("Requesting Interstitial ad."), loadsBefore + 1);
        w.Advance(0.6);
        EXPECT_NE(ads->interstitialAd, nullptr);
        EXPECT_EQ(Count("Interstitial ad loaded."), 2);
        EXPECT_FALSE(house->IsShowingFullScreenAd());
        return;
    }
    // The ad follows its message after about three seconds: not yet up at 2.9 s, up at 2.9 + 0.2 =
    // 3.1 s.
    w.Advance(2.9);
    EXPECT_FALSE(house->IsShowingFullScreenAd());
    w.Advance(0.2);
    EXPECT_TRUE(house->IsShowingFullScreenAd());
    EXPECT_EQ(Count("Interstitial ad opening."), 1);
    EXPECT_EQ(Count("Interstitial ad recorded an impression."), 1);
    EXPECT_EQ(Count("Interstitial ad received a paid event. (currency: XXX, value: 0"), 1);
    // Showing the ad does not request another; the next load waits for the close.
    EXPECT_EQ(Count("Requesting Interstitial ad."), loadsBefore);
}

// The 61 s rows tell the two limits apart: with 5 games the ad shows, with 4 it has to wait for
// the 90 s limit.
INSTANTIATE_TEST_SUITE_P(Interval, AdBreak,
                         ::testing::Values(BreakCase{59, 4, false}, BreakCase{59, 5, false},
                                           BreakCase{61, 4, false}, BreakCase{61, 5, true},
                                           BreakCase{91, 4, true}, BreakCase{91, 5, true}));

TEST_F(AdWorld, EndBreakHoldsTheToolbarFiveSecondsAndTheAdCloses) {
    Build(AdsMode::House);
    AdvanceToSinceStart(91);
    bool aboutToPlay = false;
    // The flag is passed by address and cleared seconds later from a running frame, so it has to
    // live through the waits that follow.
    PlayExtraAdAfterEnd(ads, owner, &aboutToPlay);
    EXPECT_TRUE(aboutToPlay);
    EXPECT_TRUE(MessageShown(kAdTime));
    w.Advance(3.1);
    ASSERT_TRUE(house->IsShowingFullScreenAd());
    // The flag is timed from the call, not from the opening of the ad: 3.1 + 1.7 = 4.8 s still
    // holds it, 0.3 s more makes 5.1 s and releases it.
    w.Advance(1.7);
    EXPECT_TRUE(aboutToPlay);
    w.Advance(0.3);
    EXPECT_FALSE(aboutToPlay);

    const int loads = Count("Requesting Interstitial ad.");
    EXPECT_TRUE(house->CloseFullScreenAd());
    EXPECT_FALSE(house->IsShowingFullScreenAd());
    EXPECT_EQ(Count("Interstitial ad closed."), 1);
    // The next one starts loading at once.
    EXPECT_EQ(Count("Requesting Interstitial ad."), loads + 1);
    EXPECT_EQ(ads->interstitialAd, nullptr);
    w.Advance(0.6);
    EXPECT_NE(ads->interstitialAd, nullptr);
    // The next ad is loaded but not on screen, so there is nothing to close and the call answers
    // false.
    EXPECT_FALSE(house->CloseFullScreenAd());
}

TEST_F(AdWorld, EndBreakWithoutAnAdShowsNothingAndLoadsNothing) {
    struct Case {
        AdsMode mode;
        double at;  // seconds since start
    };
    // Two ways of having no ad, and one of having it too early. The first two run to 120 s, past
    // both limits, so that the missing ad alone decides; the third has a loaded ad but only 30 s.
    for (const Case c :
         {Case{AdsMode::None, 120}, Case{AdsMode::Fail, 120}, Case{AdsMode::House, 30}}) {
        SCOPED_TRACE(AdsModeName(c.mode));
        // Each round builds a new scene in the same world. The old one is shut down before the log
        // is cleared, so that lines written on the way out do not reach the next round's counts.
        w.engine.Shutdown();
        w.logLines.clear();
        Build(c.mode);
        AdvanceToSinceStart(c.at);
        const int loads = Count("Requesting Interstitial ad.");
        bool aboutToPlay = false;
        PlayExtraAdAfterEnd(ads, owner, &aboutToPlay);
        EXPECT_FALSE(aboutToPlay);  // the toolbar stays enabled
        EXPECT_FALSE(MessageShown(kAdTime));
        // Differs from PlayExtraAd, which discards a held ad that comes too early and requests a
        // fresh one.
        EXPECT_EQ(Count("Requesting Interstitial ad."), loads);
        // Goes past the three seconds after which a granted ad would have opened.
        w.Advance(4);
        EXPECT_FALSE(house->IsShowingFullScreenAd());
    }
}

TEST_F(AdWorld, ShownAdClosesByItselfOrOnAClick) {
    Build(AdsMode::House);
    AdvanceToSinceStart(91);
    // Called directly, the ad is up at once, without the message and the three seconds of a break.
    ads->ShowInterstitialAd();
    ASSERT_TRUE(house->IsShowingFullScreenAd());
    w.Advance(house->closeAfterSeconds + 0.1);
    EXPECT_FALSE(house->IsShowingFullScreenAd());
    EXPECT_EQ(Count("Interstitial ad closed."), 1);

    // Closing the first ad started the next load, which needs 0.5 s before there is something to
    // show again.
    w.Advance(0.6);
    ads->ShowInterstitialAd();
    w.Frame();
    ASSERT_TRUE(house->IsShowingFullScreenAd());
    // Press and release each get a frame of their own, so the ad sees the pointer go down and then
    // come up.
    w.engine.input.Press(270, 480);
    w.Frame();
    w.engine.input.Release(270, 480);
    w.Frame();
    EXPECT_FALSE(house->IsShowingFullScreenAd());
    EXPECT_EQ(Count("Interstitial ad recorded a click."), 1);
    EXPECT_EQ(Count("Interstitial ad closed."), 2);
}

// The promotion of the daily deal takes a tap to the deal's page; the other
// promotions only close. The banner carries the first promotion, so the
// interstitials carry the second, third, fourth and then the first again.
TEST_F(AdWorld, ATapOnTheDailyDealsPromotionOpensItsPage) {
    Build(AdsMode::House);
    // Holds the number of the round in which the page was opened. The callback captures `shown` by
    // reference, which is why the counter is declared outside the loop.
    std::vector<int> openedAt;
    int shown = 0;
    house->openDailyDeal = [&] { openedAt.push_back(shown); };
    AdvanceToSinceStart(91);
    // With four promotions numbered from 0 and number 0 on the banner, rounds 1 to 3 show numbers
    // 1 to 3, round 4 shows number 0, the daily deal, and round 5 shows number 1, which must not
    // open the page again.
    for (shown = 1; shown <= 5; ++shown) {
        w.Advance(0.6);
        ads->ShowInterstitialAd();
        w.Frame();
        ASSERT_TRUE(house->IsShowingFullScreenAd()) << shown;
        w.engine.input.Press(270, 480);
        w.Frame();
        w.engine.input.Release(270, 480);
        w.Frame();
        EXPECT_FALSE(house->IsShowingFullScreenAd()) << shown;
    }
    EXPECT_EQ(openedAt, (std::vector<int>{4}));
    // Number 4 wraps round to number 0. No language file is loaded in this fixture, and the text
    // comes out in English.
    EXPECT_EQ(HouseCreativeAt(4, language).headline, "Try the daily challenge!");
}

TEST_F(AdWorld, FailedAndEmptyLoadsOnlyLog) {
    Build(AdsMode::Fail);
    w.Advance(0.6);
    EXPECT_EQ(Count("Banner ad failed to load with error: Internal error (house ads set to fail)."),
              1);
    EXPECT_EQ(
        Count("Interstitial ad failed to load with error: Internal error (house ads set to fail)."),
        1);
    EXPECT_FALSE(ads->bannerLoaded);
    // With no ad held, the call leaves a log line and nothing else.
    ads->ShowInterstitialAd();
    EXPECT_EQ(w.logLines.back(), "Interstitial ad is not ready yet.");
    // A failed banner is never asked for again: the band stays empty.
    w.Advance(200);
    EXPECT_EQ(Count("Requesting Banner ad."), 1);
    EXPECT_FALSE(ads->bannerLoaded);

    w.engine.Shutdown();
    w.logLines.clear();
    Build(AdsMode::None);
    w.Advance(0.6);
    // An empty load is worded differently for the two kinds: the interstitial's line names no
    // error, the banner's says there was no fill.
    EXPECT_EQ(Count("Interstitial ad failed to load."), 1);
    EXPECT_EQ(Count("Banner ad failed to load with error: No fill."), 1);
    EXPECT_EQ(ads->interstitialAd, nullptr);
}

TEST_F(AdWorld, NoRewardedAdvertisementInThisProduct) {
    Build(AdsMode::House);
    ads->PlayRewardVideo();
    // Neither call earns a reward, even with house ads switched on: the second ends in the log
    // line below and the amount stays 0.
    ads->ShowRewardedAd();
    EXPECT_EQ(w.logLines.back(), "Rewarded ad is not ready yet.");
    EXPECT_EQ(ads->fRewardAmount, 0);
}

TEST(AdBreakWithoutController, IsNeverPossible) {
    testing::TestWorld w;
    EXPECT_FALSE(CanShowExtraAdNow(nullptr));
    bool flag = false;
    // Without a controller a null owner is accepted too, and the flag is left false, so a toolbar
    // bound to it would not be held.
    PlayExtraAdAfterEnd(nullptr, nullptr, &flag);
    EXPECT_FALSE(flag);
}

}  // namespace
}  // namespace pellumo::services
