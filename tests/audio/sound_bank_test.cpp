/*
 * Writes sound banks to a temporary folder, opens them through a bank list and checks what comes
 * back: header fields, numbering, lookups, and the theme joined from a playlist. The designs are
 * edited to break one rule at a time, and the error text tells which check refused them. Some
 * theme tests skip the files and hand chunks straight to the planning and joining functions, where
 * lengths and sample values can be worked out by hand. A list returns an already open bank for a
 * file name it knows, so each new design in the same list needs its own file name.
 */
#include "game/audio/sound_bank_list.hpp"
#include "game/audio/theme_builder.hpp"
#include "tests/support/failure_message.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/sound_bank_writer.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using authoring::BankSound;
using authoring::SoundBankDesign;
using Samples = std::vector<std::int16_t>;
using testing::TempFolder;
using testing::failureOf;

// Samples pass through the codec on the way into the bank, so a test that compares decoded values
// must use ones the codec keeps exactly, like those in ramp.
BankSound sound(const std::string& identifier, const Samples& samples, std::uint32_t rate = 11025) {
    return {identifier, authoring::writeSound(samples, rate, 2)};
}

// Codec 2 keeps multiples of 32 near the running value exactly.
const Samples ramp = {0, 96, 192};

// Two plain sounds and three loops, numbered 1 to 5 in that order. The playlist mixes usable
// entries with ones that name no loop, and the first two loops differ in rate, so building the
// theme has to stretch wave1.
SoundBankDesign exampleBank() {
    SoundBankDesign bank;
    bank.name = "Harbour";
    bank.plain = {sound("Gull", ramp), sound("bell", {320})};
    bank.loops = {sound("wave1", ramp, 11025), sound("wave2", {64, 64}, 22050), sound("wave3", {32})};
    bank.playlist = {1, 0, -1, 4, 2};
    return bank;
}

// The leaf must not match a bank already open in this list: the file would still be written, but
// the list would return the earlier bank and the new design would go untested.
std::shared_ptr<SoundBank> openBank(const TempFolder& folder, const std::string& leaf, const SoundBankDesign& bank,
                                    SoundBankList& list) {
    testing::writeFile(folder / leaf, authoring::writeSoundBank(bank));
    return list.openSoundBank(folder / leaf);
}

// The message from opening the design, or "no error" if it opens. A fresh folder and list on each
// call let every case reuse one file name without meeting an earlier bank.
std::string openError(const SoundBankDesign& bank) {
    TempFolder folder;
    SoundBankList list;
    return failureOf([&] { openBank(folder, "bank.res", bank, list); });
}

TEST(SoundBank, ParsesHeaderRecordsAndPlaylist) {
    TempFolder folder;
    SoundBankList list;
    const auto bank = openBank(folder, "HARBOUR.RES", exampleBank(), list);
    EXPECT_EQ(bank->name(), "Harbour");
    EXPECT_EQ(bank->fileName(), "HARBOUR.RES");
    EXPECT_EQ(bank->plainCount(), 2);
    EXPECT_EQ(bank->records().size(), 5u);
    // Playlist entries count loops from 1, while the parsed list holds record numbers, which run
    // on after the plain sounds: with 2 plain sounds, entry 1 becomes 3 and entry 2 becomes 4, in
    // playlist order.
    EXPECT_EQ(bank->playlist(), (std::vector<std::uint32_t>{3, 4})); // 0, -1 and 4 (> B) skipped
    // Lookup ignores case but needs the whole identifier, and gives the same 1-based number that
    // decode and identifierAt take. That is why both 0 and 6 are refused below for a bank of five
    // records.
    EXPECT_EQ(bank->indexOf("GULL"), 1u);
    EXPECT_EQ(bank->indexOf("wave3"), 5u);
    EXPECT_FALSE(bank->indexOf("gul"));
    EXPECT_EQ(bank->identifierAt(2), "bell");
    EXPECT_EQ(bank->decode(1).samples, ramp);
    EXPECT_EQ(failureOf([&] { bank->decode(6); }), "sound index outside bank");
    EXPECT_EQ(failureOf([&] { bank->decode(0); }), "sound index outside bank");
    EXPECT_EQ(failureOf([&] { bank->identifierAt(0); }), "sound record outside bank");
    EXPECT_EQ(failureOf([&] { bank->identifierAt(6); }), "sound record outside bank");
}

TEST(SoundBank, HeaderErrors) {
    struct Case {
        const char* name;
        SoundBankDesign bank;
        const char* message;
    };
    std::vector<Case> cases;
    // Each change is applied to a new copy of the example bank, so a case differs from a valid
    // bank only in what its name says.
    auto add = [&](const char* name, auto change, const char* message) {
        SoundBankDesign bank = exampleBank();
        change(bank);
        cases.push_back({name, bank, message});
    };
    add("version 2", [](SoundBankDesign& s) { s.version = 2; }, "unsupported sound bank version");
    // Only the stated count changes; three loops are still written. The header then claims 2 + 4 =
    // 6 sounds against 5 containers.
    add("one container too few", [](SoundBankDesign& s) { s.loopCount = 4; }, "sound bank split does not account for containers");
    add("negative count", [](SoundBankDesign& s) { s.plainCount = -1; }, "sound bank split does not account for containers");
    add("playlist of 65", [](SoundBankDesign& s) { s.playlist.assign(65, 1); }, "sound bank playlist exceeds header");
    add("playlist of 64", [](SoundBankDesign& s) { s.playlist.assign(64, 1); }, "no error");
    add("empty identifier", [](SoundBankDesign& s) { s.loops[1].identifier.clear(); }, "empty sound identifier");
    add("empty bank name", [](SoundBankDesign& s) { s.name.clear(); }, "no error");
    for (const Case& c : cases) EXPECT_EQ(openError(c.bank), c.message) << c.name;
}

TEST(SoundBankList, LookupRules) {
    TempFolder folder;
    SoundBankList list;
    SoundBankDesign first = exampleBank();
    first.name = "later.res"; // a header name equal to the second bank's file name
    SoundBankDesign second = exampleBank();
    second.name = "Second";
    second.playlist.clear();
    // Only the second bank has a horn, whereas bell and wave2 are in both, so the lookups below
    // show that the bank opened first wins.
    second.plain.push_back(sound("horn", {16}));
    const auto a = openBank(folder, "first.res", first, list);
    const auto b = openBank(folder, "LATER.RES", second, list);

    // Same file name in another folder and case: the open bank, nothing read.
    std::filesystem::create_directories(folder / "other");
    EXPECT_EQ(list.openSoundBank(folder / "other" / "First.Res"), a);
    EXPECT_EQ(list.banks().size(), 2u);

    EXPECT_EQ(list.findSoundBank("later.res"), b); // file name beats an earlier header name
    EXPECT_EQ(list.findSoundBank("SECOND"), b);
    EXPECT_EQ(list.findThemeBank(""), a);
    EXPECT_EQ(list.findThemeBank("second"), nullptr); // no playlist: the search stops there
    EXPECT_EQ(list.findSound("BELL")->bank, a);
    EXPECT_EQ(list.findSound("BELL")->position, 0u);
    // Two plain sounds come before the loops in the first bank, so wave2 is 2 + 2 = 4. In the
    // second bank the added horn would make it 5.
    EXPECT_EQ(list.findSound("wave2")->container, 4u);
    EXPECT_EQ(list.findSound("horn")->bank, b);
    // The position is the bank's place in the list, counted from 0, not the sound's place in its
    // bank.
    EXPECT_EQ(list.findSound("horn")->position, 1u);
    EXPECT_FALSE(list.findSound("nothing"));

    EXPECT_EQ(list.closeSoundBank("first.res"), nullptr); // close compares header names only
    EXPECT_EQ(list.closeSoundBank("Second"), b);
    EXPECT_EQ(list.banks().size(), 1u);
    EXPECT_EQ(b->name(), "Second"); // still alive for whoever holds it
}

TEST(Theme, ResamplesToTheHighestRate) {
    const SoundClip theme = joinThemeChunks({{11025, {0, 100, 200}}, {22050, {7, 8}}});
    EXPECT_EQ(theme.rate, 22050u);
    // Doubling the rate puts a midpoint after each sample of the first chunk. Its last sample has
    // no successor within the chunk, so 200 is held rather than blended towards the 7 that
    // follows.
    EXPECT_EQ(theme.samples, (Samples{0, 50, 100, 150, 200, 200, 7, 8}));

    // Interpolation truncates toward zero, also for falling samples.
    EXPECT_EQ(joinThemeChunks({{3, {0, -10}}, {9, {1}}}).samples, (Samples{0, -3, -6, -10, -10, -10, 1}));
}

TEST(Theme, BudgetAndChunkChecks) {
    // The result is each chunk's own length at the theme rate, not a running end. Together these
    // two make exactly 100,000,000, which is still accepted; one more sample is refused.
    EXPECT_EQ(planTheme({{50000000, 4000}, {50000000, 4000}}, 4000), (std::vector<std::uint64_t>{50000000, 50000000}));
    EXPECT_EQ(failureOf([] { planTheme({{50000000, 4000}, {50000001, 4000}}, 4000); }),
              "theme playlist exceeds native sample budget");
    EXPECT_EQ(failureOf([] { planTheme({{2083334, 4000}}, 192000); }), // 100,000,032 alone
              "theme playlist exceeds native sample budget");
    EXPECT_EQ(failureOf([] { planTheme({{1, 4000}, {0, 4000}}, 4000); }), "invalid theme chunk");
    EXPECT_EQ(failureOf([] { planTheme({{1, 0}}, 4000); }), "invalid theme chunk");
    EXPECT_EQ(themeChunkLength(3, 11025, 22050), 6u);
    // 2 * 4 / 3 is 2.67, and the partial sample counts as a whole one, giving 3 rather than 2.
    EXPECT_EQ(themeChunkLength(2, 3, 4), 3u);
}

TEST(Theme, BuiltFromTheBankPlaylist) {
    TempFolder folder;
    SoundBankList list;
    const auto bank = openBank(folder, "harbour.res", exampleBank(), list);
    const SoundClip theme = bank->buildTheme();
    EXPECT_EQ(theme.rate, 22050u);
    EXPECT_EQ(theme.samples, (Samples{0, 48, 96, 144, 192, 192, 64, 64}));

    SoundBankDesign silent = exampleBank();
    // With three loops neither 0 nor 9 names one, so the playlist parses as empty. The bank still
    // opens; only building the theme fails.
    silent.playlist = {0, 9};
    const auto empty = openBank(folder, "silent.res", silent, list);
    EXPECT_EQ(failureOf([&] { empty->buildTheme(); }), "sound bank has no theme playlist");
}

// The budget rules with a budget of 100 samples: the lengths after resampling count, exactly
// the budget is accepted, and once the decoded chunks alone pass it the rest of the playlist
// is still decoded (so a broken later chunk is what gets reported) but no longer kept.
TEST(Theme, SampleBudgetRules) {
    const Samples sixty(60, 32), forty(40, 32), twenty(20, 32);
    SoundBankDesign design;
    design.name = "Budget";
    // There are no plain sounds, so playlist entry n is also record n. The bytes of "broken" are
    // not a valid sound, which goes unnoticed on opening and shows only when a theme decodes it.
    design.loops = {sound("sixty", sixty), sound("forty", forty), sound("twenty", twenty, 22050),
                    {"broken", {1, 2, 3}}};
    TempFolder folder;
    SoundBankList list;
    const auto themeError = [&](const std::vector<std::int16_t>& playlist, std::uint64_t budget) {
        design.playlist = playlist;
        // The number of open banks goes into the file name, so each call opens its own playlist
        // instead of getting an earlier bank back.
        const auto bank = openBank(folder, "budget" + std::to_string(list.banks().size()) + ".res", design, list);
        return failureOf([&] { bank->buildTheme(budget); });
    };
    EXPECT_EQ(themeError({1, 2}, 100), "no error");  // 60 + 40: exactly the budget
    EXPECT_EQ(themeError({1, 2}, 99), "theme playlist exceeds native sample budget");
    EXPECT_EQ(themeError({1, 2, 3}, 99), "theme playlist exceeds native sample budget");
    // 60 + 40 decoded already pass 99; a broken chunk after them still reports itself.
    EXPECT_EQ(themeError({1, 2, 4}, 99), "byte range outside resource");
    EXPECT_EQ(themeError({4, 1}, 1000), "byte range outside resource");
    // 60 + 20 decoded fit 100, but at the theme rate of 22050 the first chunk becomes 120.
    EXPECT_EQ(themeError({1, 3}, 100), "theme playlist exceeds native sample budget");
    // 120 resampled samples plus 20 already at the theme rate make 140, so 140 is the smallest
    // budget that fits and 139 fails.
    EXPECT_EQ(themeError({1, 3}, 140), "no error");
    EXPECT_EQ(themeError({1, 3}, 139), "theme playlist exceeds native sample budget");

    design.playlist = {1, 2};
    const SoundClip theme = openBank(folder, "fits.res", design, list)->buildTheme(100);
    EXPECT_EQ(theme.samples.size(), 100u);
    // Joining applies the same limit to chunks passed in directly: 2 + 1 samples fit a budget of 3
    // but not one of 2.
    EXPECT_EQ(joinThemeChunks({{8000, {1, 2}}, {8000, {3}}}, 3).samples, (Samples{1, 2, 3}));
    EXPECT_EQ(failureOf([] { joinThemeChunks({{8000, {1, 2}}, {8000, {3}}}, 2); }),
              "theme playlist exceeds native sample budget");
}

} // namespace
} // namespace vorn
