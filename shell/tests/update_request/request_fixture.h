#pragma once

#include "../support/update_fakes.h"
#include "../support/update_support.h"
#include "update/update_request.h"
#include "update/utc_time.h"
#include "update/verify_installer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarnwick::update::testing {

// An update request in a folder of its own: the temporary folder, the
// configuration folder, and a stand-in GitHub CLI that answers the calls a
// CI update makes from files here (a run, its artifact), notes each call,
// and holds while the file "hold" exists.
class RequestStage : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_temp = path("tmp");
        m_config = path("cfg");
        for (auto const& folder : { m_temp, m_config, path("artifact/platforms"), path("artifact/download") })
            std::filesystem::create_directories(folder);
        write_whole(path("artifact/download/Tarnwick-Ossel-windows-x64-setup.exe"), installer_bytes());
        auto digest = sha256_of_file(path("artifact/download/Tarnwick-Ossel-windows-x64-setup.exe")).value();
        write_whole(path("artifact/platforms/windows.json"),
            R"({"asset": "Tarnwick-Ossel-windows-x64-setup.exe", "sha256": ")" + digest + R"(", "size": )"
                + std::to_string(installer_bytes().size()) + "}");
        write_whole(path("run.json"),
            R"({"conclusion":"success","createdAt":")" + format_utc_seconds(unix_now_seconds() - 60)
                + R"(","databaseId":40,"headBranch":"trial","headSha":"c0ffee0123","status":"completed","url":"https://github.com/tarnwick/ossel/actions/runs/40","workflowDatabaseId":77})");
        write_script(path("gh"),
            "printf '%s\\n' \"$*\" >> '" + path("gh-calls")
                + "'\n"
                  "while [ -e '"
                + path("hold")
                + "' ]; do sleep 0.02; done\n"
                  "case \"$1 $2\" in\n"
                  "'run view') cat '"
                + path("run.json")
                + "' ;;\n"
                  "'run list') echo \"[$(cat '"
                + path("run.json")
                + "')]\" ;;\n"
                  "'api repos/tarnwick/ossel/actions/workflows/tarnwick-ossel-app-release.yaml') echo 77 ;;\n"
                  "'run download') stat -c '%n %a' \"$9\" >> '"
                + path("work-folders")
                + "'\n"
                  "    [ -e '"
                + path("no-artifact")
                + "' ] && { echo 'no valid artifacts found to download' >&2; exit 1; }\n"
                  "    cp -r '"
                + path("artifact")
                + "/.' \"$9\" ;;\n"
                  "'workflow run') ;;\n"
                  "*) echo \"unexpected: $*\" >&2; exit 1 ;;\n"
                  "esac\n");
        m_environment.push_back(std::make_unique<ScopedEnvironment>("TMPDIR", m_temp));
        m_environment.push_back(std::make_unique<ScopedEnvironment>("TARNWICK_OSSEL_GH", path("gh")));
    }

    static std::string installer_bytes()
    {
        return "stand-in installer\n";
    }

    std::string path(std::string const& name) const
    {
        return m_folder / name;
    }
    std::string const& temp() const
    {
        return m_temp;
    }
    std::string const& config() const
    {
        return m_config;
    }
    // What the stand-in gh was called with; nothing when it never ran.
    std::string gh_calls() const
    {
        return std::filesystem::exists(path("gh-calls")) ? read_whole(path("gh-calls")) : std::string();
    }

    UpdateContext context()
    {
        UpdateContext made;
        made.config_folder = m_config;
        made.app = m_app;
        std::string executable = stand_in_executable(path(""));
        made.executable_path = [executable]() -> platform::OsResult<std::string> { return executable; };
        return made;
    }

    std::vector<std::string> work_folders() const
    {
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(m_temp))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::shared_ptr<RecordingApp> m_app = std::make_shared<RecordingApp>();

private:
    TempFolder m_folder;
    std::string m_temp;
    std::string m_config;
    std::vector<std::unique_ptr<ScopedEnvironment>> m_environment;
};

inline RunningBuild trial_build()
{
    RunningBuild running;
    running.commit = "0000000aaaa";
    running.branch = "master";
    running.built_at = "2020-01-01T00:00:00Z";
    return running;
}

inline std::string outcome_of(UpdateResult<json::Value> const& answer)
{
    return answer.ok() ? json::write(answer.value()) : "error: " + answer.error().message;
}

}
