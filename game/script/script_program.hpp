#pragma once
// A script record made ready to run: decoded, corrected, stripped of comments and
// ignored tokens, with its handlers indexed by folded name. Handlers are compiled on
// their first call; a handler that fails to compile fails again on every call.
//
// Copies share one program; the interpreter runs the shared one.

#include "game/formats/resource_bytes.hpp"
#include "game/script/program_room.hpp"
#include "game/script/script_names.hpp"
#include "game/script/script_syntax.hpp"
#include "game/script/script_token.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace vorn {

class ScriptTokenList;
struct ScriptTokenEntry;

struct HandlerRange {
    std::size_t begin = 0; // first token after the handler's name
    std::size_t end = 0;   // the closing token (outside the range) or the list's end
};

class ScriptProgram {
public:
    // Decodes, corrects and indexes the record; throws on any failure, making nothing.
    explicit ScriptProgram(ResourceBytes record);
    // The same, built in `room` beside the programs built there before.
    ScriptProgram(ResourceBytes record, ProgramRoom& room);

    // Builds from an already corrected token list (comments and ignored tokens still in).
    static ScriptProgram fromTokens(std::vector<ScriptToken> tokens);

    bool hasHandler(std::string_view foldedName) const;

    // The compiled handler, compiling it on first request; nullptr when the program has
    // no handler of that name. Compile errors come as "handler NAME: " + message with
    // the original code. The handler stays valid as long as the program.
    const CompiledHandler* compiledHandler(std::string_view foldedName) const;
    const CompiledHandler* compiledHandler(const FoldedName& foldedName) const;
    // The same for a name as written; `foldedName` is set to the handler's folded name,
    // which lives as long as the program.
    const CompiledHandler* compiledHandler(const UnfoldedName& name, std::string_view& foldedName) const;

    // The program's token list after filtering, as a list of tokens (made on first request,
    // for tools; the program itself runs from its compact list).
    const std::vector<ScriptToken>& tokens() const;

    struct Impl;

    ScriptProgram(const ScriptProgram& other);
    ScriptProgram(ScriptProgram&& other) noexcept;
    ScriptProgram& operator=(const ScriptProgram& other);
    ScriptProgram& operator=(ScriptProgram&& other) noexcept;
    ~ScriptProgram();

private:
    ScriptProgram() = default;
    // The builders hand back the made program's block, the one reference to it.
    // Each is built in `room`, or in a block of its own when it is nullptr.
    static Impl* buildFromRecord(ResourceBytes record, ProgramRoom* room);
    static Impl* buildFromTokenList(ScriptTokenList tokens, ProgramRoom* room);
    // From kept tokens whose texts lie in `texts`, with the positions of their handler and
    // closing keywords in order; everything is copied into the program.
    static Impl* buildFromKeptTokens(const ScriptTokenEntry* kept, std::size_t count, std::string_view texts,
                                     const std::size_t* marks, std::size_t markCount, ProgramRoom* room);
    // The program lives in one stretch of a block with its tokens, its handler index and the
    // room its handlers compile into; copies count their references in it.
    Impl* impl_ = nullptr;
};

// The filtering step of a program build: drops comments ("/" "/" up to the line break,
// which is kept, or to the end) and ignored tokens.
std::vector<ScriptToken> filterScriptTokens(std::vector<ScriptToken> tokens);

} // namespace vorn
