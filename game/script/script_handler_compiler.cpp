#include "game/script/script_handler_compiler.hpp"

#include "game/script/script_error.hpp"
#include "game/script/script_local_slots.hpp"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace vorn {

namespace {

// Binding strength of a binary operator token; 0 for every other token.
int binaryLevel(std::uint16_t kind) {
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
constexpr int maxOperandNesting = 128;
constexpr std::uint32_t maxExpressionHeight = 128;

[[noreturn]] void throwTooDeep() { throw ScriptError(1, "script nesting too deep"); }

class NestingGuard {
public:
    NestingGuard(int& depth, int limit) : depth_(depth) {
        if (++depth_ > limit) {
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

// Sets the node's height from its children (see Expr::height) and rejects trees the
// interpreter would have to recurse through too deeply. A binary node whose first child is
// binary continues a left chain, which is evaluated in one loop: it is no deeper than that
// child or one level above its own second operand.
void measureHeight(Expr& node) {
    std::uint32_t height = 0;
    if (node.kind == Expr::Binary && node.children.size() == 2 && node.children[0]->kind == Expr::Binary) {
        height = std::max<std::uint32_t>(node.children[0]->height, node.children[1]->height + 1u);
    } else {
        for (const ExprPtr& child : node.children) height = std::max<std::uint32_t>(height, child->height);
        ++height;
    }
    if (height > maxExpressionHeight) throwTooDeep();
    node.height = static_cast<std::uint16_t>(height);
}

// The stacks a parse keeps what it is building on, and the lists it settles once the
// handler is parsed. A thread compiles one handler at a time, so each thread keeps one set
// and every handler it compiles reuses their room instead of growing stacks of its own.
struct ParseStacks {
    std::vector<Expr*> arguments;
    std::vector<Statement> statements;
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
    stacks.statements.clear();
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
class HandlerParser {
public:
    HandlerParser(const ScriptTokenList& tokens, std::size_t begin, std::size_t end, HandlerArena& arena)
        : tokens_(tokens), position_(begin), limit_(end), arena_(arena), stacks_(threadParseStacks()) {}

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
        handler.body = statementsUntil({token::EndHandler});
        linkChains();
        settleLocalSlots(handler, stacks_.slots, stacks_.variables, stacks_.blocks);
    }

private:
    std::uint16_t peek() const { return position_ < limit_ ? tokens_.kind(position_) : token::End; }
    bool atLimit() const { return position_ >= limit_; }

    void expect(std::uint16_t kind, std::uint16_t code) {
        if (peek() != kind) throw ScriptError(code, unexpectedToken);
        ++position_;
    }

    bool accept(std::uint16_t kind) {
        if (peek() != kind) return false;
        ++position_;
        return true;
    }

    void skipLineBreaks() {
        while (peek() == token::LineBreak) ++position_;
    }

    void endOfLine() {
        if (atLimit()) return;
        const std::uint16_t kind = peek();
        if (kind != token::LineBreak && kind != token::EndHandler)
            throw ScriptError(27, "expected line break");
        skipLineBreaks();
    }

    // The folded bytes go to the arena.
    std::string_view folded(std::string_view written) {
        char* bytes = static_cast<char*>(arena_.allocate(written.size()));
        writeFoldedName(written, bytes);
        return {bytes, written.size()};
    }

    // Folds the name into the arena and hashes it as the name tables hash it. The arena rounds
    // every allocation up to whole words.
    CompiledName compiledName(std::string_view written) {
        char* bytes = static_cast<char*>(arena_.allocate(written.size()));
        const std::size_t hash = writeFoldedNameHashing(written, bytes);
        return {{bytes, written.size()}, hash};
    }

    CompiledName variableName() {
        if (peek() != token::Identifier) throw ScriptError(14, "variable name expected");
        return compiledName(tokens_.text(position_++));
    }

    // Names a slot unless the statement is one that can never run.
    void addSlot(std::string_view name) {
        if (unreachable_ == 0) stacks_.slots.add(name);
    }

    StatementBlock statementsUntil(std::initializer_list<std::uint16_t> terminators) {
        const NestingGuard guard(blockNesting_, maxBlockNesting);
        // Statements are made in place on a stack shared with the blocks nested in them,
        // then the block is copied to the arena once, at its final size.
        const std::size_t base = stacks_.statements.size();
        skipLineBreaks();
        while (!atLimit()) {
            const std::uint16_t kind = peek();
            bool terminated = false;
            for (std::uint16_t terminator : terminators) terminated = terminated || kind == terminator;
            if (terminated) break;
            stacks_.statements.emplace_back();
            statement(stacks_.statements.size() - 1);
            skipLineBreaks();
        }
        const StatementBlock block = arena_.copy(stacks_.statements.data() + base, stacks_.statements.size() - base);
        stacks_.statements.resize(base);
        if (!block.empty()) stacks_.blocks.push_back(block);
        return block;
    }

    // Fills the statement at `at` on the statement stack. A nested block grows the stack,
    // which may move the statement, so it is found again after each block.
    void statement(std::size_t at) {
        Statement* made = &stacks_.statements[at];
        const auto refresh = [&] { made = &stacks_.statements[at]; };
        const std::uint16_t first = peek();
        switch (first) {
        case token::EndIf:
            ++position_;
            made->kind = Statement::StrayClosing;
            made->keyword = token::EndIf;
            endOfLine();
            return;
        case token::Global:
        case token::Local:
        case token::DropLocal:
        case token::DropGlobal: {
            ++position_;
            made->kind = Statement::Declaration;
            made->keyword = first;
            const std::size_t base = stacks_.names.size();
            do {
                const CompiledName name = variableName();
                stacks_.names.push_back({name});
                if (first == token::Local) addSlot(name.text);
            } while (accept(token::Comma));
            made->names = arena_.copy(stacks_.names.data() + base, stacks_.names.size() - base);
            stacks_.names.resize(base);
            endOfLine();
            return;
        }
        case token::Exit:
        case token::Pass:
            ++position_;
            made->kind = first == token::Exit ? Statement::Exit : Statement::Pass;
            if (accept(token::OpenParen)) expect(token::CloseParen, 2);
            endOfLine();
            return;
        case token::Return:
            ++position_;
            made->kind = Statement::Return;
            if (!atLimit() && peek() != token::LineBreak) made->expression = expression(1);
            endOfLine();
            return;
        case token::If:
            ++position_;
            made->kind = Statement::If;
            made->expression = expression(1);
            endOfLine();
            {
                const StatementBlock block = statementsUntil({token::Else, token::EndIf});
                refresh();
                made->block = block;
            }
            if (accept(token::Else)) {
                endOfLine();
                const StatementBlock elseBlock = statementsUntil({token::EndIf});
                refresh();
                made->elseBlock = elseBlock;
            }
            expect(token::EndIf, 29);
            endOfLine();
            return;
        case token::For:
            ++position_;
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
                const StatementBlock block = statementsUntil({token::EndFor});
                refresh();
                made->block = block;
            }
            expect(token::EndFor, 30);
            endOfLine();
            return;
        case token::While:
            ++position_;
            made->kind = Statement::While;
            made->expression = expression(1);
            endOfLine();
            {
                const StatementBlock block = statementsUntil({token::EndWhile});
                refresh();
                made->block = block;
            }
            expect(token::EndWhile, 37);
            endOfLine();
            return;
        case token::Switch: {
            ++position_;
            made->kind = Statement::Switch;
            made->expression = expression(1);
            endOfLine();
            // Statements before the first case can never run; they are only checked, and
            // the locals they declare name no slot.
            ++unreachable_;
            statementsUntil({token::Case, token::EndSwitch, token::EndIf});
            --unreachable_;
            // Cases wait on a stack shared with the switches nested in them.
            const std::size_t base = stacks_.cases.size();
            while (accept(token::Case)) {
                SwitchCase branch;
                branch.value = expression(1);
                branch.literalText = branch.value->kind == Expr::Literal && branch.value->literal.isString();
                if (branch.literalText) branch.foldedLabel = folded(branch.value->literal.text);
                endOfLine();
                branch.body = statementsUntil({token::Case, token::EndSwitch, token::EndIf});
                stacks_.cases.push_back(branch);
            }
            refresh();
            made->cases = arena_.copy(stacks_.cases.data() + base, stacks_.cases.size() - base);
            stacks_.cases.resize(base);
            if (!accept(token::EndIf)) expect(token::EndSwitch, 31);
            endOfLine();
            return;
        }
        default: break;
        }
        if (first == token::Identifier && position_ + 1 < limit_ &&
            tokens_.kind(position_ + 1) == token::Equal) {
            made->kind = Statement::Assignment;
            made->name = compiledName(tokens_.text(position_));
            position_ += 2;
            made->expression = expression(1);
            endOfLine();
            return;
        }
        made->kind = Statement::Call;
        made->expression = operand();
        if (made->expression->kind != Expr::Call)
            throw ScriptError(1, "statement must be assignment or call");
        endOfLine();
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

    // What each node can know before it runs, settled as it is made: its children are
    // complete by then.
    static void settle(Expr& node) {
        node.firstChild = node.children.size() > 0 ? node.children[0] : nullptr;
        node.secondChild = node.children.size() > 1 ? node.children[1] : nullptr;
        switch (node.kind) {
        case Expr::Unary: node.pure = node.children.size() == 1 && node.firstChild->pure; break;
        case Expr::Binary:
            node.pure = node.op != token::Concat && node.children.size() == 2 && node.firstChild->pure &&
                        node.secondChild->pure;
            break;
        default: break;
        }
    }

    ExprPtr expression(int minimumLevel) {
        ExprPtr left = operand();
        for (;;) {
            const std::uint16_t op = peek();
            const int level = binaryLevel(op);
            if (level == 0 || level < minimumLevel) return left;
            ++position_;
            Expr* const operands[2] = {left, expression(level + 1)};
            Expr* node = arena_.makeNode();
            node->kind = Expr::Binary;
            node->op = op;
            node->children = arena_.copy(operands, 2);
            measureHeight(*node);
            settle(*node);
            if (left->kind == Expr::Binary) {
                left->innerLink = true;
                stacks_.chainLinks.push_back(node);
            }
            left = node;
        }
    }

    Expr* literalNode(std::int32_t kind, std::int32_t number) {
        Expr* node = arena_.makeNode();
        node->kind = Expr::Literal;
        node->simple = true;
        node->pure = true;
        node->literal.kind = kind;
        node->literal.number = number;
        return node;
    }

    Expr* stringNode(std::string_view text) {
        ScriptValue value = makeString(text);
        Expr* node = literalNode(ScriptValue::String, 0);
        arena_.ownLiteral(node);
        node->literal = std::move(value);
        return node;
    }

    // A node of that kind; the caller gives it what else it holds and settles it.
    Expr* plainNode(std::int32_t kind) {
        Expr* node = arena_.makeNode();
        node->kind = kind;
        return node;
    }

    ExprPtr operand() {
        const NestingGuard guard(operandNesting_, maxOperandNesting);
        if (atLimit()) throw ScriptError(14, "missing expression");
        const std::size_t index = position_++;
        const ScriptTokenEntry& current = tokens_.entry(index);
        switch (current.kind) {
        case token::StringLiteral: return stringNode(tokens_.text(index));
        case token::IntegerLiteral: return literalNode(ScriptValue::Integer, current.value);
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
            Expr* node = plainNode(Expr::Unary);
            node->op = current.kind;
            node->children = arena_.copy(&operandNode, 1);
            measureHeight(*node);
            settle(*node);
            return node;
        }
        case token::Me:
        case token::Target: return plainNode(current.kind == token::Me ? Expr::Me : Expr::Target);
        case token::VisualEffectCommand: {
            Expr* node = plainNode(Expr::Call);
            node->op = token::VisualEffectCommand;
            expect(token::OpenParen, 2);
            const std::uint16_t effect = peek();
            if (!token::isEffectKeyword(effect))
                throw ScriptError(14, "visualeffect requires an original effect keyword");
            ++position_;
            Expr* arguments[2] = {literalNode(ScriptValue::Integer, effect), nullptr};
            expect(token::Comma, 28);
            arguments[1] = expression(1);
            expect(token::CloseParen, 2);
            node->children = arena_.copy(arguments, 2);
            measureHeight(*node);
            settle(*node);
            return node;
        }
        default: break;
        }
        if (current.kind == token::Identifier || token::isCommand(current.kind)) {
            Expr* node = arena_.makeNode();
            const bool command = current.kind != token::Identifier;
            if (!command) node->name = compiledName(tokens_.text(index));
            node->op = command ? current.kind : 0;
            if (accept(token::OpenParen)) {
                node->kind = Expr::Call;
                if (!accept(token::CloseParen)) {
                    // Arguments wait on a stack shared with the calls nested in them.
                    const std::size_t base = stacks_.arguments.size();
                    do {
                        Expr* const argument = expression(1);
                        stacks_.arguments.push_back(argument);
                    } while (accept(token::Comma));
                    expect(token::CloseParen, 2);
                    node->children = arena_.copy(stacks_.arguments.data() + base, stacks_.arguments.size() - base);
                    stacks_.arguments.resize(base);
                }
                measureHeight(*node);
                settle(*node);
                return node;
            }
            if (command) throw ScriptError(14, "command requires parentheses");
            node->kind = Expr::Variable;
            node->simple = true;
            node->pure = true;
            stacks_.variables.push_back(node);
            return node;
        }
        throw ScriptError(14, "invalid expression operand opcode " + std::to_string(current.kind) +
                                  " at token " + std::to_string(index));
    }

    const ScriptTokenList& tokens_;
    std::size_t position_;
    std::size_t limit_;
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
