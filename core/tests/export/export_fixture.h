#pragma once

// A project folder on disk with a timeline folder, media made by the real
// ffmpeg, and stand-in ffmpeg scripts for the failures a real one rarely
// shows.

#include "export/export_with_ffmpeg.h"
#include "project/project.h"
#include "timeline/timeline.h"
#include "timeline/timeline_json.h"

#include "process.h"

#include "test_support/environment.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::export_test {

namespace fs = std::filesystem;

using testing::read_whole;
using testing::ScopedEnvironment;
using testing::TempFolder;
using testing::write_whole;

// Runs a program to its end and answers its standard output, or none when
// it could not start or failed.
inline std::optional<std::string> run_for_output(std::string const& program, std::vector<std::string> const& arguments)
{
    auto process = platform::Process::spawn(program, arguments);
    if (!process.ok())
        return std::nullopt;
    std::string output;
    std::string error;
    auto read = process.value().read_output([&](std::string_view chunk) { output.append(chunk); },
        [&](std::string_view chunk) { error.append(chunk); });
    auto status = process.value().wait();
    if (!read.ok() || !status.ok() || !status.value().success()) {
        ADD_FAILURE() << program << " failed: " << error;
        return std::nullopt;
    }
    return output;
}

inline MediaOption option(std::string id, std::string path)
{
    MediaOption made;
    made.id = std::move(id);
    made.path = std::move(path);
    return made;
}

// A part offering one option, selected.
inline Part part(std::string id, std::string name, std::string path, std::optional<double> trim_start = {})
{
    Part made;
    made.id = std::move(id);
    made.name = std::move(name);
    made.options.push_back(option("option-" + made.id, std::move(path)));
    made.selected_option_id = made.options.front().id;
    made.trim_start = trim_start;
    return made;
}

inline Part continuing(std::string id, std::string name)
{
    Part made;
    made.id = std::move(id);
    made.name = std::move(name);
    made.continues = true;
    return made;
}

inline Scene scene(std::string id, double duration, std::vector<Part> parts)
{
    Scene made;
    made.id = std::move(id);
    made.duration = duration;
    made.parts = std::move(parts);
    return made;
}

inline Timeline timeline_of(std::vector<Scene> scenes)
{
    Timeline made;
    made.id = "timeline-test";
    made.scenes = std::move(scenes);
    return made;
}

// A project folder with a timeline folder "media/Video" (the default place
// of a new project's timeline) and a config folder for its side files.
class ProjectFolder {
public:
    ProjectFolder()
    {
        fs::create_directories(root() / "media" / "Video");
        fs::create_directories(m_temp.path() / "config" / "reviews");
    }

    fs::path root() const { return m_temp.path() / "project"; }
    fs::path scratch() const { return m_temp.path(); }

    void write_timeline(std::string const& folder, Timeline const& timeline) const
    {
        write_whole(root() / folder / "metadata.json", write_timeline_json(timeline));
    }

    Project open() const
    {
        auto project = load_project(root().string(), (m_temp.path() / "config" / "reviews").string());
        if (!project.ok())
            std::abort();
        return std::move(project).value();
    }

    // The names in a folder of the project, hidden ones included.
    std::vector<std::string> names_in(std::string const& folder) const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (auto const& entry : fs::directory_iterator(root() / folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A stand-in ffmpeg: a shell script with `body`.
    std::string fake_ffmpeg(std::string const& name, std::string const& body) const
    {
        auto path = m_temp.path() / "bin" / name;
        write_whole(path, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

private:
    TempFolder m_temp;
};

struct Reported {
    std::vector<double> fractions;
    ExportProgressCallback callback()
    {
        return [this](double fraction) { fractions.push_back(fraction); };
    }
};

}
