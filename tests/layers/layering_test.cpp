// SPDX-License-Identifier: Apache-2.0
// The layers of src/, checked on the sources themselves: a header included
// from a layer above, a game library that sees the platform, or a CMake file
// that links out of order fails here with the file and line to mend.
// docs/architecture.md draws the same picture; change both together.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "source_scan.h"

namespace {

namespace fs = std::filesystem;
using namespace source_scan;

// Lowest first. A folder may use the folders below it, never those above.
// platform/ implements the engine's interfaces for a device: it sees the
// engine and nothing of the game. app/ wires everything together.
constexpr std::string_view kLayers[] = {
    "common",   "engine", "board",    "rules",   "storage",  "ui",
    "services", "online", "accounts", "session", "platform", "app",
};

// Folders that may include SDL and Dear ImGui's core. The game libraries
// reach the platform only through the engine; ImGui's core (no platform in
// it) is for the libraries that draw widgets.
const std::set<std::string_view> kMaySeeSdl = {"platform", "app"};
// Unlike the SDL set, this one leaves out app, so an <imgui.h> there is a finding while an <SDL.h>
// is not.
const std::set<std::string_view> kMaySeeImGui = {"engine",   "platform", "ui",
                                                 "services", "online",   "accounts"};

// The rank is the index in kLayers, from 0 for common to 11 for app, so reordering that array
// changes the rules. A folder not listed has no rank.
std::optional<int> Rank(std::string_view folder) {
    for (size_t i = 0; i < std::size(kLayers); ++i)
        if (kLayers[i] == folder) return static_cast<int>(i);
    return std::nullopt;
}

// Whether code of `from` may use `to` (include its headers, link it).
bool MayUse(std::string_view from, std::string_view to) {
    if (from == to) return true;
    const auto f = Rank(from), t = Rank(to);
    // An unlisted folder may neither use another folder nor be used by one, so a new folder fails
    // until it is given a place.
    if (!f || !t) return false;
    if (from == "app") return true;
    // Has to come before the rank comparison: platform stands at rank 10, and by rank alone it
    // could use all the game libraries.
    if (from == "platform") return to == "common" || to == "engine";
    // Strictly lower, so ui at 5 may use storage at 4 but not services at 6.
    return *t < *f && to != "platform";
}

// The folder a quoted include names ("engine" for "engine/log.h"); empty for
// a neighbour in the same folder.
std::string FolderOfHeader(std::string_view header) {
    // Only the first path part counts: "platform/render/renderer.h" belongs to platform.
    const size_t slash = header.find('/');
    return slash == std::string_view::npos ? std::string() : std::string(header.substr(0, slash));
}

// The include lines of one source of `folder` that break the layers.
std::vector<Finding> CheckIncludes(std::string_view folder, std::string_view text,
                                   const std::string& name) {
    std::vector<Finding> out;
    for (const Include& include : Includes(text)) {
        const std::string& header = include.header;
        const std::string where = name + ":" + std::to_string(include.line);
        if (include.angled) {
            // Matching by prefix covers both <SDL.h> and <SDL2/SDL_mixer.h>.
            if (header.starts_with("SDL") && !kMaySeeSdl.contains(folder))
                out.push_back({where, "a game library includes <" + header +
                                          ">: reach the platform through engine/"});
            if (header.starts_with("imgui") && !kMaySeeImGui.contains(folder))
                out.push_back({where, std::string(folder) + "/ draws no widgets, yet includes <" +
                                          header + ">"});
            // Other angled headers, such as those of the standard library, belong to no layer and
            // are not checked further.
            continue;
        }
        const std::string to = FolderOfHeader(header);
        // A neighbour without a slash passes. A quoted folder that is not in kLayers is reported
        // too, because MayUse refuses it.
        if (!to.empty() && !MayUse(folder, to))
            out.push_back({where, std::string(folder) + "/ includes \"" + header +
                                      "\" of the layer " + to + "/ above or beside it"});
    }
    return out;
}

// One target_link_libraries call. Keywords such as PUBLIC and outside libraries such as SDL2::SDL2
// are dropped, so the ordering rule sees the project's own libraries only.
struct Link {
    std::string target;
    std::vector<std::string> libraries;  // the pellumo_* ones, in the order written
    int line = 0;
};

// pellumo_platform_sdl lives in platform/, pellumo_storage in storage/.
std::string FolderOfTarget(std::string_view target) {
    // The name must begin with pellumo_, as removing more characters than a view has is undefined;
    // LinkLists keeps only such names. pellumo_platform_sdl becomes platform_sdl and then
    // platform. Since the name is cut at the next underscore, a layer folder with an underscore in
    // its name could not be matched.
    target.remove_prefix(std::string_view("pellumo_").size());
    return std::string(target.substr(0, target.find('_')));
}

// Drops text from # up to the line end but keeps the newline itself, so line numbers counted in
// the result still fit the original file.
std::string WithoutComments(std::string_view text) {
    std::string out;
    bool comment = false;
    for (char c : text) {
        if (c == '#') comment = true;
        if (c == '\n') comment = false;
        if (!comment) out.push_back(c);
    }
    return out;
}

std::vector<Link> LinkLists(std::string_view cmake) {
    const std::string text = WithoutComments(cmake);
    std::vector<Link> out;
    // Only this exact spelling is found: lower case, with the parenthesis directly after the name.
    const std::string_view call = "target_link_libraries(";
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        const size_t open = at + call.size();
        const size_t close = text.find(')', open);
        // Without a closing parenthesis the length exceeds the rest of the text, and substr then
        // simply takes everything to the end.
        std::istringstream words(text.substr(open, close - open));
        Link link;
        // The newlines before the call plus one give the line where the call starts, even when the
        // library concerned stands on a later line.
        link.line = static_cast<int>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
        words >> link.target;
        for (std::string w; words >> w;)
            if (w.starts_with("pellumo_")) link.libraries.push_back(w);
        // FolderOfTarget relies on this prefix being present.
        if (link.target.starts_with("pellumo_")) out.push_back(std::move(link));
    }
    return out;
}

// A library links only layers below its own, nearest first, so the list reads
// as the picture does.
std::vector<Finding> CheckLinks(std::string_view folder, std::string_view cmake,
                                const std::string& name) {
    std::vector<Finding> out;
    for (const Link& link : LinkLists(cmake)) {
        const std::string where = name + ":" + std::to_string(link.line);
        const std::string own = FolderOfTarget(link.target);
        if (own != folder && !(folder == "app" && link.target == "pellumo")) {
            // A misplaced target gives this one finding and its libraries are not looked at, as
            // they would be judged by the rules of the wrong folder.
            out.push_back({where, link.target + " is defined outside its folder " + own + "/"});
            continue;
        }
        // Rank of the last accepted library from another folder. It spans the whole call, so the
        // PUBLIC and PRIVATE parts form a single list.
        std::optional<int> previous;
        for (const std::string& library : link.libraries) {
            const std::string to = FolderOfTarget(library);
            if (to == folder) continue;  // platform's pieces build on each other
            if (!MayUse(folder, to)) {
                out.push_back({where, link.target + " links " + library + " of a layer above it"});
                // Leaves `previous` untouched, so a library of a higher layer does not cause a
                // second finding about the order of those after it.
                continue;
            }
            // Rank has a value here, because MayUse has already refused folders that are not in
            // kLayers.
            const int rank = *Rank(to);
            // Ranks may fall or stay equal but not rise. For rules, board (2) then engine (1)
            // passes, while engine then board is reported. Equal ranks let app list several
            // platform libraries in a row.
            if (previous && rank > *previous)
                out.push_back({where, link.target + " lists " + library +
                                          " after a lower layer: list the layers top down"});
            previous = rank;
        }
    }
    return out;
}

// A folder's CMake file names its own sources only.
std::vector<Finding> CheckSourceReach(std::string_view folder, std::string_view cmake,
                                      const std::string& name) {
    std::vector<Finding> out;
    // Comments are removed first, so mentioning another folder in one is no finding.
    const std::string text = WithoutComments(cmake);
    for (std::string_view other : kLayers) {
        if (other == folder) continue;
        // The trailing slash matters: naming src itself as an include directory is allowed, naming
        // src/rules/ from another folder is not.
        const std::string path = "src/" + std::string(other) + "/";
        if (text.find(path) != std::string::npos)
            out.push_back({name, "reaches into the sources of " + std::string(other) + "/"});
    }
    if (text.find("../") != std::string::npos)
        out.push_back({name, "reaches out of its folder through ../"});
    return out;
}

// PELLUMO_SOURCE_ROOT has to be defined as a string when this is compiled. The tests read the
// source tree there at run time.
const fs::path kSource = fs::path(PELLUMO_SOURCE_ROOT) / "src";

// Sorted because directory iteration has no fixed order, which keeps the findings in the same
// order on each machine. A missing src/ makes the iterator throw instead of giving an empty list.
std::vector<std::string> Folders() {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(kSource))
        if (entry.is_directory()) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string Relative(const fs::path& file) {
    return fs::relative(file, PELLUMO_SOURCE_ROOT).string();
}

// --- the checker on small cases, so a fault in it cannot pass for clean code ---

TEST(LayerRules, IncludesOfLowerLayersOnly) {
    const IncludeCase cases[] = {
        {"rules", "#include \"board/qipan.h\"\n#include \"engine/log.h\"\n", 0},
        {"rules", "#include \"session/mydeze.h\"\n", 1},
        {"storage", "  #  include \"ui/dialog_commands.h\"\n", 1},
        {"storage", "#include \"ui/dialog_commands.h\"\n", 1},
        {"ui", "#include \"services/services.h\"\n", 1},
        {"services", "#include \"ui/localization.h\"\n", 0},
        {"board", "#include \"platform/render/renderer.h\"\n", 1},
        {"engine", "#include \"board/qipan.h\"\n", 1},
        {"engine", "#include \"common/config.h\"\n", 0},
        {"platform", "#include \"engine/engine.h\"\n#include \"board/app.h\"\n", 1},
        {"app", "#include \"session/mydeze.h\"\n#include \"platform/sdl/desktop_platform.h\"\n", 0},
        {"session", "#include \"app/driver.h\"\n", 1},
        {"ui", "#include \"toolbar.h\"\n", 0},
        {"board", "#include <SDL.h>\n", 1},
        {"session", "#include <SDL2/SDL_mixer.h>\n", 1},
        {"platform", "#include <SDL.h>\n", 0},
        {"ui", "#include <imgui.h>\n", 0},
        {"rules", "#include <imgui.h>\n", 1},
        {"rules", "// #include \"session/mydeze.h\" in a comment is no include\n", 0},
    };
    for (const IncludeCase& c : cases) {
        const auto found = CheckIncludes(c.folder, c.text, "case");
        EXPECT_EQ(found.size(), c.findings) << c.folder << ": " << c.text << Describe(found);
    }
}

TEST(LayerRules, LinkListsTopDown) {
    struct Case {
        const char* folder;
        const char* cmake;
        size_t findings;
    };
    // In the third rules row, session is the only finding: board after it is not also counted as
    // out of order. The session row has a commented-out call that must vanish and an outside
    // library that must be ignored. In the last row a target of rules is defined in board.
    const Case cases[] = {
        {"rules", "target_link_libraries(pellumo_rules PUBLIC pellumo_board pellumo_engine)", 0},
        {"rules", "target_link_libraries(pellumo_rules PUBLIC pellumo_engine pellumo_board)", 1},
        {"rules", "target_link_libraries(pellumo_rules PUBLIC pellumo_session\n  pellumo_board)",
         1},
        {"session",
         "# target_link_libraries(pellumo_session pellumo_app)\n"
         "target_link_libraries(pellumo_session PUBLIC pellumo_services pellumo_ui\n"
         "                      pellumo_storage PRIVATE CURL::libcurl)",
         0},
        {"platform",
         "target_link_libraries(pellumo_platform_sdl PUBLIC pellumo_platform_render SDL2::SDL2)\n"
         "target_link_libraries(pellumo_platform_render PUBLIC pellumo_engine pellumo_common)",
         0},
        {"platform", "target_link_libraries(pellumo_platform_sdl PUBLIC pellumo_board)", 1},
        {"app", "target_link_libraries(pellumo_app PUBLIC pellumo_platform_sdl pellumo_session)",
         0},
        {"board", "target_link_libraries(pellumo_rules PUBLIC pellumo_engine)", 1},
    };
    for (const Case& c : cases) {
        const auto found = CheckLinks(c.folder, c.cmake, "case");
        EXPECT_EQ(found.size(), c.findings) << c.folder << ": " << c.cmake << "\n"
                                            << Describe(found);
    }
    EXPECT_EQ(CheckSourceReach("session",
                               "file(GLOB S *.cpp ${PROJECT_SOURCE_DIR}/src/rules/m*.cpp)", "case")
                  .size(),
              1u);
    // An include directory ending in /src names no single folder and must pass.
    EXPECT_EQ(CheckSourceReach(
                  "ui", "target_include_directories(x PUBLIC ${PROJECT_SOURCE_DIR}/src)", "case")
                  .size(),
              0u);
}

// --- the tree itself ------------------------------------------------------------

TEST(Layers, EveryFolderIsALayer) {
    // Checks one direction only: an entry of kLayers without a folder on disk is not reported.
    for (const std::string& folder : Folders())
        EXPECT_TRUE(Rank(folder).has_value())
            << "src/" << folder
            << "/ is in no layer: add it to kLayers here and to docs/architecture.md";
}

TEST(Layers, NoSourceIncludesALayerAboveItsOwn) {
    std::vector<Finding> found;
    // Counted so that a wrong source root or an empty tree fails instead of passing with nothing
    // checked.
    size_t files = 0;
    for (const std::string& folder : Folders()) {
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            ++files;
            // The folder directly under src/ decides the layer, so sources nested deeper, such as
            // in platform/render, are judged as platform.
            auto more = CheckIncludes(folder, ReadText(entry.path()), Relative(entry.path()));
            found.insert(found.end(), more.begin(), more.end());
        }
    }
    EXPECT_GT(files, 0u) << "no sources under " << kSource;
    EXPECT_TRUE(found.empty()) << Describe(found);
}

TEST(Layers, EachLibraryLinksTheLayersBelowItInOrder) {
    std::vector<Finding> found;
    for (const std::string& folder : Folders()) {
        const fs::path cmake = kSource / folder / "CMakeLists.txt";
        // Needed because a missing file would read as empty text and pass both checks. ASSERT ends
        // the test at the first folder without one.
        ASSERT_TRUE(fs::exists(cmake)) << "src/" << folder << "/ has no CMakeLists.txt";
        const std::string text = ReadText(cmake);
        auto links = CheckLinks(folder, text, Relative(cmake));
        auto reach = CheckSourceReach(folder, text, Relative(cmake));
        found.insert(found.end(), links.begin(), links.end());
        found.insert(found.end(), reach.begin(), reach.end());
    }
    EXPECT_TRUE(found.empty()) << Describe(found);
}

// pellumo-server shares only common/ and the rules of play (rules/) with the
// game: the rules, so that it replays a game exactly as it was played.
TEST(Layers, TheServerUsesNothingOfTheGame) {
    std::vector<Finding> found;
    const fs::path server = fs::path(PELLUMO_SOURCE_ROOT) / "server";
    for (const auto& entry : fs::recursive_directory_iterator(server)) {
        if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
        for (const Include& include : Includes(ReadText(entry.path()))) {
            const std::string to = include.angled ? "" : FolderOfHeader(include.header);
            if (include.angled &&
                (include.header.starts_with("SDL") || include.header.starts_with("imgui")))
                found.push_back({Relative(entry.path()) + ":" + std::to_string(include.line),
                                 "the server includes <" + include.header + ">"});
            if (!to.empty() && to != "server" && to != "common" && to != "rules")
                found.push_back({Relative(entry.path()) + ":" + std::to_string(include.line),
                                 "the server includes \"" + include.header + "\" of the game"});
        }
    }
    EXPECT_TRUE(found.empty()) << Describe(found);
}

// What a folder's sources include, its library links: a layer it uses
// without naming it would come in by accident through another.
TEST(Layers, EachLibraryLinksWhatItsSourcesInclude) {
    std::vector<Finding> found;
    for (const std::string& folder : Folders()) {
        if (folder == "app") continue;  // the executable's own link line is checked above
        const fs::path cmake = kSource / folder / "CMakeLists.txt";
        std::set<std::string> linked;
        // Collects the links of all targets in the folder, so for platform it is enough that one
        // of its libraries links the layer.
        for (const Link& link : LinkLists(ReadText(cmake)))
            for (const std::string& library : link.libraries)
                linked.insert(FolderOfTarget(library));
        std::set<std::string> used;
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            for (const Include& include : Includes(ReadText(entry.path()))) {
                const std::string to = include.angled ? "" : FolderOfHeader(include.header);
                // Folders without a rank are left out here; the include check above already
                // reports them.
                if (!to.empty() && to != folder && Rank(to)) used.insert(to);
            }
        }
        // Because `used` is a set, a missing link is reported once per layer, however many sources
        // include it. The reverse, a layer linked but not included, is no finding.
        for (const std::string& to : used)
            if (!linked.contains(to))
                found.push_back({Relative(cmake), "src/" + folder + "/ includes headers of " + to +
                                                      "/ but does not link pellumo_" + to});
    }
    EXPECT_TRUE(found.empty()) << Describe(found);
}

}  // namespace
