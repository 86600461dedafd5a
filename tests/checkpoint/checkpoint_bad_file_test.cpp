// Files that are damaged, forged or inconsistent are refused with their own message, and the
// running game is exactly as it was before the attempt.

#include "tests/checkpoint/checkpoint_fixture.hpp"

#include <random>

namespace vorn::testing {
namespace {

// Opens the bytes as a file in the running game and returns the failure, checking that the
// game's state and its scripts' contexts did not change.
struct RunningGame {
    // The initialisers below run in declaration order, and that order matters. Saving changes the
    // host by storing the conversation's words, so `file` must be made before `state` and
    // `contexts` are taken, or the first comparison would report a change that the save itself
    // made.
    CheckpointGame saved;
    std::vector<std::uint8_t> file = fileBytes(saved.saved()); // saving stores the conversation's words first
    std::vector<std::uint8_t> state = stateOf(saved.host());
    std::size_t contexts = saved.host().liveContexts.size();

    // With `mayOpen` a file that opens is no fault (a change can make another valid game).
    std::string failureOfOpening(const std::vector<std::uint8_t>& bytes, bool mayOpen = false) {
        // The same path is reused and overwritten by each call, so only the latest attempt's file
        // remains on disk.
        const std::filesystem::path path = saved.saves / "bad.vornsave";
        writeFile(path, bytes);
        // Emptied first, so that anything recorded by the check further down comes from this
        // attempt alone.
        saved.recorded->media.clear();
        const std::string failure = codedFailureOf([&] { saved.host().loadGame(path); });
        // A load that succeeded has rightly replaced the game, so the comparisons are skipped.
        // `state` and `contexts` are then out of date, and the caller must take them again before
        // the next call.
        if (mayOpen && failure == "no failure") return failure;
        EXPECT_EQ(stateOf(saved.host()), state) << failure;
        EXPECT_EQ(saved.host().liveContexts.size(), contexts);
        // Contexts that a load prepares for the new game must be dropped again when it is refused,
        // not left waiting beside the live ones.
        EXPECT_TRUE(saved.host().pendingContexts.empty());
        EXPECT_TRUE(saved.recorded->media.empty());
        return failure;
    }
};

TEST(CheckpointBadFiles, ShortOrOversizedFilesAndBrokenHeaders) {
    RunningGame game;
    const std::vector<std::uint8_t>& file = game.file;
    // Flips the masked bits in a copy, so `file` stays valid for the next case. The mask must not
    // be 0, which would give back the same file.
    const auto changed = [&](std::size_t offset, std::uint8_t mask) {
        std::vector<std::uint8_t> bytes = file;
        bytes[offset] ^= mask;
        return bytes;
    };
    const auto word = [](std::uint32_t value) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                         static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    };
    // Overwrites the version at bytes 4 to 7 and the body length at 8 to 11, both little-endian.
    // The magic before them and the checksum at 12 to 15 stay as saved, so the replaced fields are
    // what the case tests.
    const auto header = [&](std::uint32_t version, std::uint32_t length) {
        std::vector<std::uint8_t> bytes = file;
        std::copy_n(word(version).begin(), 4, bytes.begin() + 4);
        std::copy_n(word(length).begin(), 4, bytes.begin() + 8);
        return bytes;
    };
    // The length in the header still counts the old body, so this fails as a format error before
    // the checksum matters.
    std::vector<std::uint8_t> appended = file;
    appended.push_back(0);
    // The messages show the order of the checks: size, then magic, version and length, then
    // checksum. Sixteen bytes pass the size check but lack the declared body. The huge length is
    // chosen for its sum with the header: 0xFFFFFFF0 + 16 is 2^32, which wraps to 0 in 32 bits and
    // could slip past a careless comparison.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* failure;
    } cases[] = {
        {"empty", {}, "invalid checkpoint size"},
        {"15 bytes", {file.begin(), file.begin() + 15}, "invalid checkpoint size"},
        {"header only", {file.begin(), file.begin() + 16}, "unsupported checkpoint format"},
        {"cut body", {file.begin(), file.end() - 1}, "unsupported checkpoint format"},
        {"one byte appended", appended, "unsupported checkpoint format"},
        {"magic", changed(0, 0x20), "unsupported checkpoint format"},
        {"version 0", header(0, static_cast<std::uint32_t>(file.size() - 16)), "unsupported checkpoint format"},
        {"version 4", header(4, static_cast<std::uint32_t>(file.size() - 16)), "unsupported checkpoint format"},
        {"huge declared body", header(3, 0xFFFFFFF0u), "unsupported checkpoint format"},
        {"checksum", changed(12, 1), "checkpoint checksum failed"},
        {"body changed", changed(40, 1), "checkpoint checksum failed"},
    };
    for (const auto& test : cases) EXPECT_EQ(game.failureOfOpening(test.bytes), test.failure) << test.what;

    // Every single-byte change of the header is refused.
    for (std::size_t offset = 0; offset < 16; ++offset)
        for (const std::uint8_t mask : {std::uint8_t{0x01}, std::uint8_t{0x02}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
            const std::string failure = game.failureOfOpening(changed(offset, mask));
            // Only refusal is required, because the message depends on the field hit: offset 0
            // gives a format error, offset 12 a checksum error.
            EXPECT_NE(failure, "no failure") << offset << " " << int(mask);
        }
}

TEST(CheckpointBadFiles, AFileOverTheSizeLimitIsNotRead) {
    RunningGame game;
    const std::filesystem::path path = game.saved.saves / "huge.vornsave";
    writeFile(path, game.file);
    // Grows a valid file to one byte over 16 MiB (16777216 + 1). The message expected is the one
    // about size, not the format error that trailing bytes give in a file within the limit.
    std::filesystem::resize_file(path, 16777217);
    EXPECT_EQ(codedFailureOf([&] { game.saved.host().loadGame(path); }), "invalid checkpoint size");
    EXPECT_EQ(stateOf(game.saved.host()), game.state);
    // For a missing file the failure comes from asking its size. The rest of that text belongs to
    // the standard library and varies, so only the function's name is looked for.
    EXPECT_NE(codedFailureOf([&] { game.saved.host().loadGame(game.saved.saves / "missing.vornsave"); }).find("file_size"),
              std::string::npos);
}

// Bodies under a correct header whose items break the format's own rules.
TEST(CheckpointBadFiles, MalformedBodiesNameWhatIsWrong) {
    RunningGame game;
    // Builds a body from little-endian 32-bit words followed by raw text. `words({1, 10}, "crew")`
    // declares one entity with a name of 10 bytes but supplies 4, so reading the name runs out of
    // data.
    const auto words = [](std::initializer_list<std::uint32_t> values, std::string tail = {}) {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t value : values)
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const std::vector<std::uint8_t> body = bodyOf(game.file);
    // Unlike the appended byte in the header test, this one is covered by a matching header, so
    // only the check after the last section can refuse it.
    std::vector<std::uint8_t> trailing = body;
    trailing.push_back(0);
    // The kind words in the tails are built with an explicit length of 4, since a plain C string
    // would end at the first zero byte and shorten the body.
    const struct {
        const char* what;
        std::vector<std::uint8_t> body;
        const char* failure;
    } cases[] = {
        {"no body", {}, "truncated checkpoint"},
        {"entity kind 3", words({1, 8}, "crew.cst" + std::string("\3\0\0\0", 4)), "invalid resource kind"},
        {"8193 entities", words({8193}), "checkpoint table too large"},
        {"name of 4097 bytes", words({1, 4097}), "checkpoint string too long"},
        {"name cut short", words({1, 10}, "crew"), "truncated checkpoint text"},
        {"kind missing", words({1, 8}, "crew.cst"), "truncated checkpoint"},
        {"missing entity", words({1, 8}, "gone.cst" + std::string("\1\0\0\0", 4)), "missing game resource: gone.cst"},
        {"a byte after the last section", trailing, "unexpected checkpoint data"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(game.failureOfOpening(withHeader(test.body)), test.failure) << test.what;

    // Cut anywhere, the body runs out in the middle of an item.
    for (std::size_t cut = 0; cut < body.size(); cut += 13) {
        // The step of 13 is no multiple of 4, so the cuts 0, 13, 26 and 39 fall at each possible
        // offset within a 32-bit word.
        const std::string failure = game.failureOfOpening(withHeader({body.begin(), body.begin() + cut}));
        // `rfind` with position 0 tests for a prefix, which accepts both "truncated checkpoint"
        // and "truncated checkpoint text".
        EXPECT_EQ(failure.rfind("truncated checkpoint", 0), 0u) << cut << ": " << failure;
    }
}

TEST(CheckpointBadFiles, RandomByteChangesUnderAGoodHeaderNeverHurtTheGame) {
    RunningGame game;
    const std::vector<std::uint8_t> body = bodyOf(game.file);
    // The seed is fixed and the generator's sequence is set by the standard. Taking remainders
    // directly, without a library distribution, keeps the attempts the same on every platform, so
    // a failure can be repeated.
    std::mt19937 random(20261217);
    std::size_t refused = 0;
    for (int attempt = 0; attempt < 150; ++attempt) {
        std::vector<std::uint8_t> changed = body;
        // Flips exactly one bit, so the body always differs from the saved one.
        changed[random() % changed.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        const std::string failure = game.failureOfOpening(withHeader(changed), true);
        // A change that makes another valid game (a moved figure) opens; nothing else may.
        if (failure != "no failure") ++refused;
        else {
            // The game just opened becomes the one that later refusals must leave alone.
            game.state = stateOf(game.saved.host());
            game.contexts = game.saved.host().liveContexts.size();
        }
    }
    EXPECT_GT(refused, 0u);
}

// The order of keys in a table is free, but a key may appear once.
TEST(CheckpointBadFiles, TableKeysMayComeInAnyOrderButOnlyOnce) {
    RunningGame game;
    const std::vector<std::uint8_t> body = bodyOf(game.file);
    // The properties 16007 and 16008 are both Boolean true: key, kind 2, number 1, no text.
    const auto entry = [](std::uint32_t key) {
        // An entry is four words, 16 bytes. Key 16007 is 0x3E87, so its entry begins 87 3E 00 00
        // 02 00 00 00.
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t value : {key, 2u, 1u, 0u})
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        return bytes;
    };
    std::vector<std::uint8_t> pair = entry(16007);
    const std::vector<std::uint8_t> second = entry(16008);
    pair.insert(pair.end(), second.begin(), second.end());
    // Finding both entries as one run relies on the save writing these keys side by side in
    // ascending order. If that changes, the assertion below stops the test before an offset is
    // computed from `end()`.
    const auto at = std::search(body.begin(), body.end(), pair.begin(), pair.end());
    ASSERT_NE(at, body.end());
    const std::size_t offset = static_cast<std::size_t>(at - body.begin());

    // The second entry is overwritten, not added, so the table's count and the body's length stay
    // right and the repeated key is the only fault.
    std::vector<std::uint8_t> duplicate = body;
    std::copy_n(entry(16007).begin(), 16, duplicate.begin() + static_cast<std::ptrdiff_t>(offset + 16));
    EXPECT_EQ(game.failureOfOpening(withHeader(duplicate)), "duplicate checkpoint key");

    std::vector<std::uint8_t> descending = body;
    std::copy_n(second.begin(), 16, descending.begin() + static_cast<std::ptrdiff_t>(offset));
    std::copy_n(entry(16007).begin(), 16, descending.begin() + static_cast<std::ptrdiff_t>(offset + 16));
    // This file must open, so it goes to a host of its own; `failureOfOpening` would report the
    // changed state as an error.
    EXPECT_EQ(codedFailureOf([&] {
                  writeFile(game.saved.saves / "descending.vornsave", withHeader(descending));
                  game.saved.makeHost()->host->loadGame(game.saved.saves / "descending.vornsave");
              }),
              "no failure");
}

// States no game reaches on its own, saved and then refused when opened.
TEST(CheckpointBadFiles, InconsistentStatesAreRefusedAfterReading) {
    // Saving accepts all these states, so the refusal comes from the checks on opening. The rows
    // that use `motions[0]`, `timers[0]` and `balls[0]` need the fixture to hold at least one of
    // each. Several values sit just past an edge: 16777216 is 2^24, one more than 24 bits can
    // hold, and 5 steps done exceed a total of 4.
    const struct {
        const char* failure;
        std::function<void(GameHost&)> change;
    } cases[] = {
        {"checkpoint flat is missing", [](GameHost& h) { h.currentFlat = "cellar"; }},
        {"checkpoint cursor is invalid", [](GameHost& h) { h.cursorName = "Arrow"; }},
        {"checkpoint position is invalid", [](GameHost& h) { h.standpoint.column = 5; }},
        {"checkpoint position is invalid", [](GameHost& h) { h.standpoint.facing = 0; }},
        {"checkpoint setting is missing", [](GameHost& h) { h.properties.erase(16033); }},
        {"checkpoint palette color is invalid", [](GameHost& h) { h.properties[30001] = makeInteger(16777216); }},
        {"checkpoint palette color is invalid", [](GameHost& h) { h.properties[30255] = makeString("red"); }},
        {"checkpoint timing or volume is invalid", [](GameHost& h) { h.properties[16022] = makeInteger(0); }},
        {"checkpoint timing or volume is invalid", [](GameHost& h) { h.properties[16033] = makeInteger(10); }},
        {"checkpoint entity order is invalid", [](GameHost& h) { h.actorNames.push_back("ann"); }},
        {"checkpoint entity order is incomplete", [](GameHost& h) { h.propNames.clear(); }},
        {"checkpoint entity is invalid", [](GameHost& h) { h.actorStates["bob"].owner = FigureOwner::fromText("crew:nobody"); }},
        {"checkpoint entity is invalid", [](GameHost& h) { h.actorStates["bob"].owner = FigureOwner::fromText("crew"); }},
        {"checkpoint entity is invalid", [](GameHost& h) { h.actorStates["bob"].owner = FigureOwner::fromText("crew:"); }},
        {"checkpoint entity is invalid", [](GameHost& h) { h.actorStates["bob"].pose = "dancing"; }},
        {"checkpoint entity is invalid", [](GameHost& h) { h.propStates["rock"].scale = 32768; }},
        {"checkpoint entity is invalid", [](GameHost& h) { h.actorStates["bob"].name = "ann"; }},
        {"checkpoint walk actor is missing", [](GameHost& h) { h.motions[0].actor = "nobody"; }},
        {"invalid checkpoint walk", [](GameHost& h) { h.motions[0].totalSteps = 4, h.motions[0].stepsDone = 5; }},
        {"invalid checkpoint timer", [](GameHost& h) { h.timers[0].interval = 0; }},
        {"checkpoint timer recipient is missing: weather:rain", [](GameHost& h) { h.timers[0].kind = "weather", h.timers[0].name = "rain"; }},
        {"checkpoint timer recipient is missing: scene:attic", [](GameHost& h) { h.timers[0].kind = "scene", h.timers[0].name = "attic"; }},
        {"checkpoint ball prop is missing", [](GameHost& h) { h.balls[0].prop = "ghost"; }},
        {"checkpoint theme is missing", [](GameHost& h) { h.properties[20079] = makeString("Storm"); }},
        {"invalid dialogue checkpoint", [](GameHost& h) { h.setDialogueStateReader([] { return std::vector<std::uint32_t>(3); }); }},
    };
    // One running game serves all rows, since each refusal is checked to leave it unchanged.
    RunningGame game;
    for (const auto& test : cases) {
        // A new game for each row keeps the changes from adding up, so each message has a single
        // cause.
        CheckpointGame changed;
        test.change(changed.host());
        EXPECT_EQ(game.failureOfOpening(fileBytes(changed.saved())), test.failure);
    }
}

TEST(CheckpointBadFiles, LimitsHoldForSavingAsForOpening) {
    // The rows come in pairs around a limit: 4096 characters pass and 4097 fail. The volume loops
    // add to what the game already holds, so with one volume there beforehand, 8191 more make 8192
    // and pass, while 8192 more make 8193 and fail. `resize` sets the total number of timers
    // instead.
    const struct {
        const char* failure;
        std::function<void(GameHost&)> change;
    } cases[] = {
        {"no failure", [](GameHost& h) { h.textRegisters[2] = std::string(4096, 'x'); }},
        {"checkpoint string too long", [](GameHost& h) { h.textRegisters[2] = std::string(4097, 'x'); }},
        {"no failure", [](GameHost& h) { for (int i = 0; i < 8192 - 1; ++i) h.soundVolumes["s" + std::to_string(i)] = 1; }},
        {"checkpoint table too large", [](GameHost& h) { for (int i = 0; i < 8192; ++i) h.soundVolumes["s" + std::to_string(i)] = 1; }},
        {"too many checkpoint timers", [](GameHost& h) { h.timers.resize(8193, h.timers[0]); }},
    };
    for (const auto& test : cases) {
        CheckpointGame game;
        test.change(game.host());
        const std::string failure = codedFailureOf([&] { game.saved(); });
        EXPECT_EQ(failure, test.failure);
        // A refused save must leave no file under the slot's name, not even a partial one that a
        // player could try to open.
        EXPECT_EQ(std::filesystem::exists(game.saves / "slot.vornsave"), failure == "no failure");
    }
}

} // namespace
} // namespace vorn::testing
