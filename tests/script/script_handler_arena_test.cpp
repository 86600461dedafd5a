// A handler arena's first block lent from room its owner keeps: what goes there, what the
// arena hands back, and that the arena never frees the room. The rooms below live in plain
// buffers, so an arena that freed one, or kept reading it after letting go, would fail here
// (and under the sanitizers).

#include "game/script/script_syntax.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

// Room aligned as an arena needs, filled with a pattern to see what was written.
struct Room {
    explicit Room(std::size_t bytes) : words(bytes / 8, 0x5a5a5a5a5a5a5a5au) {}
    std::byte* data() { return reinterpret_cast<std::byte*>(words.data()); }
    std::size_t size() const { return words.size() * 8; }
    bool holds(const void* at, std::size_t bytes) const {
        const auto* begin = reinterpret_cast<const std::byte*>(words.data());
        const auto* p = static_cast<const std::byte*>(at);
        return p >= begin && p + bytes <= begin + words.size() * 8;
    }
    std::vector<std::uint64_t> words;
};

TEST(HandlerArenaTest, LentRoomTakesTheFirstAllocationsAndStaysWithItsLender) {
    Room room(1024);
    std::size_t kept = 0;
    {
        HandlerArena arena;
        arena.expectTokens(40);
        arena.lendFirstBlock(room.data(), room.size());
        std::vector<void*> inRoom;
        for (int i = 0; i < 10; ++i) {
            void* at = arena.allocate(40);
            ASSERT_TRUE(room.holds(at, 40)) << i;
            std::memset(at, i, 40);
            inRoom.push_back(at);
        }
        kept = arena.closeLentBlock();
        // The head and ten allocations of 40 bytes, in whole words.
        EXPECT_GE(kept, 400u);
        EXPECT_LT(kept, 512u);
        EXPECT_EQ(kept % HandlerArena::alignment, 0u);
        // Once closed, the room takes nothing more though it has space; the arena's later
        // allocations go to blocks of its own.
        for (const std::size_t bytes : {8u, 40u, 900u, 5000u}) {
            void* at = arena.allocate(bytes);
            EXPECT_FALSE(room.holds(at, 1)) << bytes;
            std::memset(at, 0xee, bytes);
        }
        for (int i = 0; i < 10; ++i) EXPECT_EQ(*static_cast<unsigned char*>(inRoom[i]), i);
    }
    // The arena is gone and the room is still the buffer's, untouched past what it kept.
    for (std::size_t at = (kept + 7) / 8; at < room.words.size(); ++at)
        ASSERT_EQ(room.words[at], 0x5a5a5a5a5a5a5a5au) << at;
}

TEST(HandlerArenaTest, RoomLeftEmptyIsLetGoWhole) {
    struct Case {
        const char* what;
        std::size_t roomBytes;
        std::size_t firstAllocation;
    };
    for (const Case& c : {Case{"nothing allocated", 512, 0}, Case{"first allocation larger than the room", 512, 2000},
                          Case{"room too small to lend", 48, 16}}) {
        Room room(c.roomBytes);
        HandlerArena arena;
        arena.expectTokens(10);
        arena.lendFirstBlock(room.data(), room.size());
        if (c.firstAllocation != 0) {
            void* at = arena.allocate(c.firstAllocation);
            EXPECT_FALSE(room.holds(at, 1)) << c.what;
            std::memset(at, 1, c.firstAllocation);
        }
        EXPECT_EQ(arena.closeLentBlock(), 0u) << c.what;
        // Another user may now write all over the room; the arena no longer looks at it,
        // neither to allocate nor when it is destroyed.
        std::memset(room.data(), 0xff, room.size());
        for (int i = 0; i < 20; ++i) EXPECT_FALSE(room.holds(arena.allocate(64), 64)) << c.what;
    }
}

TEST(HandlerArenaTest, MovedArenaKeepsItsLentRoom) {
    Room room(512);
    HandlerArena first;
    first.lendFirstBlock(room.data(), room.size());
    void* at = first.allocate(16);
    ASSERT_TRUE(room.holds(at, 16));
    HandlerArena moved(std::move(first));
    EXPECT_EQ(first.closeLentBlock(), 0u); // the moved-from arena holds nothing
    HandlerArena assigned;
    assigned.allocate(300); // a block of its own, freed once `moved` is destroyed
    assigned = std::move(moved);
    EXPECT_GT(assigned.closeLentBlock(), 16u);
    EXPECT_FALSE(room.holds(assigned.allocate(16), 16));
}

TEST(HandlerArenaTest, RoomForTokensHoldsTheFirstBlockOfSuchAHandler) {
    for (const std::size_t tokens : {0u, 3u, 12u, 25u, 100u}) {
        Room room(HandlerArena::roomForTokens(tokens));
        HandlerArena arena;
        arena.expectTokens(tokens);
        arena.lendFirstBlock(room.data(), room.size());
        // As much as a block of the expected size holds, in one piece, stays in the room.
        const std::size_t expected = room.size() - HandlerArena::roomForTokens(0) + 256;
        const std::size_t piece = expected / 4 / HandlerArena::alignment * HandlerArena::alignment;
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(room.holds(arena.allocate(piece), piece)) << tokens << " " << i;
        EXPECT_FALSE(room.holds(arena.allocate(piece + 8), piece + 8)) << tokens;
        EXPECT_EQ(arena.closeLentBlock(), room.size() - (expected - 4 * piece)) << tokens;
    }
}

} // namespace
} // namespace vorn
