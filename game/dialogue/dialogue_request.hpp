#pragma once
// What a script asks of the player during a conversation, as the main thread sees it: a
// copy of the session's open request, painted and answered by its id.

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

struct DialogueChoice {
    std::string text;
    std::int32_t value = 0;
};

struct DialogueRequest {
    enum Kind : std::int32_t { Line = 0, Choice = 1, Caption = 2 };
    // Why a Line plays.
    enum Purpose : std::int32_t { Said = 0, Idle = 1, Replayed = 2, ReplyVoiced = 3, ReplyReplayed = 4 };

    std::int32_t kind = Line;
    std::uint64_t id = 0;   // unique within the session; every answer names it
    std::string text;       // the line's name, the caption's text; empty for a Choice
    std::vector<DialogueChoice> choices; // offered, or kept visible while a Line plays
    std::int32_t timeout = -1;  // Choice: ticks until it times out; negative for never
    std::int32_t duration = 0;  // Caption: milliseconds it stays
    std::int32_t purpose = Said; // Line only
    std::int32_t highlight = -1; // reply highlighted while a Line plays
    bool present = false;
};

// Counted for the verification modes.
struct DialogueStatistics {
    std::uint32_t idlesPlayed = 0;
    std::uint32_t repeats = 0;
    std::uint32_t replayedLines = 0;
    std::uint32_t voicedReplies = 0;
    std::uint32_t saysSkipped = 0;
};

} // namespace vorn
