// The compiled form of the statements the compiler makes by short paths (an operator between
// two leaf operands, a declaration of one name, names read a word at a time): each must be
// the form the general parse gives, down to every field the interpreter reads.

#include "game/script/script_error.hpp"
#include "game/script/script_handler_compiler.hpp"
#include "game/script/script_names.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_token_list.hpp"
#include "tests/script/script_test_support.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace vorn {
namespace {

using scripttest::programOf;

// Every field of a handler's compiled form as text. A node met again (a chain link, a child
// reached through firstChild) is written as the number it was given when first met.
class CompiledFormText {
public:
    std::string of(const CompiledHandler& handler) {
        put("parameters");
        for (const CompiledName& parameter : handler.parameters) name(parameter);
        put(" slots");
        for (std::int32_t slot : handler.parameterSlots) put(" ", slot);
        for (std::string_view slotName : handler.slotNames) put(" ", slotName);
        block(handler.body);
        return text_;
    }

private:
    void put(std::string_view piece) { text_.append(piece); }
    void put(std::string_view label, long long number) {
        text_.append(label);
        text_.append(std::to_string(number));
    }
    void put(std::string_view label, std::string_view piece) {
        text_.append(label);
        text_.append(piece);
    }

    void name(const CompiledName& compiled) {
        put(" '", compiled.text);
        put("'#", static_cast<long long>(compiled.hash));
    }

    void node(const Expr* expr) {
        if (expr == nullptr) {
            put(" -");
            return;
        }
        const auto known = numbers_.find(expr);
        if (known != numbers_.end()) {
            put(" @", known->second);
            return;
        }
        const int number = static_cast<int>(numbers_.size());
        numbers_[expr] = number;
        put(" (", number);
        put(" kind ", expr->kind);
        put(" op ", expr->op);
        put(" simple ", expr->simple);
        put(" pure ", expr->pure);
        put(" height ", expr->height);
        put(" inner ", expr->innerLink);
        put(" slot ", expr->localSlot);
        put(" literal ", expr->literal.kind);
        put("/", expr->literal.number);
        put("/", expr->literal.text);
        put(" cache ", expr->global.value != nullptr);
        put("/", static_cast<long long>(expr->global.epoch));
        put(" callee ", expr->callee != nullptr);
        name(expr->name);
        put(" children");
        for (const Expr* child : expr->children) node(child);
        put(" first");
        node(expr->firstChild);
        put(" second");
        node(expr->secondChild);
        put(" chain");
        for (const Expr* link : expr->chain) node(link);
        put(")");
    }

    void block(const StatementBlock& statements) {
        put(" [");
        for (const Statement& statement : statements) {
            put(" {kind ", statement.kind);
            put(" keyword ", statement.keyword);
            put(" slot ", statement.localSlot);
            name(statement.name);
            put(" names");
            for (const DeclaredName& declared : statement.names) {
                name(declared.name);
                put("/", declared.slot);
            }
            node(statement.expression);
            node(statement.endValue);
            node(statement.stepValue);
            block(statement.block);
            block(statement.elseBlock);
            for (const SwitchCase& branch : statement.cases) {
                node(branch.value);
                put(" label ", branch.literalText);
                put("/", branch.foldedLabel);
                block(branch.body);
            }
            put(" cache ", statement.global.value != nullptr);
            put("}");
        }
        put(" ]");
    }

    std::map<const Expr*, int> numbers_;
    std::string text_;
};

std::string compiledForm(std::string_view body) {
    std::string text = "handler main()\n";
    text.append(body);
    text.append("\nendhandler\n");
    const ScriptProgram program = programOf(text);
    return CompiledFormText().of(*program.compiledHandler("main"));
}

TEST(ScriptHandlerCompilerTest, CommonStatementsCompileAsTheirGeneralForms) {
    // Parentheses make no node of their own but send the expression through the general parse.
    const struct {
        const char* common;
        const char* general;
    } cases[] = {
        {"x = count + 1", "x = (count + 1)"},
        {"x = Count - Y", "x = (Count - Y)"},
        {"x = 7 * 6", "x = (7 * 6)"},
        {"x = s & t", "x = (s & t)"}, // a concatenation is never pure
        {"x = a = b", "x = (a = b)"},
        {"x = a", "x = (a)"},
        {"x = 5", "x = (5)"},
        {"x = a + 1 + 2", "x = ((a + 1) + 2)"}, // a chain, whose links the top lists
        {"x = a + 1 * 2", "x = (a + (1 * 2))"},
        {"x = a * 2 + 1", "x = ((a * 2) + 1)"},
        {"x = a + f(1)", "x = (a + f(1))"},
        {"x = a + 1 or b", "x = ((a + 1) or b)"},
        {"return n + 1", "return (n + 1)"},
        {"if a < b\nendif", "if (a < b)\nendif"},
        {"while i <> 0\ni = i - 1\nendwhile", "while (i <> 0)\ni = (i - 1)\nendwhile"},
        {"switch k + 1\ncase 2\nendswitch", "switch (k + 1)\ncase 2\nendswitch"},
        {"local v\nv = v + 1", "local v\nv = (v + 1)"}, // reads and writes of a local get its slot
        {"global g\nlocal a, b\na = g + b\nb = a", "global g\nlocal a, b\na = (g + b)\nb = (a)"},
        {"for i = 1 to n + 1\nlocal t\nt = i * 2\nendfor", "for i = 1 to (n + 1)\nlocal t\nt = (i * 2)\nendfor"},
    };
    for (const auto& c : cases) EXPECT_EQ(compiledForm(c.common), compiledForm(c.general)) << c.common;

    // And what both are, for the usual one.
    const ScriptProgram program = programOf("handler main()\nlocal count\ncount = Count + 1\nendhandler\n");
    const Statement& assignment = program.compiledHandler("main")->body[1];
    ASSERT_EQ(assignment.kind, Statement::Assignment);
    EXPECT_EQ(assignment.localSlot, 0);
    const Expr& sum = *assignment.expression;
    EXPECT_EQ(sum.kind, Expr::Binary);
    EXPECT_EQ(sum.op, token::Plus);
    EXPECT_EQ(sum.height, 2);
    EXPECT_TRUE(sum.pure);
    EXPECT_FALSE(sum.simple);
    EXPECT_TRUE(sum.chain.empty());
    ASSERT_EQ(sum.children.size(), 2u);
    EXPECT_EQ(sum.firstChild, sum.children[0]);
    EXPECT_EQ(sum.secondChild, sum.children[1]);
    EXPECT_EQ(sum.firstChild->kind, Expr::Variable);
    EXPECT_EQ(sum.firstChild->name.text, "count");
    EXPECT_EQ(sum.firstChild->localSlot, 0);
    EXPECT_TRUE(sum.firstChild->simple && sum.firstChild->pure);
    EXPECT_EQ(sum.secondChild->kind, Expr::Literal);
    EXPECT_EQ(sum.secondChild->literal.number, 1);
}

// A name is folded and hashed as the name tables fold and hash it, whether its text lies at
// the start of the token texts, in the middle, at the end, or is all there is of them.
TEST(ScriptHandlerCompilerTest, NamesAreFoldedAndHashedWhereverTheirTextLies) {
    const std::string names[] = {"",         "a",         "Ab",        "aBC",       "Count",
                                 "@[`{AZaz", "\xC1\xDA" "ab", "sevenCh", "EIGHTchr", "NineChars!",
                                 "Sixteen_Bytes_16", "a_much_Longer_Name_17"};
    const auto named = [](const std::string& text) {
        ScriptToken identifier;
        identifier.kind = token::Identifier;
        identifier.text = text;
        return identifier;
    };
    const auto plain = [](std::uint16_t kind, std::int32_t value = 0) {
        ScriptToken made;
        made.kind = kind;
        made.value = value;
        return made;
    };
    for (const std::string& name : names) {
        const std::string folded = foldName(name);
        const std::size_t hash = hashName(name);
        // `global NAME` alone; then with `NAME = NAME + NAME` after it, so that copies of the
        // name start and end the texts; then with a longer text before and after those.
        for (int layout = 0; layout < 3; ++layout) {
            std::vector<ScriptToken> tokens = {plain(token::OpenParen), plain(token::CloseParen),
                                               plain(token::LineBreak)};
            const std::vector<ScriptToken> other = {plain(token::Local), named("OtherName"), plain(token::LineBreak)};
            if (layout == 2) tokens.insert(tokens.end(), other.begin(), other.end());
            for (const ScriptToken& token : {plain(token::Global), named(name), plain(token::LineBreak)})
                tokens.push_back(token);
            if (layout > 0)
                for (const ScriptToken& token : {named(name), plain(token::Equal), named(name), plain(token::Plus),
                                                 named(name), plain(token::LineBreak)})
                    tokens.push_back(token);
            if (layout == 2) tokens.insert(tokens.end(), other.begin(), other.end());
            const ScriptTokenList list = ScriptTokenList::fromTokens(tokens);
            const std::unique_ptr<CompiledHandler> handler = compileScriptHandler(list, 0, list.size());
            const std::size_t first = layout == 2 ? 1 : 0;
            ASSERT_EQ(handler->body.size(), layout == 0 ? 1u : layout == 1 ? 2u : 4u) << name;
            std::vector<CompiledName> compiled = {handler->body[first].names[0].name};
            if (layout > 0) {
                const Statement& assignment = handler->body[first + 1];
                compiled.push_back(assignment.name);
                compiled.push_back(assignment.expression->firstChild->name);
                compiled.push_back(assignment.expression->secondChild->name);
            }
            for (const CompiledName& made : compiled) {
                EXPECT_EQ(made.text, folded) << name << " layout " << layout;
                EXPECT_EQ(made.hash, hash) << name << " layout " << layout;
            }
        }
    }
}

std::string compileFailure(std::string_view text) {
    const ScriptProgram program = programOf(text);
    try {
        program.compiledHandler("main");
    } catch (const ScriptError& error) {
        return "error " + std::to_string(error.code()) + " " + error.what();
    }
    return "compiled";
}

// The short paths leave every failure to the general parse, which meets it where it did.
TEST(ScriptHandlerCompilerTest, StatementsNearTheShortPathsFailAsBefore) {
    const struct {
        const char* body;
        const char* outcome;
    } cases[] = {
        {"x = a + 1 2\n", "error 27 handler main: expected line break"},
        {"x = a + 1 endif\n", "error 27 handler main: expected line break"},
        {"x = a + 1 ", "compiled"}, // the end of the handler ends the line
        {"x = a +\n", "error 14 handler main: invalid expression operand opcode 6 at token 9"},
        {"x = a + )\n", "error 14 handler main: invalid expression operand opcode 4019 at token 9"},
        {"x = a + ", "error 14 handler main: missing expression"},
        {"x = a + 1 +\n", "error 14 handler main: invalid expression operand opcode 6 at token 11"},
        {"x = 1 + y(\n", "error 14 handler main: invalid expression operand opcode 6 at token 11"},
        {"return a + 1 )\n", "error 27 handler main: expected line break"},
        {"if a < b c\nendif\n", "error 27 handler main: expected line break"},
        {"while i 1\nendwhile\n", "error 27 handler main: expected line break"},
        {"switch k +\nendswitch\n", "error 14 handler main: invalid expression operand opcode 6 at token 8"},
        {"global\n", "error 14 handler main: variable name expected"},
        {"global a b\n", "error 27 handler main: expected line break"},
        {"global a,\n", "error 14 handler main: variable name expected"},
        {"local 5\n", "error 14 handler main: variable name expected"},
        {"global a", "compiled"},
    };
    for (const auto& c : cases) {
        std::string text = "handler main()\n";
        text.append(c.body);
        text.append("endhandler\n");
        EXPECT_EQ(compileFailure(text), c.outcome) << c.body;
    }
}

} // namespace
} // namespace vorn
