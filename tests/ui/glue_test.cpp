// SPDX-License-Identifier: Apache-2.0
// The pure pieces around the interface: the guest-name request, the
// reference canvas, the button dressing and the glyphs of the font.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "services/guest_names.h"
#include "ui/button_dressing.h"
#include "ui/guest_name.h"
#include "ui/interface_glyphs.h"
#include "ui/localization.h"
#include "ui/style.h"

namespace pellumo::ui {
namespace {

// Checks small functions by feeding them tables of cases and comparing what they return or write
// into a plain object. The name and address tests need nothing but strings, while the dressing and
// glyph tests also read the language tables in PELLUMO_LANG_DIR. A localizer is loaded before any
// dressing, because the dressing calls take it as their source of wording. The last test writes
// its own language folder, since it needs a damaged table that the real folder does not offer.
TEST(GuestNameText, LooksLikeAGuestName) {
    struct Case {
        const char* text;
        bool guest;
    };
    // The word has to be in lower case with at least one character beside it, before or after:
    // "myguest" passes, bare "guest" and "Guest12" do not.
    for (const Case c :
         {Case{"guest", false}, Case{"guest1", true}, Case{"myguest", true}, Case{"Guest12", false},
          Case{"player1", false}, Case{"", false}, Case{"guest0000000001", true}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LooksLikeGuestName(c.text), c.guest);
    }
}

TEST(GuestNameText, RequestAddress) {
    struct Case {
        const char* secret;
        const char* app;
        const char* query;
    };
    // White space around the secret is trimmed, but a space inside it is kept and becomes %20. An
    // empty secret still sends "secure=", so the parameter does not vanish.
    for (const Case c : {Case{"abc", "Pellumo", "platform=Android&secure=abc&app=Pellumo"},
                         Case{"  abc\t", "Pellumo", "platform=Android&secure=abc&app=Pellumo"},
                         Case{"a&b=c", "Pellumo", "platform=Android&secure=a%26b%3Dc&app=Pellumo"},
                         Case{"a b", "My_Game", "platform=Android&secure=a%20b&app=My_Game"},
                         Case{"", "x#y", "platform=Android&secure=&app=x%23y"}}) {
        SCOPED_TRACE(c.secret);
        const std::string base = "http://127.0.0.1:8746" + std::string(services::kGuestNamePath);
        const std::string url = services::GuestNameRequestUrl(base, "Android", c.secret, c.app);
        // The query follows the base directly; no separator is put between them.
        EXPECT_EQ(url, base + c.query);
    }
}

TEST(ReferenceCanvas, ScalesHalfByWidthHalfByHeight) {
    struct Case {
        float w, h, scale;
    };
    // The scale is the square root of (w/640) x (h/1134): 1280x1134 gives sqrt(2 x 1) = 1.41421.
    // For 1280x720 that root would be 1.12687, but the expected 0.95238 is 1.5 x 720/1134, the
    // limit set by the height. A width of zero gives 1 instead of a scale of zero.
    for (const Case c : {Case{640, 1134, 1.f}, Case{1280, 2268, 2.f}, Case{1280, 1134, 1.41421f},
                         Case{540, 960, 0.84515f}, Case{0, 960, 1.f},
                         // A laptop's landscape window: held to its height.
                         Case{1280, 720, 0.95238f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_NEAR(ReferenceCanvasScale(c.w, c.h), c.scale, 1e-4);
    }
}

TEST(ButtonDressing, LocalisesColoursAndPicksTheImage) {
    Localizer language;
    language.Load(PELLUMO_LANG_DIR, "ChineseSimplified");
    const engine::Color red{1, 0, 0, 1}, white{1, 1, 1, 1};
    struct Case {
        const char* label;
        bool inputField;
        const char* text;
        engine::Color color;
        const char* image;
    };
    // The label serves as the lookup key. An unknown key stays as its own text and still gets its
    // colour and image.
    for (const Case c : {Case{"Back", false, "返回", red, kButtonImage},
                         Case{"OK", false, "确定", white, kButtonImage},
                         Case{"no such key", true, "no such key", white, kFieldImage}}) {
        SCOPED_TRACE(c.label);
        DressedObject o;
        // The label starts black, which no case expects, so a colour left untouched fails the
        // comparison.
        o.firstLabel = DressedObject::Label{c.label, {0, 0, 0, 1}};
        o.ownText = "Cancel";
        o.hasInputField = c.inputField;
        o.hasImage = true;
        ButtonTextLocalization(o, language);
        EXPECT_EQ(o.firstLabel->text, c.text);
        EXPECT_EQ(o.firstLabel->color, c.color);
        EXPECT_EQ(*o.ownText, "取消");
        EXPECT_EQ(o.image, c.image);
    }
    DressedObject bare;  // no label, no image: nothing to do
    ButtonTextLocalization(bare, language);
    EXPECT_FALSE(bare.firstLabel);
    EXPECT_TRUE(bare.image.empty());

    DressedObject board;
    CanvasSpriteChange(board);
    EXPECT_TRUE(board.image.empty());
    // The board picture is set only on an object that has an image, whereas ButtonSpriteChange
    // below sets its picture without that flag.
    board.hasImage = true;
    CanvasSpriteChange(board);
    EXPECT_EQ(board.image, kProBoardImage);
    DressedObject button;
    ButtonSpriteChange(button);
    EXPECT_EQ(button.image, kProButtonImage);
}

TEST(InterfaceGlyphs, HoldTheChosenLanguageAndTheCodesSymbols) {
    struct Case {
        const char* system;
        const char* mustHave;     // every character in it
        const char* mustNotHave;  // none of these
    };
    for (const Case c :
         {Case{"ChineseSimplified", "要退出游戏吗？是取消▶Az09", "遊戲"},
          Case{"zh_TW", "要離開遊戲嗎？▶", ""}, Case{"en_US", "Do you want?▶…", "退"}}) {
        SCOPED_TRACE(c.system);
        const std::string glyphs = InterfaceGlyphsFor(PELLUMO_LANG_DIR, c.system);
        // Each test character is one UTF-8 sequence; find it as a substring.
        auto has = [&glyphs](const std::string& ch) {
            return glyphs.find(ch) != std::string::npos;
        };
        const std::string want = c.mustHave, avoid = c.mustNotHave;
        for (size_t i = 0; i < want.size();) {
            size_t n = 1;
            // Through a signed char the lead bytes would be negative, fall below every threshold
            // and be taken for one-byte characters.
            const auto b = static_cast<unsigned char>(want[i]);
            if (b >= 0xF0)
                n = 4;
            else if (b >= 0xE0)
                n = 3;
            else if (b >= 0xC0)
                n = 2;
            EXPECT_TRUE(has(want.substr(i, n))) << want.substr(i, n);
            i += n;
        }
        // Steps by three because the characters listed to be absent are three bytes long in UTF-8;
        // an empty list skips the loop.
        for (size_t i = 0; i < avoid.size(); i += 3)
            EXPECT_FALSE(has(avoid.substr(i, 3))) << avoid.substr(i, 3);
    }
    // Without the language files: still every printable ASCII character.
    const std::string none = InterfaceGlyphsFor("no-such-folder", "ChineseSimplified");
    for (char ch = 0x20; ch < 0x7F; ++ch) EXPECT_NE(none.find(ch), std::string::npos) << ch;
    EXPECT_NE(none.find("▶"), std::string::npos);
}

// A damaged Chinese file shows English, so the font must hold English's characters.
TEST(InterfaceGlyphs, FollowTheFallbackToEnglish) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("pellumo-glyphs-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        // The inner scope closes both streams, so their text is on disk before the glyphs are
        // gathered.
        std::ofstream english(folder / "en.tsv");
        // The é lies outside ASCII, so finding it shows that the English table was read and not
        // just the built-in characters.
        english << "Yes\tYes, café\n";
        std::ofstream damaged(folder / "zh-CHS.tsv");
        damaged << "a line without a tab\n";
    }
    const std::string glyphs = InterfaceGlyphsFor(folder, "ChineseSimplified");
    EXPECT_NE(glyphs.find("é"), std::string::npos);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace pellumo::ui
