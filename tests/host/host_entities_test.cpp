// Opening and closing casts, shops, the stage; announce order; deferred release.

#include "tests/host/host_test_support.hpp"

namespace vorn::testing {
namespace {

// Every traced handler adds its own name and the me it ran under to the global trail, so a single
// string fixes the whole order. A cast is announced before its actors and a stage before its flat,
// but a shop comes after its props.
TEST(HostEntities, AnnounceOrderOfEachKind) {
    FixtureGame game;
    game.boot(bootPrelude + "handler go()\n@opencastfile(\"crew.cst\")\n@opencastfile(\"CREW\")\n"
                            "@openshopfile(\"goods.shp\")\n@openstagefile(\"town.stg\")\nendhandler\n");
    game.cast("crew.cst", "Crew", tracing({"opencast"}),
              {{"Ann", tracing({"openactor"})}, {"Bo", ""}});
    game.shop("goods.shp", "Goods", tracing({"openshop", "openprop"}), {{"Key", tracing({"openprop"})}, {"Pebble", ""}});
    game.stage("town.stg", "Town", tracing({"openstage"}), {{"Tavern", tracing({"openflat"})}, {"Lamp", ""}});
    RecordedHost host(game);
    host->boot();
    host.runBoot("go");
    // Bo has no openactor: it climbs to the cast, which has none either, silently. Pebble's
    // openprop climbs to the shop, which answers with the shop's name as me.
    EXPECT_EQ(host.global("trail"), "opencast:crew openactor:ann openprop:key openprop:goods openshop:goods "
                                    "openstage:town openflat:tavern ");
    EXPECT_EQ(host->currentFlat, "tavern");
    EXPECT_EQ(host->actorNames, (std::vector<std::string>{"ann", "bo"}));
    EXPECT_EQ(host->figure("ANN", true).owner.text(), "crew:ann");
    // The failure repeats the name as it was asked for, capital included, although a lookup that
    // succeeds ignores case, as the one for ANN does.
    EXPECT_EQ(codedFailureOf([&] { host->figure("Nobody", false); }), "10 unknown prop: Nobody");
    // Four opens leave three names: "CREW" folds to the same name as "crew.cst", so the second
    // open adds no entry and no second opencast to the trail.
    EXPECT_EQ(host->openNames.size(), 3u);
    EXPECT_EQ(codedFailureOf([&] { host->openEntity("town.stg", ContextKind::stage, true); }),
              "11 a stage is already open");
}

// The cast's closecast handler opens gulls while crew is still being closed. If the closing walked
// every actor in the host instead of those owned by crew, the gull would be closed too and
// closeactor:gull would join the trail.
TEST(HostEntities, ClosingACastWhoseHandlerOpensAnotherClosesOnlyItsOwnFigures) {
    FixtureGame game;
    game.boot(bootPrelude + "handler go()\n@opencastfile(\"crew.cst\")\n@closecastfile(\"Crew.cst\")\nendhandler\n");
    game.cast("crew.cst", "Crew", "handler closecast()\n@opencastfile(\"gulls.cst\")\nendhandler\n" + tracing({}),
              {{"Ann", tracing({"closeactor"})}});
    game.cast("gulls.cst", "Gulls", "", {{"Gull", tracing({"closeactor"})}});
    RecordedHost host(game);
    host->boot();
    host.runBoot("go");
    EXPECT_EQ(host.global("trail"), "closeactor:ann ");
    EXPECT_EQ(host->actorNames, (std::vector<std::string>{"gull"}));
    EXPECT_EQ(host->casts.count("crew"), 0u);
    EXPECT_EQ(host->casts.count("gulls"), 1u);
    // The list keeps the file name with its extension, while the casts map is keyed by the short
    // folded name, so the two are looked up differently.
    ASSERT_EQ(host->openNames.size(), 1u);
    EXPECT_EQ(host->openNames[0].first, "gulls.cst");
    ASSERT_FALSE(host.media.empty());
    EXPECT_EQ(host.media.back().kind, static_cast<int>(MediaKind::Refresh));
    EXPECT_EQ(host.media.back().name, "set");
    // A second close must fail rather than pass silently, because the entity was already taken off
    // the open list.
    EXPECT_EQ(codedFailureOf([&] { host->closeEntity("crew", ContextKind::cast); }), "10 entity resource is not open: crew");
}

// Closing a cast from inside one of its own handlers must not free the script that is still
// running. The handler reads me and calls after() in the same script once the close is done, so
// both have to outlive the cast until the call returns.
TEST(HostEntities, AHandlerMayCloseItsOwnCast) {
    FixtureGame game;
    game.boot(bootPrelude + "handler go()\n@opencastfile(\"crew.cst\")\nreturn @20084(\"ann\", leave())\nendhandler\n");
    // The actor's handler goes on running after its cast closed under it.
    game.cast("crew.cst", "Crew", "",
              {{"Ann", "handler leave()\nlocal word\n@closecastfile(\"crew\")\nword = \"still \" & me\n"
                       "return word & \" \" & after()\nendhandler\nhandler after()\nreturn \"here\"\nendhandler\n"}});
    RecordedHost host(game);
    host->boot();
    EXPECT_EQ(answerOf(host, "go"), "still ann here");
    // Both pending lists have to be empty once the outermost call has returned; an entry left here
    // would keep a closed cast's script or resource alive.
    EXPECT_TRUE(host->pendingContexts.empty());
    EXPECT_TRUE(host->pendingResources.empty());
    EXPECT_TRUE(host->actors.empty());
    EXPECT_EQ(host->liveContexts.size(), 1u); // only the boot script is left
}

// The stage hears of its closing before its current flat does. Afterwards currentFlat holds the
// text "none" rather than an empty string, and a second close fails with code 11 and the opcode of
// the script command.
TEST(HostEntities, ClosingTheStage) {
    FixtureGame game;
    game.boot(bootPrelude + "handler go()\n@openstagefile(\"town.stg\")\n@closestagefile()\nendhandler\n"
                            "handler again()\n@closestagefile()\nendhandler\n");
    game.stage("town.stg", "Town", tracing({"closestage"}), {{"Tavern", tracing({"closeflat"})}});
    RecordedHost host(game);
    host->boot();
    host.runBoot("go");
    EXPECT_EQ(host.global("trail"), "closestage:town closeflat:tavern ");
    EXPECT_EQ(host->currentFlat, "none");
    EXPECT_EQ(host->openStage, nullptr);
    EXPECT_TRUE(host->flats.empty());
    EXPECT_TRUE(host->openNames.empty());
    EXPECT_EQ(codedFailureOf([&] { host.runBoot("again"); }), "11 host opcode 12061: stage is not open");
}

TEST(HostEntities, GoingToFlats) {
    FixtureGame game;
    game.boot(bootPrelude + "handler go(flat)\n@12062(flat)\nendhandler\n"
                            "handler open()\n@openstagefile(\"town.stg\")\nendhandler\n");
    // The stage's own "openstage" moves to the lamp room, so the tavern, current from the
    // start, is closed but never announced.
    game.stage("town.stg", "Town", "handler openstage()\n@12062(\"lamp\")\nendhandler\n",
               {{"Tavern", tracing({"openflat", "closeflat"})}, {"Lamp", tracing({"openflat", "closeflat"})}});
    RecordedHost host(game);
    host->boot();
    // Goes through the boot script's handler, so the flat passes as a script value and a failure
    // carries the opcode; a move that works gives "no failure".
    const auto go = [&](ScriptValue flat) {
        return codedFailureOf([&] { host->call(host->bootContext, "go", {std::move(flat)}, "boot", "", false, true); });
    };
    EXPECT_EQ(go(makeString("lamp")), "11 host opcode 12062: stage is not open");
    host.runBoot("open");
    EXPECT_EQ(host.global("trail"), "closeflat:tavern openflat:lamp ");
    EXPECT_EQ(host->currentFlat, "lamp");
    // Numbers outside the list are clamped instead of refused: -5 goes to the first flat, the
    // tavern, and 99 to the last, the lamp.
    EXPECT_EQ(go(makeInteger(-5)), "no failure");
    EXPECT_EQ(host->currentFlat, "tavern");
    EXPECT_EQ(go(makeInteger(99)), "no failure");
    // Going to the flat that is already current is still a full move: the lamp is closed and
    // opened again, which gives the last two entries of the trail.
    EXPECT_EQ(go(makeString("LAMP")), "no failure");
    // An unknown name fails before anything is closed, so the trail checked next has no entry for
    // it.
    EXPECT_EQ(go(makeString("cellar")), "10 host opcode 12062: unknown flat");
    EXPECT_EQ(host.global("trail"), "closeflat:tavern openflat:lamp closeflat:lamp openflat:tavern closeflat:tavern openflat:lamp "
                                    "closeflat:lamp openflat:lamp ");
}

// Covers a file that exists but can't be read as a cast and a file that isn't there. Neither may
// leave a name, a resource or a script context behind.
TEST(HostEntities, AFailedOpenChangesNothing) {
    FixtureGame game;
    game.boot(bootPrelude).file("DATA/broken.cst", {1, 2, 3});
    RecordedHost host(game);
    host->boot();
    // Counted after the boot, since the boot script holds a context of its own.
    const std::size_t contexts = host->liveContexts.size();
    EXPECT_NE(codedFailureOf([&] { host->openEntity("broken.cst", ContextKind::cast, true); }), "no failure");
    EXPECT_EQ(codedFailureOf([&] { host->openEntity("gone.cst", ContextKind::cast, true); }), "missing game resource: gone.cst");
    EXPECT_TRUE(host->openNames.empty());
    EXPECT_TRUE(host->openResources.empty());
    EXPECT_EQ(host->liveContexts.size(), contexts);
}

// The folder goes, with either kind of slash, then the last extension alone, and the rest is
// lowered: "a/b/c.d.e" becomes "c.d.e" and then "c.d". A name whose only dot comes first keeps it,
// and ".." stays whole, so no name shrinks to nothing.
TEST(HostEntities, CanonicalNames) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Harbour.CST", "harbour"}, {"DATA\\Crew.cst", "crew"}, {"a/b/c.d.e", "c.d"},
        {".hidden", ".hidden"},     {"..", ".."},               {"plain", "plain"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(canonicalName(text), expected) << text;
}

} // namespace
} // namespace vorn::testing
