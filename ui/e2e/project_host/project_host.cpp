// The project side of the browser suites' stand-in shell: answers project
// requests over a real folder with the project model itself, one JSON line
// in, one line out, so the suites run file operations against the disk.
//
//   project_host REVIEWS_FOLDER
//   stdin:  "open ROOT" | a ProjectRequest's JSON text
//   stdout: {"ok":ANSWER} | {"error":"MESSAGE"}

#include "json/json.h"
#include "project/project.h"
#include "requests/dispatcher.h"

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

void answer_error(std::string_view message)
{
    std::string line = R"({"error":)";
    tarnwick::json::write_string(line, message);
    line += "}";
    std::cout << line << std::endl;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: project_host REVIEWS_FOLDER\n";
        return 2;
    }
    std::string const reviews = argv[1];
    std::optional<tarnwick::Project> project;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string_view const text(line);
        if (text.starts_with("open ")) {
            auto loaded = tarnwick::load_project(text.substr(5), reviews);
            if (!loaded.ok()) {
                answer_error(loaded.error().message());
                continue;
            }
            project.emplace(std::move(loaded).value());
            std::cout << R"({"ok":null})" << std::endl;
            continue;
        }
        if (!project) {
            answer_error("no project is open");
            continue;
        }
        auto answered = tarnwick::handle_request(*project, text);
        if (!answered.ok()) {
            answer_error(answered.error().message);
            continue;
        }
        std::cout << R"({"ok":)" << answered.value() << "}" << std::endl;
    }
    return 0;
}
