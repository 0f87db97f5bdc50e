// SPDX-License-Identifier: Apache-2.0
// The shipped language files against each other and against the code that uses them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "key_scanner.h"
#include "ui/localization.h"

namespace pellumo {
namespace {

// The build must define this macro as the source folder, because the tests read the language files
// and the code from there at run time.
const std::filesystem::path kSourceRoot = PELLUMO_SOURCE_ROOT;

std::filesystem::path LangFolder() {
    return kSourceRoot / "assets" / "lang";
}

// Loaded once: every test here reads the same files.
const std::map<Language, Localization>& Shipped() {
    // A language that fails to load is left out of the map. Tests therefore compare the map's size
    // with AllLanguages first, as at() throws for a missing language and a loop would pass over it
    // unnoticed.
    static const std::map<Language, Localization> tables = [] {
        std::map<Language, Localization> out;
        for (Language language : AllLanguages()) {
            LocalizationLoad load = LoadLanguage(LangFolder(), language);
            if (load) out.emplace(language, std::move(*load.table));
        }
        return out;
    }();
    return tables;
}

// A set ignores order and repeats, since a translation may move an argument or use it twice. A
// pattern that yields no positions gives the empty set.
std::set<int> PositionSet(std::string_view pattern) {
    const auto positions = TemplatePositions(pattern);
    return positions ? std::set<int>(positions->begin(), positions->end()) : std::set<int>{};
}

std::string Describe(const std::set<int>& positions) {
    std::string out = "{";
    // The opening brace alone has length 1, so the first number gets no comma: 0 and 2 become
    // {0,2}.
    for (int p : positions) out += (out.size() > 1 ? "," : "") + std::to_string(p);
    return out + "}";
}

TEST(ShippedLanguages, EveryFileLoads) {
    for (Language language : AllLanguages()) {
        // Loads again instead of using Shipped, which keeps the tables but not the error text
        // needed here.
        const LocalizationLoad load = LoadLanguage(LangFolder(), language);
        EXPECT_TRUE(load) << load.error.ToString();
    }
}

TEST(ShippedLanguages, AllHaveTheSameKeys) {
    ASSERT_EQ(Shipped().size(), AllLanguages().size());
    // English is the reference. Checking both directions against it is enough to show that all
    // languages share one key set, without comparing every pair.
    const Localization& english = Shipped().at(Language::English);
    for (const auto& [language, table] : Shipped()) {
        for (const auto& [key, text] : english.Entries()) {
            EXPECT_NE(table.Find(key), nullptr)
                << LanguageCode(language) << " has no text for \"" << key << "\"";
        }
        for (const auto& [key, text] : table.Entries()) {
            EXPECT_NE(english.Find(key), nullptr)
                << LanguageCode(language) << " has \"" << key << "\", which en lacks";
        }
    }
}

// The caller fills the arguments the key promises; a translation that drops or invents one shows
// a raw "{1}" or loses a number.
TEST(ShippedLanguages, EveryLanguageUsesTheSameArgumentsPerKey) {
    ASSERT_EQ(Shipped().size(), AllLanguages().size());
    // Keys that are names rather than templates, with the arguments their callers pass.
    const std::map<std::string, std::set<int>> namedKeys = {
        {"History_Score", {0, 1, 2}},          // best score, games completed, current time
        {"REPORT_SCORE", {0}},                 // the time of the game just won
        {"Succeeded and best score", {0, 1}},  // games completed, best score
        {"Speech.Cell", {0, 1, 2}},            // row, column, what lies there
        {"Speech.Current", {0, 1}},            // the current kind, how many are left
        {"Speech.Removed", {0}},               // the kind removed
        {"Speech.Time", {0}},                  // the clock
        {"Speech.Suited", {0, 1}},             // number, suit
        {"Speech.Flower", {0}},                // which flower
        {"Speech.Season", {0}},                // which season
    };
    const Localization& english = Shipped().at(Language::English);
    for (const auto& [key, englishText] : english.Entries()) {
        std::set<int> expected = PositionSet(ConvertPlaceholders(key));
        if (const auto named = namedKeys.find(key); named != namedKeys.end()) {
            expected = named->second;
        }
        for (const auto& [language, table] : Shipped()) {
            const std::string* text = table.Find(key);
            if (!text) continue;  // reported by AllHaveTheSameKeys
            const std::set<int> got = PositionSet(table.Lookup(key));
            EXPECT_EQ(got, expected) << LanguageCode(language) << " \"" << key << "\" uses "
                                     << Describe(got) << ", callers pass " << Describe(expected);
        }
    }
}

// Callers put their own separators around texts (": ", " (", a blank before a name).
TEST(ShippedLanguages, NoTextStartsOrEndsWithWhiteSpace) {
    for (const auto& [language, table] : Shipped()) {
        for (const auto& [key, text] : table.Entries()) {
            // The cast is needed because isspace is undefined for negative values, which bytes of
            // UTF-8 text can be where char is signed.
            const bool padded = std::isspace(static_cast<unsigned char>(text.front())) ||
                                std::isspace(static_cast<unsigned char>(text.back()));
            EXPECT_FALSE(padded) << LanguageCode(language) << " \"" << key << "\"";
        }
    }
}

// Characters that exist in only one of the two Chinese scripts, as (simplified, traditional).
// A Simplified text with a Traditional-only character, or the reverse, was pasted from the wrong
// file or converted half-way.
TEST(ShippedLanguages, EachChineseFileKeepsToItsScript) {
    // Each string holds one character, and only the first is compared. List a pair only if neither
    // character is normal in the other script, or a correct text would fail.
    const std::vector<std::pair<std::u32string, std::u32string>> pairs = {
        {U"这", U"這"}, {U"们", U"們"}, {U"个", U"個"}, {U"时", U"時"}, {U"开", U"開"},
        {U"结", U"結"}, {U"设", U"設"}, {U"说", U"說"}, {U"还", U"還"}, {U"戏", U"戲"},
        {U"录", U"錄"}, {U"会", U"會"}, {U"过", U"過"}, {U"数", U"數"}, {U"网", U"網"},
        {U"络", U"絡"}, {U"币", U"幣"}, {U"获", U"獲"}, {U"赢", U"贏"}, {U"关", U"關"},
        {U"请", U"請"}, {U"确", U"確"}, {U"认", U"認"}, {U"码", U"碼"}, {U"账", U"帳"},
        {U"号", U"號"}, {U"发", U"發"}, {U"资", U"資"}, {U"读", U"讀"}, {U"档", U"檔"},
        {U"败", U"敗"}, {U"连", U"連"}, {U"线", U"線"}, {U"错", U"錯"}, {U"试", U"試"},
        {U"传", U"傳"}, {U"对", U"對"}, {U"绩", U"績"}, {U"间", U"間"}, {U"务", U"務"},
        {U"为", U"為"}, {U"国", U"國"}, {U"区", U"區"}, {U"邮", U"郵"}, {U"电", U"電"},
        {U"户", U"戶"}, {U"称", U"稱"}, {U"册", U"冊"}, {U"启", U"啟"}, {U"龄", U"齡"},
        {U"别", U"別"}};
    ASSERT_EQ(Shipped().size(), AllLanguages().size());
    // Collects the characters of a whole table into a set, so each pair below costs two quick
    // lookups. A failure therefore names the character but not the key it occurs in.
    const auto codepoints = [](const Localization& table) {
        const std::vector<char32_t> list = table.Codepoints();
        return std::set<char32_t>(list.begin(), list.end());
    };
    const std::set<char32_t> simplified = codepoints(Shipped().at(Language::ChineseSimplified));
    const std::set<char32_t> traditional = codepoints(Shipped().at(Language::ChineseTraditional));
    for (const auto& [s, t] : pairs) {
        // The cast makes the stream print a number, and hex turns it into the usual notation, such
        // as U+9019 for 這.
        EXPECT_EQ(simplified.count(t[0]), 0u)
            << "zh-CHS uses the Traditional character U+" << std::hex << static_cast<int>(t[0]);
        EXPECT_EQ(traditional.count(s[0]), 0u)
            << "zh-CHT uses the Simplified character U+" << std::hex << static_cast<int>(s[0]);
    }
}

TEST(ShippedLanguages, ChineseTextsNeedGlyphsBeyondAscii) {
    for (Language language : {Language::ChineseSimplified, Language::ChineseTraditional}) {
        const std::vector<char32_t> codepoints = Shipped().at(language).Codepoints();
        // The range is the main block of Chinese characters in Unicode. Asking for more than 100
        // catches a file that has all its keys but still holds English texts.
        EXPECT_GT(std::count_if(codepoints.begin(), codepoints.end(),
                                [](char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }),
                  100)
            << LanguageCode(language);
    }
}

// ---- the code against the files ----

TEST(KeyScanner, FindsLiteralKeysOfLookupCallsOnly) {
    struct Case {
        std::string source;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {R"(NSLocalizedString("New"))", {"New"}},
        {R"(MyDeze::NSLocalizedString( "Start" );)", {"Start"}},
        {R"(x.NSLocalizedString("a", v);)", {"a"}},
        {R"(Localize("b"))", {"b"}},
        {R"(pellumo::Localize ("c"))", {"c"}},
        {R"(NSLocalizedString("a" "b"))", {"ab"}},
        {R"(NSLocalizedString("a\nb"))", {"a\nb"}},
        {R"(NSLocalizedString("quote \" inside"))", {"quote \" inside"}},
        {R"(NSLocalizedString("\x41\101\u4E2D"))", {"AA中"}},
        {R"(NSLocalizedString(u8"中文"))", {"中文"}},
        {R"src(NSLocalizedString(R"(raw "x")"))src", {"raw \"x\""}},
        {R"(NSLocalizedString /* why */ ("spaced"))", {"spaced"}},
        {R"(Format(NSLocalizedString("%d pairs"), NSLocalizedString("y")))", {"%d pairs", "y"}},
        {R"(char q = '"'; NSLocalizedString("after a char"))", {"after a char"}},
        {R"(int n = 1'000; NSLocalizedString("after digits"))", {"after digits"}},
        {"// NSLocalizedString(\"commented\")\n", {}},
        {R"(/* NSLocalizedString("block") */)", {}},
        {R"src(auto s = "NSLocalizedString(\"in a string\")";)src", {}},
        {R"(MyNSLocalizedString("other"))", {}},
        {R"(NSLocalizedStringX("other"))", {}},
        {R"(Localized("other"))", {}},
        {R"(NSLocalizedString(key))", {}},
        {R"(NSLocalizedString("x" + suffix))", {}},
        {R"(std::string NSLocalizedString(const std::string& key);)", {}},
        {R"(NSLocalizedString)", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys;
        for (const auto& use : test::FindKeyUses(c.source, "x.cpp")) keys.push_back(use.key);
        // Compares the whole list, so an extra key, a missing one or a changed order fails.
        EXPECT_EQ(keys, c.keys) << c.source;
    }
}

TEST(KeyScanner, ReportsTheLineOfTheCall) {
    const auto uses = test::FindKeyUses(
        "/* one\n two */\n"
        "auto a = R\"(x\ny)\";\n"
        "NSLocalizedString(\"third\");\n",
        "ui/a.cpp");
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].line, 5);
    EXPECT_EQ(uses[0].file, "ui/a.cpp");
}

// Every key the game code asks for has a text in every language. With no code using the lookup
// yet this finds nothing and passes; each new use is checked from then on.
TEST(Coverage, EveryKeyUsedInTheCodeHasTextsInAllLanguages) {
    ASSERT_EQ(Shipped().size(), AllLanguages().size());
    std::vector<std::string> problems;
    const auto uses = test::FindKeyUsesInTree(kSourceRoot / "src", problems);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();

    std::string missing;
    // Holds the key and language pairs already listed, so a key used in many places gives one line
    // per language, at its first use.
    std::set<std::pair<std::string, Language>> reported;
    for (const auto& use : uses) {
        for (const auto& [language, table] : Shipped()) {
            // The order matters: emplace runs only when the text is missing, and its second result
            // is false for a pair seen before.
            if (table.Find(use.key) || !reported.emplace(use.key, language).second) continue;
            // File names are relative to the scanned folder, so src/ is put back to give a path
            // from the source root.
            missing += "\n  src/" + use.file + ":" + std::to_string(use.line) + ": \"" + use.key +
                       "\" has no text in " + std::string(LanguageCode(language)) + ".tsv";
        }
    }
    EXPECT_TRUE(missing.empty()) << "keys without texts:" << missing;
    // Printed on success too, so a run that found no keys at all can be told from one that checked
    // many.
    std::cout << "[          ] " << uses.size() << " literal keys checked in src/\n";
}

}  // namespace
}  // namespace pellumo
