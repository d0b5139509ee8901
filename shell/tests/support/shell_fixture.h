#pragma once

// A Host over a fresh configuration folder, a runtime and a recording
// window, with the means to call the window's commands and wait for their
// answers.

#include "commands/command_table.h"
#include "json/json.h"
#include "lib/host.h"
#include "lib/runtime.h"
#include "recording_window.h"

#include "file_io.h"
#include "file_system.h"
#include "folders.h"
#include "test_support/files.h"
#include "test_support/peers.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick::shell::testing {

using tarnwick::testing::read_whole;
using tarnwick::testing::TempFolder;
using tarnwick::testing::write_whole;

// Anything at `path`, a broken link included.
inline bool exists(std::string const& path)
{
    return platform::own_metadata(path).ok();
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override { make_host(); }
    void TearDown() override { m_host.reset(); }

    void make_host(HostConfig config = {})
    {
        config.window = m_window;
        config.config_folder = config_folder();
        config.runtime = &m_runtime;
        m_host = Host::create(std::move(config));
    }

    std::string config_folder() const { return m_scratch / "config"; }
    std::string config_file(std::string const& name) const { return config_folder() + "/" + name; }
    // A folder for projects, outside the configuration folder.
    std::string projects() const { return m_scratch / "projects"; }

    // Makes a project folder (with a title when given) and answers its path.
    std::string make_project(std::string const& name, std::optional<std::string> title = std::nullopt) const
    {
        std::string const root = projects() + "/" + name;
        EXPECT_TRUE(platform::create_directories(root).ok());
        if (title) {
            json::Value manifest = json::Value::object();
            manifest.push("title", *title);
            write_whole(root + "/tarnwick/project.json", json::write(manifest, json::Style::Pretty) + "\n");
        }
        return root;
    }

    // Calls a command and waits for its answer (a generous while).
    CommandOutcome call(std::string_view name, std::string arguments = "{}")
    {
        auto promise = std::make_shared<std::promise<CommandOutcome>>();
        auto answer = promise->get_future();
        bool const handled = invoke_handler(m_host, name, std::move(arguments), [promise](CommandOutcome outcome) {
            promise->set_value(std::move(outcome));
        });
        if (!handled)
            return CommandError { "<not handled>" };
        if (answer.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
            return CommandError { "<no answer>" };
        return answer.get();
    }

    // The answer text, or "error: <message>".
    std::string answer_of(std::string_view name, std::string arguments = "{}")
    {
        auto outcome = call(name, std::move(arguments));
        return outcome.ok() ? outcome.value() : "error: " + outcome.error().message;
    }

    static std::string quoted(std::string_view text)
    {
        std::string out;
        json::write_string(out, text);
        return out;
    }

    TempFolder m_scratch;
    Runtime m_runtime;
    std::shared_ptr<RecordingWindow> m_window = std::make_shared<RecordingWindow>();
    std::shared_ptr<Host> m_host;
};

}
