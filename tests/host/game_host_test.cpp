// Construction, boot, the resource lookup and the argument readers of the game host.

#include "game/host/host_arguments.hpp"
#include "tests/host/host_test_support.hpp"

namespace vorn::testing {
namespace {

// Both copies are present in each round and differ only in their message, so property 12001 shows
// which handler ran. The folder is recognised in upper or mixed case and below another folder, and
// the two file names differ in case as well.
TEST(GameHost, BootsFromTheAlt31CopyWhicheverIsFoundFirst) {
    for (const char* altFolder : {"ALT31", "Alt31", "aaa/alt31"}) {
        FixtureGame game;
        game.boot("handler boot()\n@message(\"plain\")\nendhandler\n", "DATA/BootFile")
            .boot("handler boot()\n@message(\"patched\")\nendhandler\n", std::filesystem::path(altFolder) / "BOOTFILE");
        RecordedHost host(game);
        host->boot();
        EXPECT_EQ(host->properties.at(12001).text, "patched") << altFolder;
    }
}

TEST(GameHost, InitialStateAndMissingBootFile) {
    FixtureGame game;
    game.boot("handler boot()\nendhandler\n");
    // The host is only constructed here; boot() is not called on it, so these values come from
    // construction and not from a script.
    RecordedHost host(game);
    EXPECT_EQ(host->properties.at(16022).number, 3);
    EXPECT_EQ(host->properties.at(16033).number, 9);
    EXPECT_TRUE(host->properties.at(16007).isBoolean());
    EXPECT_EQ(host->currentFlat, "none");
    EXPECT_EQ(host->cursorName, "arrow");
    EXPECT_EQ(host->textRegisters.at(1), "host:");

    FixtureGame empty;
    empty.file("DATA/readme.txt", {'x'});
    // The folder has a file but no boot file, and that already fails during construction. The name
    // is reported in lower case.
    EXPECT_EQ(codedFailureOf([&] { RecordedHost none(empty); }), "missing game resource: bootfile");
    EXPECT_EQ(codedFailureOf([&] { GameHost noConsumer(game.folder(), nullptr); }), "game host requires a media consumer");
}

TEST(GameHost, ResourceNamesAreLeafNamesAfterTheLastColon) {
    FixtureGame game;
    game.boot("handler boot()\nendhandler\n").file("MOVIES/Intro.MOV", {1});
    RecordedHost host(game);
    // Everything up to the last colon is dropped and case is ignored, so both names lead to the
    // same entry.
    EXPECT_EQ(host->findResource("HD:Movies:INTRO.mov"), host->findResource("intro.mov"));
    // Only colons are stripped: "movies/intro.mov" is left, and its slash makes it a path instead
    // of a leaf name.
    EXPECT_EQ(codedFailureOf([&] { host->findResource("c:movies/intro.mov"); }), "resource must be a leaf filename");
    EXPECT_EQ(codedFailureOf([&] { host->findResource("Gone.mov"); }), "missing game resource: gone.mov");
}

TEST(GameHost, ArgumentReadersAndProperties) {
    const ScriptArguments args{makeString("3"), makeBoolean(true), makeString("MiXed")};
    // codedFailureOf puts the numeric error code in front of the message, here 4. A string of
    // digits is not converted, a boolean reads as 0 or 1, and an index past the end fails the same
    // way as a wrong type.
    EXPECT_EQ(codedFailureOf([&] { argInt(args, 0); }), "4 expected numeric host argument");
    EXPECT_EQ(argInt(args, 1), 1);
    EXPECT_EQ(codedFailureOf([&] { argInt(args, 3); }), "4 expected numeric host argument");
    EXPECT_EQ(argText(args, 2), "mixed");
    // argText folds to lower case for comparing names; rawText keeps the spelling, for text whose
    // case matters.
    EXPECT_EQ(rawText(args, 2), "MiXed");
    EXPECT_EQ(codedFailureOf([&] { argText(args, 1); }), "4 expected string host argument");

    std::int32_t stored = 5;
    // The first argument is the property's own number, so one argument is a read and a second one
    // is the new value. tableProperty below takes the key separately, so there a single argument
    // already stores.
    EXPECT_EQ(integerProperty(stored, {makeInteger(1)}).number, 5);
    EXPECT_EQ(integerProperty(stored, {makeInteger(1), makeInteger(8)}).number, 8);
    EXPECT_EQ(stored, 8);

    std::map<std::int32_t, ScriptValue> table;
    // A read must not create an entry: the key fails until a value has been stored under it.
    EXPECT_EQ(codedFailureOf([&] { tableProperty(table, 16001, {}); }), "invalid map<K, T> key");
    EXPECT_EQ(tableProperty(table, 16001, {makeString("x")}).text, "x");
    EXPECT_EQ(tableProperty(table, 16001, {}).text, "x");
}

TEST(GameHost, CommandFailuresNameTheOpcodeAndKeepTheCode) {
    FixtureGame game;
    game.boot("handler boot()\n@requireactor(\"Nobody\")\nendhandler\n"
              "handler twice()\n@closecastfile(\"a\", \"b\")\nendhandler\n");
    RecordedHost host(game);
    // The failing opcode is added to the text while the code in front, 10 here and 14 below, stays
    // that of the original error.
    EXPECT_EQ(codedFailureOf([&] { host->boot(); }), "10 host opcode 12015: unknown actor: Nobody");
    EXPECT_EQ(codedFailureOf([&] { host.runBoot("twice"); }), "14 host opcode 12014: closeshopfile requires a shop name");
    // The call stack must be unwound after a failure, or the next handler would start on top of
    // frames that have ended.
    EXPECT_TRUE(host->callStack.empty());
}

TEST(GameHost, MediaRequestsCarryTheirDefaults) {
    FixtureGame game;
    game.boot("handler boot()\n@delay(7)\n@setcursor(\"Hand\")\n@setcursor(\"hand\")\n@12079(\"Sure?\")\nendhandler\n");
    RecordedHost host(game);
    host->boot();
    // Four commands give three requests: cursor names are folded to lower case, so the second
    // setcursor names the cursor already shown and sends nothing. The assertion guards the indexes
    // used below.
    ASSERT_EQ(host.media.size(), 3u);
    EXPECT_EQ(host.media[0].kind, static_cast<int>(MediaKind::Delay));
    EXPECT_EQ(host.media[0].amount, 7);
    EXPECT_EQ(host.media[0].level, 255);
    EXPECT_EQ(host.media[0].effect, 24014);
    EXPECT_EQ(host.media[1].name, "hand");
    EXPECT_EQ(host->cursorName, "hand");
    EXPECT_EQ(host.media[2].name, "Sure?");
    // The reply has to exist and be filled before it is dereferenced on the next line; the answer
    // it holds is zero, meaning no.
    ASSERT_TRUE(host.media[2].reply && host.media[2].reply->has_value());
    EXPECT_FALSE((*host.media[2].reply)->number);
}

} // namespace
} // namespace vorn::testing
