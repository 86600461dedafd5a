// dialog_driver: starts a program, answers the message boxes it shows and reports them.
//
//   dialog_driver.exe [--timeout SECONDS] [--send STEP[,STEP...]] PROGRAM [ARGS...]
//
// Prints one line "box caption=CAPTION text=TEXT" (UTF-8) for every message box the child
// shows, pressing its default button, then "exit=CODE". A child that runs longer than 60 s
// (or the given timeout) is killed and reported as "timeout". Start-up error boxes are thus tested instead of
// hanging the run.
//
// --send drives the child's main window (its visible top-level window that is no message
// box), one step at a time once it is shown: a number is sent as a WM_COMMAND with that id,
// "text:ID=TEXT" sets the text of the control with that id. A step still being handled after
// two seconds (it opened a box) lets the next one wait until a box has been answered; "close"
// asks the window to close as its close box would; "caption" prints the window's caption as a
// line "window caption=TEXT"; "box" waits until a box has been answered (any box so far counts).

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
}

std::wstring windowText(HWND window) {
    wchar_t buffer[4096] = {};
    GetWindowTextW(window, buffer, 4096);
    return buffer;
}

// Quotes one argument the way CommandLineToArgvW splits it again.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

struct Search {
    DWORD processId;
    std::vector<HWND> boxes;
};

BOOL CALLBACK collectBoxes(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (owner == search->processId && IsWindowVisible(window) && std::wstring(className) == L"#32770")
        search->boxes.push_back(window);
    return TRUE;
}

BOOL CALLBACK findMainWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<std::pair<DWORD, HWND>*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (owner != search->first || !IsWindowVisible(window) || std::wstring(className) == L"#32770") return TRUE;
    search->second = window;
    return FALSE;
}

std::vector<std::wstring> splitSteps(const std::wstring& list) {
    std::vector<std::wstring> steps;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = list.find(L',', start);
        steps.push_back(list.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return steps;
}

// True when the step was handled at once; false when it is still running (a box is open).
bool sendStep(HWND window, const std::wstring& step) {
    DWORD_PTR result = 0;
    if (step == L"close") return PostMessageW(window, WM_CLOSE, 0, 0) != 0;
    if (step == L"caption") {
        std::printf("window caption=%s\n", utf8(windowText(window)).c_str());
        std::fflush(stdout);
        return true;
    }
    if (step.rfind(L"text:", 0) == 0) {
        const std::size_t equals = step.find(L'=');
        const int id = std::stoi(step.substr(5, equals - 5));
        const std::wstring text = equals == std::wstring::npos ? L"" : step.substr(equals + 1);
        return SendMessageTimeoutW(GetDlgItem(window, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                   SMTO_NORMAL, 2000, &result) != 0;
    }
    return SendMessageTimeoutW(window, WM_COMMAND, static_cast<WPARAM>(std::stoi(step)), 0, SMTO_NORMAL, 2000,
                               &result) != 0;
}

// The static control that holds a message box's text has the identifier 0xFFFF.
std::wstring boxText(HWND box) {
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? windowText(text) : std::wstring();
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    int first = 1;
    ULONGLONG timeoutMs = 60000;
    if (argc > 2 && std::wstring(argv[1]) == L"--timeout") {
        timeoutMs = static_cast<ULONGLONG>(std::wcstoul(argv[2], nullptr, 10)) * 1000;
        argv += 2;
        argc -= 2;
    }
    std::vector<std::wstring> steps;
    if (argc > 2 && std::wstring(argv[1]) == L"--send") {
        steps = splitSteps(argv[2]);
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: dialog_driver [--send STEP[,STEP...]] PROGRAM [ARGS...]\n");
        return 2;
    }
    std::wstring commandLine;
    for (int i = first; i < argc; ++i) commandLine += (i > first ? L" " : L"") + quoted(argv[i]);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(argv[first], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::printf("cannot start program (error %lu)\n", GetLastError());
        return 2;
    }

    std::set<HWND> answered;
    std::size_t nextStep = 0;
    bool waitingForBox = false;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
        if (GetTickCount64() > deadline) {
            TerminateProcess(process.hProcess, 99);
            std::printf("timeout\n");
            return 1;
        }
        Search search{process.dwProcessId, {}};
        EnumWindows(collectBoxes, reinterpret_cast<LPARAM>(&search));
        for (HWND box : search.boxes) {
            if (answered.count(box)) continue;
            const std::wstring text = boxText(box);
            if (text.empty()) continue; // not yet filled in
            answered.insert(box);
            std::printf("box caption=%s text=%s\n", utf8(windowText(box)).c_str(), utf8(text).c_str());
            std::fflush(stdout);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            waitingForBox = false;
        }
        if (nextStep < steps.size() && steps[nextStep] == L"box") {
            if (!answered.empty()) ++nextStep;
        } else if (nextStep < steps.size() && !waitingForBox && search.boxes.empty()) {
            std::pair<DWORD, HWND> main{process.dwProcessId, nullptr};
            EnumWindows(findMainWindow, reinterpret_cast<LPARAM>(&main));
            if (main.second) waitingForBox = !sendStep(main.second, steps[nextStep++]);
        }
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    std::printf("exit=%lu\n", exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
