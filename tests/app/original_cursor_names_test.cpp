// Script cursor names to the resource names of the cursor executable, and the game's cursors
// as the sample game's executable provides them.

#include "game/app/original_cursor_names.hpp"
#include "tools/sample_game/sample_cursors.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace vorn {
namespace {

TEST(OriginalCursorNames, UpperCasesOnlyTheLettersAToZ) {
    struct Case {
        std::string name;
        std::u16string resource;
    };
    const Case cases[] = {
        {"arrow", u"CURS.ARROW"},
        {"Arrow", u"CURS.ARROW"},
        {"GOSTRAIT", u"CURS.GOSTRAIT"},
        {"", u"CURS."},
        // The neighbours of the letter ranges stay as they are.
        {"`az{", u"CURS.`AZ{"},
        {"@AZ[", u"CURS.@AZ["},
        {"go left_2.", u"CURS.GO LEFT_2."},
        {std::string("a\0b", 3), std::u16string(u"CURS.A\0B", 8)},
        {"\x7f", u"CURS.\x7f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(originalCursorResourceName(c.name), c.resource) << "name \"" << c.name << '"';
    }
}

TEST(OriginalCursorNames, RefusesBytesFromTheUpperHalf) {
    for (const std::string name : {"\x80", "arro\xff", "\xe9toile", "hand\x80x"}) {
        try {
            originalCursorResourceName(name);
            ADD_FAILURE() << "accepted \"" << name << '"';
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "non-ASCII cursor resource name");
        }
    }
}

// The sample game's cursor executable must hold every cursor the game selects, under the
// resource name the game asks for.
TEST(OriginalCursorNames, SampleGameProvidesEveryGameCursor) {
    EXPECT_EQ(originalCursorNames.front(), "arrow");
    std::set<std::string_view> provided;
    for (const sample::SampleCursorEntry& entry : sample::sampleCursorEntries) {
        provided.insert(entry.name);
        const std::u16string resource = originalCursorResourceName(entry.name);
        EXPECT_EQ(std::string(resource.begin(), resource.end()), entry.resource) << entry.name;
        EXPECT_TRUE(entry.hotspotX >= 0 && entry.hotspotX < 32 && entry.hotspotY >= 0 && entry.hotspotY < 32)
            << entry.name;
    }
    EXPECT_EQ(provided, std::set<std::string_view>(originalCursorNames.begin(), originalCursorNames.end()));
}

} // namespace
} // namespace vorn
