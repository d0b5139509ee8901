/*
 * Gives the project tests their common steps: writing a project folder, opening it in the host,
 * listing it and reading single values from the answer. A test first writes the files, then calls
 * open, then listed or listed_roots; file times are set after the writes, since each write renews
 * them. The helpers report failures through gtest.
 */
#pragma once

#include "../support/shell_fixture.h"
#include "json/json.h"
#include "lib/open_project.h"
#include "lib/project_lists.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace tarnwick::shell::testing {

class ProjectsFixture : public ShellFixture {
protected:
    // The project list answer, parsed.
    json::Array listed()
    {
        auto answer = call("project_list");
        EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error().message);
        // A failed call has already been reported above; the empty array lets the test carry on to
        // its own checks without touching a value that is not there.
        auto parsed = json::parse(answer.ok() ? answer.value() : "[]");
        EXPECT_TRUE(parsed.ok());
        return parsed.ok() ? parsed.value().as_array() : json::Array {};
    }

    // Returns the value as JSON text, so "night" comes back with its quotes and true without. A
    // missing key differs from one holding null.
    static std::string field(json::Value const& row, std::string_view key)
    {
        auto const* value = row.find(key);
        return value ? json::write(*value) : std::string("<absent>");
    }

    std::vector<std::string> listed_roots()
    {
        std::vector<std::string> roots;
        for (auto const& row : listed())
            roots.push_back(row.find("root")->as_string());
        return roots;
    }

    void open(std::string const& root)
    {
        auto opened = open_project_folder(*m_host, root);
        // On failure this returns from open only; the calling test goes on.
        ASSERT_TRUE(opened.ok()) << opened.error().message;
    }

    // A set-up project: a Video page over the timeline media/Video.
    std::string make_set_up_project(std::string const& name, std::string const& title) const
    {
        std::string const root = projects() + "/" + name;
        write_whole(root + "/tarnwick/project.json", "{\n  \"title\": " + quoted(title) + ",\n  \"pages\": [\"Status.md\", \"Video.md\"]\n}\n");
        write_whole(root + "/tarnwick/Status.md", "# " + title + "\n\n```tarnwick\nstatus: Drafting\n```\n");
        write_whole(root + "/tarnwick/Video.md", "# Video\n\n```tarnwick\nvideo: ../media/Video\n```\n");
        write_whole(root + "/media/Video/metadata.json", timeline_text("a"));
        return root;
    }

    // A timeline with one scene whose part offers options a and b, with
    // `selected` chosen.
    static std::string timeline_text(std::string const& selected)
    {
        // Options a and b differ by one letter, so switching between them keeps the file's length.
        return R"({
  "type": "timeline",
  "version": 4,
  "id": "timeline-1",
  "scenes": [
    {
      "id": "scene-1",
      "duration": 4.0,
      "parts": [
        {
          "id": "part-1",
          "name": "Visuals",
          "options": [
            { "id": "a", "path": "a.png" },
            { "id": "b", "path": "b.png" }
          ],
          "selectedOptionId": ")" + selected + R"("
        }
      ]
    }
  ]
}
)";
    }

    // Sets the file's modification time, milliseconds since 1970.
    static void set_modified(std::string const& path, std::int64_t milliseconds)
    {
        // Splits the time into seconds and nanoseconds: 1'709'287'199'000 gives 1'709'287'199
        // seconds and 0, and 500 more milliseconds give 500'000'000 nanoseconds. The first entry
        // is the access time, the second the modification time; both get the same value.
        timespec times[2];
        times[0].tv_sec = milliseconds / 1000;
        times[0].tv_nsec = (milliseconds % 1000) * 1'000'000;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }

    // The word struct is needed in the return type, because stat is also the name of a function.
    static struct stat stat_of(std::string const& path)
    {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info;
    }
};

}
