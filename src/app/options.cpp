#include "app/options.h"

#include <charconv>
#include <cstdlib>

namespace pellumo {
namespace {

template <class T>
bool ParseNumber(const std::string& s, T* out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::string UsageText() {
    return "usage: pellumo [options]\n"
           "  --headless          run without a window; commands from --script or stdin\n"
           "  --script FILE       driver commands, one a line (with --headless)\n"
           "  --seed N            repeatable shuffles and draws\n"
           "  --size WxH          screen size in pixels (default 540x960)\n"
           "  --dpi N             screen density (default 160)\n"
           "  --data-dir DIR      where saved games and settings live\n"
           "  --assets DIR        where the pictures, sounds and language files are\n"
           "  --lang CODE         en, zh-CHS or zh-CHT instead of the system language\n"
           "  --clock SECONDS     headless: start the simulated clock at this time\n"
           "  --ads MODE          house, none or fail: what advertisement loads bring\n"
           "  --store PACKAGE     installer package to pretend (\"\" for none)\n"
           "  --server URL        the score server, its pages and health check\n"
           "  --help              this text\n";
}

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "pellumo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "pellumo";
    return std::filesystem::path(".pellumo");
}

std::optional<GameOptions> ParseOptions(const std::vector<std::string>& args, std::string* error) {
    GameOptions o;
    auto fail = [error](const std::string& why) -> std::optional<GameOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--script") {
            if (!value(&o.script)) return fail("--script needs a file");
        } else if (a == "--seed") {
            uint64_t seed = 0;
            if (!value(&v) || !ParseNumber(v, &seed)) return fail("--seed needs a whole number");
            o.seed = seed;
        } else if (a == "--size") {
            size_t x = std::string::npos;
            if (!value(&v) || (x = v.find('x')) == std::string::npos ||
                !ParseNumber(v.substr(0, x), &o.width) ||
                !ParseNumber(v.substr(x + 1), &o.height) || o.width < 200 || o.height < 200 ||
                o.width > 8192 || o.height > 8192)
                return fail("--size needs WIDTHxHEIGHT, each 200 to 8192 pixels");
            o.sizeGiven = true;
        } else if (a == "--dpi") {
            if (!value(&v) || !ParseNumber(v, &o.dpi) || !(o.dpi >= 50 && o.dpi <= 1000))
                return fail("--dpi needs a number from 50 to 1000");
        } else if (a == "--data-dir") {
            if (!value(&v) || v.empty()) return fail("--data-dir needs a folder");
            o.dataDir = v;
        } else if (a == "--assets") {
            if (!value(&v) || v.empty()) return fail("--assets needs a folder");
            o.assetsDir = v;
        } else if (a == "--lang") {
            if (!value(&v) || (v != "en" && v != "zh-CHS" && v != "zh-CHT"))
                return fail("--lang needs en, zh-CHS or zh-CHT");
            o.lang = v;
        } else if (a == "--clock") {
            double t = 0;
            if (!value(&v) || !ParseNumber(v, &t) || t < 0)
                return fail("--clock needs seconds since 1970");
            o.clock = t;
        } else if (a == "--ads") {
            if (!value(&v) || (v != "house" && v != "none" && v != "fail"))
                return fail("--ads needs house, none or fail");
            o.ads = v;
        } else if (a == "--store") {
            if (!value(&v)) return fail("--store needs an installer package (\"\" for none)");
            o.store = v;
        } else if (a == "--server") {
            if (!value(&v) || (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0))
                return fail("--server needs an http:// or https:// address");
            o.serverUrl = v;
        } else {
            return fail("unknown option " + a + " (see --help)");
        }
    }
    if (!o.script.empty() && !o.headless) return fail("--script needs --headless");
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
    return o;
}

}  // namespace pellumo
