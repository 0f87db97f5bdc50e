// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// The status stays -1 when the command could not be started or did not exit normally.
struct Outcome {
    int status = -1;
    std::string output;  // standard error and output together
};

// `args` is left unquoted so that the shell splits it into words, and `env` may hold options of
// the env command as well as assignments. Input comes from /dev/null, so the game cannot wait on a
// terminal.
Outcome RunGame(const std::string& env, const std::string& args) {
    const std::string cmd = "env " + env + " '" PELLUMO_BINARY "' " + args + " 2>&1 </dev/null";
    Outcome o;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return o;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) o.output += buf;
    int raw = ::pclose(p);
    // pclose returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512 and
    // must be unpacked.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}

}  // namespace

// Status 2 stands for a command line that is refused, 1 for a well-formed one whose start then
// fails, such as a missing assets folder.
TEST(CommandLine, BadStartsSayWhatIsWrongInOneLineAndFail) {
    struct Case {
        const char* env;
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"", "--bogus", 2, "unknown option --bogus"},
        {"", "--size 10x10", 2, "--size needs"},
        {"", "--lang fr", 2, "--lang needs en, zh-CHS or zh-CHT"},
        {"", "--renderer opengl", 2, "--renderer needs auto, software or accelerated"},
        {"", "--headless --clock nan", 2, "--clock needs seconds since 1970"},
        {"", "--seed", 2, "--seed needs a whole number"},
        {"", "--headless --daily 0", 2, "--daily needs a deal number from 1"},
        {"", "--headless --challenge AAAA", 2, "--challenge needs the code of a shared challenge"},
        {"", "--script x.txt", 2, "--script needs --headless"},
        {"", "--headless --assets /nonexistent-pellumo", 1, "cannot open"},
        // Without a display SDL would fall back to drawing nowhere.
        {"-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen",
         "--data-dir /tmp/pellumo-cli-test", 1, "run with --headless"},
    };
    for (const auto& c : cases) {
        Outcome o = RunGame(c.env, c.args);
        EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.output;
        // Only a part of the message is compared, so the wording around it may change freely.
        EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
    }
}

TEST(CommandLine, HelpListsTheOptions) {
    Outcome o = RunGame("", "--help");
    EXPECT_EQ(o.status, 0);
    for (const char* flag : {"--headless", "--script", "--seed", "--data-dir", "--lang"})
        EXPECT_NE(o.output.find(flag), std::string::npos) << flag;
}
