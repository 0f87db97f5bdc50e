// SPDX-License-Identifier: Apache-2.0
#include "app/options.h"

#include <cmath>
#include <cstdlib>

#include "common/command_line.h"
#include "storage/deal_code.h"

namespace pellumo {

// Turns command-line words into a GameOptions, or into a one-line reason for refusing them.
// ParseOptions gives a CommandLine one handler per flag, lets Parse run them against a local
// GameOptions, then checks what depends on two flags and fills in the data folder. A handler
// answers with empty text when its value is good. The help text is written by hand, so a flag,
// limit or default changed elsewhere has to be changed here too.
std::string UsageText() {
    return "Usage: pellumo [options]\n"
           "   or: pellumo --headless [--script FILE] [options]\n"
           "\n"
           "Options:\n"
           "  --headless          run without a window; commands from --script or stdin\n"
           "  --script FILE       driver commands, one a line (with --headless)\n"
           "  --seed N            repeatable shuffles and draws\n"
           "  --size WxH          window or screen size in pixels (default: the window's\n"
           "                      last size, else the largest phone shape that fits;\n"
           "                      headless 540x960)\n"
           "  --dpi N             screen density (default: the display's where it is known,\n"
           "                      else 160)\n"
           "  --data-dir DIR      where saved games and settings live\n"
           "  --assets DIR        where the pictures, sounds and language files are\n"
           "  --lang CODE         en, zh-CHS or zh-CHT instead of the system language\n"
           "  --clock SECONDS     headless: start the simulated clock at this time\n"
           "  --ads MODE          house, none or fail: what advertisement loads bring\n"
           "  --store PACKAGE     installer package to pretend (\"\" for none)\n"
           "  --server URL        the score server, its pages and health check\n"
           "  --daily N           open the daily deal's page at the start, for deal N\n"
           "  --challenge CODE    lay out the deal of a shared challenge code at the start\n"
           "  --renderer MODE     the window's drawing: auto (a graphics card where there is\n"
           "                      one), software or accelerated\n"
           "  --verbose           every log line on the console too (they always go to\n"
           "                      pellumo.log in the data folder)\n"
           "  --help              this text\n"
           "  --version           the version\n";
}

std::filesystem::path DefaultDataDir() {
    // A variable that is set but empty counts as unset, so the path never starts from an empty
    // base.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "pellumo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "pellumo";
    // With neither variable the folder is relative, so it depends on the directory the program was
    // started in.
    return std::filesystem::path(".pellumo");
}

std::optional<GameOptions> ParseOptions(const std::vector<std::string>& args, std::string* error) {
    using common::ParseNumber;
    // The handlers below hold this object by reference, so it has to outlive the Parse call. On
    // failure it is dropped whole, which is why many handlers store a value before judging it.
    GameOptions o;
    // Each value's check says what is wrong with it, or nothing.
    common::CommandLine line;
    line.Flag("--headless", [&] { o.headless = true; })
        .Flag("--help", "-h", [&] { o.help = true; })
        .Flag("--version", [&] { o.version = true; })
        .Flag("--verbose", [&] { o.verbose = true; })
        .Value("--script", "--script needs a file",
               [&](const std::string& v) {
                   o.script = v;
                   return "";
               })
        .Value("--seed", "--seed needs a whole number",
               [&](const std::string& v) {
                   o.seed = ParseNumber<uint64_t>(v);
                   // Tests whether a number was read, not its value, so seed 0 is accepted.
                   return o.seed ? "" : "--seed needs a whole number";
               })
        .Value("--size", "--size needs WIDTHxHEIGHT, each 200 to 8192 pixels",
               [&](const std::string& v) {
                   // Splits at the first x: "540x960" gives 540 and 960. Without an x both stay
                   // empty and the check below refuses the value. Width and height change only
                   // once both halves have passed.
                   const size_t x = v.find('x');
                   std::optional<int> w, h;
                   if (x != std::string::npos) {
                       w = ParseNumber<int>(v.substr(0, x), 200, 8192);
                       h = ParseNumber<int>(v.substr(x + 1), 200, 8192);
                   }
                   if (!w || !h) return "--size needs WIDTHxHEIGHT, each 200 to 8192 pixels";
                   o.width = *w;
                   o.height = *h;
                   o.sizeGiven = true;
                   return "";
               })
        .Value("--dpi", "--dpi needs a number from 50 to 1000",
               [&](const std::string& v) {
                   // Read into a local first because the option is a plain float with no empty
                   // state. The flag set with it matters even for 160, the default: it stops the
                   // window from asking the display for its density.
                   const auto dpi = ParseNumber<float>(v, 50.f, 1000.f);
                   if (!dpi) return "--dpi needs a number from 50 to 1000";
                   o.dpi = *dpi;
                   o.dpiGiven = true;
                   return "";
               })
        .Value("--data-dir", "--data-dir needs a folder",
               [&](const std::string& v) {
                   o.dataDir = v;
                   return v.empty() ? "--data-dir needs a folder" : "";
               })
        .Value("--assets", "--assets needs a folder",
               [&](const std::string& v) {
                   o.assetsDir = v;
                   return v.empty() ? "--assets needs a folder" : "";
               })
        .Value("--lang", "--lang needs en, zh-CHS or zh-CHT",
               [&](const std::string& v) {
                   o.lang = v;
                   // Exact, case-sensitive names. Leaving the flag out keeps the text empty, which
                   // callers take as leave to pick the language themselves, so "en" given here
                   // differs from no flag.
                   const bool known = v == "en" || v == "zh-CHS" || v == "zh-CHT";
                   return known ? "" : "--lang needs en, zh-CHS or zh-CHT";
               })
        .Value("--clock", "--clock needs seconds since 1970",
               [&](const std::string& v) {
                   o.clock = ParseNumber<double>(v);
                   // The order matters: the number is looked at only once it is known to exist.
                   // The finite test stops infinity, which would pass the comparison with zero; 0
                   // itself is accepted.
                   const bool good = o.clock && std::isfinite(*o.clock) && *o.clock >= 0;
                   return good ? "" : "--clock needs seconds since 1970";
               })
        .Value("--ads", "--ads needs house, none or fail",
               [&](const std::string& v) {
                   o.ads = v;
                   const bool known = v == "house" || v == "none" || v == "fail";
                   return known ? "" : "--ads needs house, none or fail";
               })
        .Value("--store", "--store needs an installer package (\"\" for none)",
               [&](const std::string& v) {
                   // Any text will do, because an empty one means no installer. The optional then
                   // holds "", which is distinct from the flag being absent.
                   o.store = v;
                   return "";
               })
        .Value("--server", "--server needs an http:// or https:// address",
               [&](const std::string& v) {
                   o.serverUrl = v;
                   // Searching backwards from position 0 can match only at the start, so this is a
                   // prefix test. It is case-sensitive and looks at nothing after the scheme.
                   const bool web = v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0;
                   return web ? "" : "--server needs an http:// or https:// address";
               })
        .Value("--daily", "--daily needs a deal number from 1",
               [&](const std::string& v) {
                   o.dailyDeal = ParseNumber<int64_t>(v);
                   // Signed, so that a negative number can be read and then refused by the range:
                   // 1 passes, 0 and -3 do not.
                   return o.dailyDeal && *o.dailyDeal >= 1 ? ""
                                                           : "--daily needs a deal number from 1";
               })
        .Value("--challenge", "--challenge needs the code of a shared challenge",
               [&](const std::string& v) {
                   o.challengeCode = v;
                   // Decoded only to see whether it names a deal; the options keep the code's
                   // text, not the result.
                   return DealOfChallengeCode(v)
                              ? ""
                              : "--challenge needs the code of a shared challenge";
               })
        .Value("--renderer", "--renderer needs auto, software or accelerated",
               [&](const std::string& v) {
                   o.renderer = v;
                   // RunWindow parses this word again and falls back to the automatic choice if it
                   // is not recognised there, so a word added here needs its match in
                   // ParseRendererChoice.
                   const bool known = v == "auto" || v == "software" || v == "accelerated";
                   return known ? "" : "--renderer needs auto, software or accelerated";
               });
    // Callers may pass a null error when they need no reason.
    auto fail = [error](const std::string& why) -> std::optional<GameOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (auto why = line.Parse(args, " (see --help)"); !why.empty()) return fail(why);
    // Checked after all flags are read, so --script may come before --headless. It also applies
    // alongside --help, since the caller looks at that flag only after this function succeeds.
    if (!o.script.empty() && !o.headless) return fail("--script needs --headless");
    // The environment is consulted only when no folder was given. The assets folder may still be
    // empty on return; finding it is left to the caller.
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
    return o;
}

}  // namespace pellumo
