// The compact token list, the sorted handler index and the slot table of handlers with many
// locals: the paths a program takes once it holds more than a few handlers or names.

#include "game/script/script_error.hpp"
#include "game/script/script_fixups.hpp"
#include "game/script/script_handler_compiler.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_token_decoder.hpp"
#include "game/script/script_token_list.hpp"
#include "game/script/script_vm.hpp"
#include "tests/script/script_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <iterator>
#include <random>
#include <string>

namespace vorn {
namespace {

using scripttest::callOnScriptThread;
using scripttest::programOf;

std::int32_t numberFrom(ScriptVM& vm, const ScriptProgram& program, std::string_view handler,
                        std::vector<ScriptValue> args = {}) {
    return callOnScriptThread(vm, program, handler, std::move(args), "", "", true).value.number;
}

TEST(ScriptProgramIndexTest, ManyHandlersAreFoundAndTheLaterOfTwoNamesWins) {
    // Enough handlers that names share no short search; every name is met, in any case.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "handler Step" + std::to_string(i) + "()\nreturn " + std::to_string(i) + "\nendhandler\n";
    text += "handler STEP7()\nreturn 700\nendhandler\n";
    text += "handler step59()\nreturn 5900\nendhandler\n";
    const ScriptProgram program = programOf(text);
    ScriptVM vm;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "step" + std::to_string(i);
        const std::int32_t expected = i == 7 ? 700 : i == 59 ? 5900 : i;
        EXPECT_TRUE(program.hasHandler(name)) << name;
        EXPECT_EQ(numberFrom(vm, program, name), expected) << name;
        EXPECT_EQ(numberFrom(vm, program, "STEP" + std::to_string(i)), expected) << name;
    }
    EXPECT_FALSE(program.hasHandler("step60"));
    EXPECT_FALSE(program.hasHandler("step"));
    EXPECT_EQ(program.compiledHandler("step60"), nullptr);

    // Found by the name as written, the folded name handed back lives in the program.
    std::string_view folded;
    EXPECT_NE(program.compiledHandler(UnfoldedName("Step42"), folded), nullptr);
    EXPECT_EQ(folded, "step42");
}

TEST(ScriptProgramIndexTest, HandlersWithManyLocalsKeepEachApart) {
    // More locals than a short search covers, so names are found through the slot table;
    // the variable command looks them up by name at run time.
    std::string text = "handler sum(p0, p1)\nlocal ";
    for (int i = 0; i < 30; ++i) text += (i ? ", v" : "v") + std::to_string(i);
    text += "\n";
    for (int i = 0; i < 30; ++i) text += "v" + std::to_string(i) + " = " + std::to_string(i * i) + "\n";
    text += "for k = 1 to 2\nendfor\n";
    text += "@variable(\"V29\", v29 + p0)\n";
    text += "return v0 + v1 + v17 + v28 + v29 + p1 + k\nendhandler\n";
    const ScriptProgram program = programOf(text);
    ScriptVM vm;
    // 0 + 1 + 289 + 784 + (841 + 1000) + 5 + 3
    EXPECT_EQ(numberFrom(vm, program, "sum", {makeInteger(1000), makeInteger(5)}), 2923);
    EXPECT_EQ(program.compiledHandler("sum")->slotNames.size(), 33u); // p0, p1, v0..v29, k
}

TEST(ScriptProgramIndexTest, ProgramTokensKeepTheirTextAsStored) {
    const std::vector<std::uint8_t> record =
        authoring::assembleScript("handler Main()\n/ / a comment\nreturn \"MiXed\"\nendhandler\n");
    const ScriptProgram program(ResourceBytes{record.data(), record.size()});
    std::vector<ScriptToken> expected = filterScriptTokens(decodeScriptTokens({record.data(), record.size()}));
    const std::vector<ScriptToken>& tokens = program.tokens();
    ASSERT_EQ(tokens.size(), expected.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].kind, expected[i].kind) << i;
        EXPECT_EQ(tokens[i].value, expected[i].value) << i;
        EXPECT_EQ(tokens[i].text, expected[i].text) << i;
    }
    EXPECT_EQ(tokens[1].text, "Main");
}

TEST(ScriptProgramIndexTest, OnlyTextsTheCorrectionsLookForCallForTheRecordHash) {
    struct Case {
        const char* text;
        bool looked;
    };
    for (const Case& c : {Case{"exitode", true}, Case{"ExitOde", true}, Case{"cased", true}, Case{"IS", true},
                          Case{"subrack5", true}, Case{"BuyDrink", true}, Case{"clock", false},
                          Case{"exitodes", false}, Case{"i", false}, Case{"", false}, Case{"subrack6", false},
                          Case{"buydrinK ", false}})
    {
        EXPECT_EQ(isScriptFixupName(c.text), c.looked) << c.text;
        // The size check made first never turns away a name the corrections look for.
        if (c.looked) {
            EXPECT_TRUE(hasScriptFixupNameSize(std::string_view(c.text).size())) << c.text;
        }
    }
    // Every way of writing each name passes the check of its ends too; neighbours do not.
    for (const std::string name : {"is", "cased", "exitode", "subrack5", "buydrink"}) {
        for (unsigned capitals = 0; capitals < (1u << name.size()); ++capitals) {
            std::string written = name;
            for (std::size_t i = 0; i < name.size(); ++i)
                if ((capitals >> i & 1) != 0 && written[i] >= 'a' && written[i] <= 'z') written[i] -= 'a' - 'A';
            ASSERT_TRUE(isScriptFixupName(written)) << written;
            ASSERT_TRUE(mayBeScriptFixupName(written)) << written;
        }
        EXPECT_FALSE(mayBeScriptFixupName("x" + name.substr(1))) << name;
        EXPECT_FALSE(mayBeScriptFixupName(name.substr(0, name.size() - 1) + "x")) << name;
        EXPECT_FALSE(mayBeScriptFixupName(name + "x")) << name;
    }

    const std::vector<std::uint8_t> plain = authoring::assembleScript("handler main()\nreturn 1\nendhandler\n");
    EXPECT_FALSE(decodeScriptTokenList({plain.data(), plain.size()}).mayNeedFixups);
    const std::vector<std::uint8_t> named =
        authoring::assembleScript("handler main()\nreturn \"Cased\"\nendhandler\n");
    EXPECT_TRUE(decodeScriptTokenList({named.data(), named.size()}).mayNeedFixups);
}

// Copies share one program: a handler compiled through one copy is the one every copy finds,
// and the program lives as long as its last copy, whichever that is.
TEST(ScriptProgramIndexTest, CopiesShareOneProgramThatLivesAsLongAsTheLastCopy) {
    std::optional<ScriptProgram> first = programOf("handler Ping()\nreturn 7\nendhandler\n");
    ScriptProgram copied = *first;
    ScriptProgram assigned = programOf("handler other()\nreturn 1\nendhandler\n");
    assigned = copied;
    const CompiledHandler* compiled = first->compiledHandler("ping");
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(copied.compiledHandler("ping"), compiled);
    EXPECT_EQ(assigned.compiledHandler("ping"), compiled);
    EXPECT_FALSE(assigned.hasHandler("other"));

    first.reset();
    ScriptProgram moved = std::move(copied);
    ScriptProgram& same = moved;
    moved = same; // assigned to itself, it keeps its program
    EXPECT_EQ(moved.compiledHandler("ping"), compiled);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.compiledHandler("ping"), compiled);
    std::string_view folded;
    EXPECT_EQ(assigned.compiledHandler(UnfoldedName("PING"), folded), compiled);
    EXPECT_EQ(folded, "ping");
    ScriptVM vm;
    EXPECT_EQ(numberFrom(vm, assigned, "ping"), 7);
}

// A record of random tokens in the stored layout, in runs that make handlers now and then:
// headers, returns, closings, comments ("/" "/"), lone "/"s, ignored tokens and line breaks,
// with texts after the end token, and now and then a fault (padding, a cut, a stray text).
std::vector<std::uint8_t> randomTokenRecord(std::mt19937& random) {
    using namespace token;
    static const std::vector<std::vector<std::uint16_t>> runs = {
        {Handler, Identifier, OpenParen, CloseParen, LineBreak},
        {Return, IntegerLiteral, LineBreak},
        {Return, IntegerLiteral, Divide, IntegerLiteral, LineBreak},
        {EndHandler, LineBreak},
        {Divide, Divide, Identifier, EndHandler},
        {Divide, Ignored, Divide},
        {Divide},
        {Ignored},
        {LineBreak},
        {Handler},
        {Identifier},
    };
    std::vector<std::uint16_t> kinds;
    for (std::size_t n = random() % 10; n > 0; --n) {
        const std::vector<std::uint16_t>& run = runs[random() % runs.size()];
        kinds.insert(kinds.end(), run.begin(), run.end());
    }
    std::vector<std::uint8_t> record((kinds.size() + 1) * 8, 0);
    const auto put16 = [&](std::size_t at, std::uint32_t value) {
        record[at] = static_cast<std::uint8_t>(value);
        record[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        put16(i * 8, kinds[i]);
        std::uint32_t value = static_cast<std::uint32_t>(random() % 50);
        if (hasText(kinds[i])) {
            value = static_cast<std::uint32_t>(record.size() - i * 8);
            const std::string text = "Name" + std::to_string(random() % 3);
            record.push_back(static_cast<std::uint8_t>(text.size()));
            record.insert(record.end(), text.begin(), text.end());
        }
        put16(i * 8 + 2, value);
        put16(i * 8 + 4, value >> 16);
    }
    switch (random() % 40) {
    case 0: record[random() % record.size() / 8 * 8 + 6] = 1; break;         // padding
    case 1: record.resize(random() % record.size()); break;                  // cut short
    case 2: put16(random() % (kinds.size() + 1) * 8, Identifier); break;    // a text anywhere
    default: break;
    }
    return record;
}

std::string failureText(const std::function<void()>& run) {
    try {
        run();
        return "";
    } catch (const ScriptError& error) {
        return "script error " + std::to_string(error.code()) + " " + error.what();
    } catch (const std::exception& error) {
        return std::string("error ") + error.what();
    }
}

std::string compiledOutcome(const std::function<const CompiledHandler*()>& compile) {
    std::size_t statements = 0;
    const std::string failure = failureText([&] { statements = compile()->body.size(); });
    return failure.empty() ? std::to_string(statements) + " statements" : failure;
}

// What a program built from the record holds, worked out step by step apart from the
// program: the stored list decoded, filtered token by token, its handlers found by searching
// from each handler keyword, each compiled over its own range.
std::string expectedOutcome(ResourceBytes bytes) {
    std::vector<ScriptToken> kept;
    const std::string decodeFailure = failureText([&] { kept = filterScriptTokens(decodeScriptTokens(bytes)); });
    if (!decodeFailure.empty()) return decodeFailure;
    std::map<std::string, HandlerRange> handlers; // the later handler of a name wins
    for (std::size_t j = 0; j + 1 < kept.size(); ++j) {
        if (kept[j].kind != token::Handler) continue;
        if (kept[j + 1].kind != token::Identifier) return "script error 14 code name expected";
        HandlerRange range{j + 2, j + 2};
        while (range.end < kept.size() && kept[range.end].kind != token::Handler &&
               kept[range.end].kind != token::EndHandler)
            ++range.end;
        handlers[foldName(kept[j + 1].text)] = range;
    }
    const ScriptTokenList list = ScriptTokenList::fromTokens(kept);
    std::string outcome = "tokens";
    for (const ScriptToken& token : kept)
        outcome += " " + std::to_string(token.kind) + ":" + std::to_string(token.value) + ":" + token.text;
    for (const auto& [name, range] : handlers) {
        std::unique_ptr<CompiledHandler> compiled;
        outcome += " " + name + "=" + compiledOutcome([&] {
            try {
                compiled = compileScriptHandler(list, range.begin, range.end);
            } catch (const ScriptError& error) {
                rethrowWithPrefix(error, "handler " + name + ": ");
            }
            return compiled.get();
        });
    }
    return outcome;
}

std::string programOutcome(ResourceBytes bytes) {
    std::optional<ScriptProgram> program;
    const std::string failure = failureText([&] { program.emplace(bytes); });
    if (!failure.empty()) return failure;
    std::string outcome = "tokens";
    std::vector<std::string> names;
    for (const ScriptToken& token : program->tokens()) {
        outcome += " " + std::to_string(token.kind) + ":" + std::to_string(token.value) + ":" + token.text;
        if (token.kind == token::Identifier) names.push_back(foldName(token.text));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names)
        if (program->hasHandler(name))
            outcome += " " + name + "=" + compiledOutcome([&] { return program->compiledHandler(name); });
    return outcome;
}

// Decoding, filtering and indexing in one pass give the program, or the failure, that the
// steps give one after another.
TEST(ScriptProgramIndexTest, RecordsBuildAsTheirStoredTokensFilteredAndSearched) {
    std::mt19937 random(20270104);
    int built = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::vector<std::uint8_t> record = randomTokenRecord(random);
        const ResourceBytes bytes{record.data(), record.size()};
        const std::string expected = expectedOutcome(bytes);
        ASSERT_EQ(programOutcome(bytes), expected) << "round " << round;
        built += expected.find("statements") != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(built, 2000); // many records hold handlers that compile
}

// A record whose texts are not laid one per token in the order of the tokens: the texts lie
// after the end token in a shuffled pool that tokens share, and some lie before it, in the
// value of an ignored token (bytes the program keeps nothing of).
struct PooledRecord {
    std::vector<std::uint8_t> bytes;
    bool textBeforePool = false; // a text token reads the text inside the ignored token
};

PooledRecord pooledTextRecord(std::mt19937& random) {
    using namespace token;
    static const std::vector<std::vector<std::uint16_t>> runs = {
        {Handler, Identifier, OpenParen, Identifier, CloseParen, LineBreak},
        {Return, Identifier, LineBreak},
        {Return, StringLiteral, Concat, StringLiteral, LineBreak},
        {EndHandler, LineBreak},
        {Divide, Divide, Identifier, StringLiteral, LineBreak},
        {Ignored},
    };
    std::vector<std::uint16_t> kinds;
    for (std::size_t n = 1 + random() % 8; n > 0; --n) {
        const std::vector<std::uint16_t>& run = runs[random() % runs.size()];
        kinds.insert(kinds.end(), run.begin(), run.end());
    }
    const std::size_t carrier = random() % (kinds.size() + 1);
    kinds.insert(kinds.begin() + static_cast<std::ptrdiff_t>(carrier), Ignored);

    PooledRecord made;
    std::vector<std::uint8_t>& record = made.bytes;
    record.assign((kinds.size() + 1) * 8, 0);
    std::vector<std::string> pool = {"Alpha", "beta", "GAMMA", "d", std::string(40, 'Q')};
    std::shuffle(pool.begin(), pool.end(), random);
    std::vector<std::size_t> poolAt;
    for (const std::string& text : pool) {
        poolAt.push_back(record.size());
        record.push_back(static_cast<std::uint8_t>(text.size()));
        record.insert(record.end(), text.begin(), text.end());
    }
    const auto put16 = [&](std::size_t at, std::uint32_t value) {
        record[at] = static_cast<std::uint8_t>(value);
        record[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        put16(i * 8, kinds[i]);
        if (i == carrier) {
            // The text "xY" in the value bytes; the padding stays zero.
            record[i * 8 + 2] = 2;
            record[i * 8 + 3] = 'x';
            record[i * 8 + 4] = 'Y';
            continue;
        }
        if (!hasText(kinds[i])) continue;
        std::size_t target = poolAt[random() % poolAt.size()];
        if (carrier > i && random() % 3 == 0) {
            target = carrier * 8 + 2;
            made.textBeforePool = true;
        }
        const std::uint32_t value = static_cast<std::uint32_t>(target - i * 8);
        put16(i * 8 + 2, value);
        put16(i * 8 + 4, value >> 16);
    }
    return made;
}

// Wherever the texts lie and however many tokens share one, the program's tokens read them
// as the stored list does.
TEST(ScriptProgramIndexTest, RecordsWithSharedTextsAnywhereBuildAsTheirStoredTokens) {
    std::mt19937 random(20270311);
    int beforePool = 0;
    int built = 0;
    for (int round = 0; round < 5000; ++round) {
        const PooledRecord record = pooledTextRecord(random);
        const ResourceBytes bytes{record.bytes.data(), record.bytes.size()};
        const std::string expected = expectedOutcome(bytes);
        ASSERT_EQ(programOutcome(bytes), expected) << "round " << round;
        const bool compiled = expected.find("statements") != std::string::npos;
        built += compiled ? 1 : 0;
        beforePool += compiled && record.textBeforePool ? 1 : 0;
    }
    EXPECT_GT(built, 1000);
    EXPECT_GT(beforePool, 200);
}

} // namespace
} // namespace vorn
