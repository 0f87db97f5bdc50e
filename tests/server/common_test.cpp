// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <numeric>

#include "common/base64.h"
#include "common/command_line.h"
#include "common/config.h"
#include "common/deal_text.h"
#include "common/md5.h"
#include "common/text.h"

namespace pellumo::common {
namespace {

TEST(Md5Hex, KnownDigestsInLowerCase) {
    struct Case {
        std::string text;
        const char* hex;
    };
    // MD5 works on blocks of 64 bytes. The row of 80 digits is longer than one block, so it also
    // covers carrying state from one block to the next.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // UTF-8 bytes are hashed as they are.
        {"\xe4\xb8\xad", "aed1dfbc31703955e64806b799b67645"},
    };
    for (const Case& c : cases) EXPECT_EQ(Md5Hex(c.text), c.hex) << c.text;
}

// Lengths 0 to 6 pass through each remainder of division by 3, and so through no padding, two
// signs and one sign.
TEST(Base64, EncodesAndDecodesTheRfcVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(plain), encoded);
        const auto decoded = Base64Decode(encoded);
        // An assertion rather than an expectation, because the next line dereferences the result.
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(*decoded, plain) << encoded;
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(char(i));
    // 37 leaves 1 when divided by 3, so successive lengths 0, 37 and 74 need different padding:
    // none, two signs, one sign.
    for (size_t len = 0; len <= bytes.size(); len += 37) {
        const std::string part = bytes.substr(0, len);
        EXPECT_EQ(Base64Decode(Base64Encode(part)), part);
    }
}

TEST(Base64, RefusesMalformedText) {
    // The last two rows decode to something in a lax reader. One byte needs 8 of the 12 bits in
    // two characters, and the 4 left over must be zero: "Zg==" has them clear, while h is one
    // higher than g and sets the lowest. Refusing this leaves each byte string a single accepted
    // spelling.
    const char* bad[] = {
        "Zg",        // no padding
        "Zg=",       // short
        "Z===",      // too much padding
        "Zg==Zg==",  // padding inside
        "Zm9v\n",    // white space
        "Zm 9",      // blank
        "Zm9-",      // URL-safe alphabet is not ours
        "Zh==",      // unused bits set
        "Zm9=",      // unused bits set
    };
    for (const char* text : bad) EXPECT_FALSE(Base64Decode(text)) << text;
}

// The identity deal, 0 to 143 in order, gives a text whose start and end are easy to predict.
Deal SortedDeal() {
    Deal deal{};
    std::iota(deal.begin(), deal.end(), 0);
    return deal;
}

TEST(DealText, FormatsEachIndexFollowedByATab) {
    const std::string text = FormatDealText(SortedDeal());
    EXPECT_EQ(text.substr(0, 6), "0\t1\t2\t");
    EXPECT_EQ(text.substr(text.size() - 4), "143\t");
    // ParseDealText returns an optional. An empty one is unequal to any deal, so this also checks
    // that parsing succeeded.
    EXPECT_EQ(ParseDealText(text), SortedDeal());
}

TEST(DealText, AcceptsOnlyPermutationsOf144) {
    std::string text = FormatDealText(SortedDeal());
    EXPECT_TRUE(ParseDealText(text.substr(0, text.size() - 1)));  // without the last TAB
    EXPECT_TRUE(ParseDealText(text + "extra\tpieces"));           // extra pieces are ignored

    // The text begins with the piece "0", so replacing one character swaps exactly that piece and
    // leaves the other 143 valid. Each bad case then has a single reason to fail.
    auto replace_first = [&](const std::string& with) {
        std::string t = text;
        t.replace(0, 1, with);
        return t;
    };
    // A lenient number reader would take "-0", " 0" and "0000" as 0 and find a complete
    // permutation. They are here to hold the parser to plain digits of limited length.
    const std::string bad[] = {
        "",
        text.substr(0, text.rfind("143")),  // 143 pieces
        replace_first("1"),                 // 1 twice, 0 missing
        replace_first("144"),               // out of range
        replace_first("-0"),                // sign
        replace_first(" 0"),                // blank
        replace_first("0000"),              // too many digits
        replace_first("x"),                 // not a number
        replace_first(""),                  // empty piece
    };
    for (const std::string& t : bad) EXPECT_FALSE(ParseDealText(t)) << t.substr(0, 20);

    // The identity deal would pass even if the parser returned sorted pieces. A reversed one, from
    // 143 down to 0, shows that positions are kept.
    Deal reversed{};
    for (int i = 0; i < kDealTiles; ++i) reversed[size_t(i)] = kDealTiles - 1 - i;
    EXPECT_EQ(ParseDealText(FormatDealText(reversed)), reversed);
}

TEST(Config, ParsesKeysValuesAndComments) {
    Config config;
    // The text mixes a UTF-8 byte order mark, a CRLF line end, an empty line and blanks around key
    // and value, none of which may end up in what is stored.
    const auto result = config.Parse(
        "\xEF\xBB\xBF# a comment\n"
        "server_url = http://127.0.0.1:8746\r\n"
        "\n"
        "   port=8746   \n"
        "score_key = a#b = c\n"
        "empty =\n");
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(config.GetString("server_url"), "http://127.0.0.1:8746");
    EXPECT_EQ(config.GetInt("port", 0), 8746);
    // Only the first equals sign separates key from value, and # opens a comment only at the start
    // of a line. A secret may therefore contain both.
    EXPECT_EQ(config.GetString("score_key"), "a#b = c");
    // A key that is present with an empty value counts as set, so the fallback is not used.
    EXPECT_EQ(config.GetString("empty", "fallback"), "");
    EXPECT_EQ(config.GetString("missing", "fallback"), "fallback");
    // GetInt falls back when the value is no number, just as for a missing key. GetIntStrict,
    // below, returns nothing instead, so a caller can tell the difference.
    EXPECT_EQ(config.GetInt("server_url", 7), 7);
    EXPECT_FALSE(config.GetIntStrict("empty"));
}

// Each case parses a good text first and a damaged one second. The failed Parse must leave the
// first contents in place, which the last check of the loop confirms.
TEST(Config, ReportsDamageWithTheLineAndKeepsWhatItHad) {
    using namespace std::literals;
    struct Case {
        std::string_view text;
        ConfigStatus status;
        int line;
    };
    const Case cases[] = {
        {"port = 1\nno equals sign\n"sv, ConfigStatus::kSyntaxError, 2},
        {"= value\n"sv, ConfigStatus::kSyntaxError, 1},
        {"bad key = 1\n"sv, ConfigStatus::kSyntaxError, 1},
        {"a = 1\n# c\na = 2\n"sv, ConfigStatus::kDuplicateKey, 3},
        {"a = 1\nb = x\0y\n"sv, ConfigStatus::kSyntaxError, 2},
    };
    for (const Case& c : cases) {
        Config config;
        ASSERT_TRUE(config.Parse("kept = yes\n").ok());
        const auto result = config.Parse(c.text);
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(result.line, c.line) << c.text;
        EXPECT_NE(result.message.find(":" + std::to_string(c.line) + ":"), std::string::npos);
        EXPECT_EQ(config.GetString("kept"), "yes");
    }
}

// The game's reading: a line that does not read is left out, not the file.
TEST(Config, KeepingWhatReadsLeavesOutOnlyTheLinesThatDoNot) {
    using namespace std::literals;
    Config config;
    const auto problems = config.ParseKeepingWhatReads(
        "server_url = http://127.0.0.1:8746\n"
        "no equals sign\n"
        "score_key = k\n"
        "bad key = 1\n"
        "twice = 1\n"
        "b = x\0y\n"
        "twice = 2\n"
        "guest_secret = g\n"sv);
    ASSERT_EQ(problems.size(), 4u);
    const int lines[] = {2, 4, 6, 7};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(problems[i].line, lines[i]);
        EXPECT_NE(problems[i].message.find(":" + std::to_string(lines[i]) + ":"),
                  std::string::npos);
    }
    EXPECT_EQ(problems[3].status, ConfigStatus::kDuplicateKey);
    EXPECT_EQ(config.GetString("server_url"), "http://127.0.0.1:8746");
    EXPECT_EQ(config.GetString("score_key"), "k");
    EXPECT_EQ(config.GetString("guest_secret"), "g");
    // Which of two values was meant is not known: neither is used.
    EXPECT_FALSE(config.Has("twice"));
    EXPECT_FALSE(config.Has("b"));
    // Eight lines less three unreadable ones and the two for "twice" leave three entries.
    EXPECT_EQ(config.Entries().size(), 3u);
    // A file that reads whole has no problem; one too large is one without a line.
    EXPECT_TRUE(config.ParseKeepingWhatReads("a = 1\n").empty());
    // The text is a single comment line one byte over the limit, so nothing but its size can be at
    // fault.
    const auto large = config.ParseKeepingWhatReads(std::string(Config::kMaxFileSize + 1, '#'));
    ASSERT_EQ(large.size(), 1u);
    EXPECT_EQ(large[0].status, ConfigStatus::kTooLarge);
    EXPECT_EQ(large[0].line, 0);
}

TEST(Config, SavesPrivatelyAndReadsBack) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("pellumo-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "pellumo.conf";
    Config config;
    ASSERT_TRUE(config.Set("server_url", "http://127.0.0.1:1"));
    ASSERT_TRUE(config.Set("score_key", "k#1 = 2"));
    // Set refuses what would not survive a save and a load: a key with a blank is a syntax error,
    // a line break would split the entry in two, and a leading blank would be trimmed away.
    EXPECT_FALSE(config.Set("bad key", "x"));
    EXPECT_FALSE(config.Set("multi", "a\nb"));
    EXPECT_FALSE(config.Set("padded", " a"));
    ASSERT_TRUE(config.SaveFile(path, "header line").ok());

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask keeps only the permission bits. The file must be readable and writable by its owner
    // and nobody else, since it can hold secrets.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Config loaded;
    ASSERT_TRUE(loaded.LoadFile(path).ok());
    // Comparing all entries also shows that the header line is not read back as a setting, and
    // that "k#1 = 2" returns whole.
    EXPECT_EQ(loaded.Entries(), config.Entries());

    EXPECT_EQ(Config().LoadFile(dir / "absent.conf").status, ConfigStatus::kNotFound);
    {
        std::ofstream big(dir / "big.conf");
        big << std::string(Config::kMaxFileSize + 1, '#');
    }
    EXPECT_EQ(Config().LoadFile(dir / "big.conf").status, ConfigStatus::kTooLarge);
    std::filesystem::remove_all(dir);
}

// A name another program (or a stale link) holds next to the file must not
// be written through: the configuration goes through a fresh temporary.
TEST(Config, SavingLeavesFilesBesideItAlone) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("pellumo-config-beside-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "pellumo.conf";
    {
        std::ofstream other(dir / "other.txt");
        other << "someone else's";
    }
    // The link occupies an obvious name for a temporary file. If SaveFile opened that name for
    // writing, the text would land in other.txt, which is read again after the save.
    std::filesystem::create_symlink(dir / "other.txt", dir / "pellumo.conf.tmp");
    Config config;
    ASSERT_TRUE(config.Set("server_url", "http://127.0.0.1:1"));
    const auto saved = config.SaveFile(path);
    ASSERT_TRUE(saved.ok()) << saved.message;
    std::ifstream other(dir / "other.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "someone else's");
    Config loaded;
    ASSERT_TRUE(loaded.LoadFile(path).ok());
    EXPECT_EQ(loaded.GetString("server_url"), "http://127.0.0.1:1");

    // A folder that cannot be written is an error that names the file.
    const auto failed = config.SaveFile(dir / "no" / "such" / "pellumo.conf");
    EXPECT_EQ(failed.status, ConfigStatus::kWriteFailed);
    EXPECT_NE(failed.message.find("pellumo.conf"), std::string::npos) << failed.message;
    std::filesystem::remove_all(dir);
}

// Every handler appends to one string, so comparing it checks which options ran, in what order,
// and how far parsing came before it stopped.
TEST(CommandLine, AppliesInOrderAndStopsAtTheFirstError) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // "" for none
        const char* applied;
    };
    // Options before an error stay applied: "-v --bogus -v" leaves one "v ". After --help nothing
    // more is read, so the unknown option behind it raises no error.
    const Case cases[] = {
        {{}, "", ""},
        {{"-v", "--name", "x", "--verbose"}, "", "v n=x v "},
        {{"--name", "--verbose"}, "", "n=--verbose "},  // a value may look like a flag
        {{"--name", ""}, "", "n= "},
        {{"--name"}, "--name needs a value", ""},
        {{"--name", "bad", "-v"}, "bad is no name", ""},
        {{"-v", "--bogus", "-v"}, "unknown option --bogus (try --help)", "v "},
        {{"--help", "--bogus"}, "", "help "},
        {{"-v", "--password", "x"}, "no passwords here", "v "},
    };
    for (const Case& c : cases) {
        std::string applied;
        CommandLine line;
        line.Flag("--verbose", "-v", [&] { applied += "v "; })
            .Value("--name", "--name needs a value",
                   [&](const std::string& v) {
                       // A value handler reports through its return value: any text is the error
                       // that Parse hands back, and an empty string means the value was accepted.
                       if (v == "bad") return std::string("bad is no name");
                       applied += "n=" + v + " ";
                       return std::string();
                   })
            .Final("--help", [&] { applied += "help "; })
            .Refused("--password", "no passwords here");
        // The hint in the second argument is added only to the unknown option error; the other
        // messages come back as they were registered.
        EXPECT_EQ(line.Parse(c.args, " (try --help)"), c.error);
        EXPECT_EQ(applied, c.applied);
    }
}

TEST(ParseNumber, TakesWholeNumbersInRangeOnly) {
    EXPECT_EQ(ParseNumber<int>("42"), 42);
    EXPECT_EQ(ParseNumber<int>("-3"), -3);
    EXPECT_FALSE(ParseNumber<int>(""));
    EXPECT_FALSE(ParseNumber<int>(" 4"));
    EXPECT_FALSE(ParseNumber<int>("4x"));
    // Eleven digits do not fit an int of 32 bits. The number is refused, not cut down to the
    // largest value.
    EXPECT_FALSE(ParseNumber<int>("99999999999"));
    // Both bounds belong to the range in the upper case shown here: 8192 passes as the maximum,
    // while 199 misses the minimum of 200 by one.
    EXPECT_EQ(ParseNumber<int>("8192", 200, 8192), 8192);
    EXPECT_FALSE(ParseNumber<int>("199", 200, 8192));
    EXPECT_EQ(ParseNumber<double>("1.5"), 1.5);
    // NaN compares false with everything, so a test for "below the minimum or above the maximum"
    // would let it through. It needs to be refused all the same.
    EXPECT_FALSE(ParseNumber<float>("nan", 50.f, 1000.f));
}

// Line ends and tabs count as blanks at the edges, and a text of nothing else becomes empty.
// Inside the text they stay, as in "x\ty".
TEST(Trim, RemovesBlanksAtBothEndsOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {" \t\r\n", ""},        {"a", "a"},
        {"  a b  ", "a b"}, {"\r\nkey\r\n", "key"}, {"x\ty", "x\ty"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Trim(in), out) << '"' << in << '"';
}

}  // namespace
}  // namespace pellumo::common
