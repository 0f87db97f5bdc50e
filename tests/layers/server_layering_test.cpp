// SPDX-License-Identifier: Apache-2.0
// The layers of server/, checked on the sources themselves: a service that
// includes a back end, a back end that sees the program's options, or any
// include running up fails here with the file and line to mend.
// server/README.md draws the same picture; change both together.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "source_scan.h"

namespace {

namespace fs = std::filesystem;
using namespace source_scan;

// Each folder of server/ and the folders it may include, lowest first. The
// services see the store interfaces (stores/) and never a back end; a back
// end implements those interfaces and sees neither the services nor the
// program. Only the program ("" : server/ itself, main and the options)
// puts back ends and services together. common/ is shared with the game and
// open to all.
const std::map<std::string, std::set<std::string>, std::less<>> kMayInclude = {
    {"base", {}},
    {"http", {"base"}},
    {"stores", {"base"}},
    {"stores/memory", {"stores", "base"}},
    {"stores/sqlite", {"stores", "base"}},
    {"stores/postgres", {"stores", "base"}},
    {"stores/redis", {"stores", "base"}},
    {"scores", {"stores", "http", "base"}},
    {"accounts", {"stores", "http", "base"}},
    {"games", {"stores", "http", "base"}},
};
constexpr std::string_view kProgram = "";

bool IsLayer(std::string_view folder) {
    return folder == kProgram || kMayInclude.find(folder) != kMayInclude.end();
}

bool MayInclude(std::string_view from, std::string_view to) {
    if (from == to || from == kProgram) return true;
    const auto rule = kMayInclude.find(from);
    return rule != kMayInclude.end() && rule->second.contains(std::string(to));
}

// The folder of server/ a quoted include names: "stores/sqlite" for
// "server/stores/sqlite/sqlite_db.h", "" for "server/server_options.h";
// nothing for a header outside server/.
std::optional<std::string> ServerFolderOf(std::string_view header) {
    constexpr std::string_view kPrefix = "server/";
    if (!header.starts_with(kPrefix)) return std::nullopt;
    header.remove_prefix(kPrefix.size());
    const size_t slash = header.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(header.substr(0, slash));
}

std::string Shown(std::string_view folder) {
    return folder.empty() ? "server/" : "server/" + std::string(folder) + "/";
}

// The include lines of one source of `folder` that break the layers.
std::vector<Finding> CheckServerIncludes(std::string_view folder, std::string_view text,
                                         const std::string& name) {
    std::vector<Finding> out;
    for (const Include& include : Includes(text)) {
        if (include.angled) continue;
        const std::string where = name + ":" + std::to_string(include.line);
        const auto to = ServerFolderOf(include.header);
        if (!to) {
            if (include.header.starts_with("rules/")) {
                if (folder != "scores" && folder != kProgram)
                    out.push_back({where, Shown(folder) + " includes \"" + include.header +
                                              "\": only scores/ replays games"});
            } else if (!include.header.starts_with("common/")) {
                out.push_back({where, "includes \"" + include.header +
                                          "\": name a server header from server/, or common/"});
            }
            continue;
        }
        if (!IsLayer(*to))
            out.push_back({where, "includes \"" + include.header + "\" of " + Shown(*to) +
                                      ", which is in no layer"});
        else if (!MayInclude(folder, *to))
            out.push_back({where, Shown(folder) + " includes \"" + include.header + "\" of " +
                                      Shown(*to) + ", which is not below it"});
    }
    return out;
}

const fs::path kServer = fs::path(PELLUMO_SOURCE_ROOT) / "server";

std::string FolderOf(const fs::path& file) {
    const std::string folder = fs::relative(file.parent_path(), kServer).generic_string();
    return folder == "." ? std::string() : folder;
}

// --- the checker on small cases, so a fault in it cannot pass for clean code ---

TEST(ServerLayerRules, IncludesOfTheFoldersBelowOnly) {
    const IncludeCase cases[] = {
        {"scores", "#include \"server/stores/score_rows.h\"\n#include \"server/http/query.h\"\n",
         0},
        {"scores", "#include \"server/stores/sqlite/sqlite_db.h\"\n", 1},
        {"accounts", "#include \"server/stores/memory/memory_account_store.h\"\n", 1},
        {"games", "  #  include \"server/stores/postgres/pg_db.h\"\n", 1},
        {"http", "#include \"server/stores/redis/redis_client.h\"\n", 1},
        {"http", "#include \"server/scores/storage.h\"\n", 1},
        {"stores/redis", "#include \"server/server_options.h\"\n", 1},
        {"stores/sqlite", "#include \"server/open_stores.h\"\n", 1},
        {"stores/sqlite", "#include \"server/scores/score_centre.h\"\n", 1},
        {"stores/redis", "#include \"server/stores/memory/memory_rank_store.h\"\n", 1},
        {"stores/postgres", "#include \"server/stores/rank_store.h\"\n#include \"common/md5.h\"\n",
         0},
        {"stores", "#include \"server/stores/sqlite/sqlite_db.h\"\n", 1},
        {"base", "#include \"server/http/query.h\"\n", 1},
        {"scores", "#include \"server/accounts/mailer.h\"\n", 1},
        {"",
         "#include \"server/stores/sqlite/sqlite_db.h\"\n#include \"server/scores/storage.h\"\n",
         0},
        {"scores", "#include \"server/elsewhere/thing.h\"\n", 1},
        {"scores", "#include \"board/qipan.h\"\n", 1},
        {"scores", "#include \"rules/move_record.h\"\n", 0},
        {"", "#include \"rules/play_state.h\"\n", 0},
        {"stores/sqlite", "#include \"rules/move_record.h\"\n", 1},
        {"http", "#include \"rules/play_state.h\"\n", 1},
        {"scores", "// #include \"server/stores/sqlite/sqlite_db.h\" in a comment\n", 0},
        {"scores", "#include <sqlite3.h>\n", 0},
    };
    for (const IncludeCase& c : cases) {
        const auto found = CheckServerIncludes(c.folder, c.text, "case");
        EXPECT_EQ(found.size(), c.findings) << Shown(c.folder) << ": " << c.text << Describe(found);
    }
}

// --- the tree itself ------------------------------------------------------------

TEST(ServerLayers, EveryFolderIsALayer) {
    size_t folders = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kServer)) {
        if (!entry.is_directory()) continue;
        ++folders;
        const std::string folder = fs::relative(entry.path(), kServer).generic_string();
        EXPECT_TRUE(IsLayer(folder)) << Shown(folder)
                                     << " is in no layer: add it to kMayInclude here and to "
                                        "server/README.md";
    }
    EXPECT_GT(folders, 0u) << "no folders under " << kServer;
}

TEST(ServerLayers, NoSourceIncludesAFolderNotBelowIt) {
    std::vector<Finding> found;
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kServer)) {
        if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
        ++files;
        const std::string name = fs::relative(entry.path(), PELLUMO_SOURCE_ROOT).generic_string();
        auto more = CheckServerIncludes(FolderOf(entry.path()), ReadText(entry.path()), name);
        found.insert(found.end(), more.begin(), more.end());
    }
    EXPECT_GT(files, 0u) << "no sources under " << kServer;
    EXPECT_TRUE(found.empty()) << Describe(found);
}

}  // namespace
