#pragma once
// GameHost: the engine's side of the game's scripts.
//
// It owns the interpreter, the index of the game folder, every compiled script context,
// the open entities (casts, shops, a stage, a set, a puppet), the property table and the
// state the built-ins keep. Everything that must be shown, played or asked of the player
// leaves it as one Media request to the application's consumer, which returns when the
// request is done; the host itself never touches a window or a device and takes no lock.
// One thread at a time uses it: the script worker while script work runs.
//
// Section index
//   construction and boot ........ game_host.cpp
//   handler calls (the climb) .... host_call.cpp
//   the message router ........... host_router.cpp
//   casts, shops and the stage ... host_entities.cpp
//   puppets ...................... host_puppet.cpp
//   built-in binding ............. host_builtins.cpp, host_entity_commands.cpp
//   argument readers ............. host_arguments.hpp

#include "game/formats/puppet.hpp"
#include "game/formats/resource_context.hpp"
#include "game/formats/scene_set.hpp"
#include "game/host/figure_state.hpp"
#include "game/host/media_request.hpp"
#include "game/host/resource_index.hpp"
#include "game/host/text_item.hpp"
#include "game/script/script_vm.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

class GameHost {
public:
    // One compiled script with its place in the containment chain: a handler that is
    // missing or passes is asked of `parent` next.
    struct Context {
        std::string name; // the entity name it answers to, lower case
        ScriptProgram program;
        Context* parent = nullptr;
    };

    using Media = MediaRequest;
    using MediaConsumer = std::function<void(const Media&)>;
    using PuppetObserver = std::function<void(std::shared_ptr<const Puppet>)>;
    using DialogueStateReader = std::function<std::vector<std::uint32_t>()>;
    using DialogueStateWriter = std::function<void(const std::vector<std::uint32_t>&)>;

    // Indexes the folder, sets the initial properties, compiles the boot script (record 1
    // of "bootfile") and binds the router and built-ins. "game host requires a media
    // consumer" without a consumer; the index, container and compiler errors otherwise.
    GameHost(std::filesystem::path gameFolder, MediaConsumer mediaConsumer);
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;
    ~GameHost();

    // Runs the boot script's "boot" handler.
    void boot();

    // The game file of that name; see findResource in resource_index.hpp.
    const std::filesystem::path& findResource(const std::string& name) const;

    // Compiles the record (an empty view makes a script without handlers) into a new live
    // context. Compilation errors propagate and make nothing.
    Context* makeContext(std::string name, ResourceBytes record, Context* parent);

    // Runs `handler` in `context`, climbing to the parents while the handler is missing or
    // passes when `fallback` is on. A handler found nowhere is the not-handled result for
    // the engine's own events and ScriptError 4 "script handler not found: ..." otherwise.
    ScriptResult call(Context* context, std::string_view handler, const std::vector<ScriptValue>& args,
                      std::string_view me, std::string_view target, bool wantValue, bool fallback);

    // The interpreter's router: finds the recipient of a message and calls it there.
    ScriptResult route(const ScriptRoute& message);

    // The context of an open entity by lower-case name, asked in this order: boot, actors,
    // props, flats, buttons, casts, shops, stage, scenes, floors, sets; nullptr when none.
    Context* openContextNamed(const std::string& name);

    // Installs the router and the built-ins into the interpreter.
    void bind();

    // Hands a request to the application and returns when it is done.
    void sendMedia(MediaKind kind, std::string name = {}, std::int32_t amount = 0, std::int32_t flag = 0,
                   std::filesystem::path path = {});
    void sendMedia(const Media& request);

    // Entities.
    void openEntity(const std::string& name, ContextKind kind, bool announce);
    void closeEntity(const std::string& name, ContextKind kind);
    void closeStage();
    FigureState& figure(const std::string& name, bool isActor);
    void loadPuppet(const std::string& name);
    void unloadPuppet();

    void setPuppetChanged(PuppetObserver observer) { puppetChanged_ = std::move(observer); }
    void setDialogueStateReader(DialogueStateReader reader) { dialogueStateReader_ = std::move(reader); }
    void setDialogueStateWriter(DialogueStateWriter writer) { dialogueStateWriter_ = std::move(writer); }
    const DialogueStateReader& dialogueStateReader() const { return dialogueStateReader_; }
    const DialogueStateWriter& dialogueStateWriter() const { return dialogueStateWriter_; }

    // ---- State. Rendering, checkpoints and the built-ins read it between script runs.
    ScriptVM vm;
    std::filesystem::path gameFolder;
    ResourceIndex resourceIndex;

    std::vector<std::unique_ptr<ResourceContext>> openResources;
    std::vector<std::pair<std::string, ContextKind>> openNames; // as the scripts named them

    std::list<std::unique_ptr<Context>> liveContexts;
    std::vector<std::unique_ptr<Context>> pendingContexts;
    std::vector<std::unique_ptr<ResourceContext>> pendingResources;

    std::map<std::string, Context*> casts;
    std::map<std::string, Context*> shops;
    std::map<std::string, Context*> actors;
    std::map<std::string, Context*> props;
    std::map<std::string, Context*> flats;
    std::map<std::string, FigureState> actorStates;
    std::map<std::string, FigureState> propStates;
    std::vector<std::string> actorNames; // in opening order
    std::vector<std::string> propNames;
    std::map<std::string, Context*> sceneContexts;      // of the open set, by scene name
    std::map<std::int32_t, Context*> floorContexts;     // of the open set, by floor number
    std::map<std::int32_t, Context*> floorMessageContexts; // answering messages to floor k
    std::map<std::pair<const Context*, std::size_t>, Context*> buttonContexts; // by flat, button

    std::vector<Context*> callStack; // innermost last

    Context* bootContext = nullptr;
    Context* stageContext = nullptr;
    Context* setContext = nullptr;
    ResourceContext* openStage = nullptr;
    std::shared_ptr<const SceneSet> openSet;
    std::string setName = "none";
    std::shared_ptr<const Puppet> currentPuppet;
    std::string puppetName = "none";
    std::map<std::string, Context*> puppetContexts;

    std::string currentFlat = "none";
    std::string cursorName = "arrow";

    std::map<std::int32_t, std::string> textRegisters{{1, "host:"}};
    ScriptValue valueRegister;
    std::map<std::string, std::vector<TextItem>> textItems; // by flat name
    std::set<std::string> changedProps;

    std::map<std::int32_t, ScriptValue> properties;

private:
    // Moves every live context whose chain reaches `root`, and the resource, to the
    // pending lists; they are destroyed when the outermost handler call has returned.
    void retire(const Context* root, ResourceContext* resource);
    void releasePending();
    Context* sceneContext(const std::string& name);
    Context* buttonContext(const ResourceTemplate& flat, Context* flatContext, const std::string& button);
    Context* recipientContext(const ScriptRoute& message, std::string& name);
    std::string openedNameOf(const std::string& canonical, ContextKind kind) const;

    MediaConsumer mediaConsumer_;
    PuppetObserver puppetChanged_;
    DialogueStateReader dialogueStateReader_;
    DialogueStateWriter dialogueStateWriter_;
};

// The script record `index` of the container; record 0 stands for "no script" and gives
// an empty view, which makes a context without handlers.
ResourceBytes scriptRecord(const ResourceContainer& container, std::uint32_t index);

// The name a cast or shop is filed under: the file stem of the text (last component, up to
// its last '.', except a leading one), lowered byte by byte.
std::string canonicalName(std::string_view text);

// True for the handler names an entity may leave unhandled without error.
bool isEngineEvent(std::string_view handler);

// The not-handled result of an engine event nobody handled.
ScriptResult unhandledEventResult();

} // namespace vorn
