// The games service's stores write a score or a progress only if it is still
// as the service read it, so two servers raising the same player's value at
// once cannot undo each other.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "server/pg_games_store.h"
#include "server/sqlite_games_store.h"
#include "servers/test_backend.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;

// A store with whatever it needs kept alive beside it.
struct OpenStore {
    std::unique_ptr<pg::Pool> pool;
    std::unique_ptr<GamesStore> store;
};

struct GamesStoreFactory {
    std::string name;
    std::function<OpenStore()> open;
};
void PrintTo(const GamesStoreFactory& f, std::ostream* out) {
    *out << f.name;
}

fs::path SqlitePath() {
    return fs::temp_directory_path() /
           ("pellumo-games-store-" + std::to_string(::getpid()) + ".db");
}

void RemoveSqlite() {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(SqlitePath().string() + suffix);
}

std::vector<GamesStoreFactory> Stores() {
    std::vector<GamesStoreFactory> stores;
    stores.push_back({"sqlite", [] {
                          RemoveSqlite();
                          std::string error;
                          OpenStore open;
                          open.store = SqliteGamesStore::Open(SqlitePath().string(), true, &error);
                          EXPECT_TRUE(open.store) << error;
                          return open;
                      }});
    // Decided when the tests are listed: nothing may start yet.
    if (testing::PostgresInstalled()) {
        stores.push_back({"postgres", [] {
                              OpenStore open;
                              testing::ServerStartError why;
                              open.pool = testing::FreshPostgresPool(&why);
                              EXPECT_TRUE(open.pool) << why.message;
                              if (open.pool)
                                  open.store = std::make_unique<PgGamesStore>(*open.pool);
                              return open;
                          }});
    }
    return stores;
}

class GamesStoreTest : public ::testing::TestWithParam<GamesStoreFactory> {
  protected:
    void SetUp() override {
        open_ = GetParam().open();
        ASSERT_TRUE(open_.store);
    }
    void TearDown() override {
        open_ = OpenStore{};
        RemoveSqlite();
    }
    OpenStore open_;
};

TEST_P(GamesStoreTest, ValuesAreWrittenOnlyIfStillAsRead) {
    GamesStore& store = *open_.store;
    GamesPlayer player{0, "ann", "hash-of-a-token"};
    ASSERT_TRUE(store.InsertPlayer(player));
    using Put = std::function<GamesWrite(int64_t, std::optional<int64_t>)>;
    using Get = std::function<std::optional<int64_t>()>;
    const std::pair<Put, Get> kinds[] = {
        {[&](int64_t v, std::optional<int64_t> e) { return store.PutScore("b", player.id, v, e); },
         [&] { return store.Score("b", player.id); }},
        {[&](int64_t v, std::optional<int64_t> e) {
             return store.PutProgress("a", player.id, v, e);
         },
         [&] { return store.Progress("a", player.id); }},
    };
    for (const auto& [put, get] : kinds) {
        EXPECT_EQ(get(), std::nullopt);
        EXPECT_EQ(put(40, std::nullopt), GamesWrite::kWritten);
        EXPECT_EQ(put(50, std::nullopt), GamesWrite::kChanged) << "another wrote it first";
        EXPECT_EQ(put(50, 30), GamesWrite::kChanged);
        EXPECT_EQ(get(), 40);
        EXPECT_EQ(put(50, 40), GamesWrite::kWritten);
        EXPECT_EQ(get(), 50);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, GamesStoreTest, ::testing::ValuesIn(Stores()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pellumo::server
