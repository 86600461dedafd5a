/*
 * Tests how container bytes become slots and records. Bytes are patched by hand or laid out by
 * writeContainer, then parsed and compared with the records read back or with the exact failure
 * message. A file is a 1024-byte header, a table of four-byte positions, and records made of an
 * eight-byte head, identifier then length, followed by the payload. Later tests cover who holds
 * the bytes after copies and moves, containers made from records in memory, opening from disk, and
 * the bounds-checked number and string readers that work on a record's view.
 */
#include "game/formats/resource_container.hpp"
#include "tests/support/failure_message.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/container_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vorn {
namespace {

using authoring::ContainerSlot;
using authoring::writeContainer;
using Bytes = std::vector<std::uint8_t>;
using testing::failureOf;

// The parsed container is dropped and only the outcome stays: the failure's message, or "no
// error". Tests compare the whole text, so a case passes only if the intended check is the one
// that fired.
std::string parseError(const Bytes& file) {
    return failureOf([&] { parseContainer({file.data(), file.size()}); });
}

// Stores the value low byte first, so 1028 (0x404) becomes 04 04 00 00. It overwrites four bytes
// already there and never grows the vector; offset + 4 must not exceed the file's size, as the
// indexing does not check it.
void putU32At(Bytes& file, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A header written by hand, so that the writer cannot hide a misread layout.
Bytes handHeader(std::uint32_t slotCount, std::size_t size) {
    // Every byte starts at zero, so a table entry a test leaves alone holds position 0 and its
    // slot reads as empty. The size is both the real length and the length declared at byte 4,
    // equal until a test changes one.
    Bytes file(size, 0);
    file[2] = 0x01; // version 0x00010000, bytes 00 00 01 00
    putU32At(file, 4, static_cast<std::uint32_t>(size));
    // Writing the count makes no room for the table. A caller who wants the file to parse must
    // include four bytes per slot in size.
    putU32At(file, 20, slotCount);
    return file;
}

TEST(ResourceContainer, ReadsHandWrittenRecordsInTableOrder) {
    // The sum is the header, three table entries, a head with two characters, and a head alone:
    // 1054 bytes. The table names the two records in the reverse of their order in the file, so a
    // parser that numbered them as they lie would swap slots 0 and 2.
    Bytes file = handHeader(3, 1024 + 12 + 10 + 8);
    putU32At(file, 1024, 1024 + 12 + 10); // slot 0: the later record
    putU32At(file, 1028, 1024);           // slot 1: empty (exactly 1024)
    putU32At(file, 1032, 1024 + 12);      // slot 2: the earlier record
    putU32At(file, 1036, 0xABCD);         // identifier
    putU32At(file, 1040, 2);              // length
    file[1044] = 'h';
    file[1045] = 'i';
    putU32At(file, 1046, 7); // identifier; length 0 follows

    const ResourceContainer container = parseContainer({file.data(), file.size()});
    ASSERT_EQ(container.slotCount(), 3u);
    EXPECT_FALSE(container.slots()[0].empty);
    EXPECT_EQ(container.slots()[0].identifier, 7u);
    EXPECT_EQ(container.record(0).size, 0u);
    EXPECT_TRUE(container.slots()[1].empty);
    // An empty slot has no head to take an identifier from; it reports 1, its own index.
    EXPECT_EQ(container.slots()[1].identifier, 1u);
    EXPECT_EQ(container.slots()[2].identifier, 0xABCDu);
    EXPECT_EQ(container.records()[2].payload, (Bytes{'h', 'i'}));
    EXPECT_EQ(failureOf([&] { readU16(container.record(0), 0); }), "byte range outside resource");
}

TEST(ResourceContainer, RejectsBadHeadersInOrder) {
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    Bytes badVersion = handHeader(0, 1023);
    Bytes wrongVersion = handHeader(0, 1024);
    wrongVersion[2] = 0x02;
    Bytes sizeMismatch = handHeader(0, 1024);
    putU32At(sizeMismatch, 4, 1025);
    // Both the version and the declared size are wrong, so the expected message fixes which of the
    // two is checked first.
    Bytes badVersionAndSize = handHeader(0, 1024);
    badVersionAndSize[0] = 1;
    putU32At(badVersionAndSize, 4, 9);
    // Two entries need 1032 bytes, so 1028 is one entry short. For the huge count, table
    // arithmetic in 32 bits would wrap: 0xFFFFFFFF * 4 + 1024 comes out as 1020, which would seem
    // to fit in 1100 bytes.
    const Case cases[] = {
        {"1023 bytes, checked before the version", badVersion, "short container header"},
        {"version word", wrongVersion, "unsupported container file version"},
        {"declared size", sizeMismatch, "declared file size mismatch"},
        {"version before size", badVersionAndSize, "unsupported container file version"},
        {"table one entry too long", handHeader(2, 1028), "position table outside file"},
        {"huge slot count", handHeader(0xFFFFFFFF, 1100), "position table outside file"},
    };
    for (const Case& c : cases) EXPECT_EQ(parseError(c.file), c.message) << c.name;
}

TEST(ResourceContainer, EmptyContainerHasNoRecords) {
    // With no slots the table takes no bytes, so a bare header of 1024 bytes is a whole file.
    const Bytes file = handHeader(0, 1024);
    const ResourceContainer container = parseContainer({file.data(), file.size()});
    EXPECT_EQ(container.slotCount(), 0u);
    EXPECT_EQ(failureOf([&] { container.record(0); }), "invalid container reference");
}

TEST(ResourceContainer, RecordBoundaries) {
    // One record whose payload ends exactly at the end of the file, then the same with one
    // byte too many declared; a record starting inside the table; a header cut short.
    Bytes exact = writeContainer(std::vector<Bytes>{{1, 2, 3}});
    EXPECT_EQ(parseError(exact), "no error");

    Bytes tooLong = exact;
    // 1032 is the length field of the only record: header, one table entry, then the identifier.
    // The payload fills 1036 to 1038, so a length of 4 asks for byte 1039, one past the end.
    putU32At(tooLong, 1024 + 4 + 4, 4);
    EXPECT_EQ(parseError(tooLong), "byte range outside resource");

    Bytes overlaps = handHeader(1, 1040);
    // 1025 is above 1024, so the slot is not taken as empty, yet it lies inside the table, which
    // runs to 1028.
    putU32At(overlaps, 1024, 1025);
    EXPECT_EQ(parseError(overlaps), "record overlaps table");

    // Seven bytes follow the table and a head needs eight, so the parser must refuse before it
    // trusts a length.
    Bytes cutHeader = handHeader(1, 1028 + 7);
    putU32At(cutHeader, 1024, 1028);
    EXPECT_EQ(parseError(cutHeader), "byte range outside resource");

    Bytes pastEnd = handHeader(1, 1040);
    putU32At(pastEnd, 1024, 0xFFFFFFF0);
    EXPECT_EQ(parseError(pastEnd), "byte range outside resource");
}

// Where a record may start and how long it may be, at each edge: the first byte after the
// table, the last 8 bytes of the file, a length reaching exactly to the end or one past it.
TEST(ResourceContainer, RecordPositionEdges) {
    struct Case {
        const char* name;
        std::uint32_t slotCount;
        std::size_t size;
        std::uint32_t position;
        std::uint32_t length;
        const char* message;
    };
    // In the wrap case, 1028 + 8 + 0xFFFFFFFF is 1035 in 32 bits, less than the file's 1041 bytes.
    // A check that adds before it compares would accept it, so the length has to be held against
    // the bytes that remain.
    const Case cases[] = {
        {"right after a one-entry table", 1, 1028 + 8, 1028, 0, "no error"},
        {"one byte into a two-entry table", 2, 1032 + 8, 1029, 0, "record overlaps table"},
        {"last byte of the table", 2, 1032 + 8, 1031, 0, "record overlaps table"},
        {"right after a two-entry table", 2, 1032 + 8, 1032, 0, "no error"},
        {"head ends at the file's end", 1, 1028 + 16, 1028 + 8, 0, "no error"},
        {"head one byte past the end", 1, 1028 + 16, 1028 + 9, 0, "byte range outside resource"},
        {"position at the file's end", 1, 1028 + 16, 1028 + 16, 0, "byte range outside resource"},
        {"payload to the last byte", 1, 1028 + 8 + 5, 1028, 5, "no error"},
        {"payload one byte past the end", 1, 1028 + 8 + 5, 1028, 6, "byte range outside resource"},
        {"length that would wrap", 1, 1028 + 8 + 5, 1028, 0xFFFFFFFF, "byte range outside resource"},
    };
    for (const Case& c : cases) {
        Bytes file = handHeader(c.slotCount, c.size);
        putU32At(file, 1024, c.position);
        // The head is written only where it fits, since putU32At would otherwise write outside the
        // vector. In the two overlap cases it lands on slot 1's table entry, not on slot 0's, so
        // the position under test stays as set.
        if (c.position + 8 <= c.size) {
            putU32At(file, c.position, 0x1D);
            putU32At(file, c.position + 4, c.length);
            // Each payload byte is the low byte of its own offset, 1036 giving 12, so a payload
            // taken from one byte too early or too late differs.
            for (std::size_t i = c.position + 8; i < c.size; ++i) file[i] = static_cast<std::uint8_t>(i);
        }
        EXPECT_EQ(parseError(file), c.message) << c.name;
        if (std::string(c.message) != "no error") continue;
        const ResourceContainer container = parseContainer({file.data(), file.size()});
        const ContainerRecord record = container.records()[0];
        EXPECT_EQ(record.identifier, 0x1Du) << c.name;
        EXPECT_EQ(record.payload, Bytes(file.begin() + c.position + 8, file.begin() + c.position + 8 + c.length)) << c.name;
        if (c.slotCount == 2) {
            EXPECT_TRUE(container.slots()[1].empty) << c.name; // table value 0
        }
    }
}

TEST(ResourceContainer, WriterLayoutsRoundTrip) {
    const Bytes shared = {9, 8, 7};
    // The last member of a slot fixes its table value or, as nullopt, leaves the placing to the
    // writer. Slot 1 is authored with identifier 0, but reads back as 1 because it is empty.
    std::vector<ContainerSlot> slots = {
        {10, false, shared, std::nullopt},
        {0, true, {}, 17u},     // empty, with a table value below 1024
        {11, false, {}, std::nullopt},
        {12, false, {5}, 4000u}, // a gap before it
    };
    const Bytes file = writeContainer(slots);
    const ResourceContainer container = parseContainer({file.data(), file.size()});
    ASSERT_EQ(container.slotCount(), 4u);
    EXPECT_EQ(container.records()[0].payload, shared);
    EXPECT_TRUE(container.slots()[1].empty);
    EXPECT_EQ(container.slots()[1].identifier, 1u);
    EXPECT_FALSE(container.slots()[2].empty);
    EXPECT_EQ(container.slots()[3].identifier, 12u);
    // The last record starts at 4000 and takes an eight-byte head and one payload byte.
    EXPECT_EQ(file.size(), 4000u + 9u);
    EXPECT_EQ(failureOf([&] { container.record(1); }), "invalid container reference"); // empty
    EXPECT_EQ(failureOf([&] { container.record(4); }), "invalid container reference"); // past the end
    EXPECT_EQ(container.record(2).size, 0u); // present with no bytes
}

// The records are views into the bytes a container keeps: a copy reads its own, a moved
// container takes them along, and both outlive the original.
TEST(ResourceContainer, CopiesAndMovesKeepTheirRecords) {
    // The middle entry is a present record of no bytes, not an empty slot; record(1) below would
    // fail otherwise.
    const Bytes file = writeContainer(std::vector<Bytes>{{1, 2, 3}, {}, {4, 5}});
    auto original = std::make_unique<ResourceContainer>(parseContainer({file.data(), file.size()}));
    const ResourceContainer copy = *original;
    ResourceContainer assigned;
    assigned = *original;
    const ResourceContainer moved = std::move(*original);
    // Destroys the source before anything is read, so a view still pointing into it would dangle
    // instead of passing by luck.
    original.reset();
    // The cast gives all three pointers one type. The loop's braced list cannot be deduced from a
    // mix of const and non-const pointers.
    for (const ResourceContainer* container : {&copy, static_cast<const ResourceContainer*>(&assigned), &moved}) {
        const std::vector<ContainerRecord> records = container->records();
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].payload, (Bytes{1, 2, 3}));
        EXPECT_EQ(container->record(1).size, 0u);
        EXPECT_EQ(records[2].payload, (Bytes{4, 5}));
    }
    // Equal contents at different addresses: the copy has storage of its own.
    EXPECT_NE(copy.record(0).data, moved.record(0).data);
}

// A container made from records by hand keeps copies of them.
TEST(ResourceContainer, MadeFromRecordsKeepsThemInSlotOrder) {
    // The vector of records is a temporary, gone when this statement ends, so the checks below
    // read what the container itself holds.
    const ResourceContainer container(std::vector<ContainerRecord>{{9, false, {7, 8}}, {1, true, {}}, {3, false, {6}}});
    ASSERT_EQ(container.slotCount(), 3u);
    EXPECT_EQ(container.records()[0].payload, (Bytes{7, 8}));
    EXPECT_TRUE(container.slots()[1].empty);
    EXPECT_EQ(container.slots()[2].identifier, 3u);
    EXPECT_EQ(container.records()[2].payload, (Bytes{6}));
    EXPECT_EQ(failureOf([&] { container.record(1); }), "invalid container reference");
}

// Present records of no bytes stay present when a container is made by hand, and each record
// points at its own bytes, in a copy as well.
TEST(ResourceContainer, MadeFromRecordsKeepsZeroLengthRecordsPresent) {
    // Zero-length records stand before and between the others, so an offset that is off by a
    // record shows in payload 1 or 3.
    const ResourceContainer container(std::vector<ContainerRecord>{{5, false, {}}, {6, false, {1, 2}}, {7, false, {}}, {8, false, {3}}});
    const ResourceContainer copy = container;
    for (const ResourceContainer* made : {&container, &copy}) {
        ASSERT_EQ(made->slotCount(), 4u);
        EXPECT_EQ(made->record(0).size, 0u);
        EXPECT_EQ(made->records()[1].payload, (Bytes{1, 2}));
        EXPECT_EQ(made->record(2).size, 0u);
        EXPECT_EQ(made->records()[3].payload, (Bytes{3}));
        EXPECT_FALSE(made->slots()[2].empty);
    }
    // Here there are no payload bytes at all, and the slot must still count as present, also after
    // a copy.
    const ResourceContainer none(std::vector<ContainerRecord>{{5, false, {}}});
    EXPECT_EQ(none.record(0).size, 0u);
    EXPECT_EQ(ResourceContainer(none).record(0).size, 0u);
}

TEST(ResourceContainer, OpensFilesAndReportsMissingOnes) {
    const testing::TempFolder folder;
    const std::filesystem::path path = folder / "container.bin";
    testing::writeFile(path, writeContainer(std::vector<Bytes>{{1}, {2, 3}}));
    EXPECT_EQ(openContainer(path).record(1).size, 2u);
    std::filesystem::remove(path);
    EXPECT_EQ(failureOf([&] { openContainer(path); }), "cannot open resource");
}

TEST(ResourceBytes, ReadersCheckEveryEnd) {
    // Numbers are read low byte first: 34 12 gives 0x1234. The string at offset 4 has a count
    // equal to its capacity of 3, which is still allowed.
    const Bytes payload = {0x34, 0x12, 0x78, 0x56, 3, 'a', 'b', 'c', 0};
    const ResourceBytes bytes{payload.data(), payload.size()};
    EXPECT_EQ(readU16(bytes, 0), 0x1234);
    EXPECT_EQ(readU32(bytes, 0), 0x56781234u);
    EXPECT_EQ(readU16(bytes, payload.size() - 2), 0x0063);
    EXPECT_EQ(readU32(bytes, payload.size() - 4), 0x00636261u);
    EXPECT_EQ(readPascalString(bytes, 4, 3), "abc");
    EXPECT_EQ(readPascalString(bytes, 8, 15), ""); // count 0 on the last byte

    // All sixteen characters are there, so only the capacity of 15 can refuse this string; in the
    // next array the count of 5 has two bytes behind it.
    const Bytes sixteen = {16, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l',
                           'm', 'n', 'o', 'p'};
    const Bytes cut = {5, 'a', 0};
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* message;
    };
    // SIZE_MAX - 1 plus the four bytes of a number wraps to 2, which would pass a check that
    // compares the sum with the size.
    const Case cases[] = {
        {"u16 one byte short", [&] { readU16(bytes, payload.size() - 1); }, "byte range outside resource"},
        {"u32 one byte short", [&] { readU32(bytes, payload.size() - 3); }, "byte range outside resource"},
        {"u32 at an offset that would wrap", [&] { readU32(bytes, SIZE_MAX - 1); }, "byte range outside resource"},
        {"string count byte past the end", [&] { readPascalString(bytes, 9, 15); }, "byte range outside resource"},
        {"count over capacity, checked first", [&] { readPascalString({sixteen.data(), sixteen.size()}, 0, 15); },
         "Pascal string exceeds field"},
        {"characters cut short", [&] { readPascalString({cut.data(), cut.size()}, 0, 15); }, "byte range outside resource"},
    };
    for (const Case& c : cases) EXPECT_EQ(failureOf(c.read), c.message) << c.name;
}

// A string field read into a string that already holds text replaces all of it, short or
// long, and a field that does not hold leaves it as it was.
TEST(ResourceBytes, AssignedStringsReplaceWhatWasThere) {
    // The fields start at offsets 0, 1, 5 and 26, in 27 bytes: an empty string, "abc", twenty
    // letters, and a lone count of 9.
    Bytes payload = {0, 3, 'a', 'b', 'c', 20};
    for (char c = 'A'; c < 'A' + 20; ++c) payload.push_back(static_cast<std::uint8_t>(c));
    payload.push_back(9); // a count with nothing after it
    const ResourceBytes bytes{payload.data(), payload.size()};
    struct Case {
        const char* name;
        std::size_t offset;
        std::size_t capacity;
        const char* message;
        std::string expected;
    };
    const Case cases[] = {
        {"empty field", 0, 15, "no error", ""},
        {"short field", 1, 15, "no error", "abc"},
        {"field too long for the string's own buffer", 5, 47, "no error", "ABCDEFGHIJKLMNOPQRST"},
        {"count over capacity", 5, 19, "Pascal string exceeds field", "before"},
        {"characters past the end", payload.size() - 1, 15, "byte range outside resource", "before"},
        {"count byte past the end", payload.size(), 15, "byte range outside resource", "before"},
    };
    // The second start value is longer than any field, so leftover characters would show after a
    // short read.
    for (const std::string& initial : {std::string("before"), std::string(40, 'x')}) {
        for (const Case& c : cases) {
            std::string target = initial;
            EXPECT_EQ(failureOf([&] { assignPascalString(target, bytes, c.offset, c.capacity); }), c.message) << c.name;
            // The word "before" in the table means unchanged, and so stands for the forty x's as
            // well in the second round.
            EXPECT_EQ(target, c.expected == "before" ? initial : c.expected) << c.name;
            if (std::string(c.message) == "no error") {
                EXPECT_EQ(readPascalString(bytes, c.offset, c.capacity), c.expected) << c.name;
            }
        }
    }
}

} // namespace
} // namespace vorn
