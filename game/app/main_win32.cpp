// vorn_game: the game program's entry point.

#include "game/app/startup.hpp"
#include "shared/code_page_1252.hpp"

#include <windows.h>

namespace {

// Before the game window exists there is no owner: the box stands alone.
class MessageBoxStartupUi final : public vorn::StartupUi {
public:
    void showStartupError(const std::string& message) override {
        const std::u16string text = vorn::widen1252(message);
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.c_str()), L"Vorn",
                    MB_OK | MB_ICONERROR);
    }
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    vorn::CommandArguments arguments;
    for (int i = 0; i < argc; ++i) {
        const std::wstring argument(argv[i]);
        arguments.emplace_back(argument.begin(), argument.end());
    }
    MessageBoxStartupUi ui;
    vorn::StartedGame started;
    return vorn::startGame(arguments, ui, started);
}
