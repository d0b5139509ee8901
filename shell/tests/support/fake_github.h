/*
 * Answers gh's requests from data the test has put in beforehand: runs, zipped artifacts and, if
 * wanted, fixed bodies for the comparison and the workflow. A test creates FakeGitHub on a folder,
 * fills it, and starts the program under test with gh_environment(), which leads gh to the server.
 * Each request reaches answer(), which picks the reply by path. Test and server may use the data
 * at the same time, so both sides take m_mutex. An artifact has the id of its run, which ties the
 * run, its artifact list, the redirect and the blob together.
 */
#pragma once

// A stand-in for GitHub's REST API as the GitHub CLI calls it for the
// self-updater (runs of the release workflow, their artifacts, a branch
// comparison, a workflow dispatch), served over HTTPS on loopback with the
// test's own CA, and the environment that points Debian's real gh at it.

#include "https_server.h"
#include "update_support.h"
#include "update/utc_time.h"
#include "json/json.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::update::testing {

inline constexpr char const* gh_program = "/usr/bin/gh";
// Shared by the runs' default, the workflow answer and the paths for listing and dispatching,
// which must agree for the updater to find its runs.
inline constexpr std::uint64_t release_workflow_id = 77;

// One run as the REST API describes it.
struct FakeRun {
    std::uint64_t id { 0 };
    std::string head_sha;
    std::string head_branch { "master" };
    std::string status { "completed" };
    // An empty conclusion is sent as null, as for a run that has not finished; status is set
    // separately.
    std::string conclusion { "success" };
    std::string created_at;
    // Give another id to make a run that belongs to a different workflow; the run list sends it
    // all the same.
    std::uint64_t workflow_id { release_workflow_id };
};

// An artifact's files, by path inside it.
using ArtifactFiles = std::map<std::string, std::string>;

// Returns the text as a JSON string, with its surrounding quotes and escapes, ready to be joined
// into a body.
inline std::string quoted(std::string const& text)
{
    std::string out;
    json::write_string(out, text);
    return out;
}

class FakeGitHub {
public:
    // The server keeps a callback that holds this object's address, so the object must stay where
    // it is for as long as the server runs.
    explicit FakeGitHub(std::string folder)
        : m_folder(std::move(folder))
        , m_certificates(m_folder)
        , m_server(m_certificates, [this](SeenRequest const& request) { return answer(request); })
    {
    }

    bool ok() const
    {
        return m_certificates.ok();
    }
    std::string const& ca() const
    {
        return m_certificates.ca();
    }
    std::string host() const
    {
        return m_server.host();
    }
    std::vector<SeenRequest> requests() const
    {
        return m_server.requests();
    }

    void add_run(FakeRun run)
    {
        // Runs can be added while the server is already answering, for instance to let a new one
        // appear between two polls.
        std::lock_guard lock(m_mutex);
        m_runs.push_back(std::move(run));
    }
    // The artifact of a run, zipped (with python's zipfile) as GitHub serves it.
    void set_artifact(std::uint64_t run, ArtifactFiles const& files)
    {
        std::string const source = m_folder + "/artifact-" + std::to_string(run);
        std::string const zip = source + ".zip";
        for (auto const& [path, content] : files) {
            std::filesystem::create_directories(std::filesystem::path(source + "/" + path).parent_path());
            write_whole(source + "/" + path, content);
        }
        // Names inside the archive are relative to the source folder, so a file given as
        // "app/a.txt" is stored under just that name and not under the test's full path.
        auto made = run_program("/usr/bin/python3",
            { "-c",
                "import os, sys, zipfile\n"
                "root, target = sys.argv[1], sys.argv[2]\n"
                "with zipfile.ZipFile(target, 'w') as z:\n"
                "    for folder, _, names in os.walk(root):\n"
                "        for name in names:\n"
                "            path = os.path.join(folder, name)\n"
                "            z.write(path, os.path.relpath(path, root))\n",
                source, zip });
        EXPECT_EQ(made.code, 0) << made.err;
        // Taken only now, so requests are not held up while the archive is built. The bytes are
        // kept in memory, and later changes on disk do not alter the answer.
        std::lock_guard lock(m_mutex);
        m_artifacts[run] = read_whole(zip);
    }
    // Until this is called, every comparison gets a 404. Afterwards the same body answers any pair
    // of commits.
    void set_comparison(std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_comparison = std::move(body);
    }
    // Replaces the answer to the lookup by workflow file name only; a lookup by number still gets
    // the usual one.
    void set_workflow_id_text(std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_workflow_body = std::move(body);
    }

    // The environment for gh: this host, a token, a configuration folder of
    // its own, and trust in the test CA only.
    std::vector<std::pair<std::string, std::string>> gh_environment() const
    {
        // gh reads GH_ENTERPRISE_TOKEN for hosts other than github.com, so the token has to be
        // given under this name to go with GH_HOST.
        return {
            { "TARNWICK_OSSEL_GH", gh_program },
            { "GH_HOST", host() },
            { "GH_ENTERPRISE_TOKEN", "test-token" },
            { "GH_CONFIG_DIR", m_folder + "/gh-config" },
            { "SSL_CERT_FILE", ca() },
            { "GH_NO_UPDATE_NOTIFIER", "1" },
            { "GH_PROMPT_DISABLED", "1" },
            { "NO_COLOR", "1" },
        };
    }

private:
    static std::string const& repository_path()
    {
        // gh puts /api/v3 before REST paths on a host that is not github.com.
        static std::string const path = "/api/v3/repos/tarnwick/ossel";
        return path;
    }

    std::string run_json(FakeRun const& run) const
    {
        return "{\"id\":" + std::to_string(run.id) + ",\"name\":\"release\",\"head_branch\":" + quoted(run.head_branch)
            + ",\"head_sha\":" + quoted(run.head_sha) + ",\"status\":" + quoted(run.status)
            + ",\"conclusion\":" + (run.conclusion.empty() ? "null" : quoted(run.conclusion))
            + ",\"workflow_id\":" + std::to_string(run.workflow_id) + ",\"created_at\":" + quoted(run.created_at)
            + ",\"html_url\":" + quoted("https://github.com/tarnwick/ossel/actions/runs/" + std::to_string(run.id))
            + ",\"event\":\"push\"}";
    }

    static std::string workflow_json(std::uint64_t id)
    {
        return "{\"id\":" + std::to_string(id)
            + ",\"name\":\"release\",\"path\":\".github/workflows/"
              "tarnwick-ossel-app-release.yaml\",\"state\":\"active\"}";
    }

    CannedAnswer not_found() const
    {
        return { 404, R"({"message":"Not Found"})" };
    }

    // The checks run from special to general, and their order matters where one path is the
    // beginning of another. What matches nothing gets a 404.
    CannedAnswer answer(SeenRequest const& request)
    {
        // Held for the whole answer, so the pointer into m_runs and the references to the
        // artifacts stay valid. The helpers called from here must not take it again.
        std::lock_guard lock(m_mutex);
        std::string const& base = repository_path();
        std::string const& path = request.path;
        // The blob store behind the artifact redirect.
        if (path.starts_with("/blobs/")) {
            // For "/blobs/12.zip" the part after the 7 characters of the prefix is "12.zip";
            // stoull reads 12 and stops at the dot.
            std::uint64_t id = std::stoull(path.substr(7));
            if (!m_artifacts.contains(id))
                return not_found();
            return { 200, m_artifacts[id], "application/zip" };
        }
        if (!path.starts_with(base))
            return not_found();
        std::string rest = path.substr(base.size());
        // A dispatch is accepted with 204 and no body, and adds no run; a test that expects one
        // calls add_run itself.
        if (request.method == "POST"
            && rest == "/actions/workflows/" + std::to_string(release_workflow_id) + "/dispatches")
            return { 204, "" };
        // Has to stand before the general workflow branch below, where stoull would throw on a
        // file name.
        if (rest == "/actions/workflows/tarnwick-ossel-app-release.yaml")
            return { 200, m_workflow_body.value_or(workflow_json(release_workflow_id)) };
        if (rest == "/actions/workflows/" + std::to_string(release_workflow_id) + "/runs") {
            // Sends all runs on one page, in the order they were added, without filtering.
            std::string body = "{\"total_count\":" + std::to_string(m_runs.size()) + ",\"workflow_runs\":[";
            for (std::size_t i = 0; i < m_runs.size(); ++i)
                body += (i ? "," : "") + run_json(m_runs[i]);
            return { 200, body + "]}" };
        }
        // Any other workflow number is answered as if it existed, with that number as its id; 19
        // is the length of the prefix.
        if (rest.starts_with("/actions/workflows/"))
            return { 200, workflow_json(std::stoull(rest.substr(19))) };
        if (rest.starts_with("/actions/runs/")) {
            // Splits what follows the prefix: "5/artifacts" gives id 5 and tail "/artifacts",
            // while "5" alone gives id 5 and an empty tail, which asks for the run itself.
            std::string id_and_more = rest.substr(14);
            auto slash = id_and_more.find('/');
            std::uint64_t id = std::stoull(id_and_more.substr(0, slash));
            std::string tail = slash == std::string::npos ? "" : id_and_more.substr(slash);
            FakeRun const* run = nullptr;
            // Goes through all runs without stopping, so of two with the same id the one added
            // last counts.
            for (auto const& each : m_runs) {
                if (each.id == id)
                    run = &each;
            }
            if (!run)
                return not_found();
            if (tail.empty())
                return { 200, run_json(*run) };
            if (tail == "/artifacts") {
                // A run without an artifact answers with an empty list, not a 404. The check also
                // keeps operator[] below from adding an empty entry.
                if (!m_artifacts.contains(id))
                    return { 200, R"({"total_count":0,"artifacts":[]})" };
                return { 200,
                    "{\"total_count\":1,\"artifacts\":[{\"id\":" + std::to_string(id)
                        + ",\"name\":\"tarnwick-ossel-app-release-windows\",\"size_in_bytes\":"
                        + std::to_string(m_artifacts[id].size()) + ",\"archive_download_url\":\"https://" + host()
                        + base + "/actions/artifacts/" + std::to_string(id) + "/zip\",\"expired\":false}]}" };
            }
            return not_found();
        }
        // For "5/zip" stoull reads 5. Whether the artifact exists is not checked here: the blob
        // path it leads to gives the 404.
        if (rest.starts_with("/actions/artifacts/")) {
            std::uint64_t id = std::stoull(rest.substr(19));
            // As GitHub does: a redirect to the blob store.
            return { 302, "", "text/plain",
                { { "Location", "https://" + host() + "/blobs/" + std::to_string(id) + ".zip" } } };
        }
        if (rest.starts_with("/compare/") && m_comparison)
            return { 200, *m_comparison };
        return not_found();
    }

private:
    std::string m_folder;
    TestCertificates m_certificates;
    mutable std::mutex m_mutex;
    std::vector<FakeRun> m_runs;
    // The zip's bytes by run id, which also serves as the artifact's id.
    std::map<std::uint64_t, std::string> m_artifacts;
    std::optional<std::string> m_comparison;
    std::optional<std::string> m_workflow_body;
    // Declared last, so that it is built after everything answer() reads and destroyed before it.
    HttpsServer m_server;
};

}
