/*
 * Builds puppet files with the authoring writer, parses them back and checks the tables, the
 * lookups and the message each kind of damage raises. Every test starts from examplePuppet; parse
 * then writes the design, splits the bytes into records and reads them. Faults the design cannot
 * express are made by editing record payloads between parseContainer and parsePuppet. Those edits
 * use fixed slot numbers and byte offsets, so they depend on the counts and order that
 * examplePuppet gives.
 */
#include "game/formats/puppet.hpp"
#include "game/script/script_program.hpp"
#include "tests/support/failure_message.hpp"
#include "tools/authoring/script_assembler.hpp"
#include "tools/authoring/puppet_writer.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace vorn {
namespace {

using namespace authoring;
using Bytes = std::vector<std::uint8_t>;
using testing::failureOf;

// The tests count cels and check references to them but never draw one, so three arbitrary bytes
// are enough.
const Bytes cel = {1, 2, 3};
const Bytes voice = writeSound({0, 32}, 11025, 2);

// Gives each layer its own cel number, base plus layer, so a frame or layer read from the wrong
// place shows up. The last value is -25536, the signed reading of the 16-bit word 40000; a reader
// that did not extend the sign would return 40000 instead.
TrackFrame trackFrame(std::int32_t base) {
    TrackFrame frame{};
    for (std::size_t layer = 0; layer < puppetLayerCount; ++layer)
        frame[layer] = {base + static_cast<std::int32_t>(layer), -3, 40000 - 65536};
    return frame;
}

// The damage tests rely on this design having two lines, two replies and two scripts: they raise a
// count to 3 to claim an entry that was never written. Adding an entry here means revisiting those
// counts and the offsets beside them.
PuppetDesign examplePuppet() {
    PuppetDesign puppet;
    puppet.name = "Ferryman";
    // Both ends of the palette are written with colours the reader does not keep: entry 0 comes
    // back as black and entry 255 as white, while entry 1 survives as written.
    puppet.palette[0] = 0x123456;
    puppet.palette[1] = 0xA0B0C0;
    puppet.palette[255] = 0x010203;
    // Layers 0 and 10 have cels and those between have none, so both filled and empty layers are
    // read.
    puppet.layers[0] = {5, -7, {cel, cel}, std::nullopt};
    puppet.layers[10] = {1, 2, {cel}, std::nullopt};
    // The first line has a voice and a track of two frames; the second has neither, which must
    // still open and give an empty track.
    puppet.lines = {{"Greeting", "Hello there", voice, {trackFrame(0), trackFrame(-1)}, 0},
                  {"Bye", "Farewell", {}, {}, 0}};
    puppet.replies = {{"Ask", "Who are you?", voice, 7}, {"Leave", "Goodbye", voice, 8}};
    puppet.scripts = {{"main", {9, 9}}, {"idle", {8}}};
    puppet.idles = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
    puppet.overlayCel = 99;
    puppet.replyVoice = true;
    return puppet;
}

// Writes and reads in one step, so an exception may come from either side.
Puppet parse(const PuppetDesign& puppet) {
    const Bytes file = writePuppet(puppet);
    return parsePuppet(parseContainer({file.data(), file.size()}));
}

// Turns the outcome into text, so a table of cases can expect success, "opened", in the same
// column as an error message. Exceptions not derived from std::runtime_error pass through and fail
// the test.
std::string parseError(const PuppetDesign& puppet) {
    try {
        parse(puppet);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "opened";
}

TEST(Puppet, ReadsEveryTable) {
    const Puppet puppet = parse(examplePuppet());
    EXPECT_EQ(puppet.name, "Ferryman");
    EXPECT_EQ(puppet.palette[0], 0x000000u);
    EXPECT_EQ(puppet.palette[1], 0xA0B0C0u);
    EXPECT_EQ(puppet.palette[255], 0xFFFFFFu);
    EXPECT_TRUE(puppet.replyVoice);
    EXPECT_EQ(puppet.overlayCel, 99u);
    // The design holds only the idle bounds; the name is made from the position, so index 2
    // becomes "idle 3".
    EXPECT_EQ(puppet.idles[2].name, "idle 3");
    EXPECT_EQ(puppet.idles[2].first, 5);
    EXPECT_EQ(puppet.idles[2].second, 6);
    ASSERT_EQ(puppet.scripts.size(), 2u);
    EXPECT_EQ(puppet.scripts[1].name, "idle");
    // "main" was written with two bytes and "idle" with one, so a size of 1 shows that the entry
    // points to its own record.
    EXPECT_EQ(puppet.container.record(puppet.scripts[1].record).size, 1u);
    EXPECT_EQ(puppet.layers[0].x, 5);
    EXPECT_EQ(puppet.layers[0].y, -7);
    EXPECT_EQ(puppet.layers[0].cels.size(), 2u);
    EXPECT_TRUE(puppet.layers[5].cels.empty());
    EXPECT_EQ(puppet.replies[1].value, 8u);
    EXPECT_EQ(puppet.lines[0].text, "Hello there");

    const auto track = puppet.lineTrack(0);
    ASSERT_EQ(track.size(), 2u);
    // Frame 1 was made with base -1, so layer 3 holds cel -1 + 3 = 2.
    EXPECT_EQ(track[1][3].cel, 2);
    EXPECT_EQ(track[1][3].y, -3);
    EXPECT_EQ(track[1][3].x, 40000 - 65536);
    EXPECT_TRUE(puppet.lineTrack(1).empty());
    // Two lines make 0 and 1 the valid indexes; 2 is the first one past the end.
    EXPECT_EQ(failureOf([&] { puppet.lineTrack(2); }), "invalid dialogue line");
}

// Lookups ignore case and go line by line, trying both strings of a line before moving on. A name
// therefore beats a text only within the same line, and the earliest matching line wins. An empty
// search finds nothing.
TEST(Puppet, FindsLinesByNameBeforeText) {
    PuppetDesign written = examplePuppet();
    written.lines.push_back({"farewell", "another", {}, {}, 0});
    const Puppet puppet = parse(written);
    EXPECT_EQ(puppet.findLine("GREETING"), 0u);
    EXPECT_EQ(puppet.findLine("hello THERE"), 0u);
    EXPECT_EQ(puppet.findLine("Farewell"), 1u); // line 1's text comes before line 2's name
    EXPECT_FALSE(puppet.findLine(""));
    EXPECT_FALSE(puppet.findLine("nobody"));
    EXPECT_EQ(puppet.findReply("goodbye"), 1u);
}

// Idle bounds are signed words: a pause range written downwards or below zero stays as written.
TEST(Puppet, IdleBoundsKeepTheirSign) {
    PuppetDesign written = examplePuppet();
    written.idles[0] = {90, 0xFFFFFFF6u}; // 90 down to -10
    // The two extremes of a signed 32-bit word: 0x80000000 must read as the lowest value, not as a
    // large positive one.
    written.idles[3] = {0x80000000u, 0x7FFFFFFFu};
    const Puppet puppet = parse(written);
    EXPECT_EQ(puppet.idles[0].first, 90);
    EXPECT_EQ(puppet.idles[0].second, -10);
    EXPECT_EQ(puppet.idles[3].first, INT32_MIN);
    EXPECT_EQ(puppet.idles[3].second, INT32_MAX);
}

// A line counts as available even without a voice, as "Farewell" shows. A reply counts as voiced
// only when its name or text matches and the puppet's replyVoice flag is set.
TEST(Puppet, LineAvailabilityAndVoicedReplies) {
    PuppetDesign written = examplePuppet();
    Puppet puppet = parse(written);
    EXPECT_TRUE(puppet.lineAvailable("greeting"));
    EXPECT_TRUE(puppet.lineAvailable("FAREWELL"));
    EXPECT_FALSE(puppet.lineAvailable("Who are you?")); // a reply, not a line
    EXPECT_FALSE(puppet.lineAvailable(""));
    EXPECT_TRUE(puppet.replyVoiced("who are you?"));
    EXPECT_TRUE(puppet.replyVoiced("leave"));
    EXPECT_FALSE(puppet.replyVoiced("Greeting"));
    written.replyVoice = false;
    puppet = parse(written);
    EXPECT_FALSE(puppet.replyVoiced("who are you?")); // replies exist but are not spoken
}

TEST(Puppet, OpeningErrors) {
    using Change = std::function<void(PuppetDesign&)>;
    struct Case {
        const char* name;
        Change change;
        const char* message;
    };
    // Stance sizes are tried one byte either side of 2904. Layer 3 has no cels in the example, so
    // celCount changes the stored count alone. The name of 16 characters is one too long, since
    // its 16-byte field also holds the length byte. A puppet without scripts is valid.
    const Case cases[] = {
        {"version", [](auto& s) { s.version = 0x00020000; }, "only Marrowby 1 puppets supported"},
        {"stance", [](auto& s) { s.lines[1].stance = 1; }, "unexpected v1 stance"},
        {"stance size 2903", [](auto& s) { s.stanceSize = 2903; }, "invalid v1 stance size"},
        {"stance size 2905", [](auto& s) { s.stanceSize = 2905; }, "invalid v1 stance size"},
        {"33 cels", [](auto& s) { s.layers[3].celCount = 33; }, "invalid layer count"},
        {"negative cel count", [](auto& s) { s.layers[3].celCount = -1; }, "invalid layer count"},
        {"long name", [](auto& s) { s.name = std::string(16, 'x'); }, "Pascal string exceeds field"},
        {"no scripts", [](auto& s) { s.scripts.clear(); }, "opened"},
    };
    for (const Case& c : cases) {
        PuppetDesign puppet = examplePuppet();
        c.change(puppet);
        EXPECT_EQ(parseError(puppet), c.message) << c.name;
    }
}

// Damage written straight into the records, where the writer cannot go.
TEST(Puppet, DirectoryAndTrackDamage) {
    const Bytes good = writePuppet(examplePuppet());
    // Parses the undamaged file afresh and edits a copy of its records, so no damage carries over
    // from one check to the next.
    auto withRecord = [&](std::size_t slot, const std::function<void(Bytes&)>& damage) {
        ResourceContainer container = parseContainer({good.data(), good.size()});
        std::vector<ContainerRecord> slots = container.records();
        damage(slots[slot].payload);
        return ResourceContainer(std::move(slots));
    };
    auto errorOf = [](ResourceContainer container) {
        try {
            parsePuppet(std::move(container));
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string("opened");
    };
    // Bytes 22 and 23 hold the script count. 0xFFFF and 3 both claim more entries than the two
    // written. Cutting the record to 23 bytes splits the count itself, which fails earlier with a
    // range error. In 24 zero bytes the count is 0 and no entry is needed, so the puppet opens.
    EXPECT_EQ(errorOf(withRecord(2, [](Bytes& b) { b[22] = 0xFF; b[23] = 0xFF; })), "invalid puppet script directory");
    EXPECT_EQ(errorOf(withRecord(2, [](Bytes& b) { b[22] = 3; })), "invalid puppet script directory");
    EXPECT_EQ(errorOf(withRecord(2, [](Bytes& b) { b.resize(23); })), "byte range outside resource");
    EXPECT_EQ(errorOf(withRecord(2, [](Bytes& b) { b.assign(24, 0); })), "opened");
    // The line count at 2158 and the reply count at 22 are each raised from 2 to 3 without adding
    // an entry.
    EXPECT_EQ(errorOf(withRecord(0, [](Bytes& b) { b[2158] = 3; })), "invalid dialogue table");
    EXPECT_EQ(errorOf(withRecord(1, [](Bytes& b) { b[22] = 3; })), "invalid player reply directory");
    // A reply voice naming an empty slot fails after the reply's strings are read.
    EXPECT_EQ(errorOf(withRecord(1, [](Bytes& b) { b[24] = 200; })), "invalid container reference");
    EXPECT_EQ(errorOf(withRecord(1, [](Bytes& b) { b[24] = 200; b[288] = 40; })), "Pascal string exceeds field");
    // Cel references must name present slots: layer 10's first cel at 262 × 10 + 28.
    EXPECT_EQ(errorOf(withRecord(3, [](Bytes& b) { b[2648] = 200; })), "invalid container reference");

    // An undamaged pass, needed only to learn which slot holds the first line's track.
    const Puppet puppet = parsePuppet(withRecord(0, [](Bytes&) {}));
    const std::uint32_t trackRecord = puppet.lines[0].track;
    // A frame takes 82 bytes: 164 gives two frames, 0 gives none and 165 leaves one byte over. The
    // bad length does not stop parsePuppet; it is reported when lineTrack is called.
    for (std::size_t size : {164u, 165u, 0u}) {
        const Puppet cut = parsePuppet(withRecord(trackRecord, [&](Bytes& b) { b.resize(size); }));
        if (size % 82 == 0)
            EXPECT_EQ(cut.lineTrack(0).size(), size / 82);
        else
            EXPECT_EQ(failureOf([&] { cut.lineTrack(0); }), "invalid puppet track length");
    }
}

// Two faults in one file: the one met first in reading order is the one reported. Reading
// goes script directory, header (version, name, palette, the rest), dialogue lines (name,
// text, voice, track, stance), replies (strings, then the voice), stance (layer by layer,
// count before cels).
TEST(Puppet, FirstFaultInReadingOrderWins) {
    using Damage = std::function<void(std::vector<ContainerRecord>&)>;
    // The explicit reference return matters: without it the lambda would return a copy and the
    // damage would be lost.
    const auto bytesOf = [](std::vector<ContainerRecord>& slots, std::size_t slot) -> Bytes& { return slots[slot].payload; };
    struct Case {
        const char* name;
        Damage damage;
        const char* message;
    };
    // Each case plants two faults that raise different messages, so the message tells which was
    // met first. A line entry takes 312 bytes from 2160, with its stance at the start and its name
    // at 280; 2160 + 312 is thus the second line's stance. A layer takes 262 bytes, with its count
    // at 22 and first cel at 28.
    const Case cases[] = {
        {"script directory before version",
         [&](auto& r) { bytesOf(r, 2)[22] = 0xFF; bytesOf(r, 2)[23] = 0xFF; bytesOf(r, 0)[2] = 2; },
         "invalid puppet script directory"},
        {"script reference before script name",
         [&](auto& r) { bytesOf(r, 2)[24] = 200; bytesOf(r, 2)[32] = 32; },
         "invalid container reference"},
        {"version before name",
         [&](auto& r) { bytesOf(r, 0)[2] = 2; bytesOf(r, 0)[2142] = 16; },
         "only Marrowby 1 puppets supported"},
        {"line count before the lines",
         [&](auto& r) { bytesOf(r, 0)[2158] = 3; bytesOf(r, 0)[2160] = 1; },
         "invalid dialogue table"},
        {"line name before stance",
         [&](auto& r) { bytesOf(r, 0)[2160] = 1; bytesOf(r, 0)[2160 + 280] = 32; },
         "Pascal string exceeds field"},
        {"dialogue lines before replies",
         [&](auto& r) { bytesOf(r, 0)[2160 + 312] = 1; bytesOf(r, 1)[22] = 3; },
         "unexpected v1 stance"},
        {"replies before stance size",
         [&](auto& r) { bytesOf(r, 1)[22] = 3; r[3].payload.resize(2903); },
         "invalid player reply directory"},
        {"earlier layer's cel before later layer's count",
         [&](auto& r) { bytesOf(r, 3)[28] = 200; bytesOf(r, 3)[262 * 10 + 22] = 33; },
         "invalid container reference"},
        {"layer count before that layer's cels",
         [&](auto& r) { bytesOf(r, 3)[22] = 33; bytesOf(r, 3)[28] = 200; },
         "invalid layer count"},
    };
    const Bytes good = writePuppet(examplePuppet());
    for (const Case& c : cases) {
        // Parsed again for each case, because the damaged records are moved into the container
        // below.
        std::vector<ContainerRecord> slots = parseContainer({good.data(), good.size()}).records();
        c.damage(slots);
        EXPECT_EQ(failureOf([&] { parsePuppet(ResourceContainer(std::move(slots))); }), c.message) << c.name;
    }
}

// Conversation scripts written through the script assembler come back as programs.
TEST(Puppet, ScriptsFromTheAssemblerBuild) {
    PuppetDesign written = examplePuppet();
    written.scripts = {{"talk", assembleScript("handler Ask(topic)\n  return topic & \"?\"\nendhandler\n")}};
    const Puppet puppet = parse(written);
    ASSERT_EQ(puppet.scripts.size(), 1u);
    // Builds the program from the record the directory names. The handler is declared as "Ask" and
    // found as "ask", so the lookup ignores case; it is not run here.
    const ScriptProgram program(puppet.container.record(puppet.scripts[0].record));
    EXPECT_TRUE(program.hasHandler("ask"));
}

} // namespace
} // namespace vorn
