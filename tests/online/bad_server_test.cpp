// SPDX-License-Identifier: Apache-2.0
// The score-centre client and its scene against servers that misbehave: down,
// failing, talking nonsense, never answering, or sending far too much. Each
// gets its message, loses nothing already shown, and never leaves the busy
// indicator up. The server is a real one on loopback, scripted per case.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "online/my_score_center.h"
#include "online/score_scene.h"
#include "platform/desktop/curl_http.h"
#include "services/app_links.h"
#include "support/game_world.h"
#include "ui/localization.h"

namespace pellumo::testing {
namespace {

using namespace std::chrono_literals;

// Builds a good reply in the score server's text form, with `from` as the zero-based place of the
// first row. Page(10, 10, 35, 57) says rows 10, starts with place 11 for player p10 at 60000, and
// ends with rank 35 and total 57.
std::string Page(int rows, int from, int rank, int total) {
    std::string body = "rows\t" + std::to_string(rows) + "\n";
    for (int i = 0; i < rows; ++i) {
        // Rows are parted by a carriage return, not a newline, so all of them together make one
        // line of the reply, between the rows line and the rank line.
        if (i > 0) body += '\r';
        body += std::to_string(from + i + 1) + "\tp" + std::to_string(from + i) + "\t" +
                std::to_string(60000 + i) + "\t2026-12-01 10:00:00\t1764583200";
    }
    return body + "\nrank\t" + std::to_string(rank) + "\nscore\t61000\ntotal\t" +
           std::to_string(total) + "\n";
}

class BadServer : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.Get(R"(/vanta_score_php/.*)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        // Handlers run on the server's own threads, so the script they read and
                        // the list they append to are touched only under the mutex.
                        std::unique_lock<std::mutex> lock(mutex_);
                        asked_.push_back(req.target);
                        // Waiting gives up the mutex, so the test can still call Answer or
                        // TearDown. Status and body are read after the wait, so a held request
                        // replies with whatever is set by then. Clearing hang_ does not wake it;
                        // only release_ or the 20 s does.
                        if (hang_) released_.wait_for(lock, 20s, [this] { return release_; });
                        res.status = status_;
                        res.set_content(body_, "text/plain");
                    });
        // Binding comes before the thread starts, so the port is known here and can go into the
        // game's configuration below.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        ASSERT_TRUE(testing::WaitFor([&] { return server_.is_running(); }));
        // A short time-out, so that a server that never answers costs 2 s.
        http_ = platform::MakeCurlHttpClient(2);
        services::ServicesConfig config;
        config.serverUrl = "http://127.0.0.1:" + std::to_string(port_);
        config.scoreKey = "key-of-the-bad-server-tests";
        w_ = std::make_unique<GameWorld>(std::filesystem::path(), config);
        w_->engine.http = http_.get();
        // The name must be set before the scene loads and asks for anything; it shows up in the
        // queries as name=Lin+Feng.
        w_->preferences.SetString("username", "Lin Feng");
        w_->engine.LoadScene("ScoreScene");
        w_->Frame();
        w_->Frame();
        scene_ = w_->engine.Find<online::ScoreSceneController>();
        ASSERT_TRUE(scene_);
        centre_ = w_->context.scoreCenter;
        // Drops the messages of the start, so that a test sees only those it causes itself.
        w_->Shell().TakeRequestedMessages();
    }
    // The order matters. Held handlers are released first, or joining the server's thread could
    // take up to 20 s. The world goes before the HTTP client, because its engine holds a plain
    // pointer to that client.
    void TearDown() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        w_.reset();
        http_.reset();
        StopServer();
    }
    // A test may stop the server early and TearDown then stops it again; the joinable check keeps
    // the second call from joining a finished thread.
    void StopServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    // Sets the reply for requests from now on. Since `hang` defaults to false, a plain call also
    // ends the hanging for later requests.
    void Answer(int status, std::string body, bool hang = false) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
        body_ = std::move(body);
        hang_ = hang;
    }
    // Frames until every request is answered or has timed out.
    void UntilAnswered() { ASSERT_TRUE(w_->FramesUntilAnswered(*http_)); }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards hang_, release_, status_, body_ and asked_, which the test and the handlers share.
    std::mutex mutex_;
    std::condition_variable released_;
    bool hang_ = false, release_ = false;
    int status_ = 200;
    std::string body_;
    std::vector<std::string> asked_;  // every request's path and query, in order
    std::unique_ptr<engine::HttpClient> http_;
    std::unique_ptr<GameWorld> w_;
    // This pointer and centre_ are borrowed from w_ and must not outlive it. Tests that unload the
    // scene leave scene_ alone afterwards, while centre_ stays in use.
    online::ScoreSceneController* scene_ = nullptr;
    online::MyScoreCenter* centre_ = nullptr;
};

TEST_F(BadServer, ANextPageThatGoesWrongLosesNothingAndHidesTheIndicator) {
    const std::string communication = w_->context.language.Localize("Communication error");
    struct Case {
        const char* what;
        int status;
        // A std::string with an explicit length, because the garbage body has a zero byte in its
        // middle that would cut a plain C string short.
        std::string body;
        // The hanging case carries a perfectly good page, so only the client's 2 s time-out can
        // make it fail.
        bool hang;
        bool told;  // "Communication error" shown
    } cases[] = {
        {"500", 500, "internal error", false, true},
        {"a body saying Failed", 200, "Failed: no", false, true},
        {"garbage", 200, std::string("\x01\xff\xfe nonsense \x00 bytes", 21), false, true},
        {"numbers that do not parse", 200, "rows\t2\nr\rr\nrank\tfirst\nscore\t1\ntotal\tmany\n",
         false, true},
        {"no answer before the time-out", 200, Page(10, 10, 35, 57), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(200, Page(10, 0, 35, 57));
        // Going to kind 2 and back makes each round start from a newly chosen kind 1, with the
        // first ten rows loaded.
        scene_->PickKind(2);
        scene_->PickKind(1);
        EXPECT_TRUE(scene_->BusyShown());
        UntilAnswered();
        ASSERT_EQ(centre_->GetTotalLoadedScoreCount(1), 10);
        // Ten scores, then the player's own row, as rank 35 lies beyond them, then the row that
        // asks for the next page: indexes 0 to 9, 10 and 11.
        ASSERT_EQ(scene_->RowCount(), 12);
        const online::CellContent before = scene_->Cell(10);
        w_->Shell().TakeRequestedMessages();

        Answer(c.status, c.body, c.hang);
        ASSERT_TRUE(scene_->PressRow(11));
        EXPECT_TRUE(scene_->BusyShown());
        UntilAnswered();
        EXPECT_FALSE(scene_->BusyShown());
        // Rows, rank and total must all be those of the first page: a failed reply may not be
        // applied in part.
        EXPECT_EQ(centre_->GetTotalLoadedScoreCount(1), 10);
        EXPECT_EQ(centre_->GetMyRankNo(1), 35);
        EXPECT_EQ(centre_->GetTotalCount(1), 57);
        EXPECT_EQ(scene_->Cell(10).name, before.name);
        EXPECT_EQ(scene_->Cell(11).caption, "Next 10 / Total 57");
        const auto messages = w_->Shell().TakeRequestedMessages();
        EXPECT_EQ(messages,
                  c.told ? std::vector<std::string>{communication} : std::vector<std::string>{});
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hang_ = false;
        }
    }
}

TEST_F(BadServer, ADownServerIsACommunicationErrorAndResultsWait) {
    StopServer();
    scene_->PickKind(1);
    UntilAnswered();
    EXPECT_FALSE(scene_->BusyShown());
    EXPECT_EQ(w_->Shell().TakeRequestedMessages(),
              std::vector<std::string>{w_->context.language.Localize("Communication error")});
    // A page that fails and a submission that fails have different messages. The result must wait
    // both in memory and in the preferences.
    centre_->ReportScore(65000);
    UntilAnswered();
    EXPECT_EQ(w_->Shell().TakeRequestedMessages(),
              std::vector<std::string>{w_->context.language.Localize("Submission has failed.")});
    EXPECT_EQ(centre_->Known().unreportedBest, 65000);
    EXPECT_EQ(centre_->Known().unreportedCount, 1);
    EXPECT_EQ(w_->preferences.GetInt(online::kUnreportedBestKey, 0), 65000);
    EXPECT_EQ(w_->preferences.GetInt(online::kUnreportedCountKey, 0), 1);
}

TEST_F(BadServer, ASubmissionRefusedWithA500KeepsTheResults) {
    Answer(500, "no");
    centre_->ReportScore(65000);
    centre_->ReportScore(64000);
    UntilAnswered();
    const auto messages = w_->Shell().TakeRequestedMessages();
    // Two reports may give one message or more, so the test asks only that there is one and that
    // each has the right text.
    EXPECT_FALSE(messages.empty());
    for (const auto& m : messages)
        EXPECT_EQ(m, w_->context.language.Localize("Submission has failed."));
    // The lower time is the better one, so 64000 replaces 65000 while the count goes up to 2.
    EXPECT_EQ(centre_->Known().unreportedBest, 64000);
    EXPECT_EQ(centre_->Known().unreportedCount, 2);
    // A good server later takes them all, as one best time and a count of two.
    Answer(200, "_kolt_succeeded_40");
    centre_->CheckUserLogin();
    UntilAnswered();
    EXPECT_EQ(centre_->Known().unreportedBest, 0);
    EXPECT_EQ(centre_->Known().unreportedCount, 0);
    // The 40 that ends the reply plus the two results that were waiting.
    EXPECT_EQ(centre_->Known().winCount, 42);
    // The default of -1 tells a stored zero from a key that is missing.
    EXPECT_EQ(w_->preferences.GetInt(online::kUnreportedCountKey, -1), 0);
}

// Cuts each target at its question mark; one without a query is kept whole, since substr accepts
// npos as a length.
std::vector<std::string> Paths(const std::vector<std::string>& targets) {
    std::vector<std::string> out;
    for (const auto& t : targets) out.push_back(t.substr(0, t.find('?')));
    return out;
}

TEST_F(BadServer, WithoutANameOnlyTheDealGoesOutUnderADash) {
    w_->preferences.SetString("username", "");
    Answer(200, "_kolt_succeeded_");
    w_->engine.UnloadScene("ScoreScene");
    w_->Frame();
    w_->StartPlaying();
    // The bound ends the loop even if the game gets stuck; the assertion after it then reports
    // that.
    for (int i = 0; i < 106 && w_->Game().Session()._GameStage == _PlayingGame; ++i)
        w_->PlayOneStep();
    ASSERT_EQ(w_->Game().Session()._GameStage, _FinishedGame);
    UntilAnswered();
    // Locked only once the requests are answered: a handler needs this mutex, so waiting for
    // replies while holding it would stall them.
    std::lock_guard<std::mutex> lock(mutex_);
    ASSERT_EQ(Paths(asked_), std::vector<std::string>{"/vanta_score_php/uAddGame.php"});
    EXPECT_NE(asked_[0].find("&order=ASC&name=-&score="), std::string::npos) << asked_[0];
    // The server accepted the deal, yet the result still counts as unreported, because it went out
    // without a name.
    EXPECT_EQ(centre_->Known().unreportedCount, 1);
    EXPECT_EQ(centre_->Known().unreportedBest, w_->Game().Session().iPuzzleScore);
    const auto messages = w_->Shell().TakeRequestedMessages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(),
                  services::ChangeGameCenterTo(w_->context.language.Localize("Log in Game Center"),
                                               w_->context.language.Localize("Brio Score Center"))),
        messages.end());
    // The player never chose Play Games: no message names it.
    for (const auto& m : messages) EXPECT_EQ(m.find("Google Play"), std::string::npos) << m;
}

TEST_F(BadServer, PagesAskInTheirTablesOrderAndAResetAsksFromTheTop) {
    Answer(200, Page(10, 0, 3, 57));
    scene_->PickKind(1);
    UntilAnswered();
    // With rank 3 the player is already among the ten loaded rows, so there is no separate own row
    // and the next-page row is at index 10, not 11.
    scene_->PressRow(10);
    UntilAnswered();
    // A new time span starts again from index 0, and the kind picked after it keeps the daily
    // span.
    scene_->PickTime(2);
    UntilAnswered();
    scene_->PickKind(2);
    UntilAnswered();
    std::lock_guard<std::mutex> lock(mutex_);
    ASSERT_EQ(asked_.size(), 4u);
    // The best times ask for the marks of replayed times, after the last key.
    const char* expect[] = {
        "tb=Pellumo_TB_1&order=ASC&fromindex=0&timeflag=alltime&name=Lin+Feng&verified=marked",
        "tb=Pellumo_TB_1&order=ASC&fromindex=10&timeflag=alltime&name=Lin+Feng&verified=marked",
        "tb=Pellumo_TB_1&order=ASC&fromindex=0&timeflag=daily&name=Lin+Feng&verified=marked",
        "tb=Pellumo_TB_2&order=DESC&fromindex=0&timeflag=daily&name=Lin+Feng"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(asked_[i], std::string("/vanta_score_php/uGetTopScores.php?") + expect[i]);
}

TEST_F(BadServer, TenThousandRowsOnOnePage) {
    Answer(200, Page(10000, 0, 20000, 30000));
    scene_->PickKind(1);
    UntilAnswered();
    EXPECT_FALSE(scene_->BusyShown());
    EXPECT_EQ(centre_->GetTotalLoadedScoreCount(1), 10000);
    // 10000 scores, the own row for rank 20000, and the next-page row.
    EXPECT_EQ(scene_->RowCount(), 10002);
    EXPECT_EQ(scene_->Cell(9999).row, "10000");
    EXPECT_EQ(scene_->Cell(10000).row, "20000");
    EXPECT_EQ(scene_->Cell(10001).caption, "Next 10 / Total 30000");
    for (int i = 0; i < 5; ++i) w_->Frame();  // drawn without trouble
}

TEST_F(BadServer, AChallengeThatFailsOrDoesNotDecodeLeavesTheGameAlone) {
    w_->engine.UnloadScene("ScoreScene");
    w_->Frame();
    w_->StartPlaying();
    const int stage = w_->Game().Session()._GameStage;
    const char* bodies[] = {"Failed: no deal", "short\nreply",
                            "_\n1\n2\n3\n4\n5\n6\n7\n8\nscore\t9000\ngame\tnot-base64!\n",
                            "_\n1\n2\n3\n4\n5\n6\n7\n8\nscore\t9000\ngame\tMAkxCTI=\n"};
    // One game in play goes through all the replies in turn, so a change left behind by an earlier
    // one would show in the later rounds too.
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        Answer(200, body);
        ASSERT_TRUE(w_->context.commands.Run(iVanta_NewChallenge));
        UntilAnswered();
        EXPECT_EQ(w_->Game().Session()._GameStage, stage);
        EXPECT_FALSE(w_->Game().Session().strGameChallenge.has_value());
        EXPECT_EQ(w_->DialogsOpen(), 0);
    }
}

}  // namespace
}  // namespace pellumo::testing
