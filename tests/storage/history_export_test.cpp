// SPDX-License-Identifier: Apache-2.0
#include "storage/history_export.h"

#include <gtest/gtest.h>

#include <fstream>

#include "record_fixtures.h"

namespace pellumo {
namespace {

// Checks that a game history written as CSV or JSON reads back to equal entries, that malformed
// text is refused with a reason, and that an export into a folder produces two files. Sample gives
// the same seven entries on each call, so it serves as input and as expected result. Since writer
// and reader could share a mistake and still agree, one CSV row is also compared with its literal
// text.
std::vector<GameHistoryEntry> Sample() {
    std::vector<GameHistoryEntry> out;
    const GameKind kinds[] = {GameKind::Normal, GameKind::Challenge, GameKind::Daily,
                              GameKind::Relaxed};
    const Verified marks[] = {Verified::Unknown, Verified::Yes, Verified::No};
    for (int i = 0; i < 7; ++i) {
        GameHistoryEntry e;
        e.id = "id-" + std::to_string(i) + std::string(i, 'x');
        // Steps of one second less than a day change both the date and the time of day. The last
        // entry is moved back by 1800000000 to 5803194, a date in March 1970, so the list is not
        // in order of time either.
        e.finishedAt = 1805284800 + i * 86399 - (i == 6 ? 1800000000 : 0);
        e.timeMs = i * 12345;
        // In hundredths of a percent: 10000 is written to CSV as 100.00. Entry 0 has the smallest
        // step above zero, 1.
        e.completion = i % 2 ? 10000 : 1 + i * 1001;
        e.won = i % 2 == 1;
        e.hints = i;
        e.undos = 6 - i;
        // Cycles of four and three over seven entries use each kind and each mark at least once.
        e.kind = kinds[i % 4];
        e.verified = marks[i % 3];
        out.push_back(e);
    }
    return out;
}

TEST(HistoryExport, CsvAndJsonReadBackToTheSameGames) {
    const auto games = Sample();
    // An empty history is valid and must read back as an empty list, unlike the empty text refused
    // below.
    for (const auto& list : {std::vector<GameHistoryEntry>{}, games}) {
        std::string why;
        auto csv = HistoryFromCsv(HistoryToCsv(list), &why);
        ASSERT_TRUE(csv) << why;
        EXPECT_EQ(*csv, list);
        auto json = HistoryFromJson(HistoryToJson(list), &why);
        ASSERT_TRUE(json) << why;
        EXPECT_EQ(*json, list);
    }
    // Entry 1 finished 86399 seconds after noon on 17 March 2027, which is 11:59:59 on the 18th.
    const std::string csv = HistoryToCsv({games[1]});
    EXPECT_EQ(csv,
              "id,finished,timeMs,completion,won,hints,undos,kind,verified\r\n"
              "id-1x,2027-03-18T11:59:59Z,12345,100.00,1,1,5,challenge,yes\r\n");
}

TEST(HistoryExport, WhatDoesNotReadIsRefused) {
    // After the wrong headers and the short row, each row has one bad field: won as 2, a time
    // without T and Z, a completion with one decimal, a negative duration, an unknown kind.
    const char* csvCases[] = {
        "",
        "not,the,header\n",
        "id,finished,timeMs,completion,won,hints,undos,kind,verified\nshort,row\n",
        "id,finished,timeMs,completion,won,hints,undos,kind,verified\n"
        "a,2027-03-18T11:59:59Z,12,100.00,2,1,5,normal,yes\n",
        "id,finished,timeMs,completion,won,hints,undos,kind,verified\n"
        "a,2027-03-18 11:59:59,12,100.00,1,1,5,normal,yes\n",
        "id,finished,timeMs,completion,won,hints,undos,kind,verified\n"
        "a,2027-03-18T11:59:59Z,12,100.5,1,1,5,normal,yes\n",
        "id,finished,timeMs,completion,won,hints,undos,kind,verified\n"
        "a,2027-03-18T11:59:59Z,-1,100.00,1,1,5,normal,yes\n",
        "id,finished,timeMs,completion,won,hints,undos,kind,verified\n"
        "a,2027-03-18T11:59:59Z,1,100.00,1,1,5,daily2,yes\n",
    };
    for (const char* c : csvCases) {
        std::string why;
        EXPECT_FALSE(HistoryFromCsv(c, &why)) << c;
        EXPECT_FALSE(why.empty()) << c;
    }
    // The full objects at the end each have one odd field: completion 101, an id with a space in
    // it, and timeMs as a string instead of a number.
    const char* jsonCases[] = {
        "",
        "[]",
        "{\"games\":{}}",
        "{\"games\":[1]}",
        "{\"games\":[{\"id\":\"a\",\"finishedAt\":1,\"timeMs\":1,\"completion\":101,"
        "\"won\":true,\"hints\":0,\"undos\":0,\"kind\":\"normal\",\"verified\":\"no\"}]}",
        "{\"games\":[{\"id\":\"a b\",\"finishedAt\":1,\"timeMs\":1,\"completion\":100,"
        "\"won\":true,\"hints\":0,\"undos\":0,\"kind\":\"normal\",\"verified\":\"no\"}]}",
        "{\"games\":[{\"id\":\"a\",\"finishedAt\":1,\"timeMs\":\"1\",\"completion\":100,"
        "\"won\":true,\"hints\":0,\"undos\":0,\"kind\":\"normal\",\"verified\":\"no\"}]}",
    };
    for (const char* c : jsonCases) {
        std::string why;
        EXPECT_FALSE(HistoryFromJson(c, &why)) << c;
        EXPECT_FALSE(why.empty()) << c;
    }
}

TEST(HistoryExport, FilesAreWrittenWhereTold) {
    testing::TempFolder folder;
    std::string error;
    auto paths = ExportHistoryFiles(folder.path(), Sample(), &error);
    ASSERT_TRUE(paths) << error;
    ASSERT_EQ(paths->size(), 2u);
    // The second path returned is the JSON file, so the order of the paths matters here.
    std::ifstream in((*paths)[1]);
    const std::string json{std::istreambuf_iterator<char>(in), {}};
    std::string why;
    auto back = HistoryFromJson(json, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, Sample());
    // The target folder must exist beforehand: an export into a missing one fails with an error.
    EXPECT_FALSE(ExportHistoryFiles(folder.path() / "missing", Sample(), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace pellumo
