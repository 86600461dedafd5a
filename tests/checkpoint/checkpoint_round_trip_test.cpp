// A saved game opens into another host as the same game, with the sounds, cursor and input
// reset the way the player expects after opening.

#include "tests/checkpoint/checkpoint_fixture.hpp"

namespace vorn::testing {
namespace {

TEST(CheckpointRoundTrip, AnOpenedGameSavesToTheSameBytes) {
    CheckpointGame saved;
    // These checks make sure that a walk, a ball in flight and a timer are really in the saved
    // game; without them the comparison below would pass without testing those parts.
    ASSERT_EQ(saved.host().motions.size(), 1u);
    ASSERT_TRUE(saved.host().balls[0].active);
    ASSERT_EQ(saved.host().timers.size(), 1u);
    const std::filesystem::path path = saved.saved();

    // The new host has not been booted, so what it holds after loading comes from the file and the
    // game folder.
    auto opened = saved.makeHost();
    opened->host->loadGame(path);
    EXPECT_EQ(stateOf(*opened->host), stateOf(saved.host()));
    // The encoder returns the whole file, header included, which is why a file can be compared
    // directly with stateOf.
    EXPECT_EQ(fileBytes(path), stateOf(saved.host()));

    // Equal encodings would not reveal a value that the encoder leaves out or that is misread in
    // the same way on both sides, so some fields are checked by themselves.
    GameHost& host = *opened->host;
    EXPECT_EQ(host.setName, "harbour.set");
    EXPECT_EQ(host.actorNames, (std::vector<std::string>{"ann", "bob"}));
    EXPECT_EQ(host.motions.at(0).actor, "ann");
    EXPECT_EQ(host.balls[0].prop, "rock");
    EXPECT_EQ(host.textItems.at("quayside").at(1).text, "Tide");
    EXPECT_EQ(host.valueRegister.text, "kept");
    EXPECT_EQ(host.vm.global("trail").text, "");
    // The fixture's writer records each call: one opening hands the words over exactly once.
    ASSERT_EQ(saved.restoredWords.size(), 1u);
    EXPECT_EQ(saved.restoredWords[0], saved.dialogueWords);
    // The reopened figures answer to their own scripts.
    ASSERT_NE(host.actors.at("ann"), nullptr);
    // Comparing pointers shows that the actor is linked to the cast object of this host, not
    // merely to one of the same name.
    EXPECT_EQ(host.actors.at("ann")->parent, host.casts.at("crew"));
}

TEST(CheckpointRoundTrip, OpeningStopsTheSoundsAndRestartsTheSavedTheme) {
    CheckpointGame saved;
    // The three values are chosen to be recognised in the requests below: 90 as the theme's level,
    // 4 as the amount of the kind 15 request and "hand" as the name in the kind 12 request.
    saved.host().soundVolumes["surf"] = 90;
    saved.host().properties[16033] = makeInteger(4);
    saved.host().cursorName = "hand";
    const std::filesystem::path path = saved.saved();
    // Drops the requests made while booting, so the list holds those of the opening alone.
    saved.recorded->media.clear();
    saved.host().loadGame(path);

    std::vector<std::string> sent;
    for (const GameHost::Media& request : saved.recorded->media)
        sent.push_back(decimalText(request.kind) + ":" + request.name + ":" + decimalText(request.amount) + ":" +
                       decimalText(request.level));
    // The order counts: the three stops come first, because a kind 3 stop sent after the kind 3
    // theme request would end the theme just started.
    EXPECT_EQ(sent, (std::vector<std::string>{"4:stop:0:255", "19:stop:0:255", "3:stop:0:255", "3:harbour:0:90",
                                              "15::4:255", "12:hand:0:255", "16::0:255", "6:set:0:255"}));
}

TEST(CheckpointRoundTrip, TheHeaderIsMagicVersionLengthAndChecksum) {
    // FNV-1a reference values, independent of the encoder.
    EXPECT_EQ(checkpointChecksum(nullptr, 0), 0x811C9DC5u);
    // One step by hand: 0x811C9DC5 ^ 0x61, times 0x01000193, keeping the low 32 bits, gives
    // 0xE40C292C.
    const std::uint8_t letter = 'a';
    EXPECT_EQ(checkpointChecksum(&letter, 1), 0xE40C292Cu);

    CheckpointGame saved;
    const std::vector<std::uint8_t> file = fileBytes(saved.saved());
    // Guards the subtraction and the iterator ranges below, which need a full header and some
    // body.
    ASSERT_GT(file.size(), 16u);
    const std::size_t body = file.size() - 16;
    const std::vector<std::uint8_t> header(file.begin(), file.begin() + 16);
    // The checksum is worked out here again over the body alone, from byte 16 on; the
    // multiplication is meant to wrap at 32 bits.
    std::uint32_t hash = 0x811C9DC5u;
    for (std::size_t i = 16; i < file.size(); ++i) hash = (hash ^ file[i]) * 0x01000193u;
    const std::vector<std::uint8_t> expected{0x56, 0x4F, 0x52, 0x53, 0x03, 0x00, 0x00, 0x00,
                                             static_cast<std::uint8_t>(body), static_cast<std::uint8_t>(body >> 8),
                                             static_cast<std::uint8_t>(body >> 16), static_cast<std::uint8_t>(body >> 24),
                                             static_cast<std::uint8_t>(hash), static_cast<std::uint8_t>(hash >> 8),
                                             static_cast<std::uint8_t>(hash >> 16), static_cast<std::uint8_t>(hash >> 24)};
    EXPECT_EQ(header, expected);
    // The body starts with the open entities: three, the first "crew.cst" as a cast (kind 1).
    const std::vector<std::uint8_t> start(file.begin() + 16, file.begin() + 36);
    // Twenty bytes: the count, the name length, eight letters and the kind, 4 + 4 + 8 + 4.
    EXPECT_EQ(start, (std::vector<std::uint8_t>{3, 0, 0, 0, 8, 0, 0, 0, 'c', 'r', 'e', 'w', '.', 'c', 's', 't', 1, 0, 0, 0}));
}

// Older files lack the remembered stars (version 1) and the balls (versions 1 and 2).
TEST(CheckpointRoundTrip, OlderVersionsOpenWithoutTheirMissingSections) {
    CheckpointGame saved;
    const std::vector<std::uint8_t> body = bodyOf(fileBytes(saved.saved()));
    // Walking the host with a writer tells where each section ends. It must see the same state as
    // the saved body, or the offsets would cut in the wrong places.
    CheckpointArchive layout = CheckpointArchive::writer();
    layout.walk(saved.host());
    const auto sectionSpan = [&](const std::string& name) {
        // A section begins where the one before it ended, so the name asked for must not be that
        // of the first section.
        for (std::size_t i = 0; i < layout.sections.size(); ++i)
            if (layout.sections[i].first == name) return std::pair(layout.sectionEnds[i - 1], layout.sectionEnds[i]);
        throw std::runtime_error("no section " + name);
    };
    const auto without = [](std::vector<std::uint8_t> bytes, std::pair<std::size_t, std::size_t> span) {
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(span.first), bytes.begin() + static_cast<std::ptrdiff_t>(span.second));
        return bytes;
    };
    const auto stars = sectionSpan("stars");
    const std::vector<std::uint8_t> version2 = without(body, sectionSpan("balls"));
    // The stars' span was measured in the full body and still fits after the balls are removed,
    // provided the stars come before the balls.
    const std::vector<std::uint8_t> version1 = without(version2, stars);

    saved.host().rememberedStars.clear();
    writeFile(saved.saves / "v2.vornsave", withHeader(version2, 2));
    writeFile(saved.saves / "v1.vornsave", withHeader(version1, 1));
    // A version 2 file holds ball prop and hit box words where a version 3 reader expects labels.
    auto second = saved.makeHost();
    second->host->loadGame(saved.saves / "v2.vornsave");
    // The saved game had this ball in flight, so an inactive one shows that the missing section
    // leaves the default.
    EXPECT_FALSE(second->host->balls[0].active);
    EXPECT_EQ(second->host->playerHitbox.vertical, PlayerHitbox{}.vertical);
    EXPECT_EQ(second->host->rememberedStars.size(), 1u); // quay, as saved

    auto first = saved.makeHost();
    first->host->loadGame(saved.saves / "v1.vornsave");
    // The night set's stars, then the open set's, the later "quay" replacing the earlier.
    const auto& remembered = first->host->rememberedStars;
    // The version 2 file gave one star, so the second one here cannot come from a saved section.
    ASSERT_EQ(remembered.size(), 2u);
    EXPECT_EQ(remembered.at("moon").z, 3);
    EXPECT_EQ(remembered.at("quay").x, 300);
}

} // namespace
} // namespace vorn::testing
