// A save terminated at a random moment on Windows: checkpoint_save_child.exe, beside this
// program, saves over an existing checkpoint and is terminated from here while it writes.

#include "tests/checkpoint/checkpoint_fixture.hpp"

#include <windows.h>

#include <random>
#include <string>

namespace vorn::testing {
namespace {

std::filesystem::path besideThisProgram(const wchar_t* name) {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return std::filesystem::path(buffer).parent_path() / name;
}

std::wstring quoted(const std::filesystem::path& path) { return L"\"" + path.wstring() + L"\""; }

// A started child that is always terminated and closed, even when a check fails on the way.
class SaveChild {
public:
    SaveChild(const std::filesystem::path& gameFolder, const std::filesystem::path& target) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        ready_ = CreateEventW(&inherited, TRUE, FALSE, nullptr);
        std::wstring commandLine = quoted(besideThisProgram(L"checkpoint_save_child.exe")) + L" " +
                                   quoted(gameFolder) + L" " + quoted(target) + L" " +
                                   std::to_wstring(reinterpret_cast<std::uintptr_t>(ready_));
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        // Wine now and then fails to start a process on a busy machine (an internal error) and
        // starts it on the next try; a child that never starts still fails the test.
        for (int attempt = 0; attempt < 5 && ready_ != nullptr && process_ == nullptr; ++attempt) {
            if (attempt > 0) Sleep(200);
            if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &process)) {
                CloseHandle(process.hThread);
                process_ = process.hProcess;
                id_ = process.dwProcessId;
            }
        }
    }
    ~SaveChild() {
        if (process_ != nullptr) {
            TerminateProcess(process_, 9);
            WaitForSingleObject(process_, INFINITE);
            CloseHandle(process_);
        }
        if (ready_ != nullptr) CloseHandle(ready_);
    }
    SaveChild(const SaveChild&) = delete;
    SaveChild& operator=(const SaveChild&) = delete;

    bool started() const { return process_ != nullptr; }
    DWORD id() const { return id_; }
    // True once the child has opened the old checkpoint and begins its save; false when it
    // ended (or hung) before that.
    bool waitUntilSaving() const {
        const HANDLE both[] = {ready_, process_};
        return WaitForMultipleObjects(2, both, FALSE, 30000) == WAIT_OBJECT_0;
    }
    void terminate() const { TerminateProcess(process_, 9); }
    DWORD exitCode() const {
        WaitForSingleObject(process_, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }

private:
    HANDLE ready_ = nullptr;
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

std::int64_t counterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

std::filesystem::path temporaryOf(const std::filesystem::path& path, DWORD process) {
    std::filesystem::path temporary = path;
    temporary += ".tmp." + std::to_string(process);
    return temporary;
}

// A save terminated at any moment leaves the old checkpoint or the new one, whole.
TEST(CheckpointSaveWindows, ASaveTerminatedAtARandomMomentLeavesOneWholeFile) {
    CheckpointGame game;
    const std::filesystem::path path = game.saved();
    const std::vector<std::uint8_t> old = fileBytes(path);
    // What the child saves: the old checkpoint opened, with another cursor name.
    GameHost expected(game.game.folder(), [](const GameHost::Media&) {});
    expected.loadGame(path);
    expected.cursorName = "hand";
    const std::vector<std::uint8_t> fresh = stateOf(expected);
    ASSERT_TRUE(fresh != old);

    // A save's time in the child, from its signal to its end, measured on whole saves that
    // must leave the new file.
    std::int64_t saveTicks = 0;
    for (int run = 0; run < 3; ++run) {
        writeFile(path, old);
        SaveChild child(game.game.folder(), path);
        ASSERT_TRUE(child.started()) << "cannot start checkpoint_save_child.exe: error " << GetLastError();
        ASSERT_TRUE(child.waitUntilSaving()) << "the child ended or hung before saving";
        const std::int64_t began = counterNow();
        ASSERT_EQ(child.exitCode(), 0u);
        saveTicks += counterNow() - began;
        ASSERT_TRUE(fileBytes(path) == fresh);
    }
    saveTicks = saveTicks / 3 + 1;

    // Terminations spread over twice that time land both before and after the replacement.
    std::mt19937 random(1217);
    int oldSeen = 0;
    int freshSeen = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        writeFile(path, old);
        SaveChild child(game.game.folder(), path);
        ASSERT_TRUE(child.started()) << "cannot start checkpoint_save_child.exe: error " << GetLastError();
        ASSERT_TRUE(child.waitUntilSaving()) << "attempt " << attempt << ": the child ended before saving";
        const std::int64_t until = counterNow() + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(2 * saveTicks));
        while (counterNow() < until) {
        }
        child.terminate();
        child.exitCode();
        const std::vector<std::uint8_t> now = fileBytes(path);
        ASSERT_TRUE(now == old || now == fresh) << "attempt " << attempt << ": " << now.size() << " bytes";
        (now == old ? oldSeen : freshSeen) += 1;
        auto opened = game.makeHost();
        EXPECT_EQ(codedFailureOf([&] { opened->host->loadGame(path); }), "no failure") << "attempt " << attempt;
        std::error_code ignored;
        std::filesystem::remove(temporaryOf(path, child.id()), ignored);
    }
    // Every temporary file was the child's own, named after its process id, and is gone now.
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(game.saves.path())) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<std::filesystem::path>{path});
    // The terminations must have come both before and after the replacement for the test to mean anything.
    RecordProperty("oldSeen", oldSeen);
    RecordProperty("freshSeen", freshSeen);
    EXPECT_GT(oldSeen, 0) << freshSeen << " of 100 left the new file";
    EXPECT_GT(freshSeen, 0) << oldSeen << " of 100 left the old file";
}

} // namespace
} // namespace vorn::testing
