// SPDX-License-Identifier: Apache-2.0
#include "server/http/play_files.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/command_line.h"
#include "common/md5.h"
#include "common/text.h"

namespace pellumo::server {
namespace {

// The largest file a web build has is its WebAssembly, a few megabytes.
constexpr std::uintmax_t kLargestFile = 64ull * 1024 * 1024;

bool ReadWhole(const std::filesystem::path& path, std::string* out) {
    // Binary mode keeps the bytes as stored: a translated line end would spoil a compressed copy
    // and change the tag hashed from a plain body.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return static_cast<bool>(in) || in.eof();
}

// Keeps empty pieces and yields at least one: "" gives {""} and "a," gives {"a", ""}.
// ChooseContentCoding relies on this when it reads parts[0] unchecked.
std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(at, start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The HTTP library compresses text answers itself, by the request's
// Accept-Encoding, and would compress these a second time: once the coding
// is chosen, the request it answers takes none. (The request is the
// library's own object for this exchange, not a constant.)
void SendBody(const httplib::Request& req, httplib::Response& res,
              const std::shared_ptr<const std::string>& body, const std::string& type) {
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    res.set_content(*body, type);
}

}  // namespace

// The page's own scripts and styles; WebAssembly compiled from its own
// origin; requests only to its own server (the score centre, the games and
// account services); the pictures and sounds it unpacks into blobs.
const char* const PlayFiles::kContentSecurityPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self' blob: data:; media-src 'self' blob:; font-src 'self'; connect-src 'self'; "
    "manifest-src 'self'; worker-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// Also decides what is served at all, since Load skips a file whose type comes back empty. The
// comparison is case-sensitive, and the name must already have lost its .br or .gz.
std::string PlayFileType(const std::string& name) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".webmanifest", "application/manifest+json"},
        {".png", "image/png"},
        {".conf", "text/plain; charset=utf-8"},
    };
    for (const auto& [end, type] : kTypes)
        if (EndsWith(name, end)) return type;
    if (name == "version") return "text/plain; charset=utf-8";
    return "";
}

// Weighs each coding by its q value, 1 when none is given, then drops those the file has no copy
// of. With both copies, "gzip, br;q=0.5" gives gzip, 1 against 0.5, while "gzip, br" is a tie and
// gives brotli.
std::string ChooseContentCoding(const std::string& acceptEncoding, bool haveBrotli, bool haveGzip) {
    double brotli = 0, gzip = 0;
    for (const std::string& item : Split(acceptEncoding, ',')) {
        const auto parts = Split(item, ';');
        std::string coding(common::Trim(parts[0]));
        std::transform(coding.begin(), coding.end(), coding.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        double q = 1;
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string p(common::Trim(parts[i]));
            if (p.rfind("q=", 0) == 0) {
                const auto value = common::ParseNumber<double>(p.substr(2), 0.0, 1.0);
                // A q that does not parse counts as 0, so that coding is not taken.
                q = value.value_or(0);
            }
        }
        if (coding == "br") brotli = q;
        if (coding == "gzip" || coding == "x-gzip") gzip = q;
        if (coding == "*") {
            if (brotli == 0) brotli = q;
            if (gzip == 0) gzip = q;
        }
    }
    if (!haveBrotli) brotli = 0;
    if (!haveGzip) gzip = 0;
    // The test for more than 0 matters: with an empty header both weights are 0, and 0 >= 0 alone
    // would choose brotli.
    if (brotli > 0 && brotli >= gzip) return "br";
    if (gzip > 0) return "gzip";
    return "";
}

// Works in three steps: reads the folder, puts gameConfig in as game.conf, then tags each entry.
// Each early return sets `error`, which must not be null, and drops what was read so far.
std::unique_ptr<PlayFiles> PlayFiles::Load(const std::filesystem::path& dir, std::string gameConfig,
                                           std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir / "index.html", ec)) {
        *error = "no web build in " + dir.string() + " (make web builds one)";
        return nullptr;
    }
    std::unique_ptr<PlayFiles> p(new PlayFiles());
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().lexically_relative(dir).generic_string();
        std::string coding;
        if (EndsWith(name, ".br")) coding = "br";
        if (EndsWith(name, ".gz")) coding = "gzip";
        // Cuts only the last suffix, so "app.js.br" becomes "app.js": the compressed copies join
        // the entry of their plain file and take their type from its name.
        const std::string plain = coding.empty() ? name : name.substr(0, name.rfind('.'));
        const std::string type = PlayFileType(plain);
        if (type.empty()) continue;
        if (it->file_size(ec) > kLargestFile) {
            *error = "the web build's " + name + " is too large to serve";
            return nullptr;
        }
        std::string body;
        if (!ReadWhole(it->path(), &body)) {
            *error = "cannot read " + it->path().string();
            return nullptr;
        }
        // The walk has no fixed order, so a .br copy may create the entry before its plain file is
        // met. Whether the plain one exists can only be checked after the walk.
        File& f = p->files_[plain];
        f.type = type;
        f.bodies[coding] = std::make_shared<const std::string>(std::move(body));
    }
    if (ec) {
        *error = "cannot read the web build in " + dir.string() + ": " + ec.message();
        return nullptr;
    }
    // Replaces the plain body of a game.conf found in the folder, or adds the entry. This must
    // come before the loop below, so that the tag is hashed from the settings really sent.
    File& conf = p->files_["game.conf"];
    conf.type = PlayFileType("game.conf");
    conf.bodies[""] = std::make_shared<const std::string>(std::move(gameConfig));
    for (auto& [name, f] : p->files_) {
        // The plain copy is what a browser that takes no coding gets, and the tag is hashed from
        // it, so a file without one fails the whole load.
        if (!f.bodies.count("")) {
            *error = "the web build has " + name + " only compressed";
            return nullptr;
        }
        f.tag = "\"" + common::Md5Hex(*f.bodies[""]) + "\"";
    }
    return p;
}

// The path is just a key into files_, so a request reads nothing from disk and an unknown name
// gives null. The entry stays owned by this object.
const PlayFiles::File* PlayFiles::Find(const std::string& path) const {
    auto it = files_.find(path.empty() ? "index.html" : path);
    return it == files_.end() ? nullptr : &it->second;
}

// The second handler keeps `this`, so this object must outlive the server's use of its routes.
void PlayFiles::Register(httplib::Server& http) {
    // Without the closing slash the browser would resolve the page's relative links against /
    // instead of /play/.
    http.Get("/play", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/play/", 301);
    });
    http.Get(R"(/play/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        // In place of the server's defaults for its API answers (no-store).
        res.headers.erase("Cache-Control");
        res.set_header("Content-Security-Policy", kContentSecurityPolicy);
        const File* f = Find(req.matches[1]);
        if (!f) {
            res.status = 404;
            res.set_content("not found\n", "text/plain; charset=utf-8");
            return;
        }
        const std::string coding =
            ChooseContentCoding(req.get_header_value("Accept-Encoding"), f->bodies.count("br") > 0,
                                f->bodies.count("gzip") > 0);
        // Every load asks whether the file changed: a new build is seen at
        // once, an unchanged file costs a 304.
        const std::string tag =
            coding.empty() ? f->tag : f->tag.substr(0, f->tag.size() - 1) + "-" + coding + "\"";
        res.set_header("Cache-Control", "no-cache");
        // Each coding has its own tag because the bytes differ: "abc" with brotli becomes
        // "abc-br", the closing quote cut off and put back.
        res.set_header("ETag", tag);
        // Tells caches that the answer depends on this header, so a brotli copy is not handed to a
        // browser that cannot read it.
        res.set_header("Vary", "Accept-Encoding");
        // The worker itself may control the whole game.
        if (req.matches[1] == "sw.js") res.set_header("Service-Worker-Allowed", "/play/");
        // Runs after the headers above are set, so that a 304 carries the tag and cache rules too.
        for (const std::string& asked : Split(req.get_header_value("If-None-Match"), ',')) {
            if (common::Trim(asked) == tag || common::Trim(asked) == "*") {
                res.status = 304;
                return;
            }
        }
        if (!coding.empty()) res.set_header("Content-Encoding", coding);
        SendBody(req, res, f->bodies.at(coding), f->type);
    });
}

}  // namespace pellumo::server
