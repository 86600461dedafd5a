#include "game/script/script_handler_compiler.hpp"

#include "game/script/script_error.hpp"
#include "game/script/script_local_slots.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace vorn {

namespace {

// Binding strength of a binary operator token; 0 for every other token.
int binaryLevel(std::uint16_t kind) {
    // A higher level binds tighter: in `a + b * c` Times (7) beats Plus (6), so the product
    // becomes the second operand of the sum. Level 0 is what makes expression() stop, for instance
    // at a comma, a `to` or a line break.
    switch (kind) {
    case token::Or: return 1;
    case token::And: return 2;
    case token::Equal:
    case token::NotEqual: return 3;
    case token::Greater:
    case token::Less:
    case token::GreaterEqual:
    case token::LessEqual: return 4;
    case token::Concat: return 5;
    case token::Plus:
    case token::Minus: return 6;
    case token::Times:
    case token::Divide: return 7;
    default: return 0;
    }
}

constexpr const char* unexpectedToken = "unexpected script token";

// Hostile token lists could nest blocks and expressions deep enough to exhaust the
// machine stack in the compiler or the interpreter. No hand-written script comes near
// these bounds; together with the call depth of 64 they fix the deepest script the
// interpreter runs, for which the script thread's stack is sized (script_thread.hpp).
// Left chains of operators (`a & b & c ...`) are parsed and evaluated in loops and have
// no bound of their own.
constexpr int maxBlockNesting = 64;
// Counts the operand() calls open at once, so parentheses, unary operators and call arguments add
// up together. A value inside 127 parentheses is the 128th operand and passes; one more pair is
// rejected.
constexpr int maxOperandNesting = 128;
// Needed beside the operand bound because binary operators add levels of their own: one pair of
// parentheses can hold several operators of rising strength, each a level higher in the tree.
constexpr std::uint32_t maxExpressionHeight = 128;

[[noreturn]] void throwTooDeep() { throw ScriptError(1, "script nesting too deep"); }

class NestingGuard {
public:
    NestingGuard(int& depth, int limit) : depth_(depth) {
        if (++depth_ > limit) {
            // The destructor does not run for an object whose constructor throws, so the count is
            // taken back here by hand.
            --depth_;
            throwTooDeep();
        }
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& depth_;
};

// The keywords a block can end at lie in one short run of token kinds, so the set that
// ends a block is a mask over that run: one test per statement, whatever the set. (A kind
// outside the run makes `endsAt` fail to compile.)
constexpr std::uint16_t firstKeyword = token::Handler;
using BlockEnds = std::uint32_t;
constexpr BlockEnds endsAt(std::uint16_t kind) { return BlockEnds{1} << (kind - firstKeyword); }
constexpr BlockEnds handlerEnds = endsAt(token::EndHandler);
constexpr BlockEnds thenEnds = endsAt(token::Else) | endsAt(token::EndIf);
constexpr BlockEnds elseEnds = endsAt(token::EndIf);
constexpr BlockEnds loopEnds = endsAt(token::EndFor);
constexpr BlockEnds whileEnds = endsAt(token::EndWhile);
constexpr BlockEnds caseEnds = endsAt(token::Case) | endsAt(token::EndSwitch) | endsAt(token::EndIf);

bool endsBlock(std::uint16_t kind, BlockEnds ends) {
    const unsigned offset = static_cast<unsigned>(kind) - firstKeyword;
    return offset < 32 && ((ends >> offset) & 1u) != 0;
}

// Room for a name's folded bytes: the arena's whole words, as the last word is stored whole.
constexpr std::size_t nameRoom(std::size_t bytes) {
    return (bytes + HandlerArena::alignment - 1) & ~(HandlerArena::alignment - 1);
}
static_assert(sizeof(Expr) % HandlerArena::alignment == 0 && sizeof(DeclaredName) % HandlerArena::alignment == 0);

// Statements wait here until their block closes, on a stack shared with the blocks nested
// in them. A statement is made with its initial values, without the clearing of the whole
// record that value-initialising does first; statements are trivially destructible, so
// their room is reused as it is.
class StatementStack {
public:
    std::size_t size() const { return size_; }
    Statement* at(std::size_t index) { return room_.data() + index; }
    Statement* push() {
        if (size_ == capacity_) grow();
        return ::new (room_.data() + size_++) Statement;
    }
    void popTo(std::size_t size) { size_ = size; }

private:
    void grow() {
        room_.resize(std::max<std::size_t>(32, room_.size() * 2));
        capacity_ = room_.size();
    }
    std::vector<Statement> room_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The stacks a parse keeps what it is building on, and the lists it settles once the
// handler is parsed. A thread compiles one handler at a time, so each thread keeps one set
// and every handler it compiles reuses their room instead of growing stacks of its own.
struct ParseStacks {
    std::vector<Expr*> arguments;
    StatementStack statements;
    std::vector<DeclaredName> names;
    std::vector<SwitchCase> cases;
    std::vector<CompiledName> parameters;
    // Binary nodes whose first operand is binary: links of chains, whose tops get their
    // chain once the handler is parsed.
    std::vector<Expr*> chainLinks;
    std::vector<const Expr*> spine;
    // What names a slot: variable reads, and the blocks whose statements do.
    std::vector<Expr*> variables;
    std::vector<StatementBlock> blocks;
    LocalSlotTable slots;
};

ParseStacks& threadParseStacks() {
    thread_local ParseStacks stacks;
    // A parse that failed leaves what it was building behind.
    stacks.arguments.clear();
    stacks.statements.popTo(0);
    stacks.names.clear();
    stacks.cases.clear();
    stacks.parameters.clear();
    stacks.chainLinks.clear();
    stacks.variables.clear();
    stacks.blocks.clear();
    stacks.slots.clear();
    return stacks;
}

// Parses a handler into its arena. What can only be settled once the whole handler is known
// (the slots of the names it uses, the links of its chains) is settled from flat lists at
// the end, without walking the tree.
//
// Each node and statement is made once its parts are parsed, in one pass with its final
// values, and a node takes the room of its children and of its name in the same allocation.
class HandlerParser {
public:
    HandlerParser(const ScriptTokenList& tokens, std::size_t begin, std::size_t end, HandlerArena& arena)
        : entries_(tokens.entries()), at_(entries_ + begin), end_(entries_ + end), texts_(tokens.textBytes().data()),
          textsSize_(tokens.textBytes().size()), arena_(arena), stacks_(threadParseStacks()) {}

    void parseHandler(CompiledHandler& handler) {
        expect(token::OpenParen, 2);
        if (!accept(token::CloseParen)) {
            for (;;) {
                const CompiledName parameter = variableName();
                stacks_.parameters.push_back(parameter);
                stacks_.slots.add(parameter.text);
                if (accept(token::Comma)) continue;
                expect(token::CloseParen, 2);
                break;
            }
        }
        handler.parameters = arena_.copy(stacks_.parameters.data(), stacks_.parameters.size());
        endOfLine();
        handler.body = statementsUntil(handlerEnds);
        if (!stacks_.chainLinks.empty()) linkChains();
        // A handler without locals keeps every slot as the compiler made it: none.
        if (stacks_.slots.size() != 0) settleLocalSlots(handler, stacks_.slots, stacks_.variables, stacks_.blocks);
    }

private:
    bool atLimit() const { return at_ >= end_; }
    std::uint16_t peek() const { return at_ < end_ ? at_->kind : token::End; }
    std::size_t indexOf(const ScriptTokenEntry* entry) const { return static_cast<std::size_t>(entry - entries_); }
    std::string_view textOf(const ScriptTokenEntry& entry) const { return {texts_ + entry.textBegin, entry.textSize}; }

    void expect(std::uint16_t kind, std::uint16_t code) {
        if (peek() != kind) throw ScriptError(code, unexpectedToken);
        ++at_;
    }

    bool accept(std::uint16_t kind) {
        if (peek() != kind) return false;
        ++at_;
        return true;
    }

    void skipLineBreaks() {
        while (peek() == token::LineBreak) ++at_;
    }

    // Every statement ends here, and with it the line breaks after it.
    void endOfLine() {
        if (atLimit()) return;
        const std::uint16_t kind = at_->kind;
        if (kind != token::LineBreak && kind != token::EndHandler) throw ScriptError(27, "expected line break");
        skipLineBreaks();
    }

    // The folded bytes go to the arena.
    std::string_view folded(std::string_view written) {
        char* bytes = static_cast<char*>(arena_.allocate(written.size()));
        writeFoldedName(written, bytes);
        return {bytes, written.size()};
    }

    // Writes the name of a token folded to `to` (room for nameRoom(size) bytes) and gives it
    // with the hash the name tables give it. A name of one word (most are) is read with one
    // load where the token texts have the bytes around it, instead of byte by byte.
    CompiledName foldName(std::string_view written, char* to) const {
        const std::size_t size = written.size();
        if (size - 1 < 8) {
            const std::size_t offset = static_cast<std::size_t>(written.data() - texts_);
            std::uint64_t word;
            if (textsSize_ - offset >= 8) {
                word = detail::loadEightBytes(written.data()) & (~std::uint64_t{0} >> (64 - 8 * size));
            } else if (offset + size >= 8) {
                word = detail::loadEightBytes(written.data() + size - 8) >> (64 - 8 * size);
            } else {
                return {{to, size}, writeFoldedNameHashing(written, to)};
            }
            word = detail::foldEightBytes(word);
            std::memcpy(to, &word, 8);
            return {{to, size}, detail::finishNameHash(detail::mixNameWord(detail::nameHashSeed(size), word))};
        }
        return {{to, size}, writeFoldedNameHashing(written, to)};
    }

    CompiledName compiledName(std::string_view written) {
        return foldName(written, static_cast<char*>(arena_.allocate(written.size())));
    }

    CompiledName variableName() {
        if (peek() != token::Identifier) throw ScriptError(14, "variable name expected");
        return compiledName(textOf(*at_++));
    }

    // Names a slot unless the statement is one that can never run.
    void addSlot(std::string_view name) {
        if (unreachable_ == 0) stacks_.slots.add(name);
    }

    StatementBlock statementsUntil(BlockEnds ends) {
        const NestingGuard guard(blockNesting_, maxBlockNesting);
        // The block is copied to the arena once, at its final size.
        const std::size_t base = stacks_.statements.size();
        skipLineBreaks();
        // Each statement ends with the line breaks after it.
        while (!atLimit()) {
            const std::uint16_t first = at_->kind;
            if (first == token::Identifier) {
                assignmentOrCall();
            } else if (endsBlock(first, ends)) {
                break;
            } else {
                keywordStatement(first);
            }
        }
        const std::size_t count = stacks_.statements.size() - base;
        const StatementBlock block = arena_.copy(stacks_.statements.at(base), count);
        stacks_.statements.popTo(base);
        if (count != 0) stacks_.blocks.push_back(block);
        return block;
    }

    // A statement that starts with a name: an assignment when `=` follows, else a call.
    void assignmentOrCall() {
        if (at_ + 1 < end_ && at_[1].kind == token::Equal) {
            const CompiledName name = compiledName(textOf(*at_));
            at_ += 2;
            Expr* const value = lineExpression();
            endOfLine();
            Statement* made = stacks_.statements.push();
            made->kind = Statement::Assignment;
            made->name = name;
            made->expression = value;
            return;
        }
        callStatement();
    }

    void callStatement() {
        Expr* const call = operand();
        if (call->kind != Expr::Call) throw ScriptError(1, "statement must be assignment or call");
        endOfLine();
        Statement* made = stacks_.statements.push();
        made->kind = Statement::Call;
        made->expression = call;
    }

    void declaration(std::uint16_t keyword) {
        ++at_;
        ArenaSpan<DeclaredName> names;
        if (peek() == token::Identifier && (at_ + 1 >= end_ || at_[1].kind != token::Comma)) {
            // One name, the usual declaration: straight to the arena, with its bytes.
            const std::string_view written = textOf(*at_++);
            std::byte* const room = allocateRoom(sizeof(DeclaredName) + nameRoom(written.size()));
            auto* declared =
                ::new (room) DeclaredName{foldName(written, reinterpret_cast<char*>(room + sizeof(DeclaredName)))};
            if (keyword == token::Local) addSlot(declared->name.text);
            names = {declared, 1};
        } else {
            const std::size_t base = stacks_.names.size();
            do {
                const CompiledName name = variableName();
                stacks_.names.push_back({name});
                if (keyword == token::Local) addSlot(name.text);
            } while (accept(token::Comma));
            names = arena_.copy(stacks_.names.data() + base, stacks_.names.size() - base);
            stacks_.names.resize(base);
        }
        endOfLine();
        Statement* made = stacks_.statements.push();
        made->kind = Statement::Declaration;
        made->keyword = keyword;
        made->names = names;
    }

    // Every statement that starts with a keyword, or with a token that starts none (a call
    // is then tried, and fails as one).
    void keywordStatement(std::uint16_t first) {
        switch (first) {
        case token::Global:
        case token::Local:
        case token::DropLocal:
        case token::DropGlobal: declaration(first); return;
        case token::EndIf: {
            ++at_;
            endOfLine();
            Statement* made = stacks_.statements.push();
            made->kind = Statement::StrayClosing;
            made->keyword = token::EndIf;
            return;
        }
        case token::Exit:
        case token::Pass: {
            ++at_;
            if (accept(token::OpenParen)) expect(token::CloseParen, 2);
            endOfLine();
            stacks_.statements.push()->kind = first == token::Exit ? Statement::Exit : Statement::Pass;
            return;
        }
        case token::Return: {
            ++at_;
            Expr* const value = !atLimit() && at_->kind != token::LineBreak ? lineExpression() : nullptr;
            endOfLine();
            Statement* made = stacks_.statements.push();
            made->kind = Statement::Return;
            made->expression = value;
            return;
        }
        case token::If:
        case token::For:
        case token::While:
        case token::Switch: blockStatement(first); return;
        default: callStatement(); return;
        }
    }

    // A statement holding blocks. It takes its place on the stack before its blocks, whose
    // statements grow the stack and may move it, so it is found again after each block.
    void blockStatement(std::uint16_t first) {
        const std::size_t at = stacks_.statements.size();
        Statement* made = stacks_.statements.push();
        const auto refresh = [&] { made = stacks_.statements.at(at); };
        ++at_;
        switch (first) {
        case token::If:
            made->kind = Statement::If;
            made->expression = lineExpression();
            endOfLine();
            {
                const StatementBlock block = statementsUntil(thenEnds);
                refresh();
                made->block = block;
            }
            if (accept(token::Else)) {
                endOfLine();
                const StatementBlock elseBlock = statementsUntil(elseEnds);
                refresh();
                made->elseBlock = elseBlock;
            }
            expect(token::EndIf, 29);
            endOfLine();
            return;
        case token::For:
            made->kind = Statement::For;
            made->name = variableName();
            addSlot(made->name.text);
            expect(token::Equal, 2);
            made->expression = expression(1);
            expect(token::To, 2);
            made->endValue = expression(1);
            if (accept(token::Step)) made->stepValue = expression(1);
            endOfLine();
            {
                const StatementBlock block = statementsUntil(loopEnds);
                refresh();
                made->block = block;
            }
            expect(token::EndFor, 30);
            endOfLine();
            return;
        case token::While:
            made->kind = Statement::While;
            made->expression = lineExpression();
            endOfLine();
            {
                const StatementBlock block = statementsUntil(whileEnds);
                refresh();
                made->block = block;
            }
            expect(token::EndWhile, 37);
            endOfLine();
            return;
        default: {
            made->kind = Statement::Switch;
            made->expression = lineExpression();
            endOfLine();
            // Statements before the first case can never run; they are only checked, and
            // the locals they declare name no slot.
            ++unreachable_;
            statementsUntil(caseEnds);
            --unreachable_;
            // Cases wait on a stack shared with the switches nested in them.
            const std::size_t base = stacks_.cases.size();
            while (accept(token::Case)) {
                SwitchCase branch;
                branch.value = expression(1);
                branch.literalText = branch.value->kind == Expr::Literal && branch.value->literal.isString();
                if (branch.literalText) branch.foldedLabel = folded(branch.value->literal.text);
                endOfLine();
                branch.body = statementsUntil(caseEnds);
                stacks_.cases.push_back(branch);
            }
            refresh();
            made->cases = arena_.copy(stacks_.cases.data() + base, stacks_.cases.size() - base);
            stacks_.cases.resize(base);
            if (!accept(token::EndIf)) expect(token::EndSwitch, 31);
            endOfLine();
            return;
        }
        }
    }

    // Gives the top of every left chain of two or more operators its links, innermost first
    // (see Expr::chain). Each chain is walked once, down its first operands.
    void linkChains() {
        for (Expr* top : stacks_.chainLinks) {
            if (top->innerLink) continue;
            std::vector<const Expr*>& spine = stacks_.spine;
            spine.clear();
            for (const Expr* link = top; link->kind == Expr::Binary; link = link->firstChild) spine.push_back(link);
            auto* links = static_cast<const Expr**>(arena_.allocate(spine.size() * sizeof(const Expr*)));
            std::copy(spine.rbegin(), spine.rend(), links);
            top->chain = {links, spine.size()};
        }
    }

    // The height of a node over `children` (see Expr::height): one above the highest.
    static std::uint32_t heightOver(Expr* const* children, std::size_t count) {
        std::uint32_t height = 0;
        for (std::size_t i = 0; i < count; ++i) height = std::max<std::uint32_t>(height, children[i]->height);
        return height + 1;
    }

    // Rejects trees the interpreter would have to recurse through too deeply.
    static std::uint16_t checkedHeight(std::uint32_t height) {
        if (height > maxExpressionHeight) throwTooDeep();
        return static_cast<std::uint16_t>(height);
    }

    // A node of `kind` over `count` children, whose list `room` has behind the node. Its
    // other fields have their initial values; the caller gives it the rest.
    static Expr* nodeAt(std::byte* room, std::int32_t kind, Expr* const* children, std::size_t count) {
        auto** list = reinterpret_cast<Expr**>(room + sizeof(Expr));
        for (std::size_t i = 0; i < count; ++i) list[i] = children[i];
        Expr* node = ::new (room) Expr;
        node->kind = kind;
        if (count != 0) {
            node->children = {list, count};
            node->firstChild = list[0];
            if (count > 1) node->secondChild = list[1];
        }
        return node;
    }

    ExprPtr expression(int minimumLevel) {
        Expr* const first = operand();
        return binaryLevel(peek()) >= minimumLevel ? continueExpression(first, minimumLevel) : first;
    }

    // Takes the operators after `left` that bind at least as tightly as `minimumLevel`.
    ExprPtr continueExpression(Expr* left, int minimumLevel) {
        for (;;) {
            const std::uint16_t op = peek();
            const int level = binaryLevel(op);
            if (level == 0 || level < minimumLevel) return left;
            ++at_;
            Expr* right = operand();
            // Only an operator that binds more tightly takes the right operand from this one.
            if (binaryLevel(peek()) > level) right = continueExpression(right, level + 1);
            left = binaryAt(allocateRoom(binaryRoom), op, left, right);
        }
    }

    static bool isLeaf(std::uint16_t kind) { return kind == token::IntegerLiteral || kind == token::Identifier; }
    bool endsLineAt(const ScriptTokenEntry* token) const {
        return token >= end_ || token->kind == token::LineBreak || token->kind == token::EndHandler;
    }

    // The expression a statement ends its line with, parsed where no operand is open. The
    // usual one, an operator between two leaf operands (`count + 1`), is seen whole from its
    // tokens and made in one allocation, as the general parse would make it.
    ExprPtr lineExpression() {
        const ScriptTokenEntry* const first = at_;
        if (end_ - first >= 3 && isLeaf(first[0].kind) && isLeaf(first[2].kind) && binaryLevel(first[1].kind) != 0 &&
            endsLineAt(first + 3)) {
            at_ += 3;
            const std::size_t leftRoom = leafRoom(first[0]);
            const std::size_t rightRoom = leafRoom(first[2]);
            std::byte* const room = allocateRoom(leftRoom + rightRoom + binaryRoom);
            Expr* const operands[2] = {leafAt(room, first[0]), leafAt(room + leftRoom, first[2])};
            // Over two leaves: two levels high, pure unless it concatenates, no chain.
            const std::uint16_t op = first[1].kind;
            Expr* node = nodeAt(room + leftRoom + rightRoom, Expr::Binary, operands, 2);
            node->op = op;
            node->height = 2;
            node->pure = op != token::Concat;
            return node;
        }
        return expression(1);
    }

    std::byte* allocateRoom(std::size_t bytes) { return static_cast<std::byte*>(arena_.allocate(bytes)); }

    // Nodes are made in room given to them, each in one pass with its final values. A node
    // keeps the list of its children, and the folded bytes of its name, right behind itself.
    static constexpr std::size_t binaryRoom = sizeof(Expr) + 2 * sizeof(Expr*);
    static std::size_t leafRoom(const ScriptTokenEntry& leaf) {
        return sizeof(Expr) + (leaf.kind == token::Identifier ? nameRoom(leaf.textSize) : 0);
    }

    // A binary node whose first operand is binary continues a left chain, which is
    // evaluated in one loop: it is no deeper than that operand or one level above its own
    // second operand.
    Expr* binaryAt(std::byte* room, std::uint16_t op, Expr* left, Expr* right) {
        const bool continuesChain = left->kind == Expr::Binary;
        const std::uint16_t height =
            checkedHeight(continuesChain ? std::max<std::uint32_t>(left->height, right->height + 1u)
                                         : std::max<std::uint32_t>(left->height, right->height) + 1u);
        Expr* const operands[2] = {left, right};
        Expr* node = nodeAt(room, Expr::Binary, operands, 2);
        node->op = op;
        node->height = height;
        node->pure = op != token::Concat && left->pure && right->pure;
        if (continuesChain) {
            left->innerLink = true;
            stacks_.chainLinks.push_back(node);
        }
        return node;
    }

    static Expr* literalAt(std::byte* room, std::int32_t kind, std::int32_t number) {
        Expr* node = ::new (room) Expr;
        node->kind = Expr::Literal;
        node->simple = true;
        node->pure = true;
        node->literal.kind = kind;
        node->literal.number = number;
        return node;
    }

    Expr* variableAt(std::byte* room, std::string_view written) {
        const CompiledName name = foldName(written, reinterpret_cast<char*>(room + sizeof(Expr)));
        Expr* node = ::new (room) Expr;
        node->kind = Expr::Variable;
        node->simple = true;
        node->pure = true;
        node->name = name;
        stacks_.variables.push_back(node);
        return node;
    }

    Expr* leafAt(std::byte* room, const ScriptTokenEntry& leaf) {
        return leaf.kind == token::IntegerLiteral ? literalAt(room, ScriptValue::Integer, leaf.value)
                                                  : variableAt(room, textOf(leaf));
    }

    Expr* literalNode(std::int32_t kind, std::int32_t number) {
        return literalAt(allocateRoom(sizeof(Expr)), kind, number);
    }

    Expr* stringNode(std::string_view text) {
        ScriptValue value = makeString(text);
        Expr* node = literalNode(ScriptValue::String, 0);
        arena_.ownLiteral(node);
        node->literal = std::move(value);
        return node;
    }

    // Most operands are a variable read or an integer: those are made without entering the
    // parse of the others, when they are within the nesting bound that one would check.
    ExprPtr operand() {
        if (at_ < end_ && operandNesting_ < maxOperandNesting) {
            const ScriptTokenEntry& current = *at_;
            if (current.kind == token::IntegerLiteral) {
                ++at_;
                return literalNode(ScriptValue::Integer, current.value);
            }
            if (current.kind == token::Identifier && (at_ + 1 >= end_ || at_[1].kind != token::OpenParen)) {
                ++at_;
                return variableNode(textOf(current));
            }
        }
        return anyOperand();
    }

    ExprPtr anyOperand() {
        const NestingGuard guard(operandNesting_, maxOperandNesting);
        if (atLimit()) throw ScriptError(14, "missing expression");
        const ScriptTokenEntry& current = *at_++;
        switch (current.kind) {
        case token::Identifier: return named(current);
        case token::IntegerLiteral: return literalNode(ScriptValue::Integer, current.value);
        case token::StringLiteral: return stringNode(textOf(current));
        case token::OpenParen: {
            ExprPtr inner = expression(1);
            expect(token::CloseParen, 2);
            return inner;
        }
        case token::True: return literalNode(ScriptValue::Boolean, 1);
        case token::False: return literalNode(ScriptValue::Boolean, 0);
        case token::Not:
        case token::Minus: {
            Expr* const operandNode = operand();
            const std::uint16_t height = checkedHeight(operandNode->height + 1u);
            Expr* node = nodeAt(allocateRoom(sizeof(Expr) + sizeof(Expr*)), Expr::Unary, &operandNode, 1);
            node->op = current.kind;
            node->height = height;
            node->pure = operandNode->pure;
            return node;
        }
        case token::Me:
        case token::Target: {
            Expr* node = ::new (allocateRoom(sizeof(Expr))) Expr;
            node->kind = current.kind == token::Me ? Expr::Me : Expr::Target;
            return node;
        }
        case token::VisualEffectCommand: {
            expect(token::OpenParen, 2);
            const std::uint16_t effect = peek();
            if (!token::isEffectKeyword(effect))
                throw ScriptError(14, "visualeffect requires an original effect keyword");
            ++at_;
            Expr* arguments[2] = {literalNode(ScriptValue::Integer, effect), nullptr};
            expect(token::Comma, 28);
            arguments[1] = expression(1);
            expect(token::CloseParen, 2);
            const std::uint16_t height = checkedHeight(heightOver(arguments, 2));
            Expr* node = nodeAt(allocateRoom(sizeof(Expr) + 2 * sizeof(Expr*)), Expr::Call, arguments, 2);
            node->op = token::VisualEffectCommand;
            node->height = height;
            return node;
        }
        default: break;
        }
        if (token::isCommand(current.kind)) return named(current);
        throw ScriptError(14, "invalid expression operand opcode " + std::to_string(current.kind) + " at token " +
                                  std::to_string(indexOf(&current)));
    }

    // A variable read, or a call of a handler or a command: an identifier or a command token.
    Expr* named(const ScriptTokenEntry& current) {
        const bool command = current.kind != token::Identifier;
        const std::string_view written = command ? std::string_view() : textOf(current);
        if (accept(token::OpenParen)) {
            // Arguments wait on a stack shared with the calls nested in them.
            const std::size_t base = stacks_.arguments.size();
            if (!accept(token::CloseParen)) {
                do {
                    Expr* const argument = expression(1);
                    stacks_.arguments.push_back(argument);
                } while (accept(token::Comma));
                expect(token::CloseParen, 2);
            }
            Expr* const* arguments = stacks_.arguments.data() + base;
            const std::size_t count = stacks_.arguments.size() - base;
            const std::uint16_t height = checkedHeight(heightOver(arguments, count));
            std::byte* const room = allocateRoom(sizeof(Expr) + count * sizeof(Expr*) + nameRoom(written.size()));
            Expr* node = nodeAt(room, Expr::Call, arguments, count);
            stacks_.arguments.resize(base);
            if (!command)
                node->name = foldName(written, reinterpret_cast<char*>(room + sizeof(Expr) + count * sizeof(Expr*)));
            node->op = command ? current.kind : 0;
            node->height = height;
            return node;
        }
        if (command) throw ScriptError(14, "command requires parentheses");
        return variableNode(written);
    }

    Expr* variableNode(std::string_view written) {
        return variableAt(allocateRoom(sizeof(Expr) + nameRoom(written.size())), written);
    }

    const ScriptTokenEntry* const entries_;
    const ScriptTokenEntry* at_;
    const ScriptTokenEntry* const end_;
    // The bytes every token text lies in.
    const char* const texts_;
    const std::size_t textsSize_;
    HandlerArena& arena_;
    ParseStacks& stacks_;
    int blockNesting_ = 0;
    int operandNesting_ = 0;
    // Above zero while parsing statements that can never run.
    int unreachable_ = 0;
};

} // namespace

void compileScriptHandlerInto(const ScriptTokenList& tokens, std::size_t begin, std::size_t end,
                              CompiledHandler& handler) {
    handler.arena.expectTokens(end - begin);
    HandlerParser(tokens, begin, end, handler.arena).parseHandler(handler);
}

std::unique_ptr<CompiledHandler> compileScriptHandler(const ScriptTokenList& tokens, std::size_t begin,
                                                      std::size_t end) {
    auto handler = std::make_unique<CompiledHandler>();
    compileScriptHandlerInto(tokens, begin, end, *handler);
    return handler;
}

} // namespace vorn
