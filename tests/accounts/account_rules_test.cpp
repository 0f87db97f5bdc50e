// SPDX-License-Identifier: Apache-2.0
// The account screens' pure rules: trimming and reading replies, the checks
// before anything is sent, and the forms as the server reads them.
#include "accounts/account_rules.h"

#include <gtest/gtest.h>

namespace pellumo::accounts {
namespace {

// These three bytes are U+FEFF in UTF-8. As a string joined with +, the mark can stand before a
// digit: written in one literal, "\xBF" followed by 1 would be read as a single, longer hex
// escape.
const std::string kBom = "\xEF\xBB\xBF";

TEST(AccountReplies, StatusRepliesAreTrimmedOfBlanksByteOrderMarksAndLineFeeds) {
    struct Case {
        std::string reply, trimmed;
        // 1 and 3 let the player go on and 2 is a ban. The rest, an empty reply or a message
        // included, is kOther, which is neither.
        BanVerdict ban;
    } cases[] = {
        {"1", "1", BanVerdict::kGoOn},
        {"1\n" + kBom, "1", BanVerdict::kGoOn},
        {kBom + "1\r\n", "1", BanVerdict::kGoOn},
        {" \n" + kBom + "\n3 ", "3", BanVerdict::kGoOn},
        {"2\n", "2", BanVerdict::kBanned},
        {"12", "12", BanVerdict::kOther},
        {"", "", BanVerdict::kOther},
        {"Too many attempts. Please try again later.\n",
         "Too many attempts. Please try again later.", BanVerdict::kOther},
    };
    // Each reply goes to both functions untrimmed, so ReadBanCheck has to cope with marks and line
    // feeds itself. The case "12" shows that the whole trimmed text is compared: judged by its
    // first character it would pass as 1.
    for (const Case& c : cases) {
        EXPECT_EQ(TrimReply(c.reply), c.trimmed) << c.reply;
        EXPECT_EQ(ReadBanCheck(c.reply), c.ban) << c.reply;
    }
    // White space alone leaves the mark.
    EXPECT_EQ(TrimWhite(" 1\n" + kBom), "1\n" + kBom);
    // Blanks and marks are taken off in whatever order they come: the space hides the mark here,
    // and both go. TrimWhite above stops at the mark, so the line feed before it stays.
    EXPECT_EQ(TrimWhiteAndBom(" " + kBom + "1\n"), "1");
}

TEST(AccountReplies, RecordsAreReadFieldByField) {
    const std::string token(64, 'a');
    // The order is status, id, first name, last name, country, user name, age, e-mail, token. The
    // blanks in " 42" and "Ann " are there to show that each field is trimmed by itself, besides
    // the mark and line feed at the ends.
    AccountRecord r =
        ParseAccountRecord(kBom + "1, 42,Ann ,Lee,Wales,ann_l,0,ann@example.org," + token + "\n");
    EXPECT_EQ(r.status, "1");
    EXPECT_EQ(r.id, "42");
    EXPECT_EQ(r.firstname, "Ann");
    EXPECT_EQ(r.country, "Wales");
    EXPECT_EQ(r.username, "ann_l");
    EXPECT_EQ(r.age, "0");
    EXPECT_EQ(r.email, "ann@example.org");
    EXPECT_EQ(r.token, token);
    // The count includes the token; a record without one, like the next, has eight parts.
    EXPECT_EQ(r.fields, 9);
    // Status 2 comes without a token; a message is only a status.
    r = ParseAccountRecord("2,7,a,b,c,d,5,e@f");
    EXPECT_EQ(r.status, "2");
    // The ninth field is simply left empty when the reply ends after the e-mail.
    EXPECT_TRUE(r.token.empty());
    r = ParseAccountRecord("Wrong e-mail address or password");
    // With no comma in it, the whole sentence lands in the status, and the other fields stay
    // empty.
    EXPECT_EQ(r.status, "Wrong e-mail address or password");
    EXPECT_TRUE(r.username.empty());
    // The entire text must be a number that fits: "4x" fails on its tail, and " 1" on a blank that
    // ParseAccountRecord would already have removed.
    for (const char* bad : {"", "x", "4x", "99999999999", " 1"})
        EXPECT_FALSE(ParseRecordNumber(bad)) << bad;
    // A minus sign is fine at this level. Refusing an id or an age below 0 is left to
    // IsRecordReadable.
    EXPECT_EQ(ParseRecordNumber("-3"), -3);
}

// What a log-in or refresh keeps must be text and numbers a record can hold.
TEST(AccountReplies, OnlyARecordThatReadsIsKept) {
    const std::string good = "1,42,Ann,Lee,Wales,ann_l,30,ann@example.org," + std::string(64, 'a');
    EXPECT_TRUE(IsRecordReadable(ParseAccountRecord(good)));
    // Names, country and age may be empty, and status 2 needs no token, but the id and the user
    // name must be there.
    EXPECT_TRUE(IsRecordReadable(ParseAccountRecord("2,7,,,,d,,e@f")));  // details not given
    const char* bad[] = {
        "1,0,Ann,Lee,Wales,ann_l,30,ann@example.org,t",          // no account is 0
        "1,-4,Ann,Lee,Wales,ann_l,30,ann@example.org,t",         // nor below
        "1,,Ann,Lee,Wales,ann_l,30,ann@example.org,t",           // a number is needed
        "1,42,Ann,Lee,Wales,,30,ann@example.org,t",              // and a name
        "1,42,Ann,Lee,Wales,ann_l,-1,ann@example.org,t",         // an age below 0
        "1,42,Ann,Lee,Wales,ann_l,999,ann@example.org,t",        // or past 200
        "1,42,Ann,Lee,Wales,ann\xff\xfe,30,ann@example.org,t",   // no UTF-8
        "1,42,Ann\x1b[2J,Lee,Wales,ann_l,30,ann@example.org,t",  // a control character
    };
    for (const char* b : bad) EXPECT_FALSE(IsRecordReadable(ParseAccountRecord(b))) << b;
    // Made of plain letters, this first name is about length: 257 characters are too many.
    EXPECT_FALSE(IsRecordReadable(
        ParseAccountRecord("1,42," + std::string(257, 'x') + ",Lee,Wales,ann_l,30,a@b,t")));
}

TEST(AccountChecks, RegistrationChecksComeInOrder) {
    // Two settings are enough: one requires every detail, the other keeps the defaults, under
    // which four empty details pass.
    common::AccountSettings all;
    all.nameRequierd = all.ageRequierd = all.countryRequierd = true;
    const common::AccountSettings none;
    struct Case {
        PersonalDetails d;
        std::string user, password;
        const common::AccountSettings* settings;
        // An empty key means the registration passes. The suffix is kept apart from the key, as in
        // " (8)", the least password length.
        std::string key, suffix;
    } cases[] = {
        {{"", "Lee", "30", "UK"},
         "ann",
         "longenough",
         &all,
         "First name and last name are required",
         ""},
        {{"Ann", "Lee", "", "UK"}, "ann", "longenough", &all, "Age is required", ""},
        {{"Ann", "Lee", "30", ""}, "ann", "longenough", &all, "Country is required", ""},
        {{"", "", "", ""}, "ann", "longenough", &none, "", ""},
        {{"Ann", "Lee", "30", "UK"},
         "MyGuEsT1",
         "longenough",
         &all,
         "Please don't contain GUEST",
         ""},
        {{"Ann", "Lee", "0", "UK"}, "GUEST", "x", &none, "Please don't contain GUEST", ""},
        {{"Ann", "Lee", "121", "UK"}, "ann", "longenough", &none, "Age is wrong", ""},
        {{"Ann", "Lee", "abc", "UK"}, "ann", "longenough", &none, "Age is wrong", ""},
        {{"Ann", "Lee", "120", "UK"}, "ann", "longenough", &none, "", ""},
        {{"Ann", "Lee", "30", "UK"}, "ann", "short", &none, "Password is too short", " (8)"},
        // Eight characters, more bytes.
        {{"Ann", "Lee", "30", "UK"}, "ann", "密码密码abcd", &none, "", ""},
    };
    for (Case& c : cases) {
        auto f = CheckRegistration(c.d, c.user, c.password, *c.settings);
        // The result is empty when nothing is wrong, so it is turned into "" to match the table.
        // The row with GUEST and the password "x" breaks two rules and expects the name's message,
        // which fixes that check before the password's.
        EXPECT_EQ(f ? f->key : "", c.key) << c.user << " " << c.d.age;
        EXPECT_EQ(f ? f->suffix : "", c.suffix);
    }
}

TEST(AccountChecks, AnEmptyAgePassesAndIsSentAsZero) {
    common::AccountSettings s;
    PersonalDetails d{"Ann", "Lee", "", "UK"};
    // CheckDetails changes the details it is given: the empty age becomes "0" in d. It has to run
    // before DetailsForm, which takes the age from d as it stands.
    EXPECT_FALSE(CheckDetails(d, s));
    EXPECT_EQ(d.age, "0");
    const auto form = DetailsForm(42, d, 1, "ann@example.org", "tok", {"sec", "log"});
    const engine::FormFields expected = {{"id", "42"},
                                         {"firstname", "Ann"},
                                         {"lastname", "Lee"},
                                         {"country", "UK"},
                                         {"age", "0"},
                                         {"sex", "1"},
                                         {"email", "ann@example.org"},
                                         {"secure", "sec"},
                                         {"changeInformation", "1"},
                                         {"token", "tok"}};
    EXPECT_EQ(form, expected);
    s.ageRequierd = true;
    // The first check left "0" in the age, so it must be emptied again for the required-age rule
    // to apply.
    d.age.clear();
    EXPECT_EQ(CheckDetails(d, s)->key, "Age is required");
}

TEST(AccountForms, FieldsGoInTheServersOrderWithTheRightSecret) {
    const Secrets s{"sec", "log"};
    // The second secret, "log", goes with the log-in and the ban check before it; the other forms
    // here carry the first, "sec".
    EXPECT_EQ(BanCheckBeforeLogin("testinfo", s),
              (engine::FormFields{{"mac", "testinfo"}, {"secureid", "log"}}));
    // The field is named secureid here too, yet it holds the first secret, so the field's name
    // does not tell which secret belongs in it.
    EXPECT_EQ(BanCheckBeforeRegistration(s),
              (engine::FormFields{{"ip", "1"}, {"secureid", "sec"}}));
    EXPECT_EQ(LoginForm("a@b", "pw", s),
              (engine::FormFields{{"email", "a@b"}, {"password", "pw"}, {"secureid", "log"}}));
    // The blanks around all three typed values are dropped, the password's as well: " pw  " is
    // sent as "pw". A log-in must therefore send it without them too.
    const auto reg = RegisterForm({" ann ", " a@b ", " pw  ", "Android", "Pellumo"}, s);
    // Only the user name, e-mail, password, platform and app come from the caller. The names, age,
    // sex, country and mac are fixed fillers.
    const engine::FormFields expected = {{"firstname", "firstName"},
                                         {"lastname", "lastName"},
                                         {"age", "100"},
                                         {"sex", "1"},
                                         {"country", "Country"},
                                         {"username", "ann"},
                                         {"email", "a@b"},
                                         {"password", "pw"},
                                         {"mac", "info"},
                                         {"secure", "sec"},
                                         {"platform", "Android"},
                                         {"app", "Pellumo"}};
    EXPECT_EQ(reg, expected);
    EXPECT_EQ(DeleteForm("C", "T", s),
              (engine::FormFields{{"code", "C"}, {"secure", "sec"}, {"token", "T"}}));
    // changePassword is a fixed "1", as changeInformation is in DetailsForm.
    EXPECT_EQ(PasswordChangeForm(3, "pw", "T", s), (engine::FormFields{{"id", "3"},
                                                                       {"newpassword", "pw"},
                                                                       {"changePassword", "1"},
                                                                       {"secure", "sec"},
                                                                       {"token", "T"}}));
    EXPECT_EQ(SessionForm(3, "T", s),
              (engine::FormFields{{"id", "3"}, {"secure", "sec"}, {"token", "T"}}));
}

}  // namespace
}  // namespace pellumo::accounts
