// The body of a checkpoint, section by section, in the one order used for writing and reading.
// Reading fills a freshly constructed host: the entities, the set and the sound banks named in
// the file are opened in it again, without announcing anything to its scripts.

#include "game/checkpoint/checkpoint_archive.hpp"

#include "game/formats/resource_container.hpp"
#include "game/host/figure_order.hpp"
#include "game/host/game_host.hpp"

#include <map>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace vorn {

namespace {

// The two overloads let one table template serve integer-keyed and text-keyed maps. They take a
// changeable reference because the same call also fills the key when reading.
void key(CheckpointArchive& archive, std::int32_t& item) { archive.number(item); }
void key(CheckpointArchive& archive, std::string& item) { archive.text(item); }

// Visits the entries of a table in ascending key order: an ordered map as it is, the hashed
// figure records sorted by name.
template <typename Map, typename Visit> void forEachInKeyOrder(Map& map, Visit visit) {
    for (auto& entry : map) visit(entry);
}
// Overload resolution prefers this one for a FigureTable because it is the more specialized.
// Sorting makes the bytes independent of the hash order, so equal records are written alike.
template <typename Visit> void forEachInKeyOrder(FigureTable& figures, Visit visit) {
    for (FigureTable::value_type* entry : inNameOrder(figures)) visit(*entry);
}

// The entry of a key read, which the writer gave in ascending order: each is then placed
// after the last in one step; any other order is searched for. A repeated key is refused.
template <typename Map> typename Map::iterator placeRead(Map& map, typename Map::key_type read) {
    // The comparison must stay strict. After keys 3 and 7, a 9 goes straight to the end, while a
    // second 7 is not greater than the last key, falls through to the search and is refused. With
    // "not less" the repeat would quietly return the existing entry.
    if (map.empty() || map.rbegin()->first < read) return map.try_emplace(map.end(), std::move(read));
    const auto [entry, added] = map.try_emplace(std::move(read));
    if (!added) throw std::runtime_error("duplicate checkpoint key");
    return entry;
}
// A hash table has no last key to compare with, so each name is simply looked up.
FigureTable::iterator placeRead(FigureTable& figures, const std::string& read) {
    const auto [entry, added] = figures.try_emplace(read);
    if (!added) throw std::runtime_error("duplicate checkpoint key");
    return entry;
}

// Written in ascending key order; read in any order, a repeated key refused.
template <typename Map, typename Element> std::size_t table(CheckpointArchive& archive, Map& map, Element element) {
    using Key = std::remove_const_t<typename Map::value_type::first_type>;
    // When writing, the count is the map's size; when reading, it comes from the body. Both pass
    // the limit before an entry is handled.
    const std::size_t entries = archive.count(map.size(), maxCheckpointEntries, "checkpoint table too large");
    if (!archive.reading) {
        forEachInKeyOrder(map, [&](auto& entry) {
            // Keys inside a map are const, while the archive's primitives take a changeable
            // reference, so a copy is written.
            Key written = entry.first;
            key(archive, written);
            element(entry.second);
        });
        return entries;
    }
    // Entries the host already holds would otherwise survive the read, or be reported as
    // duplicates of keys in the file.
    map.clear();
    for (std::size_t index = 0; index < entries; ++index) {
        Key read{};
        key(archive, read);
        // The entry is created with a default value first and element then reads into it in place,
        // so the value is never copied.
        element(placeRead(map, std::move(read))->second);
    }
    return entries;
}

template <typename Item, typename Element>
std::size_t list(CheckpointArchive& archive, std::vector<Item>& items, std::uint32_t limit, const char* tooMany,
                 Element element) {
    // The count is checked against the limit before the resize below, so an oversized count fails
    // before memory is set aside for it.
    const std::size_t entries = archive.count(items.size(), limit, tooMany);
    if (archive.reading) {
        items.clear();
        items.resize(entries);
    }
    // One loop serves both directions: when reading, the resized vector already has the right
    // number of default items, and element overwrites them.
    for (Item& item : items) element(item);
    return entries;
}

std::size_t textList(CheckpointArchive& archive, std::vector<std::string>& items) {
    return list(archive, items, maxCheckpointEntries, "checkpoint table too large",
                [&](std::string& item) { archive.text(item); });
}

// The order of the fields is the file format. Moving, adding or removing one shifts all that
// follows, so such a change needs a new version and a branch for older bodies.
void figureRecord(CheckpointArchive& archive, FigureState& state) {
    archive.text(state.name);
    // The owner travels as a single text: made from the record when writing, and turned back into
    // a FigureOwner once it has been read.
    std::string owner = archive.reading ? std::string() : state.owner.text();
    archive.text(owner);
    if (archive.reading) state.owner = FigureOwner::fromText(owner);
    for (std::string* item : {&state.label, &state.setName, &state.location, &state.pose})
        archive.text(*item);
    for (std::int32_t* item : {&state.x, &state.y, &state.z, &state.facing, &state.scale, &state.walkSpeed,
                               &state.turnSpeed, &state.extra, &state.depthBias, &state.hitbox1, &state.hitbox2,
                               &state.animStep, &state.distance})
        archive.number(*item);
    for (bool* item : {&state.visible, &state.positioned, &state.awaitingPlacement}) archive.flag(*item);
}

// Gravity and bounce travel as numbers among the slot's numbers.
void numberFlag(CheckpointArchive& archive, bool& item) {
    // Written as 1 or 0, but any other number than 0 reads as true, so a 5 in the file sets the
    // flag. When writing, the item gets its own value back.
    std::int32_t raw = item ? 1 : 0;
    archive.number(raw);
    item = raw != 0;
}

// The script context is made while the local pointer still holds the set; the move into
// host.openSet empties it, so that step must come after.
void openSetForReading(GameHost& host, const std::string& name) {
    auto set = std::make_shared<const SceneSet>(openSceneSet(host.findResource(name)));
    host.setContext = host.makeContext(foldName(set->scriptName), scriptRecord(set->container, set->scriptRecord), nullptr);
    host.openSet = std::move(set);
    host.setName = name;
}

void rememberStars(GameHost& host, const SceneSet& set) {
    // Assignment replaces a star already remembered under the same folded name, so the set passed
    // last decides its place.
    for (const NamedStar& star : set.stars) host.rememberedStars[foldName(star.name)] = {star.x, star.y, star.z};
}

// Files before stars were saved: the stars of the night set and of the open set.
void rebuildRememberedStars(GameHost& host) {
    // The open set goes last so that its stars win. If both sets name the same star, the place
    // from the open set is kept.
    host.rememberedStars.clear();
    rememberStars(host, openSceneSet(host.findResource("nite.set")));
    if (host.openSet) rememberStars(host, *host.openSet);
}

} // namespace

// Later sections lean on earlier ones: old files rebuild the stars from the set opened in section
// 2, and balls look up props read in section 11. The order therefore matters both for the format
// and for reading. A new section needs a higher version and a version test like those for stars
// and balls.
void CheckpointArchive::walk(GameHost& host) {
    sections.clear();
    sectionEnds.clear();
    // Must be called right after a section's last byte, since it records the current place as the
    // end. In calls such as section("properties", table(...)) this holds because arguments are
    // evaluated before the body runs.
    const auto section = [this](const char* name, std::size_t items) {
        sections.emplace_back(name, items);
        sectionEnds.push_back(reading ? position : bytes.size());
    };

    // 1. Open entities, in opening order.
    {
        // A copy, so that reading fills this vector and leaves host.openNames alone; the entities
        // are opened from it once the whole list has been read.
        std::vector<std::pair<std::string, ContextKind>> names = host.openNames;
        const std::size_t entries =
            list(*this, names, maxCheckpointEntries, "checkpoint table too large", [&](auto& entry) {
                text(entry.first);
                std::uint32_t kind = static_cast<std::uint32_t>(entry.second);
                word(kind);
                // Checked before the cast, so that a number outside 0 to 2 never becomes a
                // ContextKind.
                if (kind > 2) throw std::runtime_error("invalid resource kind");
                entry.second = static_cast<ContextKind>(kind);
            });
        if (reading)
            for (const auto& [name, kind] : names) host.openEntity(name, kind, false);
        section("entities", entries);
    }

    // 2. The open set.
    {
        std::string name = host.setName;
        text(name);
        // An empty name means no set was open; it is still written, so the section is always
        // present, and the fresh host is left without a set.
        if (reading && !name.empty()) openSetForReading(host, name);
        section("set", name.empty() ? 0 : 1);
    }

    // 3. The player's standpoint; 4. the current flat and cursor; 5. the frame counter.
    number(host.standpoint.column);
    number(host.standpoint.row);
    number(host.standpoint.facing);
    section("standpoint", 1);
    text(host.currentFlat);
    text(host.cursorName);
    section("flat-and-cursor", 2);
    longValue(host.tickCount);
    section("frame-counter", 1);

    // 6. Script globals, sorted by name for the writer.
    {
        // Sorting through an ordered map makes the same globals give the same bytes, whatever
        // order the script machine lists them in.
        std::map<std::string, ScriptValue> globals;
        if (!reading)
            for (const auto& [name, item] : host.vm.globals()) globals.emplace(name, item);
        const std::size_t entries = table(*this, globals, [&](ScriptValue& item) { value(item); });
        // The complete table is built first and handed over in one call, so a read that fails
        // midway leaves the script machine's globals as they were.
        if (reading) {
            ScriptGlobals replaced;
            for (auto& [name, item] : globals) replaced.emplace(name, std::move(item));
            host.vm.replaceGlobals(std::move(replaced));
        }
        section("globals", entries);
    }

    // 7. Properties; 8. the integer-keyed texts.
    section("properties", table(*this, host.properties, [&](ScriptValue& item) { value(item); }));
    section("texts", table(*this, host.textRegisters, [&](std::string& item) { text(item); }));

    // 9. Remembered stars.
    if (version >= 2) {
        section("stars", table(*this, host.rememberedStars, [&](StarPoint& star) {
                    number(star.x);
                    number(star.y);
                    number(star.z);
                }));
    } else if (reading) {
        // Takes nothing from the body, so this section ends where the one before it did. It needs
        // the set opened in section 2.
        rebuildRememberedStars(host);
        section("stars", host.rememberedStars.size());
    }

    // 10. The value register.
    value(host.valueRegister);
    section("value-register", 1);

    // 11. Figure records; 12. figure order.
    section("actors", table(*this, host.actorStates, [&](FigureState& state) { figureRecord(*this, state); }));
    section("props", table(*this, host.propStates, [&](FigureState& state) { figureRecord(*this, state); }));
    // The records above are written by name, which loses the order of the figures, so that order
    // is saved as its own list. checkRead later confirms that list and records name the same
    // figures.
    section("actor-order", textList(*this, host.actorNames));
    section("prop-order", textList(*this, host.propNames));

    // 13. Sound levels and loops.
    section("sound-volumes", table(*this, host.soundVolumes, [&](std::int32_t& level) { number(level); }));
    section("sound-loops", table(*this, host.soundLoops, [&](bool& loop) { flag(loop); }));

    // 14. The conversation's saved words.
    section("dialogue", list(*this, host.savedDialogueWords, maxCheckpointEntries, "checkpoint table too large",
                             [&](std::uint32_t& item) { word(item); }));

    // 15. Open sound banks by file name, reopened in order.
    {
        // Order matters here: lookups in the bank list take the first match, and sounds of earlier
        // banks win the mixer's slots. Names are read in full before the first bank is opened.
        std::vector<std::string> names;
        for (const auto& bank : host.soundBanks.banks()) names.push_back(bank->fileName());
        const std::size_t entries = textList(*this, names);
        if (reading)
            for (const std::string& name : names) host.soundBanks.openSoundBank(host.findResource(name));
        section("banks", entries);
    }

    // 16. Timers.
    section("timers", list(*this, host.timers, maxCheckpointEntries, "too many checkpoint timers", [&](Timer& timer) {
                text(timer.kind);
                text(timer.name);
                text(timer.handler);
                number(timer.interval);
                longValue(timer.due);
                flag(timer.paused);
                // An interval of 1 is the smallest accepted. Whether the recipient exists is left
                // to checkRead, because figures are registered in the host's tables only there.
                if (reading && timer.interval < 1) throw std::runtime_error("invalid checkpoint timer");
            }));

    // 17. Actor walks and turns.
    section("walks", list(*this, host.motions, maxCheckpointEntries, "too many checkpoint walks", [&](ActorMotion& motion) {
                text(motion.actor);
                text(motion.destination);
                for (std::int32_t* item : {&motion.targetX, &motion.targetY, &motion.targetZ, &motion.targetFacing,
                                           &motion.startX, &motion.startY, &motion.startZ, &motion.totalSteps,
                                           &motion.stepsDone})
                    number(*item);
                flag(motion.stopAfterTurn);
                flag(motion.paused);
                flag(motion.turning);
                // A finished walk is valid: with 10 total steps, 0 to 10 steps done are accepted
                // and 11 is refused.
                if (reading && (motion.totalSteps < 1 || motion.stepsDone < 0 || motion.stepsDone > motion.totalSteps))
                    throw std::runtime_error("invalid checkpoint walk");
            }));

    // 18. The player's hit box and the ball table.
    if (version >= 3) {
        // Bodies of version 1 or 2 hold none of this, so the hit box and balls keep the values of
        // the fresh host.
        number(host.playerHitbox.vertical);
        number(host.playerHitbox.horizontal);
        std::size_t flying = 0;
        // No count is written. Each slot gives a flag, and a used one its fields after it, so the
        // number of slots in host.balls is itself part of the format.
        for (BallSlot& slot : host.balls) {
            bool used = slot.active;
            flag(used);
            if (!used) {
                // An unused slot is reset when reading, so nothing the host held in it before
                // remains.
                if (reading) slot = BallSlot{};
                continue;
            }
            ++flying;
            slot.active = true;
            text(slot.prop);
            number(slot.pauseCount);
            number(slot.velocityX);
            number(slot.velocityY);
            number(slot.velocityZ);
            numberFlag(*this, slot.gravity);
            numberFlag(*this, slot.bounce);
            for (std::int32_t* item : {&slot.framesLeft, &slot.facing, &slot.x, &slot.y, &slot.z, &slot.column, &slot.row})
                number(*item);
            // Looks in the prop records read in section 11; a ball whose prop is not among them is
            // refused at once.
            if (reading && host.propStates.count(slot.prop) == 0)
                throw std::runtime_error("checkpoint ball prop is missing");
        }
        section("balls", flying);
    }

    // 19. Labels drawn on flats.
    {
        // The names are copied so that the loop below can run by index in both directions; when
        // reading, the list is not consulted.
        std::vector<std::string> flatNames;
        for (const auto& [name, items] : host.textItems) flatNames.push_back(name);
        const std::size_t flats = count(flatNames.size(), maxCheckpointEntries, "too many checkpoint label sets");
        if (reading) host.textItems.clear();
        for (std::size_t index = 0; index < flats; ++index) {
            std::string name = reading ? std::string() : flatNames[index];
            text(name);
            // This test must come before the subscript below, which creates a missing entry and
            // would make each name look like a duplicate.
            if (reading && host.textItems.count(name) != 0) throw std::runtime_error("duplicate checkpoint labels");
            std::vector<TextItem>& items = host.textItems[name];
            // The limit applies to each flat by itself, not to the labels of all flats together.
            list(*this, items, maxCheckpointEntries, "too many checkpoint labels", [&](TextItem& item) {
                text(item.text);
                number(item.x);
                number(item.y);
                number(item.font);
                number(item.face);
            });
        }
        // The item count recorded is the number of flats, not of labels.
        section("labels", flats);
    }
}

} // namespace vorn
