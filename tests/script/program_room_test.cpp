// Programs built side by side in shared blocks: each keeps its own stretch, and a block lives
// as long as the last program in it.

#include "game/script/program_room.hpp"
#include "game/script/script_error.hpp"
#include "game/script/script_program.hpp"
#include "tests/script/script_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using scripttest::callOnScriptThread;

struct Taken {
    std::byte* at;
    std::size_t bytes;
    ProgramRoom::Block* block;
};

TEST(ProgramRoom, StretchesAreAlignedApartAndOutliveTheRoomUntilTheLastIsReleased) {
    std::vector<Taken> taken;
    std::set<ProgramRoom::Block*> blocks;
    {
        ProgramRoom room;
        // Small and middling requests share blocks; one of 40 KB gets a block of its own.
        for (std::size_t bytes : {1u, 16u, 17u, 200u, 1900u, 1900u, 3000u, 40000u, 5u, 2500u, 2500u, 2500u, 2500u,
                                  2500u, 2500u, 2500u, 2500u, 2500u, 2500u, 2500u, 2500u})
            for (int copy = 0; copy < 3; ++copy) {
                Taken made{nullptr, bytes, nullptr};
                made.at = room.take(bytes, made.block);
                ASSERT_NE(made.block, nullptr);
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(made.at) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
                taken.push_back(made);
                blocks.insert(made.block);
            }
        // Every stretch is written whole before any is read back: an overlap shows as a wrong byte.
        for (std::size_t i = 0; i < taken.size(); ++i)
            for (std::size_t b = 0; b < taken[i].bytes; ++b) taken[i].at[b] = static_cast<std::byte>(i);
        for (std::size_t i = 0; i < taken.size(); ++i)
            for (std::size_t b = 0; b < taken[i].bytes; ++b)
                ASSERT_EQ(taken[i].at[b], static_cast<std::byte>(i)) << "stretch " << i << " byte " << b;
        // Some go while the room still fills their block, the last ones among them: the
        // block must neither go with them nor stay once the room is gone.
        for (std::size_t i = 0; i < taken.size(); i += 5) ProgramRoom::release(std::exchange(taken[i].block, nullptr));
        ProgramRoom::release(std::exchange(taken.back().block, nullptr));
        ProgramRoom::release(std::exchange(taken[taken.size() - 2].block, nullptr));
    }
    EXPECT_GT(blocks.size(), 3u);
    EXPECT_LT(blocks.size(), taken.size() / 4);
    std::size_t alone = 0;
    for (const Taken& made : taken) alone += made.bytes == 40000u;
    EXPECT_EQ(alone, 3u);
    // The room is gone; the stretches are still there, and are given back in no set order
    // (under the sanitizers, any block freed early or never shows).
    for (std::size_t i = 0; i < taken.size(); i += 2) ProgramRoom::release(std::exchange(taken[i].block, nullptr));
    for (std::size_t i = 1; i < taken.size(); i += 2) {
        if (taken[i].block == nullptr) continue;
        for (std::size_t b = 0; b < taken[i].bytes; ++b) ASSERT_EQ(taken[i].at[b], static_cast<std::byte>(i));
        ProgramRoom::release(taken[i].block);
    }
}

std::string scriptNumbered(int n) {
    const std::string number = std::to_string(n);
    std::string text = "handler value()\nreturn " + number + "\nendhandler\n";
    text += "handler twice(k)\nlocal sum\nsum = k + k\nreturn sum + " + number + "\nendhandler\n";
    return text;
}

std::int32_t numberOf(const ScriptProgram& program, std::string_view handler, std::vector<ScriptValue> args = {}) {
    ScriptVM vm;
    return callOnScriptThread(vm, program, handler, std::move(args), "", "", true).value.number;
}

TEST(ProgramRoom, ProgramsBuiltInOneRoomCompileAndRunApartAfterTheRoomAndTheirNeighboursAreGone) {
    std::vector<std::optional<ScriptProgram>> programs;
    std::vector<std::vector<std::uint8_t>> records;
    {
        ProgramRoom room;
        for (int n = 0; n < 60; ++n) {
            records.push_back(authoring::assembleScript(scriptNumbered(n)));
            programs.emplace_back(ScriptProgram(ResourceBytes{records.back().data(), records.back().size()}, room));
            // Half compile while the room still takes new programs behind them.
            if (n % 2 == 0) {
                EXPECT_EQ(numberOf(*programs.back(), "value"), n);
            }
        }
        // A failed build takes nothing, and the room goes on.
        const std::vector<std::uint8_t> faulty = authoring::assembleScript("handler 5()\nendhandler\n");
        EXPECT_THROW(ScriptProgram(ResourceBytes{faulty.data(), faulty.size()}, room), ScriptError);
        records.push_back(authoring::assembleScript(scriptNumbered(60)));
        programs.emplace_back(ScriptProgram(ResourceBytes{records.back().data(), records.back().size()}, room));
        // A large program is built apart from the shared blocks.
        std::string large;
        for (int n = 0; n < 300; ++n) large += "handler h" + std::to_string(n) + "()\nreturn " + std::to_string(n) + "\nendhandler\n";
        records.push_back(authoring::assembleScript(large));
        programs.emplace_back(ScriptProgram(ResourceBytes{records.back().data(), records.back().size()}, room));
    }
    const ScriptProgram copy = *programs[7];
    for (std::size_t n = 0; n < programs.size(); n += 3) programs[n].reset();
    for (std::size_t n = 0; n + 1 < programs.size(); ++n) {
        if (!programs[n]) continue;
        const int number = static_cast<int>(n);
        EXPECT_EQ(numberOf(*programs[n], "twice", {makeInteger(10)}), 20 + number) << n;
        EXPECT_EQ(numberOf(*programs[n], "value"), number) << n;
    }
    EXPECT_EQ(numberOf(*programs.back(), "h299"), 299);
    programs.clear();
    // A copy holds its program, and so its block, after every other program there is gone.
    EXPECT_EQ(numberOf(copy, "twice", {makeInteger(1)}), 9);
}

} // namespace
} // namespace vorn
