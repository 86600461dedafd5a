#include "game/host/figure_state.hpp"

#include <gtest/gtest.h>

namespace vorn::testing {

// Checkpoints store the owner as one text; whatever was read is written back unchanged,
// split at its first colon, and a text without one names no template.
TEST(FigureOwner, StoredTextSplitsAtTheFirstColonAndJoinsBackUnchanged) {
    const struct {
        const char* text;
        const char* entity;
        const char* templateName;
        bool hasTemplate;
    } cases[] = {
        {"crew:ann", "crew", "ann", true},
        {"crew:", "crew", "", true},
        {":ann", "", "ann", true},
        {"a:b:c", "a", "b:c", true},
        {"crew", "crew", "", false},
        {"", "", "", false},
    };
    for (const auto& test : cases) {
        const FigureOwner owner = FigureOwner::fromText(test.text);
        EXPECT_EQ(owner.entity, test.entity) << test.text;
        EXPECT_EQ(owner.templateName, test.templateName) << test.text;
        EXPECT_EQ(owner.hasTemplate, test.hasTemplate) << test.text;
        EXPECT_EQ(owner.text(), test.text);
    }
    EXPECT_NE(FigureOwner::fromText("crew"), FigureOwner::fromText("crew:"));
}

TEST(FigureOwner, AnOpenedFigureIsOwnedByItsEntityThroughItsOwnTemplate) {
    const FigureState state("crew", "ann");
    EXPECT_EQ(state.name, "ann");
    EXPECT_EQ(state.owner, (FigureOwner{"crew", "ann", true}));
    EXPECT_EQ(state.owner.text(), "crew:ann");
    // Everything else starts as in a record made empty.
    const FigureState blank;
    EXPECT_EQ(state.label, blank.label);
    EXPECT_EQ(state.setName, blank.setName);
    EXPECT_EQ(state.location, blank.location);
    EXPECT_EQ(state.scale, blank.scale);
    EXPECT_EQ(state.positioned, blank.positioned);
}

} // namespace vorn::testing
