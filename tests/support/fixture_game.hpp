#pragma once
// Small game folders for host tests: a boot file, casts, shops and stages written with the
// authoring library into a fresh temporary folder laid out like an installation.

#include "tests/support/temp_folder.hpp"
#include "tools/authoring/container_writer.hpp"
#include "tools/authoring/context_writer.hpp"
#include "tools/authoring/script_assembler.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::testing {

// A figure or flat: its name and the text of its script.
struct FixtureItem {
    std::string name;
    std::string script;
    std::vector<authoring::AuthoredButton> buttons = {}; // flats only
    std::vector<authoring::AuthoredPose> poses = {};     // actors and props only
};

class FixtureGame {
public:
    const std::filesystem::path& folder() const { return temp_.path(); }

    // "DATA/BOOTFILE" with the script text in record 1.
    FixtureGame& boot(std::string_view script, const std::filesystem::path& relative = "DATA/BOOTFILE") {
        writeFile(temp_ / relative, authoring::writeContainer({{}, authoring::assembleScript(script)}));
        return *this;
    }

    FixtureGame& cast(const std::string& fileName, const std::string& declaredName, std::string_view script,
                      const std::vector<FixtureItem>& actors) {
        return figures(ContextKind::cast, fileName, declaredName, script, actors);
    }

    FixtureGame& shop(const std::string& fileName, const std::string& declaredName, std::string_view script,
                      const std::vector<FixtureItem>& props) {
        return figures(ContextKind::shop, fileName, declaredName, script, props);
    }

    FixtureGame& stage(const std::string& fileName, const std::string& declaredName, std::string_view script,
                       const std::vector<FixtureItem>& flats) {
        authoring::AuthoredContext context;
        context.kind = ContextKind::stage;
        context.name = declaredName;
        context.script = authoring::assembleScript(script);
        for (const FixtureItem& item : flats)
            context.flats.push_back({item.name, authoring::assembleScript(item.script), {}, item.buttons});
        writeFile(temp_ / "DATA" / fileName, authoring::writeContextFile(context));
        return *this;
    }

    FixtureGame& file(const std::filesystem::path& relative, const std::vector<std::uint8_t>& bytes) {
        writeFile(temp_ / relative, bytes);
        return *this;
    }

private:
    FixtureGame& figures(ContextKind kind, const std::string& fileName, const std::string& declaredName,
                         std::string_view script, const std::vector<FixtureItem>& items) {
        authoring::AuthoredContext context;
        context.kind = kind;
        context.name = declaredName;
        context.script = authoring::assembleScript(script);
        for (const FixtureItem& item : items)
            context.templates.push_back({item.name, authoring::assembleScript(item.script), item.poses});
        writeFile(temp_ / "DATA" / fileName, authoring::writeContextFile(context));
        return *this;
    }

    TempFolder temp_;
};

// A button of a fixture flat with its script text.
inline authoring::AuthoredButton fixtureButton(const std::string& name, std::string_view script) {
    authoring::AuthoredButton button;
    button.name = name;
    button.script = authoring::assembleScript(script);
    button.right = 10;
    button.bottom = 10;
    return button;
}

} // namespace vorn::testing
