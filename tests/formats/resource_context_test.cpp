/*
 * Tests how the records of a container are tied together into a cast, shop or stage. Authoring
 * writers produce the bytes, parseFile turns them into a container and then a context, and the
 * checks follow the links from header to templates, poses, frames and buttons. The links are slot
 * indexes, so most failure cases change one index, count or length and compare the message.
 * CastFixture supplies a small valid cast for such changes. Further tests demand that entries
 * naming the same record share one parsed list, which sameListAs detects, so that small files
 * cannot unfold into huge contexts.
 */
#include "game/formats/resource_context.hpp"
#include "tests/formats/picture_test_support.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/container_writer.hpp"
#include "tools/authoring/context_writer.hpp"
#include "tools/authoring/sprite_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace vorn {
namespace {

using namespace vorn::testing;
using namespace vorn::authoring;

// The bytes are only viewed during the call. Callers pass temporaries and use the context
// afterwards, which works because the context has a container of its own that keeps the bytes.
ResourceContext parseFile(const Bytes& file, ContextKind kind) {
    return parseResourceContext(parseContainer(viewOf(file)), kind);
}

// A one-pixel sprite made of a single repeat run. The value ends up at byte 11 of the record,
// which lets a test tell one frame's sprite from another's.
Bytes tinySprite(std::uint8_t value) {
    return writeSpriteRecord({1, 1, 0, 0, {{SpriteRun{SpriteRunKind::repeat, 1, {value}}}}});
}

Palette testPalette() {
    Palette palette{};
    // The three channels grow at different rates, entry 7 being 0x070E15, so swapped channels show
    // up in the comparison.
    for (std::size_t k = 0; k < 256; ++k) palette[k] = static_cast<std::uint32_t>(k * 0x010203);
    palette[0] = 0xFF0000; // read back as black
    palette[255] = 0x123456; // read back as white
    return palette;
}

// Holds the awkward cases in one cast: two template names that differ only in case, a pose with no
// frames, templates with and without a script, and two frames that differ in every field.
AuthoredContext sampleCast() {
    AuthoredContext cast;
    cast.kind = ContextKind::cast;
    cast.name = "Villagers";
    cast.palette = testPalette();
    cast.script = {1, 2, 3};
    AuthoredPose walk{"Walk", {0, 1, 2, -1}, {}};
    walk.frames.push_back({tinySprite(5), 0, 7, 64, 1000, -10, -40, 10, 0});
    walk.frames.push_back({tinySprite(6), 1, 8, 192, 750, -11, -41, 11, 1});
    cast.templates.push_back({"MILLER", {9}, {walk, {"stand", {}, {}}}});
    cast.templates.push_back({"miller", {}, {}});
    cast.templates.push_back({"Smith", {}, {{"Stand", {0}, {{tinySprite(7), 0, 0, 0, 1000, 0, 0, 1, 1}}}}});
    return cast;
}

TEST(ResourceContext, CastReadsBackWhatWasWritten) {
    const ResourceContext cast = parseFile(writeContextFile(sampleCast()), ContextKind::cast);
    EXPECT_EQ(cast.kind, ContextKind::cast);
    EXPECT_EQ(cast.name, "Villagers");
    EXPECT_EQ(cast.palette[0], 0x000000u);
    EXPECT_EQ(cast.palette[255], 0xFFFFFFu);
    EXPECT_EQ(cast.palette[7], 0x070E15u);
    const ResourceBytes script = cast.scriptBytes();
    EXPECT_EQ(Bytes(script.data, script.data + script.size), (Bytes{1, 2, 3}));
    ASSERT_EQ(cast.templates.size(), 3u);

    const ResourceTemplate* miller = findTemplate(cast, "mIlLeR");
    // Compares addresses, not names, because both candidates would match the name that was asked
    // for.
    ASSERT_EQ(miller, &cast.templates[0]); // the first of two names equal but for case
    EXPECT_EQ(miller->record, cast.templates[0].record);
    // Index 0 in these two fields means no record. The template was authored with a script, and a
    // cast has no backdrop.
    EXPECT_NE(miller->scriptRecord, 0u);
    EXPECT_EQ(miller->backdropRecord, 0u);
    ASSERT_EQ(miller->poses.size(), 2u);
    const ResourcePose* walk = findPose(*miller, "WALK");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->playList, (std::vector<std::int32_t>{0, 1, 2, -1}));
    ASSERT_EQ(walk->frames.size(), 2u);
    const PoseFrame& second = walk->frames[1];
    EXPECT_EQ(second.step, 1);
    EXPECT_EQ(second.secondStep, 8);
    EXPECT_EQ(second.viewAngle, 192);
    EXPECT_EQ(second.scale, 750);
    EXPECT_EQ(second.left, -11);
    EXPECT_EQ(second.top, -41);
    EXPECT_EQ(second.right, 11);
    EXPECT_EQ(second.bottom, 1);
    // Follows the frame's index through the context's container to the sprite bytes, which proves
    // that frame 1 names its own sprite and not that of frame 0.
    EXPECT_EQ(cast.container.record(second.spriteRecord).data[11], 6); // the repeat value
    EXPECT_EQ(findPose(*miller, "walk "), nullptr); // names are not trimmed
    EXPECT_EQ(findTemplate(cast, "Baker"), nullptr);
    // This is the second template of the same name, authored without poses; the search stays
    // inside the template it is given and does not turn to the first.
    EXPECT_TRUE(findPose(cast.templates[1], "stand") == nullptr);
}

TEST(ResourceContext, StageReadsFlatsAndButtons) {
    AuthoredContext stage;
    stage.kind = ContextKind::stage;
    stage.name = "Harbour";
    // The two values are authored once for the stage and read back from its flat. One is negative
    // and the other does not fit in a byte, so a wrong sign or width would show.
    stage.firstStageValue = -3;
    stage.secondStageValue = 300;
    stage.flats.push_back({"Quay", {4, 4}, {1, 0, 1, 0, 0x04, 9},
                           {{"Boat", {5}, 10, 20, 110, 70}, {"Sign", {}, -5, 0, 5, 8}}});
    stage.flats.push_back({"Empty", {}, {}, {}});
    const ResourceContext context = parseFile(writeContextFile(stage), ContextKind::stage);
    EXPECT_EQ(context.name, "Harbour");
    EXPECT_EQ(context.scriptRecord, 0u);
    // With script index 0 the bytes come back as an empty view. Slot 0 is the header itself, so
    // following the index would return the header's bytes.
    EXPECT_EQ(context.scriptBytes().size, 0u);
    ASSERT_EQ(context.templates.size(), 2u);
    const ResourceTemplate& quay = context.templates[0];
    EXPECT_EQ(quay.firstStageValue, -3);
    EXPECT_EQ(quay.secondStageValue, 300);
    EXPECT_NE(quay.backdropRecord, 0u);
    ASSERT_EQ(quay.buttons.size(), 2u);
    EXPECT_EQ(quay.buttons[0].name, "Boat");
    EXPECT_EQ(quay.buttons[0].left, 10);
    EXPECT_EQ(quay.buttons[0].top, 20);
    EXPECT_EQ(quay.buttons[0].right, 110);
    EXPECT_EQ(quay.buttons[0].bottom, 70);
    EXPECT_EQ(quay.buttons[1].scriptRecord, 0u);
    EXPECT_EQ(quay.buttons[1].left, -5);
    // A flat authored with nothing but a name still takes its place in the list, with 0 for its
    // missing records.
    const ResourceTemplate& empty = context.templates[1];
    EXPECT_EQ(empty.record, 0u);
    EXPECT_TRUE(empty.buttons.empty());
    EXPECT_EQ(empty.scriptRecord, 0u);
}

TEST(ResourceContext, PaletteChannelsAreTheHighBytesByHand) {
    Bytes header = writeCastHeader({0, {}, "X", {}});
    // The palette starts at byte 36 with eight bytes an entry, so entry 1 is at 44. Its first two
    // bytes are not used; the channels are the pairs 11 22, 33 44 and 55 66, stored low byte
    // first, and the second of each pair is kept.
    const std::size_t entry = 36 + 8 * 1;
    const std::uint8_t bytes[8] = {0xAA, 0xBB, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    std::copy(bytes, bytes + 8, header.begin() + static_cast<std::ptrdiff_t>(entry));
    const ResourceContext context = parseFile(writeContainer(std::vector<Bytes>{header}), ContextKind::shop);
    EXPECT_EQ(context.palette[1], 0x224466u);
    EXPECT_EQ(context.kind, ContextKind::shop);
}

// Every entry of the palette from bytes that differ everywhere, so that a channel taken from
// the wrong byte, or an entry from the wrong place, shows in some entry.
TEST(ResourceContext, EveryPaletteEntryTakesItsOwnHighBytes) {
    Bytes header = writeCastHeader({0, {}, "X", {}});
    TestRandom random(11);
    for (std::size_t i = 36; i < 36 + 256 * 8; ++i) header[i] = random.byte();
    const ResourceContext context = parseFile(writeContainer(std::vector<Bytes>{header}), ContextKind::cast);
    // Entries 0 and 255 are left out because they read as black and white whatever the file holds;
    // they are checked after the loop.
    for (std::size_t k = 1; k < 255; ++k) {
        const std::uint8_t* entry = header.data() + 36 + 8 * k;
        const std::uint32_t expected = (std::uint32_t{entry[3]} << 16) | (std::uint32_t{entry[5]} << 8) | entry[7];
        ASSERT_EQ(context.palette[k], expected) << "entry " << k;
    }
    EXPECT_EQ(context.palette[0], 0x000000u);
    EXPECT_EQ(context.palette[255], 0xFFFFFFu);
    EXPECT_EQ(readPalette(viewOf(header), 36), context.palette);
    // The palette takes 256 * 8 = 2048 bytes, and this offset leaves 2047.
    EXPECT_EQ(failureOf([&] { readPalette(viewOf(header), header.size() - 2047); }), "byte range outside resource");
}

// A cast container built from records given by index, for the failure cases.
struct CastFixture {
    CastHeaderFields header{0, {}, "Cast", {1}};
    TemplateRecordFields figure{{}, 0, "Figure", {{2, "Pose"}}};
    PoseRecordFields pose{{1}, {{3}}};
    std::vector<ContainerSlot> extra;
    std::string failure(ContextKind kind) const {
        // The file is built outside the lambda, so trouble in the writers is not mistaken for a
        // message of the parser.
        const Bytes bytes = file();
        return failureOf([&] { parseFile(bytes, kind); });
    }
    Bytes file() const {
        std::vector<ContainerSlot> slots = {{1, false, writeCastHeader(header), std::nullopt},
                                            {2, false, writeTemplateRecord(figure), std::nullopt},
                                            {3, false, writePoseRecord(pose), std::nullopt},
                                            {4, false, tinySprite(1), std::nullopt}};
        slots.insert(slots.end(), extra.begin(), extra.end());
        return writeContainer(slots);
    }
};

// A template record is read field by field; cut at each field, or with a field out of range,
// it fails with the message of the first field that does not hold.
TEST(ResourceContext, TemplateRecordChecksFieldsInOrder) {
    struct Case {
        const char* name;
        std::size_t keep; // bytes of the template record kept; 0 keeps all
        std::function<void(TemplateRecordFields&)> change;
        const char* message;
    };
    // The script index is stored before the name, ending at byte 42, but the record it names is
    // checked only after the name has been read. That is why a long name wins over script 7, while
    // script 7 wins over a missing pose count at 90. Pose entries start at 94 and take 32 bytes,
    // so 94 + 31 is one byte short.
    const Case cases[] = {
        {"cut inside the script word", 41, {}, "byte range outside resource"},
        {"cut before the name's count", 42, {}, "byte range outside resource"},
        {"cut inside the name", 45, {}, "byte range outside resource"}, // "Figure" ends at 49
        {"name longer than its field, before the script", 0,
         [](TemplateRecordFields& f) { f.name = std::string(48, 'n'); f.scriptRecord = 7; }, "Pascal string exceeds field"},
        {"script record empty, before the pose count", 90, [](TemplateRecordFields& f) { f.scriptRecord = 7; },
         "invalid container reference"},
        {"cut inside the pose count", 93, {}, "byte range outside resource"},
        {"pose entry cut short", 94 + 31, {}, "resource directory exceeds container"},
        {"whole, with its one pose entry", 0, {}, "no error"},
    };
    for (const Case& c : cases) {
        CastFixture fixture;
        // Rows with {} hold an empty std::function, and calling one would throw.
        if (c.change) c.change(fixture.figure);
        Bytes figure = writeTemplateRecord(fixture.figure);
        if (c.keep != 0) figure.resize(c.keep);
        // The change also reaches the template in slot 1, which is written from the same fields,
        // but the header no longer names that slot, so only the cut record decides the result.
        fixture.header.templateRecords = {4}; // the record below, after the fixture's four; 7 is past the end
        fixture.extra = {{5, false, figure, std::nullopt}};
        EXPECT_EQ(fixture.failure(ContextKind::cast), c.message) << c.name;
    }
}

TEST(ResourceContext, TemplateLeadingBytesAreKeptVerbatim) {
    CastFixture fixture;
    for (std::size_t i = 0; i < templateLeadingBytes; ++i) fixture.figure.leadingBytes[i] = static_cast<std::uint8_t>(0xC0 + i);
    // Both entries name slot 1, so the second template has to receive the leading bytes and the
    // name along with the shared poses.
    fixture.header.templateRecords = {1, 1};
    const ResourceContext cast = parseFile(fixture.file(), ContextKind::cast);
    ASSERT_EQ(cast.templates.size(), 2u);
    EXPECT_EQ(cast.templates[0].leadingBytes, fixture.figure.leadingBytes);
    EXPECT_EQ(cast.templates[1].leadingBytes, fixture.figure.leadingBytes); // the copy of a shared record
    EXPECT_EQ(cast.templates[1].name, "Figure");
    EXPECT_TRUE(cast.templates[1].poses.sameListAs(cast.templates[0].poses));
}

TEST(ResourceContext, PlayListLengthsAndFrameChecks) {
    CastFixture fixture;
    // 33 steps is the longest list accepted; 34 is refused in the failure test. Steps are stored
    // one higher than they are read: the stored 1 becomes 0 and the stored 0 becomes -1.
    fixture.pose.storedPlayList = std::vector<std::int32_t>(33, 1);
    fixture.pose.storedPlayList[1] = 0;
    const ResourceContext context = parseFile(fixture.file(), ContextKind::cast);
    const std::vector<std::int32_t>& steps = context.templates[0].poses[0].playList;
    ASSERT_EQ(steps.size(), 33u);
    EXPECT_EQ(steps[0], 0);
    EXPECT_EQ(steps[1], -1);

    fixture.pose.frames.clear(); // a pose without frames opens
    EXPECT_TRUE(parseFile(fixture.file(), ContextKind::cast).templates[0].poses[0].frames.empty());
}

TEST(ResourceContext, FailuresCarryTheirMessages) {
    // Each call starts from a fresh valid fixture, so the one change made is the only reason to
    // fail. The parameter is auto because every lambda has its own type.
    const auto castFailure = [](auto change) {
        CastFixture fixture;
        change(fixture);
        const Bytes file = fixture.file();
        return failureOf([&] { parseFile(file, ContextKind::cast); });
    };
    EXPECT_EQ(castFailure([](CastFixture& f) { f.pose.storedPlayList.resize(33); }), "no error");
    Bytes longPose = writePoseRecord({{}, {{3}}});
    // Byte 112 of a pose record is the low byte of its play-list length. It is patched after
    // writing, and the record goes into slot 4, where the template's pose entry is pointed.
    longPose[112] = 34;
    EXPECT_EQ(castFailure([&](CastFixture& f) { f.extra = {{5, false, longPose, std::nullopt}}; f.figure.poses[0].poseRecord = 4; }),
              "invalid resource play-list length");
    // The fixture has slots 0 to 3 only, so 9 names nothing.
    EXPECT_EQ(castFailure([](CastFixture& f) { f.pose.frames[0].spriteRecord = 9; }), "invalid container reference");
    EXPECT_EQ(castFailure([](CastFixture& f) { f.figure.poses[0].poseRecord = 3; }), // a sprite: too short for a pose
              "resource directory exceeds container");
    EXPECT_EQ(castFailure([](CastFixture& f) { f.pose.frames[0].spriteRecord = 0; }), "no error"); // slot 0 is present
    EXPECT_EQ(castFailure([](CastFixture& f) { f.figure.scriptRecord = 7; }), "invalid container reference");
    EXPECT_EQ(castFailure([](CastFixture& f) { f.header.scriptRecord = 7; }), "invalid container reference");
    // Two good entries come first, so the check must reach the last entry of the list and not stop
    // at the shared record.
    EXPECT_EQ(castFailure([](CastFixture& f) { f.header.templateRecords = {1, 1, 5}; }), "invalid container reference");
    EXPECT_EQ(castFailure([](CastFixture& f) { f.figure.poses[0].poseRecord = 6; }), "invalid container reference");
    EXPECT_EQ(castFailure([](CastFixture& f) { f.figure.name = std::string(48, 'n'); }), "Pascal string exceeds field");

    const auto raw = [](Bytes header, ContextKind kind) {
        return failureOf([&] { parseFile(writeContainer(std::vector<Bytes>{header}), kind); });
    };
    Bytes cast = writeCastHeader({0, {}, "Cast", {}});
    Bytes badVersion = cast;
    badVersion[2] = 2;
    EXPECT_EQ(raw(badVersion, ContextKind::cast), "resource context requires Marrowby 1");
    // The palette ends at 36 + 2048 = 2084. One byte less is reported as a cut palette; exactly
    // 2084 gets past it and fails at the next field, for a cast and for a stage.
    EXPECT_EQ(raw(Bytes(cast.begin(), cast.begin() + 2083), ContextKind::cast), "truncated resource palette");
    EXPECT_EQ(raw(Bytes(cast.begin(), cast.begin() + 2084), ContextKind::cast), "byte range outside resource");
    EXPECT_EQ(raw(Bytes(cast.begin(), cast.begin() + 2084), ContextKind::stage), "byte range outside resource");
    Bytes tooMany = cast;
    tooMany[2360] = 1; // one template entry announced, none stored
    EXPECT_EQ(raw(tooMany, ContextKind::cast), "resource directory exceeds container");
    Bytes stage = writeStageHeader({0, 0, 0, {}, "S", {{0, 0, 0, "F"}}});
    EXPECT_EQ(raw(stage, ContextKind::stage), "no error");
    // Byte 2100 holds the low byte of the flat count: two announced, one stored.
    stage[2100] = 2;
    EXPECT_EQ(raw(stage, ContextKind::stage), "resource directory exceeds container");
    // The container holds the header alone, so 3 is past its end. The two lines put it in one of a
    // flat's record indexes each, the last being its button list; 0 there means none, as the valid
    // stage above shows.
    EXPECT_EQ(raw(writeStageHeader({0, 0, 0, {}, "S", {{0, 3, 0, "F"}}}), ContextKind::stage), "invalid container reference");
    EXPECT_EQ(raw(writeStageHeader({0, 0, 0, {}, "S", {{0, 0, 3, "F"}}}), ContextKind::stage), "invalid container reference");
    // A default container has no slots, so even the header in slot 0 is missing.
    EXPECT_EQ(failureOf([] { parseResourceContext(ResourceContainer(), ContextKind::cast); }), "invalid container reference");

    // A button list that announces more buttons than it holds.
    Bytes buttons = writeButtonList({{"B", 0, 0, 0, 1, 1}});
    // The list begins with its count, so this announces two buttons where one is stored.
    buttons[0] = 2;
    const Bytes file = writeContainer(std::vector<Bytes>{writeStageHeader({0, 0, 0, {}, "S", {{0, 0, 1, "F"}}}), buttons});
    EXPECT_EQ(failureOf([&] { parseFile(file, ContextKind::stage); }), "resource directory exceeds container");
}

// Sixty flats sharing one list of sixty buttons: a valid stage of under 7 KB whose entries,
// counted one by one, outnumber its bytes.
TEST(ResourceContext, FlatsSharingOneButtonListOpen) {
    std::vector<ButtonEntry> buttons;
    for (std::int32_t j = 0; j < 60; ++j) buttons.push_back({"b" + std::to_string(j), 0, j, 0, j + 1, 1});
    std::vector<FlatEntry> flats;
    // The third number names slot 1, the button list; only the names differ between flats.
    for (int i = 0; i < 60; ++i) flats.push_back({0, 0, 1, "flat" + std::to_string(i)});
    const Bytes file = writeContainer(std::vector<Bytes>{writeStageHeader({0, 0, 0, {}, "S", flats}), writeButtonList(buttons)});
    ASSERT_LT(file.size(), 7000u);

    const ResourceContext stage = parseFile(file, ContextKind::stage);
    ASSERT_EQ(stage.templates.size(), 60u);
    for (const ResourceTemplate& flat : stage.templates) {
        ASSERT_EQ(flat.buttons.size(), 60u);
        // Checks that the lists are one and the same, not merely equal; sixty equal copies would
        // not do.
        EXPECT_TRUE(flat.buttons.sameListAs(stage.templates[0].buttons)) << flat.name;
    }
    EXPECT_EQ(stage.templates[59].name, "flat59");
    EXPECT_EQ(stage.templates[59].buttons[59].name, "b59");
    // Button j spans j to j + 1, so the last one ends at 60.
    EXPECT_EQ(stage.templates[59].buttons[59].right, 60);
}

// Entries naming one large record take the parsed record itself: a thousand templates naming
// one record of a thousand poses, each naming one record of two thousand frames, would be two
// billion frames if every entry were unfolded; shared, they are two thousand.
TEST(ResourceContext, SharedRecordsAreParsedOnce) {
    CastFixture fixture;
    fixture.header.templateRecords.assign(1000, 1);
    // Slot 4 is the separate template added through extra below. It names the same pose record,
    // slot 2, so sharing is tested at two levels: its pose list is its own, but the frames inside
    // are the ones the other templates use.
    fixture.header.templateRecords.push_back(4); // a record of its own, not merged with the rest
    fixture.figure.poses.assign(1000, {2, "p"});
    fixture.pose.frames.assign(2000, {3});
    TemplateRecordFields separate{{}, 0, "Other", {{2, "q"}}};
    fixture.extra = {{5, false, writeTemplateRecord(separate), std::nullopt}};
    // Must come before file() is called, which writes the template from these fields. Naming one
    // entry differently shows that a shared pose record does not carry its name along.
    fixture.figure.poses[999].name = "last";
    const ResourceContext cast = parseFile(fixture.file(), ContextKind::cast);

    ASSERT_EQ(cast.templates.size(), 1001u);
    const ResourceTemplate& first = cast.templates[0];
    ASSERT_EQ(first.poses.size(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(cast.templates[i].poses.sameListAs(first.poses)) << i;
    for (const ResourcePose& pose : first.poses) {
        ASSERT_EQ(pose.frames.size(), 2000u);
        // Within one template, all thousand poses must hold the same frame list, as they name the
        // same record.
        ASSERT_TRUE(pose.frames.sameListAs(first.poses[0].frames));
    }
    EXPECT_EQ(first.poses[999].name, "last"); // names come from the entries, not the shared record

    const ResourceTemplate& other = cast.templates[1000];
    EXPECT_EQ(other.name, "Other");
    EXPECT_FALSE(other.poses.sameListAs(first.poses));
    ASSERT_EQ(other.poses.size(), 1u);
    EXPECT_TRUE(other.poses[0].frames.sameListAs(first.poses[0].frames)); // the same pose record

    // Three thousand flats naming one list of three thousand buttons: one list, not nine million.
    const StageHeaderFields many{0, 0, 0, {}, "S", std::vector<FlatEntry>(3000, {0, 0, 1, "f"})};
    const Bytes file = writeContainer(std::vector<Bytes>{writeStageHeader(many), writeButtonList(std::vector<ButtonEntry>(3000, {"b", 0, 0, 0, 1, 1}))});
    const ResourceContext stage = parseFile(file, ContextKind::stage);
    ASSERT_EQ(stage.templates.size(), 3000u);
    for (const ResourceTemplate& flat : stage.templates) {
        // The sizes are asserted as well, since lists that were all empty could also pass for
        // shared.
        ASSERT_EQ(flat.buttons.size(), 3000u);
        ASSERT_TRUE(flat.buttons.sameListAs(stage.templates[0].buttons));
    }
}

// A shared record that is broken fails the open, whichever entry names it first.
TEST(ResourceContext, SharedBrokenRecordFailsTheOpen) {
    CastFixture fixture;
    fixture.header.templateRecords = {1, 1};
    // Two templates with two pose entries each lead to the broken pose by four paths. Its first
    // frame is good and the second names slot 9, so remembering a record must not hide that it
    // failed.
    fixture.figure.poses = {{2, "a"}, {2, "b"}};
    fixture.pose.frames.push_back({9}); // an empty slot
    EXPECT_EQ(fixture.failure(ContextKind::cast), "invalid container reference");

    Bytes buttons = writeButtonList({{"B", 0, 0, 0, 1, 1}});
    buttons[0] = 2;
    // The first flat names no list and is valid, the next two name the broken one; a good first
    // entry must not let the stage open.
    const Bytes file = writeContainer(std::vector<Bytes>{
        writeStageHeader({0, 0, 0, {}, "S", {{0, 0, 0, "plain"}, {0, 0, 1, "F"}, {0, 0, 1, "G"}}}), buttons});
    EXPECT_EQ(failureOf([&] { parseFile(file, ContextKind::stage); }), "resource directory exceeds container");
}

TEST(ResourceContext, CountedTablesAndRequiredRecords) {
    // A count of 2 in four bytes, then six bytes of entries. From offset 4, two entries of 3 bytes
    // fit exactly, while two of 4 bytes need 8.
    const Bytes table = {2, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(readCountedTable(viewOf(table), 0, 4, 3), 2u);
    EXPECT_EQ(failureOf([&] { readCountedTable(viewOf(table), 0, 4, 4); }), "resource directory exceeds container");
    // The entries would start at 11, past the ten bytes. Taking 11 from 10 in unsigned arithmetic
    // would wrap to a huge remainder, so the start needs a check of its own.
    EXPECT_EQ(failureOf([&] { readCountedTable(viewOf(table), 0, 11, 1); }), "resource directory exceeds container");
    // The count itself needs bytes 7 to 10, and the last byte is 9, so reading the count fails
    // before any entry is considered.
    EXPECT_EQ(failureOf([&] { readCountedTable(viewOf(table), 7, 4, 1); }), "byte range outside resource");

    const ResourceContainer container = parseContainer(viewOf(writeContainer(std::vector<ContainerSlot>{
        {1, true, {}, std::nullopt}, {2, false, {}, std::nullopt}})));
    // With true, index 0 stands for no record and passes although slot 0 is empty; with false the
    // slot has to be present. The flag excuses only 0: index 2, past the end, fails with true as
    // well.
    EXPECT_EQ(failureOf([&] { requireRecord(container, 0, true); }), "no error");
    EXPECT_EQ(failureOf([&] { requireRecord(container, 0, false); }), "invalid container reference");
    EXPECT_EQ(failureOf([&] { requireRecord(container, 1, false); }), "no error"); // present, 0 bytes
    EXPECT_EQ(failureOf([&] { requireRecord(container, 2, true); }), "invalid container reference");
}

TEST(ResourceContext, OpensFromAFile) {
    const TempFolder folder;
    const std::filesystem::path path = folder / "context.res";
    writeFile(path, writeContextFile(sampleCast()));
    // The file is removed afterwards, so the second open fails at the missing file and not at its
    // contents.
    const ResourceContext context = openResourceContext(path, ContextKind::cast);
    EXPECT_EQ(context.templates.size(), 3u);
    std::filesystem::remove(path);
    EXPECT_EQ(failureOf([&] { openResourceContext(path, ContextKind::cast); }), "cannot open resource");
}

} // namespace
} // namespace vorn
