/*
 * Judges the folders left after a killed run by comparing them with content that can be worked out
 * again. The writers' pages and takes come from page_text() and take_audio(), so a file is whole
 * only if it equals what the same function gives now. check_home() passes one Findings through a
 * Checker, which first judges each file alone, then the references between project files, then the
 * config folder. Faults are collected and not thrown, so one bad file does not hide the next.
 * snapshot() stands apart and only records a folder's contents for comparison.
 */
#include "crash_home.h"

#include "project/saved_json.h"
#include "store/leftovers.h"
#include "test_support/child_process.h"
#include "test_support/files.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>

namespace tarnwick::shell::crash {

namespace fs = std::filesystem;
using testing::read_whole;

namespace {

// Carries both inputs of page_text(), so is_whole_page() can rebuild a page from its own first
// line. For page 7 with a body of 3 the line is "crash page 7 of 3 bytes".
std::string header_of(std::uint64_t number, std::size_t body_size)
{
    return "crash page " + std::to_string(number) + " of " + std::to_string(body_size) + " bytes\n";
}

bool is_hidden(std::string const& name)
{
    return !name.empty() && name.front() == '.';
}

bool parses(std::string const& text)
{
    // Empty text is refused here, so a file that was created but never filled counts as torn.
    return !text.empty() && json::parse(text).ok();
}

// Every string member named "path" anywhere in the document.
void collect_paths(json::Value const& value, std::vector<std::string>& paths)
{
    if (value.is_array()) {
        for (auto const& item : value.as_array())
            collect_paths(item, paths);
        return;
    }
    if (!value.is_object())
        return;
    for (auto const& member : value.as_object()) {
        // A "path" member that is not a string is searched like any other, so paths nested below
        // it are still found.
        if (member.key == "path" && member.value.is_string())
            paths.push_back(member.value.as_string());
        else
            collect_paths(member.value, paths);
    }
}

// Keeps references to the home, the ffprobe path and the findings, so these must outlive it. The
// expected source, picture and take are loaded once and compared with many files.
class Checker {
public:
    Checker(Home const& home, std::string const& ffprobe, Findings& findings)
        : m_home(home)
        , m_ffprobe(ffprobe)
        , m_findings(findings)
        , m_source(read_whole(home.source))
        , m_picture(read_whole(home.picture))
        , m_take(take_audio())
    {
    }

    void project()
    {
        walk(m_home.project, [&](std::string const& relative, fs::path const& path) { project_file(relative, path); });
        side_files();
    }

    void config()
    {
        walk(m_home.config, [&](std::string const& relative, fs::path const& path) { config_file(relative, path); });
    }

private:
    void fault(std::string text) { m_findings.faults.push_back(std::move(text)); }

    // Calls `each` for every file under `root`; a leftover (file or the
    // folder of an import) is noted and not entered, any other hidden
    // entry is a fault.
    void walk(std::string const& root, std::function<void(std::string const&, fs::path const&)> const& each)
    {
        std::error_code error;
        fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end;
        if (error) {
            fault("cannot list " + root + ": " + error.message());
            return;
        }
        for (; it != end; it.increment(error)) {
            if (error) {
                fault("cannot list under " + root + ": " + error.message());
                return;
            }
            auto const& path = it->path();
            auto const name = path.filename().string();
            auto const relative = fs::relative(path, root).string();
            // Tested before the hidden check, so a leftover whose name starts with a dot is noted
            // and not reported as a fault.
            if (leftover_owner(name) || name.ends_with(".json.partial")) {
                m_findings.leftovers.push_back(path.string());
                // Without this the iterator would enter the folder on the next step and judge its
                // half-copied files as project files.
                if (it->is_directory())
                    it.disable_recursion_pending();
                continue;
            }
            if (is_hidden(name)) {
                fault("a hidden entry is left: " + relative);
                if (it->is_directory())
                    it.disable_recursion_pending();
                continue;
            }
            // is_regular_file() follows links, so links are ruled out first. Folders are passed
            // over here too, but the iterator still enters them.
            if (it->is_symlink() || !it->is_regular_file())
                continue;
            ++m_findings.files;
            each(relative, path);
        }
    }

    // The first matching branch decides, so the order matters: JSON is only parsed, wherever it
    // lies, and a .png under media/Imports/ is compared with the import source, not with the
    // picture. Files that match no branch are counted but not judged.
    void project_file(std::string const& relative, fs::path const& path)
    {
        auto const name = path.filename().string();
        auto const extension = path.extension().string();
        auto const text = read_whole(path);
        auto const where = relative + " (" + std::to_string(text.size()) + " bytes)";
        if (extension == ".json") {
            if (!parses(text))
                fault("torn or empty JSON: " + where);
        } else if (relative.starts_with("tarnwick/") && extension == ".md") {
            // Crash pages must be whole. Person.md may hold either the person's text or a whole
            // page that replaced it. Any other page only has to hold something, as its right text
            // is not known here.
            if (name.starts_with("Crash") && !is_whole_page(text))
                fault("torn page: " + where);
            else if (name == "Person.md" && text != person_text && !is_whole_page(text))
                fault("torn page: " + where);
            else if (text.empty())
                fault("empty page: " + where);
        } else if (relative.starts_with("media/Imports/") || relative.starts_with("media/Dropped/")) {
            if (text != m_source)
                fault("a torn import: " + where);
        } else if (extension == ".png") {
            if (text != m_picture)
                fault("a torn picture: " + where);
        } else if (extension == ".wav") {
            if (text != m_take)
                fault("a torn take: " + where);
        } else if (extension == ".mp4") {
            // A film has no expected bytes to compare, so it passes if ffprobe can read it. With
            // "-v error" the text added to the fault is limited to errors.
            auto probed = testing::run_child({ m_ffprobe, "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path.string() }, {}, "");
            if (text.empty() || probed.exit_code != 0)
                fault("a broken film: " + where + ": " + probed.err);
        }
    }

    void config_file(std::string const& relative, fs::path const& path)
    {
        auto const text = read_whole(path);
        auto const where = relative + " (" + std::to_string(text.size()) + " bytes)";
        if (relative == "mcp-token") {
            // Exactly 64 lower-case hex digits: a cut token fails, and so does one with a newline
            // after it, at 65 characters.
            bool const hex = text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
            if (!hex)
                fault("a torn token: " + where);
        } else if (path.extension() == ".json") {
            if (!parses(text))
                fault("torn or empty JSON: " + where);
        }
    }

    // Each timeline and recording names only files that are there; the
    // manifest only pages that are there; a page an agent changed keeps the
    // person's text as its baseline.
    void side_files()
    {
        std::error_code error;
        for (fs::recursive_directory_iterator it(m_home.project, error), end; !error && it != end; it.increment(error)) {
            auto const& path = it->path();
            if (path.filename() != "metadata.json" && path.filename() != "project.json")
                continue;
            auto parsed = json::parse(read_whole(path));
            // Whether the file parses is for project_file() to report; here there is just nothing
            // to look up in it.
            if (!parsed.ok())
                continue;
            auto const folder = path.parent_path();
            std::vector<std::string> named;
            if (path.filename() == "project.json") {
                if (auto const* pages = parsed.value().find("pages"); pages && pages->is_array()) {
                    for (auto const& page : pages->as_array()) {
                        if (page.is_string())
                            named.push_back(page.as_string());
                    }
                }
            } else {
                collect_paths(parsed.value(), named);
            }
            // Pages stand beside the manifest, a recording's takes in its
            // folder; a timeline names its media by their project path.
            bool const by_project_path = path.filename() == "metadata.json" && !fs::exists(folder / "takes");
            // With no takes folder beside it, metadata.json naming "media/a.mp4" is looked up from
            // the project root. With one, "takes/x.wav" is looked up next to the metadata.json.
            auto const base = by_project_path ? fs::path(m_home.project) : folder;
            for (auto const& name : named) {
                if (!fs::exists(base / name))
                    fault(fs::relative(path, m_home.project).string() + " names " + name + ", which is missing");
            }
        }

        auto const person = read_whole(m_home.project + "/tarnwick/Person.md");
        // An unreadable page or one still holding the person's text has lost nothing to an agent,
        // so no baseline is needed.
        if (person == "<unreadable>" || person == person_text)
            return;
        bool kept = false;
        for (auto const& entry : fs::directory_iterator(m_home.reviews(), error)) {
            auto saved = parse_saved(read_whole(entry.path()));
            if (!saved)
                continue;
            auto found = saved->baselines.find("tarnwick/Person.md");
            // One saved review with the person's exact text is enough. Reviews that do not parse
            // are passed over, and a reviews folder that cannot be opened leaves kept false.
            kept = kept || (found != saved->baselines.end() && found->second == person_text);
        }
        if (!kept)
            fault("tarnwick/Person.md holds an agent's text, and the person's is nowhere to get back");
    }

    Home const& m_home;
    std::string const& m_ffprobe;
    Findings& m_findings;
    std::string m_source;
    std::string m_picture;
    std::string m_take;
};

}

// The same arguments give the same bytes every time. Page 7 with a body of 3 is the header, "hij",
// and the header again: 24 + 3 + 24 = 51 bytes. The closing header marks the end, and the shifting
// letters tell pages apart.
std::string page_text(std::uint64_t number, std::size_t body_size)
{
    auto header = header_of(number, body_size);
    std::string text = header;
    text.reserve(header.size() * 2 + body_size);
    for (std::size_t i = 0; i < body_size; ++i)
        text += static_cast<char>('a' + (number + i) % 26);
    text += header;
    return text;
}

// Reads the number and size from the first line, builds that page again and compares all of it. A
// page cut after "hi" fails, and so does a full page with old bytes behind it. Numbers that are
// missing or too large for their type make from_chars fail, which also means not whole.
bool is_whole_page(std::string_view text)
{
    constexpr std::string_view start = "crash page ";
    if (!text.starts_with(start))
        return false;
    std::uint64_t number = 0;
    std::size_t body_size = 0;
    auto const* at = text.data() + start.size();
    auto const* end = text.data() + text.size();
    auto parsed = std::from_chars(at, end, number);
    if (parsed.ec != std::errc() || std::string_view(parsed.ptr, end - parsed.ptr).substr(0, 4) != " of ")
        return false;
    parsed = std::from_chars(parsed.ptr + 4, end, body_size);
    if (parsed.ec != std::errc())
        return false;
    return text == page_text(number, body_size);
}

std::string take_audio()
{
    // A RIFF WAVE header over 16-bit mono silence at 48 kHz, half a second.
    std::string audio = "RIFF";
    // RIFF numbers are little-endian: 48000 is 0xBB80 and goes out as 80 BB 00 00.
    auto put32 = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            audio += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    auto put16 = [&](std::uint16_t value) {
        audio += static_cast<char>(value & 0xff);
        audio += static_cast<char>(value >> 8);
    };
    // Half a second at 48000 samples a second and 2 bytes a sample: 24000 samples, 48000 bytes.
    std::uint32_t const data_size = 48000;
    // The RIFF size leaves out its own first 8 bytes: the file is 44 + 48000 = 48044 bytes long,
    // so 48036 is written.
    put32(36 + data_size);
    audio += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(48000);
    put32(96000);
    put16(2);
    put16(16);
    audio += "data";
    put32(data_size);
    // The bytes run from 0 to 6 and round again, so a stretch of zeros in a half-written file
    // cannot pass for the take.
    for (std::uint32_t i = 0; i < data_size; ++i)
        audio += static_cast<char>(i % 7);
    return audio;
}

Findings check_home(Home const& home, std::string const& ffprobe)
{
    Findings findings;
    Checker checker(home, ffprobe, findings);
    checker.project();
    checker.config();
    return findings;
}

std::vector<std::pair<std::string, std::string>> snapshot(std::string const& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Hidden files and leftovers are included, unlike in the Checker's walk.
        if (it->is_regular_file() && !it->is_symlink())
            files.emplace_back(fs::relative(it->path(), folder).string(), read_whole(it->path()));
    }
    // Directory order is unspecified; sorted by path, two snapshots of the same contents compare
    // equal.
    std::sort(files.begin(), files.end());
    return files;
}

}
