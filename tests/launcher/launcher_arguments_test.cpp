// The launcher's command-line forms.

#include "launcher/launcher_arguments.hpp"

#include "shared/environment.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace vorn {
namespace {

// Position decides the meaning. A switch counts only as the first argument after the program name
// and with a settings file behind it; the folder is then the argument after that file. Otherwise
// the first argument is itself the folder. An empty folder argument counts as none, and surplus
// arguments are ignored.
TEST(LauncherArguments, Forms) {
    struct Case {
        std::vector<std::u16string> arguments;
        bool verification, fit, gpu;
        std::u16string settings;
        std::optional<std::u16string> folder;
    };
    // The columns after the arguments are verification, fit, gpu, settings file and folder. The
    // flags build on each other: the gpu form also sets fit, and both set verification.
    const Case cases[] = {
        {{u"vorn_launcher.exe"}, false, false, false, u"", std::nullopt},
        {{u"vorn_launcher.exe", u"D:\\Vorn"}, false, false, false, u"", u"D:\\Vorn"},
        {{u"vorn_launcher.exe", u""}, false, false, false, u"", std::nullopt},
        {{u"vorn_launcher.exe", u"D:\\Vorn", u"extra"}, false, false, false, u"", u"D:\\Vorn"},
        // Without a settings file a switch is just a folder name.
        {{u"vorn_launcher.exe", u"--smoke-test"}, false, false, false, u"", u"--smoke-test"},
        {{u"vorn_launcher.exe", u"--smoke-test", u"s.ini"}, true, false, false, u"s.ini", std::nullopt},
        {{u"vorn_launcher.exe", u"--smoke-test", u"s.ini", u"D:\\Vorn", u"x"}, true, false, false, u"s.ini",
         u"D:\\Vorn"},
        {{u"vorn_launcher.exe", u"--smoke-fit-test", u"s.ini", u""}, true, true, false, u"s.ini", std::nullopt},
        {{u"vorn_launcher.exe", u"--smoke-gpu-test", u"s.ini", u"G"}, true, true, true, u"s.ini", u"G"},
        // Compared whole and case-sensitively.
        {{u"vorn_launcher.exe", u"--Smoke-Test", u"s.ini"}, false, false, false, u"", u"--Smoke-Test"},
        {{u"vorn_launcher.exe", u"--smoke-test2", u"s.ini"}, false, false, false, u"", u"--smoke-test2"},
        {{u"vorn_launcher.exe", u"D:\\Vorn", u"--smoke-test", u"s.ini"}, false, false, false, u"", u"D:\\Vorn"},
    };
    for (const Case& c : cases) {
        const LauncherRun run = parseLauncherArguments(c.arguments);
        // The label gives just the number of arguments, which several cases share, so a failure
        // has to be matched by its values as well.
        const std::string label = "arguments " + std::to_string(c.arguments.size());
        EXPECT_EQ(run.verification, c.verification) << label;
        EXPECT_EQ(run.fitVariant, c.fit) << label;
        EXPECT_EQ(run.gpuVariant, c.gpu) << label;
        EXPECT_EQ(run.settingsArgument, c.settings) << label;
        EXPECT_EQ(run.folder, c.folder) << label;
    }
    // An empty list, without even a program name, must be accepted as a normal run.
    EXPECT_FALSE(parseLauncherArguments({}).verification);
}

TEST(LauncherArguments, VerificationSettingsPathMadeAbsolute) {
    testing::TempFolder folder;
    // The current folder belongs to the whole process. It is changed only around settingsPathFor,
    // which resolves the relative argument against it, and is put back before the checks so that a
    // failing one cannot leave later tests in a temporary folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    LauncherRun run;
    run.verification = true;
    run.settingsArgument = u"sub/settings.ini";
    const std::filesystem::path path = settingsPathFor(run);
    std::filesystem::current_path(before);
    EXPECT_TRUE(path.is_absolute());
    // Both sides are normalised because the joined path may spell its separators differently.
    EXPECT_EQ(path.lexically_normal(), (folder.path() / "sub" / "settings.ini").lexically_normal());
}

#ifndef _WIN32 // the variable is set through the POSIX calls
TEST(LauncherArguments, NormalRunUsesTheDefaultPath) {
    const char* saved = std::getenv("LOCALAPPDATA");
    // The value is copied, since the pointer from getenv may no longer be valid after the setenv
    // below.
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("LOCALAPPDATA", "/tmp/vorn-local", 1);
    EXPECT_EQ(settingsPathFor(LauncherRun{}), std::filesystem::path("/tmp/vorn-local/Ostrevan/settings.ini"));
    // Without the variable there is no default folder to build on, so the call must throw rather
    // than return a relative path.
    unsetenv("LOCALAPPDATA");
    try {
        settingsPathFor(LauncherRun{});
        ADD_FAILURE() << "no error without LOCALAPPDATA";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "LOCALAPPDATA is unavailable");
    }
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (previous) setenv("LOCALAPPDATA", previous->c_str(), 1);
}
#endif

// The game program is looked for in the launcher's own folder, so only the file name changes.
TEST(LauncherArguments, GameProgramBesideTheLauncher) {
    const std::filesystem::path folder(u"vorn m\u00e9 \u65e5");
    EXPECT_EQ(gameProgramPath(folder / "bin" / "vorn_launcher.exe"), folder / "bin" / "vorn_game.exe");
}

} // namespace
} // namespace vorn
