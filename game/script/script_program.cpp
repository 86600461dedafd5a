#include "game/script/script_program.hpp"

#include "game/formats/fnv1a.hpp"
#include "game/script/script_error.hpp"
#include "game/script/script_fixups.hpp"
#include "game/script/script_handler_compiler.hpp"
#include "game/script/script_token_list.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace vorn {

namespace {

// A handler's entry in the index: what a look-up reads, in 32 bytes so that the search by
// halves steps by a power of two. The entries, the folded names they point at, the handlers'
// token ranges (apart, as only compiling reads them) and the room each handler compiles into
// all lie in the program's block; an entry's range and room are at its own position among
// them.
struct IndexedHandler {
    std::size_t hash; // hashName of the folded name
    const char* name; // folded
    // Made on first use in the handler's room; stays put once made, as the index is not
    // changed after it is built.
    mutable CompiledHandler* compiled;
    std::uint8_t nameSize; // a name is a text, of at most 255 bytes

    std::string_view folded() const { return {name, nameSize}; }
};

static_assert(sizeof(IndexedHandler) == 32 || sizeof(void*) != 8);
static_assert(std::is_trivially_destructible_v<IndexedHandler>);

// A handler as the walk over the tokens finds it, before its entry is made: small enough to
// sort and thin out without moving whole entries.
struct FoundHandler {
    std::size_t hash;       // set once the name is folded
    const char* name;       // folded, in the program's block; before that, as written
    std::uint8_t nameSize;  // a name is a text, of at most 255 bytes
    HandlerRange range;

    std::string_view folded() const { return {name, nameSize}; }
};

// Most programs have a few handlers: their walk keeps what it finds on the stack, and orders
// it by insertion in place, without the set-up of a general sort.
constexpr std::size_t fewHandlers = 16;

// The walks of one thread over programs with more handlers share this room; a program is
// indexed at a time per thread.
FoundHandler* threadFoundHandlers(std::size_t room) {
    thread_local std::vector<FoundHandler> found;
    if (found.size() < room) found.resize(room);
    return found.data();
}

// The kept tokens of the record being built, and the positions of their handler and closing
// keywords, wait here until the program's block is made at its final size; each thread
// builds one program at a time.
struct KeptScratch {
    std::unique_ptr<ScriptTokenEntry[]> entries;
    std::unique_ptr<std::size_t[]> marks;
    std::size_t room = 0;
};
KeptScratch& threadKeptScratch(std::size_t room) {
    thread_local KeptScratch scratch;
    if (room > scratch.room) {
        scratch.room = std::max(room, 2 * scratch.room);
        scratch.entries = std::make_unique_for_overwrite<ScriptTokenEntry[]>(scratch.room);
        scratch.marks = std::make_unique_for_overwrite<std::size_t[]>(scratch.room);
    }
    return scratch;
}

bool sameName(const IndexedHandler& entry, std::string_view folded) { return vorn::sameName(entry.folded(), folded); }
bool sameName(const IndexedHandler& entry, const FoldedName& folded) { return vorn::sameName(entry.folded(), folded.text); }
bool sameName(const IndexedHandler& entry, const UnfoldedName& name) { return sameFoldedName(name.written, entry.folded()); }

std::size_t hashOf(std::string_view folded) { return hashName(folded); }
std::size_t hashOf(const FoldedName& folded) { return folded.hash; }
std::size_t hashOf(const UnfoldedName& name) { return name.hash; }

constexpr std::size_t roundUp(std::size_t offset, std::size_t alignment) {
    return (offset + alignment - 1) / alignment * alignment;
}

// A program keeps spare room, lent to its handlers' arenas in turn as they compile, sized
// for the largest of its handlers that are small enough: then compiling a small handler
// allocates nothing. Larger handlers would gain little, as they need a block of their own
// anyway, and a program whose handlers never compile should not hold much room for them.
constexpr std::size_t largestSpareRoom = 2048;

} // namespace

// The head of a program's block; after it come the rooms handlers compile into, the handler
// index, the kept token entries, their texts, the folded handler names and the spare room
// lent to the handlers' arenas.
struct ScriptProgram::Impl {
    Impl() {} // filled by the builder; nothing to clear first
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        for (const IndexedHandler* entry = handlers; entry != handlersEnd; ++entry)
            if (entry->compiled != nullptr) entry->compiled->~CompiledHandler();
    }

    std::atomic<std::size_t> references{1};
    ProgramRoom::Block* block = nullptr; // the block the program lies in
    ScriptTokenList tokens; // views the entries and texts in the block
    // Sorted by hash, one entry per name: a program has a handful of handlers to dozens,
    // for which a sorted run searched by halves beats a hash table on building and on
    // finding alike.
    const IndexedHandler* handlers = nullptr;
    const IndexedHandler* handlersEnd = nullptr;
    std::byte* compiledRooms = nullptr; // one CompiledHandler's room per entry, in order
    // Kept once made, so the reference handed out by tokens() stays valid as long as the Impl
    // does.
    mutable std::optional<std::vector<ScriptToken>> tokenCopy; // made for tokens() only

    const HandlerRange* ranges = nullptr; // one per entry, in order
    // The part of the spare room not lent for good yet. A compile takes all of it and gives
    // back what its handler does not keep; meanwhile it is nullptr, and a compile on another
    // thread lends its arena nothing.
    mutable std::atomic<std::byte*> spare{nullptr};
    std::byte* spareEnd = nullptr; // nullptr when the program has no spare room
    template <typename Name> const IndexedHandler* find(const Name& name) const {
        const std::size_t hash = hashOf(name);
        const IndexedHandler* const end = handlersEnd;
        const IndexedHandler* at = std::lower_bound(handlers, end, hash, [](const IndexedHandler& entry, std::size_t wanted) {
            return entry.hash < wanted;
        });
        for (; at != end && at->hash == hash; ++at)
            if (sameName(*at, name)) return at;
        return nullptr;
    }

    // The handler's entry with its compiled form, or nullptr when there is no such handler.
    template <typename Name> const IndexedHandler* compiledEntry(const Name& name) const {
        const IndexedHandler* entry = find(name);
        if (entry == nullptr) return nullptr;
        if (entry->compiled == nullptr) compile(*entry);
        return entry;
    }

    // Kept out of the look-ups, which find a compiled handler on every call but the first.
    void compile(const IndexedHandler& entry) const;

    template <typename Name> const CompiledHandler* compiledHandler(const Name& name) const {
        const IndexedHandler* entry = compiledEntry(name);
        return entry != nullptr ? entry->compiled : nullptr;
    }
};

void ScriptProgram::Impl::compile(const IndexedHandler& entry) const {
    // A handler that fails to compile is not kept, and fails again when next asked for.
    const std::size_t at = static_cast<std::size_t>(&entry - handlers);
    CompiledHandler* made = new (compiledRooms + at * sizeof(CompiledHandler)) CompiledHandler();
    std::byte* const room = spareEnd != nullptr ? spare.exchange(nullptr, std::memory_order_acquire) : nullptr;
    if (room != nullptr) made->arena.lendFirstBlock(room, static_cast<std::size_t>(spareEnd - room));
    try {
        compileScriptHandlerInto(tokens, ranges[at].begin, ranges[at].end, *made);
    } catch (const ScriptError& error) {
        made->~CompiledHandler();
        if (room != nullptr) spare.store(room, std::memory_order_release);
        rethrowWithPrefix(error, "handler " + std::string(entry.folded()) + ": ");
    } catch (...) {
        made->~CompiledHandler();
        if (room != nullptr) spare.store(room, std::memory_order_release);
        throw;
    }
    if (room != nullptr) spare.store(room + made->arena.closeLentBlock(), std::memory_order_release);
    entry.compiled = made;
}

static_assert(alignof(ScriptProgram::Impl) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
static_assert(alignof(CompiledHandler) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

std::vector<ScriptToken> filterScriptTokens(std::vector<ScriptToken> tokens) {
    // Compacted in place: the kept tokens move down, no text is copied.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // A single divide token is kept; only two in a row open a comment. The skip stops on the
        // line break, which then passes through the code below and is kept.
        if (tokens[i].kind == token::Divide && i + 1 < tokens.size() && tokens[i + 1].kind == token::Divide) {
            while (i < tokens.size() && tokens[i].kind != token::LineBreak) ++i;
            // The comment ran to the end of the list, so there is no token left at i to look at.
            if (i == tokens.size()) break;
        }
        if (tokens[i].kind == token::Ignored) continue;
        if (kept != i) tokens[kept] = std::move(tokens[i]);
        ++kept;
    }
    tokens.resize(kept);
    return tokens;
}

ScriptProgram::Impl* ScriptProgram::buildFromTokenList(ScriptTokenList tokens, ProgramRoom* room) {
    filterScriptTokenList(tokens);
    const ScriptTokenEntry* kept = tokens.entries();
    std::size_t* const marks = threadKeptScratch(tokens.size()).marks.get();
    std::size_t markCount = 0;
    for (std::size_t j = 0; j < tokens.size(); ++j)
        if (kept[j].kind == token::Handler || kept[j].kind == token::EndHandler) marks[markCount++] = j;
    return buildFromKeptTokens(kept, tokens.size(), tokens.textBytes(), marks, markCount, room);
}

// One walk over the handler and closing keywords of the kept tokens: a handler keyword
// followed by its name opens a handler, which the next handler or closing keyword after the
// name ends (or the list's end). All is found before the block is made, at its final size;
// the names are then folded and hashed in one pass straight into the block, and entries
// sorted by hash. Of handlers with the same name, the later one is kept; the index and the
// names have room for every handler found, as one replaced by a later one is rare.
ScriptProgram::Impl* ScriptProgram::buildFromKeptTokens(const ScriptTokenEntry* kept, std::size_t count,
                                                        std::string_view texts, const std::size_t* marks,
                                                        std::size_t markCount, ProgramRoom* room) {
    // Every handler found has a handler keyword among the marks.
    FoundHandler few[fewHandlers];
    FoundHandler* const found = markCount <= fewHandlers ? few : threadFoundHandlers(markCount);
    std::size_t foundCount = 0;
    std::size_t nameBytes = 0;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t open = none; // the handler whose end is not found yet
    for (std::size_t mark = 0; mark < markCount; ++mark) {
        const std::size_t j = marks[mark];
        const std::uint16_t kind = kept[j].kind;
        if (open != none && j >= found[open].range.begin) {
            found[open].range.end = j;
            open = none;
        }
        if (kind != token::Handler || j + 1 == count) continue;
        const ScriptTokenEntry& name = kept[j + 1];
        if (name.kind != token::Identifier) throw ScriptError(14, "code name expected");
        found[foundCount] = {0, texts.data() + name.textBegin, name.textSize, HandlerRange{j + 2, count}};
        nameBytes += name.textSize;
        open = foundCount++;
    }
    // The room grows with the handler's tokens: only a handler longer than the longest small
    // one so far can need more.
    std::size_t spareBytes = 0;
    std::size_t longestSmall = 0;
    for (std::size_t i = 0; i < foundCount; ++i) {
        const std::size_t tokens = found[i].range.end - found[i].range.begin;
        if (tokens <= longestSmall) continue;
        const std::size_t handlerRoom = HandlerArena::roomForTokens(tokens);
        if (handlerRoom > largestSpareRoom) continue;
        longestSmall = tokens;
        spareBytes = handlerRoom;
    }

    const std::size_t roomsAt = roundUp(sizeof(Impl), alignof(CompiledHandler));
    const std::size_t handlersAt = roundUp(roomsAt + foundCount * sizeof(CompiledHandler), alignof(IndexedHandler));
    const std::size_t rangesAt = roundUp(handlersAt + foundCount * sizeof(IndexedHandler), alignof(HandlerRange));
    const std::size_t entriesAt = roundUp(rangesAt + foundCount * sizeof(HandlerRange), alignof(ScriptTokenEntry));
    const std::size_t textsAt = entriesAt + count * sizeof(ScriptTokenEntry);
    const std::size_t namesAt = textsAt + texts.size();
    // Names are folded a word at a time, and the last word is stored whole.
    const std::size_t spareAt = roundUp(namesAt + nameBytes + (foundCount != 0 ? 8 : 0), HandlerArena::alignment);
    ProgramRoom::Block* home = nullptr;
    std::byte* const block = room != nullptr ? room->take(spareAt + spareBytes, home)
                                             : ProgramRoom::takeAlone(spareAt + spareBytes, home);
    // Nothing below throws: the stretch is the program's from here on.
    Impl* const impl = new (block) Impl();
    impl->block = home;
    ScriptTokenEntry* const entries = reinterpret_cast<ScriptTokenEntry*>(block + entriesAt);
    char* const textCopy = reinterpret_cast<char*>(block + textsAt);
    if (count != 0) std::memcpy(entries, kept, count * sizeof(ScriptTokenEntry));
    if (!texts.empty()) std::memcpy(textCopy, texts.data(), texts.size());
    impl->tokens = ScriptTokenList::viewing(entries, count, {textCopy, texts.size()});

    char* names = reinterpret_cast<char*>(block + namesAt);
    for (std::size_t i = 0; i < foundCount; ++i) {
        FoundHandler& handler = found[i];
        handler.hash = writeFoldedNameHashing(handler.folded(), names);
        handler.name = names;
        names += handler.nameSize;
    }
    const auto before = [](const FoundHandler& a, const FoundHandler& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.range.begin < b.range.begin;
    };
    if (foundCount > fewHandlers) {
        std::sort(found, found + foundCount, before);
    } else {
        for (std::size_t i = 1; i < foundCount; ++i) {
            const FoundHandler moving = found[i];
            std::size_t at = i;
            for (; at > 0 && before(moving, found[at - 1]); --at) found[at] = found[at - 1];
            found[at] = moving;
        }
    }

    IndexedHandler* const handlers = reinterpret_cast<IndexedHandler*>(block + handlersAt);
    HandlerRange* const ranges = reinterpret_cast<HandlerRange*>(block + rangesAt);
    std::size_t made = 0;
    for (std::size_t i = 0; i < foundCount; ++i) {
        const FoundHandler& handler = found[i];
        // A later handler of the same name, which sorts after it among those of its hash,
        // replaces it.
        bool replaced = false;
        for (std::size_t later = i + 1; !replaced && later < foundCount && found[later].hash == handler.hash; ++later)
            replaced = found[later].folded() == handler.folded();
        if (replaced) continue;
        new (&ranges[made]) HandlerRange(handler.range);
        new (&handlers[made++]) IndexedHandler{handler.hash, handler.name, nullptr, handler.nameSize};
    }
    impl->handlers = handlers;
    impl->handlersEnd = handlers + made;
    impl->ranges = ranges;
    impl->compiledRooms = block + roomsAt;
    if (spareBytes != 0) {
        impl->spare.store(block + spareAt, std::memory_order_relaxed);
        impl->spareEnd = block + spareAt + spareBytes;
    }
    return impl;
}

ScriptProgram ScriptProgram::fromTokens(std::vector<ScriptToken> tokens) {
    ScriptProgram program;
    program.impl_ = buildFromTokenList(ScriptTokenList::fromTokens(tokens), nullptr);
    return program;
}

ScriptProgram::Impl* ScriptProgram::buildFromRecord(ResourceBytes record, ProgramRoom* room) {
    KeptScratch& scratch = threadKeptScratch(keptTokenRoom(record));
    const KeptScriptTokens kept =
        decodeKeptScriptTokensInto(record, scratch.entries.get(), scratch.marks.get());
    if (!kept.mayNeedFixups)
        return buildFromKeptTokens(scratch.entries.get(), kept.count, kept.texts, scratch.marks.get(), kept.markCount,
                                   room);
    // The corrections of faulty original scripts match the list as stored.
    DecodedScriptTokens stored = decodeScriptTokenList(record);
    const std::vector<ScriptFixupRule> rules = scriptFixupRulesFor(fnv1a64(record.data, record.size));
    if (rules.empty()) return buildFromTokenList(std::move(stored.tokens), room);
    return buildFromTokenList(ScriptTokenList::fromTokens(applyScriptFixupRules(stored.tokens.toTokens(), rules)),
                              room);
}

ScriptProgram::ScriptProgram(ResourceBytes record) : impl_(buildFromRecord(record, nullptr)) {}

ScriptProgram::ScriptProgram(ResourceBytes record, ProgramRoom& room) : impl_(buildFromRecord(record, &room)) {}

namespace {
void release(ScriptProgram::Impl* impl) {
    if (impl == nullptr || impl->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    ProgramRoom::Block* const block = impl->block;
    impl->~Impl();
    ProgramRoom::release(block);
}
} // namespace

ScriptProgram::ScriptProgram(const ScriptProgram& other) : impl_(other.impl_) {
    if (impl_ != nullptr) impl_->references.fetch_add(1, std::memory_order_relaxed);
}

ScriptProgram::ScriptProgram(ScriptProgram&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {}

ScriptProgram& ScriptProgram::operator=(const ScriptProgram& other) {
    if (other.impl_ != nullptr) other.impl_->references.fetch_add(1, std::memory_order_relaxed);
    release(impl_);
    impl_ = other.impl_;
    return *this;
}

ScriptProgram& ScriptProgram::operator=(ScriptProgram&& other) noexcept {
    if (this != &other) {
        release(impl_);
        impl_ = std::exchange(other.impl_, nullptr);
    }
    return *this;
}

ScriptProgram::~ScriptProgram() { release(impl_); }

bool ScriptProgram::hasHandler(std::string_view foldedName) const { return impl_->find(foldedName) != nullptr; }

const CompiledHandler* ScriptProgram::compiledHandler(std::string_view foldedName) const {
    return impl_->compiledHandler(foldedName);
}

const CompiledHandler* ScriptProgram::compiledHandler(const FoldedName& foldedName) const {
    return impl_->compiledHandler(foldedName);
}

const CompiledHandler* ScriptProgram::compiledHandler(const UnfoldedName& name, std::string_view& foldedName) const {
    const IndexedHandler* entry = impl_->compiledEntry(name);
    if (entry == nullptr) return nullptr;
    foldedName = entry->folded();
    return entry->compiled;
}

const std::vector<ScriptToken>& ScriptProgram::tokens() const {
    if (!impl_->tokenCopy) impl_->tokenCopy = impl_->tokens.toTokens();
    return *impl_->tokenCopy;
}

} // namespace vorn
