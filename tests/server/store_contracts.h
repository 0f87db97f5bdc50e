// SPDX-License-Identifier: Apache-2.0
#pragma once

// What every back end of the score rows and of the rank sets must do. Each
// back end instantiates these suites with a factory for a fresh, empty store:
//   INSTANTIATE_TEST_SUITE_P(Postgres, ScoreRowsContract,
//                            ::testing::Values(ScoreRowsFactory{"postgres", make}),
//                            ContractName<ScoreRows>);

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "server/stores/rank_store.h"
#include "server/stores/score_rows.h"

namespace pellumo::server {

template <class Store>
struct StoreFactory {
    std::string name;  // the test names' suffix
    std::function<std::unique_ptr<Store>()> make;
    std::function<void()> cleanup = {};  // after the store is gone
};
template <class Store>
void PrintTo(const StoreFactory<Store>& factory, std::ostream* out) {
    *out << factory.name;
}
template <class Store>
std::string ContractName(const ::testing::TestParamInfo<StoreFactory<Store>>& info) {
    return info.param.name;
}

using ScoreRowsFactory = StoreFactory<ScoreRows>;
using RankStoreFactory = StoreFactory<RankStore>;

class ScoreRowsContract : public ::testing::TestWithParam<ScoreRowsFactory> {
  protected:
    void SetUp() override {
        rows_ = GetParam().make();
        ASSERT_TRUE(rows_);
    }
    void TearDown() override {
        rows_.reset();
        if (GetParam().cleanup) GetParam().cleanup();
    }
    std::unique_ptr<ScoreRows> rows_;
};

class RankStoreContract : public ::testing::TestWithParam<RankStoreFactory> {
  protected:
    void SetUp() override {
        store_ = GetParam().make();
        ASSERT_TRUE(store_);
    }
    void TearDown() override {
        store_.reset();
        if (GetParam().cleanup) GetParam().cleanup();
    }
    std::unique_ptr<RankStore> store_;
};

}  // namespace pellumo::server
