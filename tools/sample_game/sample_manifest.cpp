/*
 * Turns the line-based game manifest into a list of files in memory, then writes that list out as
 * the installation folder. ManifestReader takes one line at a time: some entries start a new
 * ManifestFile, others add to the most recent one, so the order of the lines matters. Scripts are
 * assembled, and movies, puppets and sound banks built, during reading, so a bad source stops the
 * run before writeGameFolder() has touched the target.
 */
#include "tools/sample_game/sample_manifest.hpp"

#include "shared/whole_file.hpp"
#include "tools/authoring/container_writer.hpp"
#include "tools/authoring/file_output.hpp"
#include "tools/authoring/script_assembler.hpp"
#include "tools/sample_game/sample_artwork.hpp"
#include "tools/sample_game/sample_movies.hpp"
#include "tools/sample_game/sample_puppets.hpp"
#include "tools/sample_game/sample_sets.hpp"
#include "tools/sample_game/sample_sounds.hpp"
#include "tools/sample_game/word_lines.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorn::sample {

namespace {

class ManifestReader {
public:
    explicit ManifestReader(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::vector<ManifestFile> read() {
        forEachWordLine(folder_ / "game.manifest", "game.manifest",
                        [this](const std::vector<std::string>& fields) { entry(fields); });
        // A member is not moved on return by itself, hence the explicit move. It empties the
        // reader, so read() is good for one call.
        return std::move(files_);
    }

private:
    void entry(const std::vector<std::string>& fields) {
        // The first word selects the entry, so each call needs at least one word.
        const std::string& kind = fields[0];
        if (kind == "boot") {
            expect(fields, 3);
            ManifestFile file;
            file.relativePath = fields[1];
            file.isBoot = true;
            file.bootScript = script(fields[2]);
            files_.push_back(std::move(file));
        } else if (kind == "cast" || kind == "shop" || kind == "stage") {
            expect(fields, 4);
            ManifestFile file;
            file.relativePath = fields[1];
            file.context.kind = kind == "cast" ? ContextKind::cast : kind == "shop" ? ContextKind::shop : ContextKind::stage;
            file.context.name = fields[2];
            file.context.script = script(fields[3]);
            file.context.palette = samplePalette();
            files_.push_back(std::move(file));
        } else if (kind == "actor" || kind == "prop") {
            expect(fields, 3);
            // The reference points into the last element of files_ and holds only until another
            // file is added. Actors need a cast above them, props a shop.
            authoring::AuthoredContext& context = currentContext(kind == "actor" ? ContextKind::cast : ContextKind::shop);
            context.templates.push_back({fields[1], script(fields[2]), sampleFigurePoses(fields[1], kind == "actor")});
        } else if (kind == "flat") {
            expect(fields, 3);
            currentContext(ContextKind::stage).flats.push_back({fields[1], script(fields[2]), sampleFlatBackdrop(fields[1]), {}});
        } else if (kind == "button") {
            expect(fields, 7);
            authoring::AuthoredContext& stage = currentContext(ContextKind::stage);
            // A button joins the last flat of the current stage, so a flat line has to come before
            // it.
            if (stage.flats.empty()) throw std::runtime_error("button outside a flat");
            authoring::AuthoredButton button;
            button.name = fields[1];
            button.script = script(fields[2]);
            button.left = number(fields[3]);
            button.top = number(fields[4]);
            button.right = number(fields[5]);
            button.bottom = number(fields[6]);
            stage.flats.back().buttons.push_back(std::move(button));
        } else if (kind == "set") {
            expect(fields, 4);
            ManifestFile file;
            file.relativePath = fields[1];
            // Creating the optional is what marks the file as a set: currentSet(),
            // currentContext() and writeGameFolder() all test it.
            file.set.emplace();
            file.set->scriptName = fields[2];
            file.set->script = script(fields[3]);
            files_.push_back(std::move(file));
        } else if (kind == "floor") {
            expect(fields, 2);
            currentSet().floorScripts.push_back(script(fields[1]));
        } else if (kind == "scene") {
            // A sixth word is accepted only if it is "solid", so the word count alone can set the
            // flag below.
            if (fields.size() != 5 && !(fields.size() == 6 && fields[5] == "solid"))
                throw std::runtime_error("scene takes NAME COLUMN ROW SCRIPT [solid]");
            authoring::AuthoredScene scene;
            scene.name = fields[1];
            scene.column = number(fields[2]);
            scene.row = number(fields[3]);
            scene.script = script(fields[4]);
            scene.flag = fields.size() == 6;
            currentSet().scenes.push_back(std::move(scene));
        } else if (kind == "star") {
            expect(fields, 5);
            authoring::StarEntry star;
            // The closing 0 is fixed; the manifest has no field for it.
            star.primary = {fields[1], number(fields[2]), number(fields[3]), number(fields[4]), 0};
            currentSet().stars.push_back(std::move(star));
        } else if (kind == "movie") {
            expect(fields, 3);
            ManifestFile file;
            file.relativePath = fields[1];
            // The two paths have different roots: fields[1] lies in the game folder, fields[2]
            // beside the manifest in the source folder.
            file.finished = buildSampleMovie(folder_ / fields[2]);
            files_.push_back(std::move(file));
        } else if (kind == "puppet") {
            expect(fields, 3);
            ManifestFile file;
            file.relativePath = fields[1];
            // Only the script and the target path come from the manifest; the lines, replies and
            // pictures are fixed in buildKeeperPuppet().
            file.finished = buildKeeperPuppet(script(fields[2]));
            files_.push_back(std::move(file));
        } else if (kind == "bank") {
            expect(fields, 2);
            ManifestFile file;
            file.relativePath = fields[1];
            file.finished = buildHarbourSoundBank();
            files_.push_back(std::move(file));
        } else {
            throw std::runtime_error("unknown entry " + kind);
        }
    }

    authoring::AuthoredSet& currentSet() {
        if (files_.empty() || !files_.back().set) throw std::runtime_error("entry outside a set");
        return *files_.back().set;
    }

    authoring::AuthoredContext& currentContext(ContextKind kind) {
        // A boot or set file also carries a context, one that no entry filled in, so its kind must
        // not be trusted alone.
        if (files_.empty() || files_.back().isBoot || files_.back().set || files_.back().context.kind != kind)
            throw std::runtime_error("entry outside its cast, shop or stage");
        return files_.back().context;
    }

    std::vector<std::uint8_t> script(const std::string& relative) const {
        const std::vector<std::uint8_t> text = readWholeFile(folder_ / relative, "cannot open sample script");
        try {
            return authoring::assembleScript(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        } catch (const std::exception& error) {
            // Puts the script's path in front of the assembler's message, which is given only the
            // text and cannot name the file itself.
            throw std::runtime_error(relative + ": " + error.what());
        }
    }

    static std::int32_t number(const std::string& text) {
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character it cannot use, so the end check is what refuses
        // "12a". An empty word, a leading plus and a value beyond 32 bits fail too, while "-5"
        // passes.
        if (error != std::errc() || end != text.data() + text.size()) throw std::runtime_error("not a number: " + text);
        return value;
    }

    // count includes the entry's own word, the message does not: a button needs count 7 and
    // reports "button takes 6 fields".
    static void expect(const std::vector<std::string>& fields, std::size_t count) {
        if (fields.size() != count)
            throw std::runtime_error(fields[0] + " takes " + std::to_string(count - 1) + " fields");
    }

    std::filesystem::path folder_;
    std::vector<ManifestFile> files_;
};

} // namespace

std::vector<ManifestFile> readManifest(const std::filesystem::path& sourceFolder) {
    return ManifestReader(sourceFolder).read();
}

void writeGameFolder(const std::vector<ManifestFile>& files, const std::filesystem::path& gameFolder) {
    // Deletes the folder with everything in it, so nothing from an earlier run stays behind; pass
    // only a folder that may be lost. It is created again along with the first file's parent
    // folders, and stays absent if the list is empty.
    std::filesystem::remove_all(gameFolder);
    for (const ManifestFile& file : files) {
        const std::filesystem::path target = gameFolder / file.relativePath;
        std::filesystem::create_directories(target.parent_path());
        // The first match wins: finished bytes go out unchanged, then sets and boot scripts are
        // recognised by their marks. What remains is written as a cast, shop or stage.
        authoring::writeBytesToFile(target, !file.finished.empty() ? file.finished
                                            : file.set          ? writeSampleSet(*file.set)
                                            : file.isBoot       ? authoring::writeContainer({{}, file.bootScript})
                                                                : authoring::writeContextFile(file.context));
    }
}

} // namespace vorn::sample
