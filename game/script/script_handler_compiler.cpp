#include "game/script/script_handler_compiler.hpp"

#include "game/script/script_error.hpp"
#include "game/script/script_local_slots.hpp"

#include <algorithm>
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
        height = std::max(node.children[0]->height, node.children[1]->height + 1);
    } else {
        for (const ExprPtr& child : node.children) height = std::max(height, child->height);
        ++height;
    }
    node.height = height;
    if (node.height > maxExpressionHeight) throwTooDeep();
}

// The stacks a parse keeps its waiting statements and arguments on. A thread compiles one
// handler at a time, so each thread keeps one pair and every handler it compiles reuses
// their room instead of growing stacks of its own.
struct ParseStacks {
    std::vector<Expr*> arguments;
    std::vector<Statement> statements;
};

ParseStacks& threadParseStacks() {
    thread_local ParseStacks stacks;
    // A parse that failed leaves what it was building behind.
    stacks.arguments.clear();
    stacks.statements.clear();
    return stacks;
}

class HandlerParser {
public:
    HandlerParser(const ScriptTokenList& tokens, std::size_t begin, std::size_t end, ExprArena& nodes)
        : tokens_(tokens), position_(begin), limit_(end), nodes_(nodes), stacks_(threadParseStacks()) {}

    void parseHandler(CompiledHandler& handler) {
        expect(token::OpenParen, 2);
        if (!accept(token::CloseParen)) {
            for (;;) {
                handler.parameters.push_back(variableName());
                if (accept(token::Comma)) continue;
                expect(token::CloseParen, 2);
                break;
            }
        }
        endOfLine();
        handler.body = statementsUntil({token::EndHandler});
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

    std::string variableName() {
        if (peek() != token::Identifier) throw ScriptError(14, "variable name expected");
        return foldName(tokens_.text(position_++));
    }

    std::vector<Statement> statementsUntil(std::initializer_list<std::uint16_t> terminators) {
        const NestingGuard guard(blockNesting_, maxBlockNesting);
        // Statements are made in place on a stack shared with the blocks nested in them, so
        // each is built once and each block is stored once, at its final size.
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
        const auto first = stacks_.statements.begin() + static_cast<std::ptrdiff_t>(base);
        std::vector<Statement> statements(std::make_move_iterator(first),
                                          std::make_move_iterator(stacks_.statements.end()));
        stacks_.statements.resize(base);
        return statements;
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
        case token::DropGlobal:
            ++position_;
            made->kind = Statement::Declaration;
            made->keyword = first;
            do made->names.push_back({HashedName(variableName())});
            while (accept(token::Comma));
            endOfLine();
            return;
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
                std::vector<Statement> block = statementsUntil({token::Else, token::EndIf});
                refresh();
                made->block = std::move(block);
            }
            if (accept(token::Else)) {
                endOfLine();
                std::vector<Statement> elseBlock = statementsUntil({token::EndIf});
                refresh();
                made->elseBlock = std::move(elseBlock);
            }
            expect(token::EndIf, 29);
            endOfLine();
            return;
        case token::For:
            ++position_;
            made->kind = Statement::For;
            made->name = HashedName(variableName());
            expect(token::Equal, 2);
            made->expression = expression(1);
            expect(token::To, 2);
            made->endValue = expression(1);
            if (accept(token::Step)) made->stepValue = expression(1);
            endOfLine();
            {
                std::vector<Statement> block = statementsUntil({token::EndFor});
                refresh();
                made->block = std::move(block);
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
                std::vector<Statement> block = statementsUntil({token::EndWhile});
                refresh();
                made->block = std::move(block);
            }
            expect(token::EndWhile, 37);
            endOfLine();
            return;
        case token::Switch:
            ++position_;
            made->kind = Statement::Switch;
            made->expression = expression(1);
            endOfLine();
            // Statements before the first case can never run; they are only checked.
            statementsUntil({token::Case, token::EndSwitch, token::EndIf});
            while (accept(token::Case)) {
                SwitchCase branch;
                branch.value = expression(1);
                endOfLine();
                branch.body = statementsUntil({token::Case, token::EndSwitch, token::EndIf});
                refresh();
                made->cases.push_back(std::move(branch));
            }
            if (!accept(token::EndIf)) expect(token::EndSwitch, 31);
            endOfLine();
            return;
        default: break;
        }
        if (first == token::Identifier && position_ + 1 < limit_ &&
            tokens_.kind(position_ + 1) == token::Equal) {
            made->kind = Statement::Assignment;
            made->name = HashedName(foldName(tokens_.text(position_)));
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

    ExprPtr expression(int minimumLevel) {
        ExprPtr left = operand();
        for (;;) {
            const std::uint16_t op = peek();
            const int level = binaryLevel(op);
            if (level == 0 || level < minimumLevel) return left;
            ++position_;
            Expr* const operands[2] = {left, expression(level + 1)};
            Expr* node = nodes_.makeNode();
            node->kind = Expr::Binary;
            node->op = op;
            node->children = nodes_.makeChildren(operands, 2);
            measureHeight(*node);
            left = node;
        }
    }

    ExprPtr literalNode(ScriptValue value) {
        Expr* node = nodes_.makeNode();
        node->kind = Expr::Literal;
        node->literal = std::move(value);
        return node;
    }

    ExprPtr operand() {
        const NestingGuard guard(operandNesting_, maxOperandNesting);
        if (atLimit()) throw ScriptError(14, "missing expression");
        const std::size_t index = position_++;
        const ScriptTokenEntry& current = tokens_.entry(index);
        switch (current.kind) {
        case token::StringLiteral: return literalNode(makeString(tokens_.text(index)));
        case token::IntegerLiteral: return literalNode(makeInteger(current.value));
        case token::OpenParen: {
            ExprPtr inner = expression(1);
            expect(token::CloseParen, 2);
            return inner;
        }
        case token::True: return literalNode(makeBoolean(true));
        case token::False: return literalNode(makeBoolean(false));
        case token::Not:
        case token::Minus: {
            Expr* const operandNode = operand();
            Expr* node = nodes_.makeNode();
            node->kind = Expr::Unary;
            node->op = current.kind;
            node->children = nodes_.makeChildren(&operandNode, 1);
            measureHeight(*node);
            return node;
        }
        case token::Me:
        case token::Target: {
            Expr* node = nodes_.makeNode();
            node->kind = current.kind == token::Me ? Expr::Me : Expr::Target;
            return node;
        }
        case token::VisualEffectCommand: {
            Expr* node = nodes_.makeNode();
            node->kind = Expr::Call;
            node->op = token::VisualEffectCommand;
            expect(token::OpenParen, 2);
            const std::uint16_t effect = peek();
            if (!token::isEffectKeyword(effect))
                throw ScriptError(14, "visualeffect requires an original effect keyword");
            ++position_;
            Expr* arguments[2] = {literalNode(makeInteger(effect)), nullptr};
            expect(token::Comma, 28);
            arguments[1] = expression(1);
            expect(token::CloseParen, 2);
            node->children = nodes_.makeChildren(arguments, 2);
            measureHeight(*node);
            return node;
        }
        default: break;
        }
        if (current.kind == token::Identifier || token::isCommand(current.kind)) {
            Expr* node = nodes_.makeNode();
            const bool command = current.kind != token::Identifier;
            if (!command) node->name = HashedName(foldName(tokens_.text(index)));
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
                    node->children =
                        nodes_.makeChildren(stacks_.arguments.data() + base, stacks_.arguments.size() - base);
                    stacks_.arguments.resize(base);
                }
                measureHeight(*node);
                return node;
            }
            if (command) throw ScriptError(14, "command requires parentheses");
            node->kind = Expr::Variable;
            return node;
        }
        throw ScriptError(14, "invalid expression operand opcode " + std::to_string(current.kind) +
                                  " at token " + std::to_string(index));
    }

    const ScriptTokenList& tokens_;
    std::size_t position_;
    std::size_t limit_;
    ExprArena& nodes_;
    ParseStacks& stacks_;
    int blockNesting_ = 0;
    int operandNesting_ = 0;
};

} // namespace

void compileScriptHandlerInto(const ScriptTokenList& tokens, std::size_t begin, std::size_t end,
                              CompiledHandler& handler) {
    handler.nodes.expectTokens(end - begin);
    HandlerParser(tokens, begin, end, handler.nodes).parseHandler(handler);
    assignLocalSlots(handler);
}

std::unique_ptr<CompiledHandler> compileScriptHandler(const ScriptTokenList& tokens, std::size_t begin,
                                                      std::size_t end) {
    auto handler = std::make_unique<CompiledHandler>();
    compileScriptHandlerInto(tokens, begin, end, *handler);
    return handler;
}

} // namespace vorn
