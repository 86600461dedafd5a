#include "game/audio/theme_builder.hpp"
#include "tests/audio/mixer_fixtures.hpp"
#include "tests/support/failure_message.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

std::vector<std::pair<std::uint64_t, std::string>> entries(const PlayableTheme& theme) {
    std::vector<std::pair<std::uint64_t, std::string>> result;
    for (const ThemeChunkEnd& entry : theme.timeline) result.emplace_back(entry.end, entry.identifier);
    return result;
}

// Each playlist entry's end in the joined clip, at the theme rate, with its identifier; a
// chunk named twice appears twice. The clip is the one the bank's own theme gives.
TEST(ThemeTimeline, EndsAndIdentifiersFollowThePlaylist) {
    auto design = testing::harbourDesign(); // wave1: 300 at 11025, wave2: 200 at 22050
    design.playlist = {2, 1, 2};
    const auto bank = testing::makeBank(design);
    const PlayableTheme theme = buildPlayableTheme(*bank);
    EXPECT_EQ(entries(theme), (std::vector<std::pair<std::uint64_t, std::string>>{
                                  {200, "wave2"}, {800, "wave1"}, {1000, "wave2"}}));
    const SoundClip built = bank->buildTheme();
    EXPECT_EQ(theme.clip.rate, built.rate);
    EXPECT_EQ(theme.clip.samples, built.samples);
    EXPECT_EQ(theme.clip.samples.size(), theme.timeline.back().end);

    EXPECT_EQ(testing::failureOf([&] { buildPlayableTheme(*bank, 999); }), "theme playlist exceeds native sample budget");
    design.playlist = {};
    EXPECT_EQ(testing::failureOf([&] { buildPlayableTheme(*testing::makeBank(design)); }),
              "sound bank has no theme playlist");
}

} // namespace
} // namespace vorn
