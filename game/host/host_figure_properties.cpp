// The properties of actors and props: each command reads one field of a figure and, given
// a value, first changes it. Actor and prop forms share their bodies and differ in the
// table the figure is looked up in.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"
#include "game/host/host_geometry.hpp"

#include "game/script/script_error.hpp"

namespace vorn {

namespace {

// Names for the isActor template argument, so that the command table below reads as actor or prop
// instead of true or false.
constexpr bool actor = true;
constexpr bool prop = false;

// Returned by measuredDistance for a figure that is not in view.
constexpr std::int32_t unmeasuredDistance = 32000;
// While this property is 0, measuredDistance reports figures as unseen.
constexpr std::int32_t showSetProperty = 16007;

// Changing how a flat prop is drawn may uncover or cover a text on the flat; the texts are
// checked against these props at the next prune.
constexpr bool marksDrawingChange(std::uint16_t opcode) {
    // These are the prop opcodes for distance, visibility, facing, xyz, xy, positioned, location,
    // pose and scale. Set name, label, walk speed, extra and depth bias are left out, so setting
    // them marks nothing. A new prop command that affects drawing has to be added here as well as
    // to the table.
    switch (opcode) {
    case 16013: case 16015: case 16016: case 16017: case 16018: case 16019: case 16020: case 16025: case 16028:
        return true;
    default:
        return false;
    }
}

// Finds the figure for nearly every command here and records prop changes on the way. Two or more
// arguments count as a change, so reading one coordinate through the selector of xyz marks the
// prop too.
template <bool isActor, std::uint16_t opcode>
FigureState& figureOf(GameHost& host, const ScriptArguments& args) {
    FigureState& figure = host.figure(rawText(args, 0), isActor);
    // Marked before the command's own checks, so a failing setter still counts as a change.
    if (!isActor && marksDrawingChange(opcode) && args.size() >= 2) host.changedProps.insert(figure.name);
    return figure;
}

// One body serves all the flags: the pointer to member in the template arguments picks the field,
// and the opcode is passed along just for the change marking.
template <bool isActor, std::uint16_t opcode, bool FigureState::*field>
ScriptValue flagField(GameHost& host, const ScriptArguments& args, bool) {
    FigureState& figure = figureOf<isActor, opcode>(host, args);
    // Any non-zero value sets the flag. The return reads the field afterwards, so a setter answers
    // with the new value.
    if (args.size() >= 2) figure.*field = argInt(args, 1) != 0;
    return makeBoolean(figure.*field);
}

template <bool isActor, std::uint16_t opcode, std::int32_t FigureState::*field>
ScriptValue integerField(GameHost& host, const ScriptArguments& args, bool) {
    // Passes the chosen field on to integerProperty, which handles the reading and setting; this
    // wrapper settles which figure and which field.
    return integerProperty(figureOf<isActor, opcode>(host, args).*field, args);
}

template <bool isActor, std::uint16_t opcode, std::string FigureState::*field>
ScriptValue textField(GameHost& host, const ScriptArguments& args, bool) {
    return textProperty(figureOf<isActor, opcode>(host, args).*field, args);
}

// A pose given anew always starts from its first step, even when the name is unchanged.
template <bool isActor, std::uint16_t opcode>
ScriptValue pose(GameHost& host, const ScriptArguments& args, bool) {
    FigureState& figure = figureOf<isActor, opcode>(host, args);
    if (args.size() >= 2) {
        figure.pose = argText(args, 1);
        figure.animStep = 0;
    }
    return makeString(figure.pose);
}

// The argument count picks the form: four arguments set all three coordinates, two read one
// through a selector, and any other count is an error.
template <bool isActor, std::uint16_t opcode>
ScriptValue xyz(GameHost& host, const ScriptArguments& args, bool) {
    FigureState& figure = figureOf<isActor, opcode>(host, args);
    if (args.size() == 4) {
        figure.x = argInt(args, 1);
        figure.y = argInt(args, 2);
        figure.z = argInt(args, 3);
        figure.positioned = true;
        // Explicit coordinates cancel a star that was still waiting for its set to open, which
        // would otherwise move the figure again.
        figure.awaitingPlacement = false;
        return makeInteger(0);
    }
    if (args.size() != 2) throw ScriptError(2, "xyz arity");
    // Selector 4 packs x and y into one point integer. Any selector other than 1, 2 or 4 gives z,
    // without an error.
    switch (argInt(args, 1)) {
    case 4: return makeInteger(makePoint(figure.x, figure.y));
    case 1: return makeInteger(figure.x);
    case 2: return makeInteger(figure.y);
    default: return makeInteger(figure.z);
    }
}

// A position given with x and y alone puts the figure flat on the stage.
template <bool isActor, std::uint16_t opcode>
ScriptValue xy(GameHost& host, const ScriptArguments& args, bool) {
    FigureState& figure = figureOf<isActor, opcode>(host, args);
    if (args.size() == 3) {
        figure.x = argInt(args, 1);
        figure.y = argInt(args, 2);
        // Clearing this is what makes the figure flat; z keeps its old value. For props it also
        // turns distance into a settable drawing layer.
        figure.positioned = false;
        return makeInteger(0);
    }
    if (args.size() == 2) {
        const ScriptValue& selector = args[1];
        // The kind is tested first, so a selector that is not an integer is refused and not
        // converted. Selector 3 passes the test and falls through to the packed point below.
        if (selector.kind != ScriptValue::Integer || selector.number < 1 || selector.number > 3)
            throw ScriptError(14, "xy selector requires 1, 2 or 3");
        if (selector.number == 1) return makeInteger(figure.x);
        if (selector.number == 2) return makeInteger(figure.y);
    }
    // Also the answer when only the figure's name is given.
    return makeInteger(makePoint(figure.x, figure.y));
}

// A star of a set that is not open and not remembered yet is taken when that set opens.
template <bool isActor, std::uint16_t opcode>
ScriptValue location(GameHost& host, const ScriptArguments& args, bool) {
    FigureState& figure = figureOf<isActor, opcode>(host, args);
    // With the name alone this is a plain read and leaves any pending placement as it is.
    if (args.size() < 2) return makeString(figure.location);
    figure.location = argText(args, 1);
    // Cleared first so that a star still pending from an earlier location does not outlive the new
    // one.
    figure.awaitingPlacement = false;
    const std::string& where = figure.location;
    // An empty location, "custom" and "resume" are stored as text only: the figure keeps its
    // coordinates and its positioned flag.
    if (where.empty() || where == "custom" || where == "resume") return makeString(where);
    const std::size_t dot = where.find('.');
    // The part before the dot names the set. "hall.door" can be resolved now if it is remembered
    // or if the open set's folded script name is "hall"; a name without a dot is resolved straight
    // away.
    const bool resolvable = host.rememberedStars.count(where) != 0 || dot == std::string::npos ||
                            (host.openSet && where.substr(0, dot) == foldName(host.openSet->scriptName));
    if (!resolvable) {
        // The figure keeps its old coordinates while it waits.
        figure.awaitingPlacement = true;
        return makeString(where);
    }
    const StarPoint point = host.resolveStar(where);
    figure.x = point.x;
    figure.y = point.y;
    figure.z = point.z;
    figure.positioned = true;
    return makeString(figure.location);
}

// The depth of the figure along the camera's view, or the "unseen" distance when it is not
// drawn in the open set's view right now.
std::int32_t measuredDistance(GameHost& host, const FigureState& figure, bool isActor) {
    // openSet has to be tested first, because the checks below dereference it. An open puppet
    // makes every figure count as unseen.
    if (!host.openSet || host.currentPuppet || !figure.visible) return unmeasuredDistance;
    if (host.propertyNumber(showSetProperty) == 0) return unmeasuredDistance;
    // A figure that belongs to another set has no meaningful depth here, even if its coordinates
    // would fall within this view.
    if (figure.setName != foldName(host.openSet->scriptName)) return unmeasuredDistance;
    const char* kind = isActor ? "actor" : "prop";
    bool drawn = false;
    // Kind and name must both match, because actors and props are kept in separate tables and one
    // of each may share a name.
    for (const GameHost::FrameHit& hit : host.frameHitsAt(-1, -1)) drawn = drawn || (hit.kind == kind && hit.name == figure.name);
    if (!drawn) return unmeasuredDistance;

    const CameraView camera = cameraView(host.cameraOverride, host.standpoint, host.openSet->cameraSetBack);
    // Measured from the camera's eye along its viewing direction, not as a straight-line distance:
    // a figure off to the side at the same depth gives the same number, and one behind the eye
    // gives a negative one.
    return viewDepth(camera.angle, camera.eyeX, camera.eyeY, figure.x, figure.y);
}

// Three cases share this body: a flat prop reads or sets its stored layer, a positioned prop
// accepts an integer but ignores it, and an actor is measured whatever further arguments it gets.
template <bool isActor, std::uint16_t opcode>
ScriptValue distance(GameHost& host, const ScriptArguments& args, bool) {
    FigureState& figure = figureOf<isActor, opcode>(host, args);
    if (!isActor && !figure.positioned) {
        // Anything but exactly two arguments is treated as a read of the stored layer.
        if (args.size() != 2) return makeInteger(figure.distance);
        // A flat prop's distance is its drawing layer, which the script may set.
        if (args[1].kind != ScriptValue::Integer) throw ScriptError(14, "propdist requires an integer distance");
        figure.distance = wrap16(args[1].number);
        return makeInteger(0);
    }
    if (!isActor && args.size() == 2) {
        // A positioned prop's distance is measured, never set.
        if (args[1].kind != ScriptValue::Integer) throw ScriptError(14, "propdist requires an integer distance");
        return makeInteger(0);
    }
    return makeInteger(measuredDistance(host, figure, isActor));
}

// args[0] is the name "player", so the selector or the two sizes start at index 1. Two arguments
// read one size and three set both.
ScriptValue playerHitbox(GameHost& host, const ScriptArguments& args) {
    if (args.size() == 2) {
        if (args[1].kind != ScriptValue::Integer || (args[1].number != 1 && args[1].number != 2))
            throw ScriptError(14, "player hitbox selector requires 1 or 2");
        // Selector 1 is the vertical size and 2 the horizontal, the same order in which the setter
        // below takes them.
        return makeInteger(args[1].number == 1 ? host.playerHitbox.vertical : host.playerHitbox.horizontal);
    }
    if (args.size() == 3 && args[1].kind == ScriptValue::Integer && args[2].kind == ScriptValue::Integer) {
        host.playerHitbox.vertical = wrap16(args[1].number);
        host.playerHitbox.horizontal = wrap16(args[2].number);
        return makeInteger(0);
    }
    throw ScriptError(14, "player hitbox requires two integers");
}

ScriptValue actorHitbox(GameHost& host, const ScriptArguments& args, bool) {
    // The player's hitbox is kept in the host and not in a figure record, so the name is caught
    // before the figure lookup.
    if (!args.empty() && args[0].isString() && foldName(args[0].text) == "player") return playerHitbox(host, args);
    // The opcode must be written out because this function is not a template; it has no effect
    // here, since figureOf marks changes for props only.
    FigureState& figure = figureOf<actor, 16034>(host, args);
    if (args.size() == 2) {
        if (args[1].kind != ScriptValue::Integer || (args[1].number != 1 && args[1].number != 2))
            throw ScriptError(14, "actorhitbox selector requires 1 or 2");
        return makeInteger(args[1].number == 1 ? figure.hitbox1 : figure.hitbox2);
    }
    // Reached with any count but two, so the name alone is an error: this command has no form that
    // reads both sizes at once.
    if (args.size() != 3) throw ScriptError(2, "actorhitbox arity");
    figure.hitbox1 = argInt(args, 1);
    figure.hitbox2 = argInt(args, 2);
    return makeInteger(0);
}

} // namespace

// The opcode stands twice in most entries, as the table key and as a template argument, and the
// two must agree: marksDrawingChange sees only the template argument, so a mismatch would mark the
// wrong commands.
const std::vector<HostCommandEntry>& figurePropertyCommands() {
    static const std::vector<HostCommandEntry> commands{
        {16001, flagField<actor, 16001, &FigureState::visible>},
        {16015, flagField<prop, 16015, &FigureState::visible>},
        {16002, integerField<actor, 16002, &FigureState::facing>},
        {16016, integerField<prop, 16016, &FigureState::facing>},
        {16003, xyz<actor, 16003>},
        {16017, xyz<prop, 16017>},
        {16004, xy<actor, 16004>},
        {16018, xy<prop, 16018>},
        {16005, flagField<actor, 16005, &FigureState::positioned>},
        {16019, flagField<prop, 16019, &FigureState::positioned>},
        {16006, location<actor, 16006>},
        {16020, location<prop, 16020>},
        {16012, distance<actor, 16012>},
        {16013, distance<prop, 16013>},
        {16014, pose<actor, 16014>},
        {16025, pose<prop, 16025>},
        {16021, textField<actor, 16021, &FigureState::setName>},
        {16027, textField<prop, 16027, &FigureState::setName>},
        {16023, integerField<actor, 16023, &FigureState::walkSpeed>},
        {16026, integerField<prop, 16026, &FigureState::walkSpeed>},
        {16024, integerField<actor, 16024, &FigureState::scale>},
        {16028, integerField<prop, 16028, &FigureState::scale>},
        {16043, textField<actor, 16043, &FigureState::label>},
        {16032, textField<prop, 16032, &FigureState::label>},
        {16044, integerField<actor, 16044, &FigureState::extra>},
        {16042, integerField<prop, 16042, &FigureState::extra>},
        {16051, integerField<actor, 16051, &FigureState::depthBias>},
        {16052, integerField<prop, 16052, &FigureState::depthBias>},
        {16036, integerField<actor, 16036, &FigureState::turnSpeed>},
        {16034, actorHitbox},
    };
    return commands;
}

} // namespace vorn
