#pragma once
// The game folder behind the checkpoint tests and the checkpoint fuzz target: a cast, a shop,
// a stage, two sets and a sound bank, and the script lines that open them all and set a
// timer, a walk and a ball going, so that every part of a checkpoint has something in it.

#include "tests/support/fixture_game.hpp"
#include "tests/support/fixture_set.hpp"
#include "tools/authoring/sound_bank_writer.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <string>

namespace vorn::testing {

// Statements for a handler's body: open everything the folder holds and set things moving.
inline const std::string checkpointGameOpening =
    "@opencastfile(\"crew.cst\")\n@openshopfile(\"goods.shp\")\n"
    "@openstagefile(\"town.stg\")\n@opensetfile(\"harbour.set\")\n@opensoundbank(\"harbour.bnk\")\n"
    "@playtheme(\"Harbour\")\n@soundvolume(\"gull\", 100)\n@settimer(\"actor\", \"ann\", \"ring\", 5)\n"
    "@walktostar(\"Ann\", \"Quay\")\n@makeball(\"rock\", 1, 2, 3, 0, 0, 50)\n";

// Writes the folder, with `bootScript` as its boot record.
inline void writeCheckpointGameFolder(FixtureGame& game, const std::string& bootScript) {
    FixtureSetLayout harbour;
    harbour.scenes = {{"West", ""}, {"East", ""}};
    harbour.stars = {fixtureStar("Quay", 300, 40, 0)};
    FixtureSetLayout night;
    night.scenes = {{"Night", ""}};
    night.stars = {fixtureStar("Moon", 1, 2, 3), fixtureStar("Quay", 9, 9, 9)};
    game.boot(bootScript);
    game.cast("crew.cst", "Crew", "", {{"Ann", ""}, {"Bob", ""}});
    game.shop("goods.shp", "Goods", "", {{"Rock", ""}});
    game.stage("town.stg", "Town", "", {{"Quayside", ""}, {"Tavern", ""}});
    game.file("DATA/harbour.set", writeFixtureSet(harbour));
    game.file("DATA/nite.set", writeFixtureSet(night));
    authoring::SoundBankDesign bank;
    bank.name = "Harbour";
    bank.plain = {{"Gull", authoring::writeSound({0, 32}, 11025, 2)}};
    bank.loops = {{"Surf", authoring::writeSound({0, 32}, 11025, 2)}};
    bank.playlist = {1};
    game.file("DATA/HARBOUR.BNK", authoring::writeSoundBank(bank));
}

} // namespace vorn::testing
