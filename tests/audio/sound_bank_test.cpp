#include "game/audio/sound_bank_list.hpp"
#include "game/audio/theme_builder.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/sound_bank_writer.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn {
namespace {

using authoring::BankSound;
using authoring::SoundBankSpec;
using Samples = std::vector<std::int16_t>;
using testing::TempFolder;

BankSound sound(const std::string& identifier, const Samples& samples, std::uint32_t rate = 11025) {
    return {identifier, authoring::writeSound(samples, rate, 2)};
}

// Codec 2 keeps multiples of 32 near the running value exactly.
const Samples ramp = {0, 96, 192};

SoundBankSpec exampleBank() {
    SoundBankSpec bank;
    bank.name = "Harbour";
    bank.plain = {sound("Gull", ramp), sound("bell", {320})};
    bank.loops = {sound("wave1", ramp, 11025), sound("wave2", {64, 64}, 22050), sound("wave3", {32})};
    bank.playlist = {1, 0, -1, 4, 2};
    return bank;
}

std::shared_ptr<SoundBank> openBank(const TempFolder& folder, const std::string& leaf, const SoundBankSpec& bank,
                                    SoundBankList& list) {
    testing::writeFile(folder / leaf, authoring::writeSoundBank(bank));
    return list.openSoundBank(folder / leaf);
}

std::string openError(const SoundBankSpec& bank) {
    TempFolder folder;
    SoundBankList list;
    try {
        openBank(folder, "bank.res", bank, list);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "opened";
}

TEST(SoundBank, ParsesHeaderRecordsAndPlaylist) {
    TempFolder folder;
    SoundBankList list;
    const auto bank = openBank(folder, "HARBOUR.RES", exampleBank(), list);
    EXPECT_EQ(bank->name(), "Harbour");
    EXPECT_EQ(bank->fileName(), "HARBOUR.RES");
    EXPECT_EQ(bank->plainCount(), 2);
    EXPECT_EQ(bank->records().size(), 5u);
    EXPECT_EQ(bank->playlist(), (std::vector<std::uint32_t>{3, 4})); // 0, -1 and 4 (> B) skipped
    EXPECT_EQ(bank->indexOf("GULL"), 1u);
    EXPECT_EQ(bank->indexOf("wave3"), 5u);
    EXPECT_FALSE(bank->indexOf("gul"));
    EXPECT_EQ(bank->identifierAt(2), "bell");
    EXPECT_EQ(bank->decode(1).samples, ramp);
    EXPECT_THROW(bank->decode(6), std::runtime_error);
    try {
        bank->identifierAt(0);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "sound record outside bank");
    }
}

TEST(SoundBank, HeaderErrors) {
    struct Case {
        const char* name;
        SoundBankSpec bank;
        const char* message;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change, const char* message) {
        SoundBankSpec bank = exampleBank();
        change(bank);
        cases.push_back({name, bank, message});
    };
    add("version 2", [](SoundBankSpec& s) { s.version = 2; }, "unsupported sound bank version");
    add("one container too few", [](SoundBankSpec& s) { s.loopCount = 4; }, "sound bank split does not account for containers");
    add("negative count", [](SoundBankSpec& s) { s.plainCount = -1; }, "sound bank split does not account for containers");
    add("playlist of 65", [](SoundBankSpec& s) { s.playlist.assign(65, 1); }, "sound bank playlist exceeds header");
    add("playlist of 64", [](SoundBankSpec& s) { s.playlist.assign(64, 1); }, "opened");
    add("empty identifier", [](SoundBankSpec& s) { s.loops[1].identifier.clear(); }, "empty sound identifier");
    add("empty bank name", [](SoundBankSpec& s) { s.name.clear(); }, "opened");
    for (const Case& c : cases) EXPECT_EQ(openError(c.bank), c.message) << c.name;
}

TEST(SoundBankList, LookupRules) {
    TempFolder folder;
    SoundBankList list;
    SoundBankSpec first = exampleBank();
    first.name = "later.res"; // a header name equal to the second bank's file name
    SoundBankSpec second = exampleBank();
    second.name = "Second";
    second.playlist.clear();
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
    EXPECT_EQ(list.findSound("wave2")->container, 4u);
    EXPECT_FALSE(list.findSound("nothing"));

    EXPECT_FALSE(list.closeSoundBank("first.res")); // close compares header names only
    EXPECT_TRUE(list.closeSoundBank("Second"));
    EXPECT_EQ(list.banks().size(), 1u);
    EXPECT_EQ(b->name(), "Second"); // still alive for whoever holds it
}

TEST(Theme, ResamplesToTheHighestRate) {
    const SoundClip theme = joinThemeChunks({{11025, {0, 100, 200}}, {22050, {7, 8}}});
    EXPECT_EQ(theme.rate, 22050u);
    EXPECT_EQ(theme.samples, (Samples{0, 50, 100, 150, 200, 200, 7, 8}));

    // Interpolation truncates toward zero, also for falling samples.
    EXPECT_EQ(joinThemeChunks({{3, {0, -10}}, {9, {1}}}).samples, (Samples{0, -3, -6, -10, -10, -10, 1}));
}

TEST(Theme, BudgetAndChunkChecks) {
    EXPECT_EQ(planTheme({{50000000, 4000}, {50000000, 4000}}, 4000), (std::vector<std::uint64_t>{50000000, 50000000}));
    EXPECT_THROW(planTheme({{50000000, 4000}, {50000001, 4000}}, 4000), std::runtime_error);
    EXPECT_THROW(planTheme({{2083334, 4000}}, 192000), std::runtime_error); // 100,000,032 alone
    try {
        planTheme({{1, 4000}, {0, 4000}}, 4000);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "invalid theme chunk");
    }
    EXPECT_EQ(themeChunkLength(3, 11025, 22050), 6u);
    EXPECT_EQ(themeChunkLength(2, 3, 4), 3u);
}

TEST(Theme, BuiltFromTheBankPlaylist) {
    TempFolder folder;
    SoundBankList list;
    const auto bank = openBank(folder, "harbour.res", exampleBank(), list);
    const SoundClip theme = bank->buildTheme();
    EXPECT_EQ(theme.rate, 22050u);
    EXPECT_EQ(theme.samples, (Samples{0, 48, 96, 144, 192, 192, 64, 64}));

    SoundBankSpec silent = exampleBank();
    silent.playlist = {0, 9};
    const auto empty = openBank(folder, "silent.res", silent, list);
    try {
        empty->buildTheme();
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "sound bank has no theme playlist");
    }
}

// Two chunks of 0x4000000 samples pass the 100,000,000-sample budget before resampling.
TEST(Theme, OverBudgetPlaylistStillReportsABrokenLaterChunk) {
    std::vector<std::uint8_t> repeats(1 + 0x4000000 / 64, 0xFF);
    repeats[0] = 64;
    const auto huge = authoring::writeSoundRecord({0x10000, 1, 8000, 0x4000000, 48}, repeats);
    SoundBankSpec bank;
    bank.name = "Big";
    bank.loops = {{"a", huge}, {"b", huge}, {"c", {1, 2, 3}}};
    bank.playlist = {1, 2};
    TempFolder folder;
    SoundBankList list;
    try {
        openBank(folder, "big.res", bank, list)->buildTheme();
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "theme playlist exceeds native sample budget");
    }
    bank.playlist = {1, 2, 3};
    try {
        openBank(folder, "big2.res", bank, list)->buildTheme();
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "byte range outside resource");
    }
}

} // namespace
} // namespace vorn
