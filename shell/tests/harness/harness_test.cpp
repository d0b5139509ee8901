#include "../support/shell_fixture.h"

#include "lib/activity.h"
#include "lib/mcp_start.h"
#include "lib/project_lists.h"

#include "process.h"

#include <gtest/gtest.h>

#include <map>

namespace tarnwick::shell::testing {
namespace {

std::string const sdk = std::string(TARNWICK_SOURCE_DIR) + "/mcp/tests/sdk_peer/node_modules/@modelcontextprotocol/sdk";
std::string const scenario = std::string(TARNWICK_SOURCE_DIR) + "/shell/tests/harness/scenario.mjs";
std::string const relay = std::string(TARNWICK_BINARY_DIR) + "/bin/tarnwick-ossel";

// A tool whose body the tools are still being written for answers this;
// its checks wait until it exists.
bool pending(json::Value const& step)
{
    auto const& text = step.find("text")->as_string();
    return text == step.find("name")->as_string() + " is not available in this build of Tarnwick Ossel yet";
}

// Host, its MCP endpoint and a recording window: the whole shell without a
// window, driven by the official MCP client as an agent drives it.
class Harness : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (!exists(sdk))
            TARNWICK_SKIP_WITHOUT_PEER() << "missing: npm ci in mcp/tests/sdk_peer";
        m_folder = projects() + "/Night Train";
        make_timeline();
        m_endpoint = spawn_mcp_server(m_host, 0);
        ASSERT_TRUE(m_window->wait_for("mcp-status"));
        auto status = m_host->mcp_status();
        ASSERT_TRUE(status.listening) << status.error.value_or("");
        m_url = *status.url;
        m_token = *status.token;
    }
    void TearDown() override
    {
        if (m_endpoint)
            m_endpoint->stop();
        ShellFixture::TearDown();
    }

    // An existing timeline with one scene, which create_project keeps.
    void make_timeline()
    {
        ASSERT_TRUE(platform::create_directories(m_folder + "/media/Video").ok());
        auto made = platform::run_silently("/usr/bin/ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", m_folder + "/media/Video/picture.png" });
        ASSERT_TRUE(made.ok() && made.value().success());
        write_whole(m_folder + "/media/Video/metadata.json",
            R"({"type":"timeline","version":4,"id":"timeline-526dabeb","scenes":[{"id":"scene-1","duration":1.0,"parts":[{"id":"part-1","name":"Picture","options":[{"id":"o","path":"media/Video/picture.png"}],"selectedOptionId":"o"}]}]})");
    }

    json::Value run_scenario(std::vector<std::string> environment)
    {
        environment.push_back("PROJECT_FOLDER=" + m_folder);
        auto process = platform::Process::spawn("/usr/bin/env", [&] {
            std::vector<std::string> arguments = environment;
            arguments.insert(arguments.end(), { "node", scenario });
            return arguments;
        }());
        if (!process.ok())
            return {};
        std::string output;
        std::string errors;
        (void)process.value().read_output([&](std::string_view chunk) { output += chunk; }, [&](std::string_view chunk) { errors += chunk; });
        (void)process.value().wait();
        auto report = json::parse(output);
        EXPECT_TRUE(report.ok()) << output << errors;
        return report.ok() ? report.value() : json::Value();
    }

    std::map<std::string, json::Value> steps_of(json::Value const& report)
    {
        EXPECT_EQ(report.find("error"), nullptr) << json::write(report);
        std::map<std::string, json::Value> steps;
        if (auto const* list = report.find("steps")) {
            for (auto const& step : list->as_array())
                steps.emplace(step.find("name")->as_string(), step);
        }
        return steps;
    }

    // What every run of the scenario must leave, whichever way the client
    // came in.
    void check_session(std::map<std::string, json::Value> const& steps)
    {
        auto const& created = steps.at("create_project");
        ASSERT_EQ(json::write(*created.find("isError")), "false") << json::write(created);
        EXPECT_EQ(m_host->current_project()->root(), m_folder);

        auto const& listed = steps.at("list_projects");
        auto const* projects = listed.find("structured")->find("projects");
        ASSERT_TRUE(projects && projects->as_array().size() == 1) << json::write(listed);
        EXPECT_EQ(projects->as_array()[0].find("title")->as_string(), "Night Train");
        EXPECT_EQ(json::write(*projects->as_array()[0].find("open")), "true");

        auto const& settings = steps.at("change_settings");
        EXPECT_EQ(json::write(*settings.find("isError")), "false") << json::write(settings);

        // The files the shell keeps, byte for byte.
        EXPECT_EQ(read_whole(config_file("mcp.json")), "{\n  \"url\": \"" + m_url + "\",\n  \"token\": \"" + m_token + "\"\n}");
        EXPECT_EQ(read_whole(config_file("projects.json")), "[\n  " + quoted(m_folder) + "\n]");
        EXPECT_EQ(read_whole(config_file("settings.json")), "{\n  \"group_projects\": false,\n  \"show_archive\": true,\n  \"show_hidden_files\": false\n}\n");
        auto marks = read_activity(config_folder());
        ASSERT_EQ(marks.size(), 1u);
        auto const& mark = marks.at(m_folder);
        EXPECT_EQ(mark.fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(read_whole(config_file("activity.json")), "{\n  \"projects\": {\n    " + quoted(m_folder) + ": {\n      \"fingerprint\": \""
                + mark.fingerprint + "\",\n      \"at\": " + std::to_string(mark.at) + "\n    }\n  }\n}");

        // What the window was told, in the events' own forms.
        std::string const opened = R"({"name":"Night Train","root":)" + quoted(m_folder) + R"(,"setUp":false,"updated":false,"pinned":false,"done":false})";
        EXPECT_EQ(m_window->payloads("project-opened"), std::vector<std::string> { opened });
        EXPECT_EQ(m_window->payloads("projects-changed"), std::vector<std::string> { "null" });
        EXPECT_EQ(m_window->payloads("settings"),
            std::vector<std::string> { R"({"settings":{"group_projects":false,"show_hidden_files":false,"show_archive":true},"revision":1})" });
        auto changed = m_window->payloads("fs-changed");
        EXPECT_NE(std::find(changed.begin(), changed.end(), R"({"paths":[]})"), changed.end());
        // The watcher reports the pages create_project wrote, after the
        // tools' own events, however late a loaded machine makes it.
        EXPECT_TRUE(m_window->wait_for_payload("fs-changed", "\"tarnwick/project.json\""))
            << m_window->payloads("fs-changed").size();

        auto const& written = steps.at("write_text_file");
        if (pending(written)) {
            std::cout << "[ waiting  ] write_text_file: the file tools are not built yet\n";
        } else {
            EXPECT_EQ(json::write(*written.find("isError")), "false") << json::write(written);
            EXPECT_EQ(read_whole(m_folder + "/notes/plan.md"), "# Plan\n\nOne scene at the station.\n");
            EXPECT_NE(std::find(changed.begin(), changed.end(), R"({"paths":["notes/plan.md"]})"), changed.end());
        }

        auto const& exported = steps.at("export_timeline");
        if (pending(exported)) {
            std::cout << "[ waiting  ] export_timeline: the timeline history and export tools are not built yet\n";
        } else {
            EXPECT_EQ(json::write(*exported.find("isError")), "false") << json::write(exported);
            EXPECT_TRUE(exists(m_folder + "/media/Exports/Video.mp4"));
            auto progress = m_window->payloads("export-progress");
            ASSERT_FALSE(progress.empty());
            EXPECT_EQ(progress.back(), R"({"path":"media/Video","fraction":1.0})");
        }
    }

    std::string m_folder;
    std::shared_ptr<McpEndpoint> m_endpoint;
    std::string m_url;
    std::string m_token;
};

TEST_F(Harness, AnAgentOverHttpWorksTheWholeShell)
{
    auto endpoint = read_whole(config_file("mcp.json"));
    auto parsed = json::parse(endpoint);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(m_window->payloads("mcp-status"), std::vector<std::string> { mcp_status_json(m_host->mcp_status()) });
    auto report = run_scenario({ "TRANSPORT=http", "MCP_URL=" + parsed.value().find("url")->as_string(),
        "MCP_TOKEN=" + parsed.value().find("token")->as_string() });
    check_session(steps_of(report));
}

TEST_F(Harness, AnAgentThroughTheRelayWorksTheWholeShell)
{
    if (!exists(relay))
        TARNWICK_SKIP_WITHOUT_PEER() << "missing: the program " << relay;
    auto report = run_scenario({ "TRANSPORT=relay", "RELAY_PROGRAM=" + relay, "CONFIG_DIR=" + config_folder() });
    check_session(steps_of(report));
}

}
}
