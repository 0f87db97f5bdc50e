// SPDX-License-Identifier: Apache-2.0
#pragma once

// Suites that run on PostgreSQL where it is installed, and say once that they
// were skipped where it is not, instead of leaving the run without a word.
// Both are decided when the tests are listed, before any server starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servers/test_servers.h"

namespace pellumo::testing {

// `backends` without "postgres" where PostgreSQL is not installed.
inline std::vector<std::string> BackendsHere(std::vector<std::string> backends) {
    if (!PostgresInstalled()) std::erase(backends, std::string("postgres"));
    return backends;
}

// Where PostgreSQL is not installed, registers the one test
// "Postgres/<suite>.Skipped", which says so as a skip. Call it at namespace
// scope, so that it runs before the tests are listed:
//   const bool kSaysSkipped = testing::SaySkippedWithoutPostgres("AccountStoreTest");
inline bool SaySkippedWithoutPostgres(const char* suite) {
    if (PostgresInstalled()) return false;
    class Skipped : public ::testing::Test {
      public:
        void TestBody() override {
            GTEST_SKIP() << "PostgreSQL is not installed (package postgresql; "
                            "scripts/install-deps installs it): this suite did not run on it";
        }
    };
    ::testing::RegisterTest(("Postgres/" + std::string(suite)).c_str(), "Skipped", nullptr, nullptr,
                            __FILE__, __LINE__, []() -> ::testing::Test* { return new Skipped; });
    return true;
}

}  // namespace pellumo::testing
