// Handler calls climbing the containment chain, and messages reaching their recipients.

#include "tests/host/host_test_support.hpp"

namespace vorn::testing {
namespace {

// A cast declared as "Crew" in the file "harbour.cst", with the actor "Ferryman".
FixtureGame& withHarbourCast(FixtureGame& game) {
    // The two scripts divide the work so that each kind of lookup can be seen. The actor's greet
    // does nothing but pass, so the cast's greet has to answer. The actor's ask calls up(), which
    // neither script defines, while the cast's ask answers by itself. The game comes back by
    // reference, so the call can wrap game.boot(...) in a test's setup.
    return game.cast("harbour.cst", "Crew",
                     "handler greet(who)\nreturn \"cast \" & me & \"/\" & target & \"/\" & who\nendhandler\n"
                     "handler ask()\nreturn \"cast asked\"\nendhandler\n",
                     {{"Ferryman", "handler greet(who)\npass\nendhandler\n"
                                   "handler ask()\nreturn \"ferryman \" & me & \"/\" & target & \" \" & up()\nendhandler\n"}});
}

TEST(HostRouting, PassClimbsToTheCastWithItsNameAsMe) {
    FixtureGame game;
    // The script asks for "Harbour.cst" while the fixture registered "harbour.cst", and the
    // recipients below are written "FERRYMAN" and "crew", so file and recipient names both have to
    // match without regard to case.
    withHarbourCast(game.boot("handler boot()\n@opencastfile(\"Harbour.cst\")\nendhandler\n"
                              "handler hello()\nreturn @20084(\"FERRYMAN\", greet(\"me\"))\nendhandler\n"
                              "handler helloCrew()\nreturn @20087(\"crew\", ask())\nendhandler\n"));
    RecordedHost host(game);
    // The cast is opened by the boot handler, so this must run before any handler that addresses
    // the ferryman or the crew.
    host->boot();
    // The actor passes; the cast answers as itself, the target stays the actor.
    EXPECT_EQ(host.callBoot("hello").value.text, "cast harbour/ferryman/me");
    // A cast addressed by the name its file declares reaches the cast opened as "harbour".
    EXPECT_EQ(host.callBoot("helloCrew").value.text, "cast asked");
    EXPECT_TRUE(host->callStack.empty());
}

TEST(HostRouting, MissingHandlersFailUnlessTheyAreEngineEvents) {
    FixtureGame game;
    withHarbourCast(game.boot("handler boot()\n@opencastfile(\"harbour.cst\")\nendhandler\n"
                              "handler wave()\n@12016(\"ferryman\", wave())\nendhandler\n"
                              "handler stray()\nreturn @20084(\"ferryman\", ask())\nendhandler\n"));
    RecordedHost host(game);
    host->boot();
    GameHost::Context* ferryman = host->actors.at("ferryman");
    // OpenActor is defined by neither the actor nor its cast. Called as an engine event it comes
    // back unhandled and passed, where the script calls below throw for the same lack.
    const ScriptResult event = host->call(ferryman, "OpenActor", {}, "ferryman", "ferryman", false, true);
    EXPECT_FALSE(event.handled);
    EXPECT_TRUE(event.passed);
    // The failure names the actor that was addressed, although the search went on to its cast
    // before giving up.
    EXPECT_EQ(codedFailureOf([&] { host.callBoot("wave"); }), "4 script handler not found: wave target=ferryman");
    // A call to a handler the actor lacks climbs from the actor to its cast and fails there.
    EXPECT_EQ(codedFailureOf([&] { host.callBoot("stray"); }), "4 script handler not found: up target=ferryman");
    // With no handler running, a fallback route answers "not handled".
    ScriptRoute fallback;
    // The handler name is all that is filled in here; the route keeps its default opcode.
    fallback.handler = "anything";
    const ScriptResult none = host->route(fallback);
    EXPECT_FALSE(none.handled);
    EXPECT_TRUE(none.passed);
    // Two calls above ended by throwing, so this also proves that their frames were removed on the
    // way out.
    EXPECT_TRUE(host->callStack.empty());
}

TEST(HostRouting, EveryRecipientKind) {
    FixtureGame game;
    // Each case of ask sends the same who() through a different recipient opcode, so the form
    // passed in is all that changes from one check to the next.
    game.boot("handler boot()\n@opencastfile(\"harbour.cst\")\n@openshopfile(\"goods.shp\")\n"
              "@openstagefile(\"Town.stg\")\nendhandler\n"
              "handler who()\nreturn \"boot \" & me\nendhandler\n"
              "handler ask(form)\n"
              "switch form\n"
              "case \"actor\"\nreturn @20084(\"ferryman\", who())\n"
              "case \"cast\"\nreturn @20087(\"harbour.cst\", who())\n"
              "case \"prop\"\nreturn @20088(\"Pebble\", who())\n"
              "case \"shop\"\nreturn @20089(\"goods\", who())\n"
              "case \"flat\"\nreturn @20093(\"tavern\", who())\n"
              "case \"button\"\nreturn @20092(\"Tavern\", \"Board\", who())\n"
              "case \"stage\"\nreturn @20094(who())\n"
              "case \"boot\"\nreturn @20095(who())\n"
              "case \"set\"\nreturn @20091(who())\n"
              "case \"floor\"\nreturn @20090(3, who())\n"
              "case \"floorfar\"\nreturn @20090(32, who())\n"
              "case \"scene\"\nreturn @20085(\"quay\", who())\n"
              "case \"puppet\"\nreturn @20086(\"keeper\", who())\n"
              "case \"ghost\"\nreturn @20084(\"ghost\", who())\n"
              "endswitch\nendhandler\n");
    // One script serves every entity. It returns me and target together, so a reply such as
    // "pebble=pebble" shows both who ran the handler and who was addressed.
    const std::string answer = "handler who()\nreturn me & \"=\" & target\nendhandler\n";
    game.cast("harbour.cst", "Crew", answer, {{"Ferryman", answer}});
    game.shop("goods.shp", "Goods", answer, {{"Pebble", answer}});
    game.stage("town.stg", "Town", answer, {{"Tavern", answer, {fixtureButton("Board", answer)}}});
    RecordedHost host(game);
    host->boot();
    // Replies carry lower-case names even where a script wrote "Pebble" or "Tavern", and
    // "harbour.cst" is answered as "harbour". The boot script has its own who, hence "boot boot".
    // No set and no puppet is opened, so those forms expect a failure, written as its code and
    // then its message.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"actor", "ferryman=ferryman"},
        {"cast", "harbour=harbour"},
        {"prop", "pebble=pebble"},
        {"shop", "goods=goods"},
        {"flat", "tavern=tavern"},
        {"button", "board=board"},
        {"stage", "town=town"},
        {"boot", "boot boot"},
        {"set", "1 message recipient not loaded: none"},
        {"floor", "10 floor recipient out of range"},
        {"floorfar", "10 floor recipient out of range"},
        {"scene", "1 message recipient not loaded: quay"},
        {"puppet", "45 no puppet open"},
        {"ghost", "1 message recipient not loaded: ghost"},
    };
    // All forms share one host, so a frame left behind by a failing form would still be there for
    // the next one. That is why the stack is checked inside the loop.
    for (const auto& [form, expected] : cases) {
        EXPECT_EQ(answerOf(host, "ask", {makeString(form)}), expected) << form;
        EXPECT_TRUE(host->callStack.empty()) << form;
    }
}

TEST(HostRouting, DeferredEngineCommandsAndUnknownRoutesFail) {
    FixtureGame game;
    game.boot("handler boot()\nendhandler\n");
    RecordedHost host(game);
    // This route gives its handler as an opcode instead of a name. The failure reports that
    // opcode, 12001, and not the route's own 12016.
    ScriptRoute deferred;
    deferred.opcode = 12016;
    deferred.handlerOpcode = 12001;
    EXPECT_EQ(codedFailureOf([&] { host->route(deferred); }), "1 engine-coded deferred handler unsupported: 12001");
    ScriptRoute unknown;
    // Here the handler has a name and the route opcode itself is the unknown part, so the message
    // carries 12017.
    unknown.opcode = 12017;
    unknown.handler = "x";
    EXPECT_EQ(codedFailureOf([&] { host->route(unknown); }), "1 unimplemented message route 12017");
}

} // namespace
} // namespace vorn::testing
