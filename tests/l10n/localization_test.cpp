// SPDX-License-Identifier: Apache-2.0
#include "ui/localization.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace pellumo {
namespace {

// Pins down how a language table is parsed, looked up, formatted and chosen. Most tests build a
// table from a string through MustParse, then compare Lookup, Find or Format with rows of input
// and expected output. MustParse marks the test as failed on a bad table but hands back an empty
// one, so the test runs on. The tests at the end write real files to a folder of their own and
// load them through a Localizer, to check which language results when files are missing or
// damaged.
Localization MustParse(std::string_view contents) {
    LocalizationLoad load = Localization::Parse(contents, "test.tsv");
    EXPECT_TRUE(load) << load.error.ToString();
    return load ? *load.table : Localization{};
}

// ---- lookup and fallback ----

TEST(Lookup, KnownKeysGiveTheirTemplateAndUnknownKeysThemselves) {
    // The doubled backslashes put a backslash and a letter into the file text, as a language file
    // has them; turning them into a line break or tab is the parser's work.
    const Localization table = MustParse(
        "%d pairs removable\t%d pairs can still be removed.\n"
        "Two words\tfirst\\nsecond\n"
        "Tabbed\tleft\\tright\n"
        "Backslash\ta\\\\nb\n"
        "Welcome to %@\tWelcome to %@!\n");
    struct Case {
        std::string key;
        std::string expected;
    };
    // A known key's text comes back with its percent forms as positions, while an unknown key is
    // returned untouched, its %d included.
    const std::vector<Case> cases = {
        {"%d pairs removable", "{0} pairs can still be removed."},
        {"Two words", "first\nsecond"},
        {"Tabbed", "left\tright"},
        {"Backslash", "a\\nb"},  // an escaped backslash is not a line break
        {"Welcome to %@", "Welcome to {0}!"},
        {"Unknown %d key with %@", "Unknown %d key with %@"},  // the key as it stands
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(table.Lookup(c.key), c.expected) << c.key;
}

TEST(Lookup, FindGivesTheTextAsWritten) {
    // Find differs from Lookup: %d stays %d and doubled braces stay doubled.
    const Localization table = MustParse("K\tGot %d of {{them}}\n");
    // ASSERT, not EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(table.Find("K"), nullptr);
    EXPECT_EQ(*table.Find("K"), "Got %d of {{them}}");
    EXPECT_EQ(table.Find("k"), nullptr);  // keys are case-sensitive
}

TEST(Lookup, EachLocalizerServesItsOwnLanguage) {
    Localizer chinese(MustParse("New\t新局\nGot %d\t得 %d\n"));
    Localizer english;
    EXPECT_EQ(chinese.Localize("New"), "新局");
    // The table has no "Start", so the key itself is shown.
    EXPECT_EQ(chinese.Localize("Start"), "Start");
    EXPECT_EQ(chinese.LocalizedTemplate("Got %d"), "得 {0}");
    // Without a table every key shows as itself; a template still formats.
    EXPECT_EQ(english.Localize("New"), "New");
    // LocalizedTemplate converts the placeholders even of a key without a text; Localize, checked
    // next, leaves them as they are.
    EXPECT_EQ(english.LocalizedTemplate("Got %d"), "Got {0}");
    EXPECT_EQ(english.Localize("Got %d"), "Got %d");
    EXPECT_TRUE(english.Table().empty());
    // One changing its language leaves the other as it was.
    english.Set(MustParse("New\tNew game\n"));
    EXPECT_EQ(english.Localize("New"), "New game");
    // Guards against a table shared between Localizer objects.
    EXPECT_EQ(chinese.Localize("New"), "新局");
}

// ---- placeholders ----

TEST(Placeholders, PercentFormsBecomePositionsInOrder) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Positions count up from 0 across both forms, %@ and %d. In "%%%d" the first two signs make
    // one percent and the rest becomes {0}. The form "%中" must use up all three bytes of the
    // character, or broken UTF-8 would remain. A percent at the very end stays.
    const std::vector<Case> cases = {
        {"%@", "{0}"},
        {"%d pairs removable", "{0} pairs removable"},
        {"Welcome to %@", "Welcome to {0}"},
        {"%@ of %d, then %@", "{0} of {1}, then {2}"},
        {"a%@b%dc", "a{0}b{1}c"},
        {"no placeholders here", "no placeholders here"},
        {"", ""},
        {"100%% sure", "100% sure"},
        {"%%d stays a percent and a d", "%d stays a percent and a d"},
        {"%%%d", "%{0}"},
        {"{0} is already a position", "{0} is already a position"},
        {"{{literal}} braces", "{{literal}} braces"},
        {"%中 takes the whole character", "{0} takes the whole character"},
        {"trailing 50%", "trailing 50%"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertPlaceholders(c.text), c.expected) << c.text;
}

TEST(Placeholders, TemplatePositionsReadsPositionsOrRejectsBrokenBraces) {
    struct Case {
        std::string pattern;
        std::optional<std::vector<int>> expected;
    };
    // An empty list means a valid pattern without positions, while nullopt means broken braces.
    // Positions are listed as they appear, not sorted. "{{{0}}}" reads as an escaped brace,
    // position 0 and another escaped brace. Two digits are accepted, four are refused.
    const std::vector<Case> cases = {
        {"none", std::vector<int>{}},
        {"{0}: {1}/{2}", std::vector<int>{0, 1, 2}},
        {"{1} before {0}", std::vector<int>{1, 0}},
        {"{{0}} is literal", std::vector<int>{}},
        {"{{{0}}}", std::vector<int>{0}},
        {"{12}", std::vector<int>{12}},
        {"open { alone", std::nullopt},
        {"close } alone", std::nullopt},
        {"{}", std::nullopt},
        {"{x}", std::nullopt},
        {"{0", std::nullopt},
        {"{1234}", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TemplatePositions(c.pattern), c.expected) << c.pattern;
}

TEST(Format, FillsPositionsAndKeepsWhatItCannotFill) {
    struct Case {
        std::string pattern;
        std::vector<std::string> args;
        std::string expected;
    };
    // Formatting has no failure result: a position without an argument, a lone brace or a broken
    // position stays in the output as written, and surplus arguments are ignored. Doubled braces
    // come out single.
    const std::vector<Case> cases = {
        {"{0}: {1}/{2}", {"Undo", "1", "2"}, "Undo: 1/2"},
        {"{1} before {0}", {"a", "b"}, "b before a"},
        {"{0}{0}", {"x"}, "xx"},
        {"no positions", {}, "no positions"},
        {"no positions", {"unused"}, "no positions"},
        {"{{0}} is literal", {"x"}, "{0} is literal"},
        {"{5} has no argument", {"x"}, "{5} has no argument"},
        {"open { alone", {"x"}, "open { alone"},
        {"close } alone", {"x"}, "close } alone"},
        {"{x} {0", {"y"}, "{x} {0"},
        {"{0} has {1}", {"{1}", "y"}, "{1} has y"},  // arguments are not read as templates
        {"100% {0}", {"x"}, "100% x"},
        {"最佳成绩：{0}\n完成局数：{1}", {"1:23", "4"}, "最佳成绩：1:23\n完成局数：4"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatArgs(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(Format, TakesTextsAndNumbers) {
    const std::string name = "Pellumo";
    EXPECT_EQ(Format("{0} ({1})", "Hint", 2), "Hint (2)");
    EXPECT_EQ(Format("Welcome to {0}", name), "Welcome to Pellumo");
    // Covers a string_view and a negative long, besides the literal, int and std::string above.
    EXPECT_EQ(Format("{0}/{1}", std::string_view("a"), -7L), "a/-7");
}

TEST(Format, LookupAndFormatTogether) {
    // Lookup must finish its conversion before Format fills in: "%@", "%d", "%@" become {0}, {1},
    // {2}, in the order of the arguments below.
    const Localization table = MustParse(
        "History_Score\tBest: %@\\nGames: %d\\nTime: %@\n"
        "Reordered\t{1}，{0}\n"
        "Percent\t%d%% done\n");
    EXPECT_EQ(Format(table.Lookup("History_Score"), "1:02", 5, "0:00"),
              "Best: 1:02\nGames: 5\nTime: 0:00");
    // The text names {1} first, so a translation can change the word order while the caller's
    // arguments stay as they are.
    EXPECT_EQ(Format(table.Lookup("Reordered"), "a", "b"), "b，a");
    // "%d%% done" becomes "{0}% done" on lookup, then "40% done".
    EXPECT_EQ(Format(table.Lookup("Percent"), 40), "40% done");
}

// ---- language choice ----

TEST(LanguageChoice, SystemLanguagesMapToOurThree) {
    struct Case {
        std::string system;
        Language expected;
    };
    const auto S = Language::ChineseSimplified;
    const auto T = Language::ChineseTraditional;
    const auto E = Language::English;
    // A script tag outranks the region: zh-Hans-HK is Simplified and zh-Hant-CN Traditional,
    // though zh_HK alone is Traditional. Encodings after a dot, modifiers after @, letter case and
    // surrounding blanks do not matter. A "zh" prefix is not enough, as "zhx" gives English, which
    // is also the answer for the other languages listed and for an empty name.
    const std::vector<Case> cases = {
        {"zh_CN", S},
        {"zh-CN", S},
        {"zh-Hans", S},
        {"zh-Hans-CN", S},
        {"zh_SG", S},
        {"zh", S},
        {"zh_CN.GB2312", S},
        {"zh-Hans-HK", S},
        {"zh_TW", T},
        {"zh-TW", T},
        {"zh_HK", T},
        {"zh-MO", T},
        {"zh-Hant", T},
        {"zh-Hant-TW", T},
        {"zh-Hant-CN", T},
        {"zh_TW.UTF-8", T},
        {"ZH-tw", T},
        {" zh_HK ", T},
        {"zh_TW@euro", T},
        {"ChineseSimplified", S},
        {"ChineseTraditional", T},
        {"Chinese", S},
        {"zh-CHS", S},
        {"zh-CHT", T},
        {"en", E},
        {"en_US.UTF-8", E},
        {"English", E},
        {"ja_JP", E},
        {"fr", E},
        {"", E},
        {"C", E},
        {"POSIX", E},
        {"zhx", E},
        {"Japanese", E},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageForSystem(c.system), c.expected) << c.system;
}

TEST(LanguageChoice, CodesAndFileNames) {
    EXPECT_EQ(LanguageCode(Language::English), "en");
    EXPECT_EQ(LanguageCode(Language::ChineseSimplified), "zh-CHS");
    EXPECT_EQ(LanguageCode(Language::ChineseTraditional), "zh-CHT");
    EXPECT_EQ(LanguageFileName(Language::ChineseTraditional), "zh-CHT.tsv");
    EXPECT_EQ(AllLanguages().size(), 3u);
    // The order matters here too: English must come first.
    EXPECT_EQ(AllLanguages().front(), Language::English);
}

// ---- damaged files ----

TEST(DamagedFile, EachFaultIsNamedWithItsLine) {
    struct Case {
        std::string name;
        std::string contents;
        int line;
        std::string messagePart;
    };
    const std::vector<Case> cases = {
        {"no tab", "New\n", 1, "no tab"},
        {"empty key", "\tNew\n", 1, "empty key"},
        {"empty text", "New\t\n", 1, "empty text"},
        {"repeated key", "A\tx\nA\ty\n", 2, "repeats the key \"A\" of line 1"},
        {"lone percent", "A\t50%\n", 1, "lone %"},
        {"unknown escape", "A\tbad \\q\n", 1, "unknown escape \\q"},
        {"lone backslash", "A\tend\\\n", 1, "lone backslash"},
        {"escape in key", "A\\x\tb\n", 1, "key unknown escape"},
        {"mixed styles", "A\t{0} and %@\n", 1, "mixes"},
        {"open brace", "A\topen { brace\n", 1, "brace"},
        {"close brace", "A\tclose } brace\n", 1, "brace"},
        {"second tab", "A\tb\tc\n", 1, "more than one tab"},
        {"bad utf-8", "A\t\xC3\x28\n", 1, "UTF-8"},
        {"overlong utf-8", "A\t\xC0\xAF\n", 1, "UTF-8"},
        {"surrogate", "A\t\xED\xA0\x80\n", 1, "UTF-8"},
        {"cut utf-8", "A\t\xE4\xB8", 1, "UTF-8"},
        {"nul byte", std::string("A\tx\0y\n", 6), 1, "control character"},
        {"only comments", "# nothing\n\n", 0, "no entries"},
        {"empty", "", 0, "no entries"},
        {"fault after good lines", "# c\nA\ta\nB\n", 3, "no tab"},
        {"fault in a comment line", "# \xFF\nA\ta\n", 1, "UTF-8"},
    };
    for (const Case& c : cases) {
        const LocalizationLoad load = Localization::Parse(c.contents, "zh-CHT.tsv");
        // EXPECT lets the remaining rows run after a mismatch, and the name tells which row it
        // was.
        EXPECT_FALSE(load) << c.name;
        EXPECT_EQ(load.error.line, c.line) << c.name;
        // Just a part of the message is compared, so its wording can change around that part.
        EXPECT_NE(load.error.message.find(c.messagePart), std::string::npos)
            << c.name << ": " << load.error.message;
        EXPECT_EQ(load.error.source, "zh-CHT.tsv") << c.name;
    }
}

TEST(DamagedFile, ErrorTextNamesFileAndLine) {
    const LocalizationLoad load = Localization::Parse("A\tb\nC\n", "en.tsv");
    ASSERT_FALSE(load);
    EXPECT_EQ(load.error.ToString(), "en.tsv:2: has no tab between key and text");
}

TEST(WellFormedFile, ByteOrderMarkCarriageReturnsAndCommentsAreTolerated) {
    const Localization table =
        MustParse("\xEF\xBB\xBF# header\r\nA\tfirst\r\n\r\n#B\tnot an entry\nC\tthird");
    // Two entries, A and C: the "#B" line has a tab but is still a comment, the empty line is
    // skipped, and the last line needs no line break.
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.Lookup("A"), "first");
    EXPECT_EQ(table.Lookup("C"), "third");
    EXPECT_EQ(table.Find("#B"), nullptr);
}

TEST(WellFormedFile, CodepointsCoverTheTextsWithoutLayoutCharacters) {
    const Localization table = MustParse("A\tab\nB\t中b\\n\\t\n");
    // Each character appears once, in ascending order: the b of both texts is listed a single
    // time. The line break and tab are left out, and so are the keys A and B.
    EXPECT_EQ(table.Codepoints(), (std::vector<char32_t>{U'a', U'b', U'中'}));
}

// ---- files on disk ----

class LanguageFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id keep tests that run at the same time out of each other's
        // folder.
        folder_ = std::filesystem::temp_directory_path() /
                  (std::string("pellumo-l10n-") + info->name() + "-" +
                   std::to_string(static_cast<long>(::getpid())));
        // Clears what an earlier run with the same process id may have left behind.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed clean-up does not fail the
        // test.
        std::filesystem::remove_all(folder_, ec);
    }
    void Write(const std::string& name, const std::string& contents) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test loads it. Binary mode keeps the bytes exactly as given.
        std::ofstream(folder_ / name, std::ios::binary) << contents;
    }
    std::filesystem::path folder_;
    // The test framework builds a new fixture object for each test, so each starts with a
    // Localizer that has loaded nothing.
    Localizer language;
};

TEST_F(LanguageFolder, MissingFileAndFolderAreErrorsNotCrashes) {
    const LocalizationLoad missing = Localization::Load(folder_ / "en.tsv");
    EXPECT_FALSE(missing);
    // The error carries the bare file name, not the path of the temporary folder.
    EXPECT_EQ(missing.error.source, "en.tsv");
    EXPECT_NE(missing.error.message.find("missing"), std::string::npos);

    // A folder under a language file's name exists but cannot be read as a file; loading it has to
    // fail as well.
    std::filesystem::create_directories(folder_ / "zh-CHS.tsv");
    EXPECT_FALSE(Localization::Load(folder_ / "zh-CHS.tsv"));
}

TEST_F(LanguageFolder, SystemLanguageIsLoadedAndShown) {
    Write("en.tsv", "New\tNew\n");
    Write("zh-CHT.tsv", "New\t新局\n");
    const LanguageChoice choice = language.Load(folder_, "zh_TW");
    // requested is what the system asked for and language is what was loaded; here they agree, and
    // the next test has them differ.
    EXPECT_EQ(choice.requested, Language::ChineseTraditional);
    EXPECT_EQ(choice.language, Language::ChineseTraditional);
    EXPECT_TRUE(choice.problems.empty());
    EXPECT_EQ(language.Localize("New"), "新局");
}

TEST_F(LanguageFolder, DamagedLanguageFallsBackToEnglish) {
    Write("en.tsv", "New\tNew game\n");
    // The second line has a blank where the tab belongs. That one fault rejects the whole file, so
    // even the good "New" above it is not used and the English text shows below.
    Write("zh-CHS.tsv", "New\t新局\nStart 开始\n");
    const LanguageChoice choice = language.Load(folder_, "zh-Hans-CN");
    EXPECT_EQ(choice.requested, Language::ChineseSimplified);
    EXPECT_EQ(choice.language, Language::English);
    // ASSERT guards the access to problems[0] that follows.
    ASSERT_EQ(choice.problems.size(), 1u);
    EXPECT_EQ(choice.problems[0].ToString(), "zh-CHS.tsv:2: has no tab between key and text");
    EXPECT_EQ(language.Localize("New"), "New game");
}

TEST_F(LanguageFolder, WithoutAnyUsableFileKeysShowAsThemselves) {
    Write("en.tsv", "\xFF\xFE garbage");
    // A table is set beforehand to show that a load without any usable file empties it rather than
    // leaving old texts in place.
    language.Set(MustParse("New\tstale\n"));
    const LanguageChoice choice = language.Load(folder_, "zh_HK");
    EXPECT_EQ(choice.problems.size(), 2u);  // zh-CHT missing, en damaged
    EXPECT_TRUE(language.Table().empty());
    EXPECT_EQ(language.Localize("New"), "New");
}

}  // namespace
}  // namespace pellumo
