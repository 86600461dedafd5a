// The statement commands through real scripts: what each family sends to the application,
// the state it leaves and its exact failures.

#include "tests/host/host_test_support.hpp"
#include "tools/authoring/sound_bank_writer.hpp"
#include "tools/authoring/sound_writer.hpp"

namespace vorn::testing {
namespace {

// Runs small authored scripts against a real host and checks the requests it sends, the properties
// and state it leaves, and the exact text of its failures. Each test describes a game in a
// FixtureGame, wraps it in a RecordedHost, runs boot, and then usually calls further handlers by
// name through `run`. The host and its `media` list live for the whole test, so later steps build
// on the state left by earlier ones, and the list is cleared where indexes should start again from
// 0. The helpers build sound banks and a stage with predictable content, and read palette
// overrides back from the host's numbered properties.
std::int32_t kindOf(MediaKind kind) { return static_cast<std::int32_t>(kind); }

// Runs boot handler `handler` and gives its failure with the code, or "no failure".
std::string run(RecordedHost& host, const std::string& handler) {
    // The handler runs as a statement that wants no value. A ScriptError comes back with its code
    // in front, as in "14 host opcode 12001: message requires text", so comparisons cover both the
    // code and the wording.
    return codedFailureOf([&] { host.runBoot(handler); });
}

// Each sound gets the same content, so the tests tell entries apart by identifier, bank and index,
// not by what they hold.
authoring::BankSound bankSound(const std::string& identifier) {
    return {identifier, authoring::writeSound({0, 32}, 11025, 2)};
}

// Plain sounds and loops are kept in the order given, which matters because requests carry a
// sound's index and the playlist refers to entries by number.
std::vector<std::uint8_t> soundBank(const std::string& name, std::vector<std::string> plain,
                                    std::vector<std::string> loops, std::vector<std::int16_t> playlist) {
    authoring::SoundBankDesign design;
    design.name = name;
    for (const std::string& identifier : plain) design.plain.push_back(bankSound(identifier));
    for (const std::string& identifier : loops) design.loops.push_back(bankSound(identifier));
    design.playlist = std::move(playlist);
    return authoring::writeSoundBank(design);
}

TEST(HostCommands, MessagesTimingAndTheApplication) {
    FixtureGame game;
    game.boot("handler boot()\n@message(\"Hello\")\n@visualeffect(effect3, 5000)\n@visualeffect(effect1, -3)\n"
              "@playmovie(\"Intro.MOV\")\n@noop(1, \"x\")\nendhandler\n"
              "handler quitwith()\n@quit(1)\nendhandler\n"
              "handler fail()\n@error()\nendhandler\n"
              "handler nomessage()\n@message(3)\nendhandler\n"
              "handler plugin()\n@12027(\"checkmove\", \"\", 1, 0)\nendhandler\n"
              "handler otherplugin()\n@12027(\"othermove\", \"\", 1, 0)\nendhandler\n")
        .file("MOVIES/INTRO.MOV", {1});
    // The constructor does not run boot, so a test can still adjust the host before calling it.
    RecordedHost host(game);
    host->boot();
    EXPECT_EQ(host->properties[12001].text, "Hello");
    EXPECT_EQ(host->properties[12009].number, 1);
    EXPECT_EQ(host->properties[20083].number, 0); // the consumer left the preset answer
    // Two effects and one movie: the `noop` statement adds no request, whatever its arguments.
    ASSERT_EQ(host.media.size(), 3u);
    EXPECT_EQ(host.media[0].kind, kindOf(MediaKind::VisualEffect));
    EXPECT_EQ(host.media[0].name, "visualeffect");
    // The script asked for 5000, which is cut to 1000. The second effect's -3 is raised to 1, so
    // the amount stays within 1 to 1000.
    EXPECT_EQ(host.media[0].amount, 1000);
    EXPECT_EQ(host.media[0].effect, 24003);
    EXPECT_EQ(host.media[1].amount, 1);
    EXPECT_EQ(host.media[2].kind, kindOf(MediaKind::Movie));
    EXPECT_EQ(host.media[2].name, "intro.mov");
    // The script writes "Intro.MOV" and the file is "INTRO.MOV". The request's name is
    // lower-cased, while its path keeps the spelling found on disk.
    EXPECT_EQ(host.media[2].path.filename(), "INTRO.MOV");

    EXPECT_EQ(run(host, "quitwith"), "14 host opcode 12071: quit takes no arguments");
    EXPECT_EQ(run(host, "fail"), "47 host opcode 12053: original script error() \xe2\x80\x94 runtime user error");
    EXPECT_EQ(run(host, "nomessage"), "14 host opcode 12001: message requires text");
    // The statement form of the checkers plug-in shares the query's checks and drops the move.
    EXPECT_EQ(run(host, "plugin"), "no failure");
    EXPECT_EQ(run(host, "otherplugin"), "14 host opcode 12027: unsupported native plugin or invalid checkmove arguments");
    // Neither the refused statements nor the accepted plug-in statement sent a request, so the
    // count is still the three from boot.
    EXPECT_EQ(host.media.size(), 3u);
}

TEST(HostCommands, SettingATimerOfNoTicksWaitsOneTick) {
    FixtureGame game;
    // The two statements differ in letter case and ticks alone. Ending with one timer therefore
    // shows that kind, name and handler are matched without regard to case.
    game.boot("handler boot()\n@settimer(\"Actor\", \"Ann\", \"Ring\", 0)\n@settimer(\"actor\", \"ann\", \"ring\", -4)\nendhandler\n");
    RecordedHost host(game);
    host->boot();
    ASSERT_EQ(host->timers.size(), 1u); // the second replaced the first
    // The surviving timer was set with -4, so negative intervals are raised to 1 just as 0 is.
    EXPECT_EQ(host->timers[0].interval, 1);
    EXPECT_EQ(host->timers[0].handler, "ring");
}

TEST(HostCommands, CloningFiguresSharesTheSourcesScriptAndCast) {
    FixtureGame game;
    game.boot(bootPrelude + "handler open()\n@opencastfile(\"crew.cst\")\nendhandler\n"
                            "handler go()\n@cloneactor(\"Ann\", \"Twin\")\n"
                            "@cloneactor(\"Bo\", \"twin\")\n@12016(\"twin\", hello())\nendhandler\n"
                            "handler nobody()\n@cloneactor(\"Nobody\", \"x\")\nendhandler\n"
                            "handler noprop()\n@cloneprop(\"Ann\", \"y\")\nendhandler\n"
                            "handler close()\n@closecastfile(\"crew\")\nendhandler\n");
    game.cast("crew.cst", "Crew", "", {{"Ann", tracing({"hello"})}, {"Bo", ""}});
    RecordedHost host(game);
    host->boot();
    ASSERT_EQ(run(host, "open"), "no failure");
    // Changed after the cast opens and before the clone is made, so that 42 on the twin can only
    // have come from Ann's live state.
    host->actorStates.at("ann").x = 42;
    ASSERT_EQ(run(host, "go"), "no failure");
    // The second clone onto the same name changed nothing: the twin is still Ann's.
    EXPECT_EQ(host.global("trail"), "hello:twin ");
    EXPECT_EQ(host->actorStates.at("twin").x, 42);
    // The owner names the cast and the figure the clone was made from, not the clone's own name.
    EXPECT_EQ(host->actorStates.at("twin").owner.text(), "crew:ann");
    // The clone is appended once; the refused second clone does not add its name again.
    EXPECT_EQ(host->actorNames, (std::vector<std::string>{"ann", "bo", "twin"}));
    EXPECT_EQ(host->actors.at("twin"), host->actors.at("ann"));
    EXPECT_EQ(run(host, "nobody"), "10 host opcode 12075: unknown actor: Nobody");
    // Ann exists, but as an actor; props are looked up separately. The failure repeats the name as
    // the script spelled it.
    EXPECT_EQ(run(host, "noprop"), "10 host opcode 12076: unknown prop: Ann");
    EXPECT_EQ(run(host, "close"), "no failure");
    // Closing the cast removes the clone together with the figures that were loaded from it.
    EXPECT_TRUE(host->actorStates.empty());
    EXPECT_TRUE(host->actors.empty());
}

TEST(HostCommands, ChecksOfOpenEntitiesAndTheirScripts) {
    FixtureGame game;
    game.boot("handler boot()\nendhandler\n"
              "handler open()\n@opencastfile(\"crew.cst\")\n@openshopfile(\"goods.shp\")\n@openstagefile(\"town.stg\")\nendhandler\n"
              "handler warm()\n@actorwarm(\"ANN\", 5)\n@propwarm(\"key\")\n@shopwarm(\"GOODS\")\n@stagescript()\n"
              "@flatscript(\"Tavern\")\n@requireactor(\"ann\")\n@requireprop(\"Key\")\nendhandler\n"
              "handler cold()\n@actorwarm(\"ann\")\nendhandler\n"
              "handler nowarmname()\n@actorwarm(7)\nendhandler\n"
              "handler shopfile()\n@shopwarm(\"goods.shp\")\nendhandler\n"
              "handler noflat()\n@flatscript(\"cellar\")\nendhandler\n"
              "handler noset()\n@setscript()\nendhandler\n"
              "handler noscene()\n@scenescript(\"quay\")\nendhandler\n"
              "handler nopuppet()\n@puppetscript(\"keeper\")\nendhandler\n"
              "handler nostage()\n@stagescript()\nendhandler\n"
              "handler grab()\n@puppetgrab(true)\nendhandler\n"
              "handler badgrab()\n@puppetgrab(1)\nendhandler\n");
    game.cast("crew.cst", "Crew", "", {{"Ann", ""}});
    game.shop("goods.shp", "Goods", "", {{"Key", ""}});
    game.stage("town.stg", "Town", "", {{"Tavern", ""}});
    RecordedHost host(game);
    host->boot();
    // Has to run before "open", which opens town.stg and would make the same statement succeed.
    EXPECT_EQ(run(host, "nostage"), "11 host opcode 12063: stagescript requires an open stage");
    EXPECT_EQ(run(host, "open"), "no failure");
    // One handler covers every accepted form: names in other letter case, an extra argument to
    // `actorwarm`, and `stagescript` without a name.
    EXPECT_EQ(run(host, "warm"), "no failure");
    EXPECT_EQ(run(host, "nowarmname"), "14 host opcode 12085: warm requires an entity name");
    EXPECT_EQ(run(host, "shopfile"), "10 host opcode 12087: shopwarm recipient is missing"); // header names only
    EXPECT_EQ(run(host, "noflat"), "10 host opcode 12064: flatscript flat is missing");
    EXPECT_EQ(run(host, "noset"), "40 host opcode 12035: setscript requires an open set");
    EXPECT_EQ(run(host, "noscene"), "40 host opcode 12036: scenescript requires an open set");
    EXPECT_EQ(run(host, "nopuppet"), "45 host opcode 12046: puppetscript requires an open puppet");
    // A refused 1 shows that integers are not taken as booleans. It runs before "grab", so the
    // value checked afterwards comes from the accepted call.
    EXPECT_EQ(run(host, "badgrab"), "14 host opcode 12074: puppetgrab requires a boolean");
    EXPECT_EQ(run(host, "grab"), "no failure");
    // The setting is stored under the command's own opcode and keeps its boolean kind, with
    // `number` 1 for true.
    EXPECT_TRUE(host->properties[12074].isBoolean());
    EXPECT_EQ(host->properties[12074].number, 1);

    // A figure whose cast has closed is cold, even while its record is still looked up.
    host->actorStates["ghost"] = FigureState("gone", "ghost");
    // The owner is rewritten instead of closing crew.cst, because a real close would also remove
    // the record. Here "ann" is still found, but no open cast is called "gone".
    host->actorStates["ann"].owner = FigureOwner::fromText("gone:ann");
    EXPECT_EQ(run(host, "cold"), "10 host opcode 12085: warm resource is missing");
}

TEST(HostCommands, SoundsThemesAndVoices) {
    FixtureGame game;
    game.boot("handler boot()\n@opensoundbank(\"harbour.bnk\")\n@opensoundbank(\"HARBOUR.BNK\")\n"
              "@opensoundbank(\"bells.bnk\")\nendhandler\n"
              "handler play()\n@playsound(\"Horn\")\n@forcesound(\"gull\")\n@playsoundalt(\"gull\")\n"
              "@playtheme(\"Harbour\")\n@voicesound(\"Gull\")\n@stopsounds()\n@haltvoice()\nendhandler\n"
              "handler closeharbour()\n@closesoundbank(\"HARBOUR\")\nendhandler\n"
              "handler stop()\n@stoptheme()\nendhandler\n"
              "handler missing()\n@playsound(\"Whale\")\nendhandler\n"
              "handler notheme()\n@playtheme(\"bells\")\nendhandler\n"
              "handler byfile()\n@closesoundbank(\"bells.bnk\")\nendhandler\n"
              "handler novoice()\n@voicesound(\"whale\")\nendhandler\n"
              "handler twovoices()\n@voicesound(\"gull\", \"horn\")\nendhandler\n"
              "handler haltwith()\n@haltvoice(0)\nendhandler\n");
    // The playlist starts with 2 so that the first sound played, Wave2, is not the first loop
    // listed. A theme level taken from the wrong one would then show.
    game.file("DATA/HARBOUR.BNK", soundBank("Harbour", {"Gull"}, {"Wave1", "Wave2"}, {2, 1}));
    game.file("DATA/BELLS.BNK", soundBank("Bells", {"Horn", "Gull"}, {}, {}));
    RecordedHost host(game);
    host->boot();
    ASSERT_EQ(host->soundBanks.banks().size(), 2u); // the second open of the same file read nothing
    host->soundVolumes["wave2"] = 99;
    // Drops whatever boot recorded, so the indexes below follow the statements of "play" in order,
    // one request for each.
    host.media.clear();
    ASSERT_EQ(run(host, "play"), "no failure");
    ASSERT_EQ(host.media.size(), 7u);
    // This and `theme` below are references into `host.media`. They must not be used once the list
    // has been cleared or has grown, so copy the request if it is needed later.
    const GameHost::Media& horn = host.media[0];
    EXPECT_EQ(horn.kind, kindOf(MediaKind::Sound));
    EXPECT_EQ(horn.name, "horn");
    // Banks are listed in the order they were opened. Harbour has no horn, so the search goes on
    // to Bells at position 1.
    EXPECT_EQ(horn.bank, host->soundBanks.banks()[1]);
    EXPECT_EQ(horn.index, 1);
    EXPECT_EQ(horn.level, 255); // never given a level
    EXPECT_FALSE(horn.loop);
    // The bank's place, counted from 1, sits above the low 16 bits and the sound's index is added:
    // 2 * 65536 + 1 = 131073. Harbour's gull gets 65537.
    EXPECT_EQ(horn.priority, 2 * 65536 + 1); // the second bank opened
    EXPECT_FALSE(horn.force);
    ASSERT_EQ(host->soundLoops.count("horn"), 1u); // an entry that is off was made
    EXPECT_FALSE(host->soundLoops.at("horn"));
    EXPECT_EQ(host.media[1].priority, 65536 + 1); // the first bank's gull wins
    EXPECT_TRUE(host.media[1].force);
    EXPECT_FALSE(host.media[2].force);
    const GameHost::Media& theme = host.media[3];
    EXPECT_EQ(theme.kind, kindOf(MediaKind::Theme));
    EXPECT_EQ(theme.name, "harbour");
    EXPECT_EQ(theme.level, 99); // the level of the playlist's first sound, wave2
    EXPECT_EQ(host->properties[20079].text, "harbour");
    EXPECT_EQ(host.media[4].kind, kindOf(MediaKind::Voice));
    EXPECT_EQ(host.media[4].name, "gull");
    // Gull is entry 1 in Harbour but comes second in Bells, so index 1 shows that voices also take
    // the first bank opened.
    EXPECT_EQ(host.media[4].index, 1);
    EXPECT_EQ(host.media[5].kind, kindOf(MediaKind::Sound));
    // Stopping sounds, voices and themes all use the name "stop"; the kind is what tells the
    // consumer which of them to stop.
    EXPECT_EQ(host.media[5].name, "stop");
    EXPECT_EQ(host.media[6].kind, kindOf(MediaKind::Voice));
    EXPECT_EQ(host.media[6].name, "stop");

    EXPECT_EQ(run(host, "missing"), "10 host opcode 12022: sound is not in an open bank: whale");
    // Bells is open, but it was built without loops or a playlist. It is refused as a theme with
    // the same message a closed bank gets.
    EXPECT_EQ(run(host, "notheme"), "10 host opcode 12021: theme bank is not open: bells");
    // Banks are opened by file name but closed by the name stored inside them, here "Bells", in
    // any letter case.
    EXPECT_EQ(run(host, "byfile"), "10 host opcode 12020: track bank is not open: bells.bnk");
    EXPECT_EQ(run(host, "novoice"), "10 host opcode 12026: voice is not in an open bank: whale");
    EXPECT_EQ(run(host, "twovoices"), "14 host opcode 12026: voicesound requires a sound name");
    EXPECT_EQ(run(host, "haltwith"), "14 host opcode 12030: haltvoice takes no arguments");

    // Closing the theme's bank tells the mixer which bank went and forgets the theme.
    const std::shared_ptr<SoundBank> harbour = host->soundBanks.banks()[0];
    host.media.clear();
    ASSERT_EQ(run(host, "closeharbour"), "no failure");
    ASSERT_EQ(host.media.size(), 1u);
    EXPECT_EQ(host.media[0].kind, kindOf(MediaKind::BankClosed));
    EXPECT_EQ(host.media[0].bank, harbour);
    EXPECT_EQ(host.media[0].name, "harbour");
    EXPECT_EQ(host->properties[20079].text, "none");
    ASSERT_EQ(host->soundBanks.banks().size(), 1u);
    EXPECT_EQ(run(host, "closeharbour"), "10 host opcode 12020: track bank is not open: harbour");
    // Closing Harbour already reset this to "none", so another value is put in to show that
    // `stoptheme` does the reset itself.
    host->properties[20079] = makeString("Bells");
    ASSERT_EQ(run(host, "stop"), "no failure");
    EXPECT_EQ(host.media.back().kind, kindOf(MediaKind::Theme));
    EXPECT_EQ(host.media.back().name, "stop");
    EXPECT_EQ(host->properties[20079].text, "none");
}

// A stage whose colour i is i in each channel, with two flats.
std::vector<std::uint8_t> greyStage() {
    authoring::AuthoredContext stage;
    stage.kind = ContextKind::stage;
    stage.name = "Town";
    // Every colour is distinct and reveals its own index: colour 200 is 0xC8C8C8. A wrong entry or
    // range therefore shows up in the value read back.
    for (std::uint32_t i = 0; i < 256; ++i) stage.palette[i] = i * 0x010101u;
    stage.script = authoring::assembleScript("");
    stage.flats.push_back({"Tavern", authoring::assembleScript(""), {}, {}});
    stage.flats.push_back({"Lamp", authoring::assembleScript(""), {}, {}});
    return authoring::writeContextFile(stage);
}

// Overrides are properties numbered from 30000, one per colour. The -1 for "no override" cannot be
// confused with a colour, since those used here run from 0 to 0xFFFFFF.
std::int32_t overrideOf(RecordedHost& host, std::int32_t colour) {
    const auto found = host->properties.find(30000 + colour);
    return found == host->properties.end() ? -1 : found->second.number;
}

// Counts the keys from 30000 up to and including 30255. This relies on `properties` being ordered
// by key, and 30256 is the excluded end.
std::size_t overrideCount(RecordedHost& host) {
    return static_cast<std::size_t>(std::distance(host->properties.lower_bound(30000), host->properties.lower_bound(30256)));
}

TEST(HostCommands, PaletteOverridesFadesAndMixes) {
    FixtureGame game;
    game.boot("handler boot()\nendhandler\n"
              "handler stage()\n@openstagefile(\"town.stg\")\n@palette(\"Stage\")\nendhandler\n"
              "handler current()\n@palette(\"current\")\nendhandler\n"
              "handler black()\n@palette(\"black\")\nendhandler\n"
              "handler unknown()\n@palette(\"sunset\")\nendhandler\n"
              "handler noset()\n@palette(\"set\")\nendhandler\n"
              "handler fadeout()\n@fadeout(\"Slow\", 12)\nendhandler\n"
              "handler fadein()\n@fadein(\"Slow\", 6)\nendhandler\n"
              "handler blackout()\n@blackout()\nendhandler\n"
              "handler reversed()\n@mixclut(\"black\", \"stage\", 10, 5, 128)\nendhandler\n"
              "handler half()\n@mixclut(\"Black\", \"stage\", -5, 2, 128)\n"
              "@mixclut(\"stage\", \"black\", 254, 999, 0)\n@mixclut(\"black\", \"stage\", 100, 100, 999)\nendhandler\n"
              "handler mixcurrent()\n@mixclut(\"current\", \"black\", 4, 4, 0)\nendhandler\n"
              "handler mixset()\n@mixclut(\"black\", \"set\", 0, 1, 1)\nendhandler\n"
              "handler mixusage()\n@mixclut(\"black\", \"stage\", 0, 1, true)\nendhandler\n")
        .file("DATA/TOWN.STG", greyStage());
    RecordedHost host(game);
    host->boot();
    // Must run while nothing is open. The name "set" is known, yet without a set it fails with the
    // same message as an unknown name.
    EXPECT_EQ(run(host, "noset"), "10 host opcode 12038: unsupported palette name"); // no set open
    ASSERT_EQ(run(host, "stage"), "no failure");
    // Choosing the stage palette writes an override for all 256 colours, even though they equal
    // the stage's own.
    EXPECT_EQ(overrideCount(host), 256u);
    EXPECT_EQ(overrideOf(host, 200), 0xC8C8C8);
    EXPECT_EQ(host.media.back().kind, kindOf(MediaKind::Restore));

    host.media.clear();
    ASSERT_EQ(run(host, "current"), "no failure");
    EXPECT_EQ(overrideCount(host), 256u); // "current" keeps the overrides
    EXPECT_EQ(host.media.at(0).kind, kindOf(MediaKind::Restore));
    ASSERT_EQ(run(host, "black"), "no failure");
    EXPECT_EQ(overrideOf(host, 200), 0);
    EXPECT_EQ(host.media.at(1).kind, kindOf(MediaKind::Blackout));
    EXPECT_EQ(run(host, "unknown"), "10 host opcode 12038: unsupported palette name");
    EXPECT_EQ(overrideCount(host), 0u); // removed before the name was refused

    // A fade-out leaves every colour black until a fade-in lifts the overrides.
    host.media.clear();
    ASSERT_EQ(run(host, "fadeout"), "no failure");
    EXPECT_EQ(overrideCount(host), 256u);
    EXPECT_EQ(overrideOf(host, 255), 0);
    EXPECT_EQ(host.media.at(0).kind, kindOf(MediaKind::Fade));
    EXPECT_EQ(host.media.at(0).name, "slow");
    EXPECT_EQ(host.media.at(0).amount, 12);
    EXPECT_EQ(host.media.at(0).flag, 0);
    ASSERT_EQ(run(host, "blackout"), "no failure");
    // A blackout sends its request but leaves the overrides alone, so the black from the fade-out
    // stays in place.
    EXPECT_EQ(overrideCount(host), 256u);
    ASSERT_EQ(run(host, "fadein"), "no failure");
    EXPECT_EQ(overrideCount(host), 0u);
    // Index 2, because the blackout took index 1. Flag 1 marks a fade-in and flag 0 a fade-out.
    EXPECT_EQ(host.media.at(2).flag, 1);
    EXPECT_EQ(host.media.at(2).amount, 6);

    host.media.clear();
    ASSERT_EQ(run(host, "reversed"), "no failure");
    EXPECT_EQ(overrideCount(host), 0u); // first above last: nothing mixed
    // An empty range is not a failure, and the application is still asked to restore the palette.
    ASSERT_EQ(host.media.size(), 1u);
    EXPECT_EQ(host.media[0].kind, kindOf(MediaKind::Restore));
    // The three mixes add up, since each writes only its own range: colours 0 to 2, then 254 to
    // 255, then 100. The starting -5 is raised to 0.
    ASSERT_EQ(run(host, "half"), "no failure");
    EXPECT_EQ(overrideOf(host, 0), 0);
    // Black mixed with colour 2 at 128 of 255 gives 256 / 255, which integer division cuts to 1 in
    // each channel, so the override is 0x010101.
    EXPECT_EQ(overrideOf(host, 2), (2 * 128 / 255) * 0x010101);
    EXPECT_EQ(overrideOf(host, 3), -1);
    EXPECT_EQ(overrideOf(host, 254), 0xFEFEFE); // amount 0 copies the first palette
    // The range was given as 254 to 999; its end is cut to 255, the last colour.
    EXPECT_EQ(overrideOf(host, 255), 0xFFFFFF);
    EXPECT_EQ(overrideOf(host, 100), 0x646464); // amount clamped to 255 copies the second
    // Colour 4 lies outside all the ranges mixed by "half", so "current" has to fall back to the
    // stage's palette for it.
    ASSERT_EQ(run(host, "mixcurrent"), "no failure");
    EXPECT_EQ(overrideOf(host, 4), 0x040404); // the stage's colour, nothing overriding it
    EXPECT_EQ(run(host, "mixset"), "10 host opcode 12082: mixclut palette is unavailable: set");
    // The amount is given as `true`. A boolean is not accepted as an integer, so the statement
    // fails on its arguments before any palette is mixed.
    EXPECT_EQ(run(host, "mixusage"), "14 host opcode 12082: mixclut requires palettes, range and amount");
}

TEST(HostCommands, MixingTheCurrentPaletteStartsFromWhatIsShown) {
    FixtureGame game;
    game.boot("handler boot()\n@openstagefile(\"town.stg\")\n@mixclut(\"current\", \"current\", 0, 255, 0)\nendhandler\n"
              "handler again()\n@mixclut(\"black\", \"current\", 7, 7, 255)\nendhandler\n")
        .file("DATA/TOWN.STG", greyStage());
    RecordedHost host(game);
    host->boot();
    // Mixing the current palette with itself at amount 0 copies it unchanged into the overrides:
    // 77 is 0x4D in each channel.
    EXPECT_EQ(overrideOf(host, 77), 0x4D4D4D);
    // A value the stage does not contain, whose own colour 7 is 0x070707. Amount 255 then copies
    // the second palette, so the result shows which source "current" read.
    host->properties[30007] = makeInteger(0x123456);
    ASSERT_EQ(run(host, "again"), "no failure");
    EXPECT_EQ(overrideOf(host, 7), 0x123456); // an override is part of the current palette
}

TEST(HostCommands, TextsOnFlatsKeepOneItemPerPoint) {
    FixtureGame game;
    game.boot("handler boot()\n@openstagefile(\"town.stg\")\n"
              "@drawstring(\"First\", 655380, 1, 2)\n@drawstring(\"Other\", -65536, 3, 4)\n"
              "@drawstring(\"Second\", 655380, 5, 6)\nendhandler\n"
              "handler wrong()\n@drawstring(\"x\", 1, 2)\nendhandler\n")
        .file("DATA/TOWN.STG", greyStage());
    RecordedHost host(game);
    host->boot();
    // The script names no flat; the text lands on "tavern", the first flat of the stage, stored
    // under its lower-case name.
    const auto& items = host->textItems.at("tavern");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Second"); // same point: replaced in place
    // A point packs x into the high 16 bits and y into the low 16: 655380 = 10 * 65536 + 20.
    EXPECT_EQ(items[0].x, 10);
    EXPECT_EQ(items[0].y, 20);
    EXPECT_EQ(items[0].font, 5);
    EXPECT_EQ(items[0].face, 6);
    EXPECT_EQ(items[1].text, "Other");
    // The halves are signed: -65536 is -1 * 65536 + 0, giving x -1 and y 0.
    EXPECT_EQ(items[1].x, -1);
    EXPECT_EQ(items[1].y, 0);
    EXPECT_EQ(host.media.back().kind, kindOf(MediaKind::TextChanged));
    // The call has three arguments where four are needed, so it is refused as a whole.
    EXPECT_EQ(run(host, "wrong"), "14 host opcode 12080: drawstring requires text, point and two font integers");
}
} // namespace
} // namespace vorn::testing
