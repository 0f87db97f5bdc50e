// SPDX-License-Identifier: Apache-2.0
#include "services/app_services.h"

#include <gtest/gtest.h>

#include "board/qipan.h"
#include "support/test_world.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo::services {
namespace {

// The link and share operations on a recording system: what was opened and
// what was shared.
class Links : public ::testing::Test {
  protected:
    // Gives the service its online side and its time format before the first frame runs, so both
    // are in place by then. The tests change `config` on the returned object afterwards.
    AppServices* Spawn(ServicesConfig c) {
        shell = w.engine.Spawn<MainCameraController>(language);
        auto* s = w.engine.Spawn<AppServices>(language, std::move(c), shell);
        s->online = &online;
        s->timeScoreText = [](int32_t ms) { return std::to_string(ms / 1000) + " s"; };
        w.Frame();
        return s;
    }
    Localizer language;  // outlives the world, whose objects show it
    testing::TestWorld w;
    // Built from the world's engine, so it has to be declared after `w`; it is then also destroyed
    // before it.
    SignedOutOnline online{w.engine};
    MainCameraController* shell = nullptr;
};

ServicesConfig Online() {
    ServicesConfig c;
    c.webUrl = "http://127.0.0.1:8746";
    return c;
}

TEST_F(Links, PagesOpenWithTheSystemHandler) {
    auto* s = Spawn(Online());
    s->onClickHelp();
    s->onClickGotoHP();
    s->onClickReviewThisProduct();  // the system names no installer: the redirect page
    EXPECT_EQ(
        w.system.openedUrls,
        (std::vector<std::string>{"http://127.0.0.1:8746/help/kenbo-index.htm",
                                  "http://127.0.0.1:8746/", "http://127.0.0.1:8746/goto/?23"}));
}

TEST_F(Links, TheStoreComesFromTheConfigurationElseTheSystem) {
    w.system.installer = "com.amazon.venezia";
    auto* s = Spawn(Online());
    EXPECT_EQ(s->GetStoreName(), "Amazon Appstore");
    // A configured installer wins over the one the system names, and it is looked up anew on each
    // call.
    s->config.installer = "com.android.vending";
    EXPECT_EQ(s->GetStoreName(), "Google Play");
    EXPECT_EQ(w.logLines.back(), "store: Google Play");
    s->onClickReviewThisProduct();
    EXPECT_EQ(w.system.openedUrls.back(), "market://details?id=com.pellumo.game");
    // An empty installer is still a configured one: it gives "No Store" and does not fall back to
    // the system's.
    s->config.installer = "";
    EXPECT_EQ(s->GetStoreName(), "No Store");
}

TEST_F(Links, OfflineLinksOpenNothing) {
    // With neither a web base nor an installer, the rating link would be the redirect page, which
    // has no address either.
    auto* s = Spawn(ServicesConfig{});
    s->onClickHelp();
    s->onClickGotoHP();
    s->onClickReviewThisProduct();
    EXPECT_TRUE(w.system.openedUrls.empty());
}

TEST_F(Links, ShareAfterTheFrameWithTheRatingLinkAndSaysSo) {
    // A tab separates the key from its text, and the two placeholders take the completions and the
    // best time.
    language.Set(
        *Localization::Parse("Succeeded and best score\tDone: %d, best: %@\n", "test").table);
    // These values return in the shared text: 7 as it is, and 83000 ms through timeScoreText as
    // 83000 / 1000 = "83 s".
    pellumo::engine::Settings(&w.preferences).SetSwitchValue(_iSwitch_iCompletion, 7);
    pellumo::engine::Settings(&w.preferences).SetSwitchValue(_iSwitch_iBestTimePas, 83000);
    auto* s = Spawn(Online());
    s->config.installer = "com.android.vending";
    shell->TakeRequestedMessages();
    s->onClickShare();
    // The click itself shares nothing. The share comes with the frames after it, and two frames
    // still give a single one.
    EXPECT_TRUE(w.system.shared.empty());
    w.Frame();
    w.Frame();
    ASSERT_EQ(w.system.shared.size(), 1u);
    EXPECT_EQ(w.system.shared[0],
              "http://127.0.0.1:8746\n"
              "Done: 7, best: 83 s\nPellumo\n#varnelo#\nmarket://details?id=com.pellumo.game");
    EXPECT_EQ(shell->TakeRequestedMessages().size(), 1u);
}

}  // namespace
}  // namespace pellumo::services
