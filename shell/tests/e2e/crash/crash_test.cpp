// Crash consistency of every writer: the real program, under a display, is
// killed with SIGKILL at random moments while an agent writes through its
// MCP endpoint (pages with their review baselines, timeline edits with
// undo, scenes whose options import media, recordings, the manifest and
// marks, settings, exports), and the shell's driver likewise while it runs
// the window's writers (takes, fs_import copies, the update record, the
// endpoint file). After each kill every file must be its old or its new
// content, whole; the next start must open the project without an error
// and leave no temporary file of the killed run in it. Then the same
// writers on a full disk and on a read-only folder: each fails with a clear
// message and nothing saved is lost.
//
// TARNWICK_CRASH_TRIALS sets the number of kills (40 by default; 1000 for
// the long run by hand), two thirds of them of the real program;
// TARNWICK_CRASH_SEED repeats a run's random choices.
#include "crash_home.h"

#include "json/json.h"
#include "process.h"
#include "test_support/child_process.h"
#include "test_support/environment.h"
#include "test_support/files.h"
#include "test_support/http_client.h"
#include "test_support/peers.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <thread>

namespace tarnwick::shell::crash {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_whole;
using testing::write_whole;

// The programs as built, or copies of them named in the environment (a
// long run by hand goes on while the build changes).
std::string program_path(char const* variable, char const* built)
{
    char const* given = std::getenv(variable);
    // A variable that is set but empty counts as not set, so the built path is used.
    return given && *given ? given : built;
}

// Both paths are settled while the test binary loads, before main runs, so the variables must be
// in the environment before the binary starts; a test that set them later would change nothing.
std::string const app_program = program_path("TARNWICK_CRASH_APP", TARNWICK_CRASH_APP);
std::string const driver_program = program_path("TARNWICK_CRASH_DRIVER", TARNWICK_CRASH_DRIVER);

int trial_count()
{
    // Text that is not a number reads as 0 and is raised to 1, as are 0 and negative numbers:
    // "many" and "-5" both give one trial, while an empty value gives the default.
    if (char const* given = std::getenv("TARNWICK_CRASH_TRIALS"); given && *given)
        return std::max(1, std::atoi(given));
    return 40;
}

std::string find_tool(std::string const& name)
{
    // PATH is not consulted. An empty answer means that neither folder has an executable of that
    // name, and SetUp turns that into a skip.
    for (std::string folder : { "/usr/bin", "/usr/local/bin" }) {
        if (::access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    }
    return {};
}

json::Value object(std::initializer_list<std::pair<char const*, json::Value>> members)
{
    // The elements of an initializer list are const, so each member is copied into the object,
    // even one the caller moved into the list.
    json::Value value = json::Value::object();
    for (auto const& [key, member] : members)
        value.push(key, member);
    return value;
}

// One agent on the endpoint the program wrote into mcp.json.
class Agent {
public:
    // Answers nothing while the file is absent, does not parse or lacks a member, and also when
    // nobody accepts the ping. The ping matters because SIGKILL leaves the killed program's
    // mcp.json behind: the file alone does not show that the program just started is listening.
    // wait_for_endpoint relies on this by simply trying again.
    static std::optional<Agent> connect(std::string const& config)
    {
        auto parsed = json::parse(read_whole(config + "/mcp.json"));
        if (!parsed.ok() || !parsed.value().find("url") || !parsed.value().find("token"))
            return std::nullopt;
        Agent agent(parsed.value().find("url")->as_string(), parsed.value().find("token")->as_string());
        // The ping has id 0; call() raises m_id before using it, so tool calls begin at 1.
        auto pong = agent.m_client->send("POST", agent.m_url, agent.headers(), R"({"jsonrpc":"2.0","id":0,"method":"ping"})");
        if (pong.failed || pong.status != 200)
            return std::nullopt;
        return agent;
    }

    // is_error says something only when reached is true. A failed request, a status other than 200
    // and a body that is not JSON all leave both flags false, so a caller that must know the call
    // worked has to test reached as well.
    struct Answer {
        bool reached { false };
        bool is_error { false };
        std::string text;
        json::Value structured;
    };

    // Sends one tools/call request and waits for its reply. A program killed in the middle of the
    // call gives an Answer with reached false rather than a test failure, which lets agent_write
    // run across the kill.
    Answer call(std::string const& tool, json::Value arguments)
    {
        auto request = object({ { "jsonrpc", "2.0" }, { "id", json::Value(static_cast<std::uint64_t>(++m_id)) }, { "method", "tools/call" },
            { "params", object({ { "name", json::Value(tool) }, { "arguments", std::move(arguments) } }) } });
        auto reply = m_client->send("POST", m_url, headers(), json::write(request));
        Answer answer;
        if (reply.failed || reply.status != 200)
            return answer;
        auto parsed = json::parse(reply.body);
        if (!parsed.ok())
            return answer;
        answer.reached = true;
        auto const* result = parsed.value().find("result");
        // A reply without a result is an error of the protocol, not of the tool. It has no content
        // to read, so the whole body becomes the text and test messages can show it.
        if (!result) {
            answer.is_error = true;
            answer.text = reply.body;
            return answer;
        }
        // A tool that fails still answers with a result and marks it with isError; without that
        // flag the call counts as a success.
        if (auto const* flag = result->find("isError"); flag && flag->is_bool())
            answer.is_error = flag->as_bool();
        // The text is taken from the first content item alone; later items are ignored.
        if (auto const* content = result->find("content"); content && content->is_array() && !content->as_array().empty()) {
            if (auto const* text = content->as_array().front().find("text"); text && text->is_string())
                answer.text = text->as_string();
        }
        if (auto const* structured = result->find("structuredContent"))
            answer.structured = *structured;
        return answer;
    }

private:
    Agent(std::string url, std::string token)
        : m_client(std::make_shared<testing::HttpClient>())
        , m_url(std::move(url))
        , m_token(std::move(token))
    {
        auto host_start = m_url.find("//") + 2;
        m_host = m_url.substr(host_start, m_url.find('/', host_start) - host_start);
    }

    std::vector<std::string> headers() const
    {
        return { "Host: " + m_host, "Authorization: Bearer " + m_token, "Content-Type: application/json" };
    }

    // Shared, so that an Agent can be copied as well as moved; copies use the same client but
    // count their request ids separately.
    std::shared_ptr<testing::HttpClient> m_client;
    std::string m_url;
    std::string m_token;
    std::string m_host;
    std::uint64_t m_id { 0 };
};

class CrashTrials : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            TARNWICK_SKIP_WITHOUT_PEER() << "an X display (run under scripts/with-display.sh)";
        // Both tools are needed before any home is made: make_home draws the picture with ffmpeg,
        // and check() hands ffprobe to check_home.
        m_ffmpeg = find_tool("ffmpeg");
        m_ffprobe = find_tool("ffprobe");
        if (m_ffmpeg.empty() || m_ffprobe.empty())
            TARNWICK_SKIP_WITHOUT_PEER() << "ffmpeg and ffprobe (Debian package ffmpeg)";
        set("TMPDIR", m_folder.path().string());
        set("HOME", m_folder / "home");
        set("XDG_DATA_HOME", m_folder / "data");
        set("XDG_CACHE_HOME", m_folder / "cache");
        set("NO_AT_BRIDGE", "1");
        // The seed is printed even when it was drawn here, so a failing run can be repeated. It
        // fixes the choices and the delays, but not how far a program gets within a delay.
        m_seed = std::random_device {}();
        if (char const* given = std::getenv("TARNWICK_CRASH_SEED"); given && *given)
            m_seed = std::strtoull(given, nullptr, 10);
        // The kill delays, the writer thread's generator and the driver's seed are all drawn from
        // this one generator, so adding or moving a draw changes what an old seed does from there
        // on.
        m_random.seed(m_seed);
        std::cout << "seed " << m_seed << " (TARNWICK_CRASH_SEED repeats it)\n";
    }

    void set(std::string const& name, std::string const& value)
    {
        // Each setting is kept in the fixture and so lasts until the test is over, not just until
        // this call returns.
        m_environment.push_back(std::make_unique<testing::ScopedEnvironment>(name, value));
    }

    // A home under `base`: the configuration folder and the project in it,
    // the media that imports copy beside them.
    Home make_home(std::string const& base)
    {
        // The two source files lie directly in m_folder, outside `base`. When `base` is the small
        // disk, they take none of its room and stay readable whatever happens to it.
        Home home { base, base + "/config", base + "/Film", m_folder / "source.bin", m_folder / "picture.png" };
        fs::create_directories(home.project);
        if (!fs::exists(home.source)) {
            // 3 << 20 is 3,145,728 bytes, more than the whole 2 MiB of SmallDisk. The generator
            // has a fixed seed of 7, so the bytes are the same in every run.
            std::string bytes(3 << 20, '\0');
            std::mt19937 fill(7);
            for (auto& byte : bytes)
                byte = static_cast<char>(fill());
            write_whole(home.source, bytes);
            auto made = testing::run_child({ m_ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x90", "-frames:v", "1", home.picture }, {}, "");
            EXPECT_EQ(made.exit_code, 0) << made.err;
        }
        set("TARNWICK_OSSEL_CONFIG_DIR", home.config);
        return home;
    }

    // The real program is started without arguments and finds its configuration folder through the
    // environment, so make_home must have run first.
    platform::Process start(std::string const& program, std::vector<std::string> const& arguments = {})
    {
        platform::SpawnOptions streams;
        // Output is dropped because nobody here reads it; what a trial needs to know comes from
        // the endpoint and from the files.
        streams.output = platform::StreamMode::Null;
        streams.error = platform::StreamMode::Null;
        auto started = platform::Process::spawn(program, arguments, streams);
        // An ASSERT cannot be used in a function that returns a value, and there is no Process to
        // return, so a failed spawn ends the whole test binary.
        if (!started.ok())
            std::abort();
        return std::move(started.value());
    }

    // The endpoint of the program just started, once it answers.
    std::optional<Agent> wait_for_endpoint(Home const& home)
    {
        // A steady clock keeps the limit right even if the system time is changed. The limit is
        // tested between attempts, so a slow last attempt can run past the 30 seconds.
        auto const until = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < until) {
            if (auto agent = Agent::connect(home.config))
                return agent;
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    // The project made by the agent over the person's own page: a Video
    // page over media/Video with a scene, a recording with a line.
    void seed(Home const& home, Agent& agent)
    {
        // The project must exist before the page, the recording and the scene can go into it. A
        // failed ASSERT leaves this function alone, not the test that called it, so callers have
        // to look at HasFailure() themselves.
        auto created = agent.call("create_project", object({ { "path", json::Value(home.project) }, { "title", "Crash" } }));
        ASSERT_FALSE(created.is_error) << created.text;
        // Written straight to the disk and not through the agent, so the program meets a page it
        // did not write itself.
        write_whole(home.project + "/tarnwick/Person.md", person_text);
        auto recording = agent.call("create_recording", object({ { "name", "Narration" }, { "lines", json::Array { object({ { "text", "One" } }) } } }));
        ASSERT_FALSE(recording.is_error) << recording.text;
        add_scene(agent, home);
    }

    static Agent::Answer add_scene(Agent& agent, Home const& home)
    {
        // The option names a picture outside the project, so one add_scene call both imports a
        // file and edits the timeline.
        auto option = object({ { "source", json::Value(home.picture) } });
        auto part = object({ { "name", "Visuals" }, { "options", json::Array { option } } });
        return agent.call("add_scene", object({ { "timeline", "media/Video" }, { "duration", 0.5 }, { "parts", json::Array { part } } }));
    }

    // One of the agent's writes, chosen at random.
    static void agent_write(Agent& agent, Home const& home, std::uint64_t step, std::mt19937_64& random)
    {
        // Twelve equal draws: 0 and 1 both write a page, so pages come up twice as often as the
        // other kinds, and 11 falls to the default. Answers are dropped throughout, because calls
        // made around the kill are expected to fail.
        switch (random() % 12) {
        // step % 4 keeps to four names, so most writes replace an existing page: steps 5 and 9
        // both write "Crash 1.md". The number inside the text still tells them apart. Bodies run
        // from 0 to 299,999 bytes, so a kill can meet short and long writes.
        case 0:
        case 1:
            (void)agent.call("write_text_file", object({ { "path", json::Value("tarnwick/Crash " + std::to_string(step % 4) + ".md") }, { "content", json::Value(page_text(step, random() % 300000)) } }));
            break;
        case 2:
            (void)agent.call("write_text_file", object({ { "path", "tarnwick/Person.md" }, { "content", json::Value(page_text(step, random() % 2000)) } }));
            break;
        case 3: {
            // The current scenes are read first, because removing one needs its id. From three
            // scenes on the last one goes, otherwise one is added, which keeps the timeline and
            // the exports made from it short over a long run.
            auto timeline = agent.call("get_timeline", object({ { "timeline", "media/Video" } }));
            auto const* scenes = timeline.structured.find("scenes");
            if (scenes && scenes->is_array() && scenes->as_array().size() >= 3) {
                auto const* id = scenes->as_array().back().find("id");
                (void)agent.call("remove_scene", object({ { "timeline", "media/Video" }, { "scene_id", id ? *id : json::Value("") } }));
            } else {
                (void)add_scene(agent, home);
            }
            break;
        }
        case 4:
            (void)agent.call(random() % 2 ? "undo_timeline" : "redo_timeline", object({ { "timeline", "media/Video" } }));
            break;
        case 5:
            (void)agent.call("import_media", object({ { "source", json::Value(home.source) }, { "folder", "media/Imports" } }));
            break;
        case 6:
            (void)agent.call("add_lines", object({ { "recording", "Narration" }, { "lines", json::Array { object({ { "text", json::Value("Line " + std::to_string(step)) } }) } } }));
            break;
        case 7:
            (void)agent.call("change_settings", object({ { "show_archive", json::Value(random() % 2 == 0) } }));
            break;
        case 8:
            (void)agent.call("mark_project", object({ { "pinned", json::Value(random() % 2 == 0) } }));
            break;
        case 9:
            (void)agent.call("set_project", object({ { "title", json::Value("Crash " + std::to_string(step)) } }));
            break;
        case 10:
            // Exports are held back by a second draw: 1 in 12 times 1 in 3 makes about one step in
            // 36.
            if (random() % 3 == 0)
                (void)agent.call("export_timeline", object({ { "timeline", "media/Video" } }));
            break;
        // Changes the line that seed() gave the recording, and relies on its id being "line-1".
        default:
            (void)agent.call("update_line", object({ { "recording", "Narration" }, { "line_id", "line-1" }, { "text", json::Value("One, again " + std::to_string(step)) } }));
            break;
        }
    }

    void kill_after(platform::Process& process, std::chrono::milliseconds delay)
    {
        // SIGKILL cannot be caught, so the program does no exit work. Waiting afterwards matters
        // as much as the signal: it returns once the process is gone, so the checks do not read
        // files that are still being written.
        std::this_thread::sleep_for(delay);
        ::kill(process.id(), SIGKILL);
        (void)process.wait();
    }

    // The checks after a kill; `fresh` when the next start has opened the
    // project since, so no leftover may remain in it.
    void check(Home const& home, std::string const& when, bool fresh)
    {
        auto findings = check_home(home, m_ffprobe);
        m_files_checked += findings.files;
        for (auto const& fault : findings.faults)
            ADD_FAILURE() << when << ": " << fault;
        for (auto const& left : findings.leftovers) {
            // The slash at the end keeps a neighbour such as "Film-old" from counting as part of
            // "Film".
            bool const in_project = left.starts_with(home.project + "/");
            if (fresh && in_project)
                ADD_FAILURE() << when << ": the start left " << left;
            // Counted at each check, so a file that stays through several kills is counted several
            // times. Leftovers in the configuration folder after a fresh start are neither a
            // failure nor counted.
            if (!fresh)
                ++m_leftovers_seen;
        }
        // Checked copies and films go, so that a long run's checks do not
        // grow with every trial.
        for (auto const* folder : { "media/Imports", "media/Dropped", "media/Exports" }) {
            // These folders are often absent, depending on what the writer happened to draw, so an
            // error from removing them means nothing.
            std::error_code ignored;
            fs::remove_all(fs::path(home.project) / folder, ignored);
        }
    }

    // Members are destroyed in reverse order, so the environment settings go before the folder
    // that they point into.
    testing::TempFolder m_folder;
    std::vector<std::unique_ptr<testing::ScopedEnvironment>> m_environment;
    std::string m_ffmpeg;
    std::string m_ffprobe;
    std::uint64_t m_seed { 0 };
    std::mt19937_64 m_random;
    std::size_t m_files_checked { 0 };
    std::size_t m_leftovers_seen { 0 };
};

TEST_F(CrashTrials, EveryWriterKilledAtARandomMomentLeavesOldOrNewContentAndTheProjectOpens)
{
    auto const began = std::chrono::steady_clock::now();
    Home home = make_home(m_folder / "run");
    {
        auto app = start(app_program);
        auto agent = wait_for_endpoint(home);
        ASSERT_TRUE(agent) << "the program's endpoint did not answer";
        seed(home, *agent);
        // No delay is needed: seed() has waited for its answers, so this kill comes after the
        // writes and shows whether finished work lasts.
        kill_after(app, 0ms);
        check(home, "after the seed", false);
    }

    int const trials = trial_count();
    // With 40 trials, 40 * 2 / 3 is 26, which leaves 14 for the driver; 1000 splits into 666 and
    // 334. A single trial would round down to 0 and is raised to 1, and the driver then gets none.
    int const real_trials = std::max(1, trials * 2 / 3);
    // Counts on across all trials, so a page number is not used twice in a run. The writer thread
    // alone changes it while it runs, and the test reads it after the join, which is why it need
    // not be atomic.
    std::uint64_t step = 0;
    for (int trial = 0; trial < real_trials && !HasFailure(); ++trial) {
        std::string const when = "program trial " + std::to_string(trial + 1);
        auto app = start(app_program);
        // Now and then the kill comes while the program starts: its token,
        // endpoint file and project list.
        if (m_random() % 6 == 0) {
            // A delay of 0 to 399 ms, without waiting for the endpoint. The project may not have
            // been opened by then, so leftovers of an earlier kill are still allowed in the check
            // that follows.
            kill_after(app, std::chrono::milliseconds(m_random() % 400));
            check(home, when + " (killed while starting)", false);
            continue;
        }
        auto agent = wait_for_endpoint(home);
        ASSERT_TRUE(agent) << when << ": the program's endpoint did not answer";
        auto opened = agent->call("open_project", object({ { "path", json::Value(home.project) } }));
        // Both flags are needed: an unanswered call has is_error false and would otherwise pass
        // for an opened project.
        ASSERT_TRUE(opened.reached && !opened.is_error) << when << ": the project did not open: " << opened.text;
        auto project = agent->call("get_project", json::Value::object());
        EXPECT_FALSE(project.is_error) << when << ": " << project.text;
        // This has to come after open_project, which clears the leftovers, and before the writer
        // starts, whose own temporary files would look like leftovers.
        check(home, when + " (started again)", true);

        std::atomic<bool> stop { false };
        // The captures are evaluated here, before the thread runs, so m_random is used by the
        // test's thread alone. The agent is moved in and must not be used below. No ASSERT may
        // stand between this line and the join: returning with the thread unjoined would end the
        // process.
        std::thread writer([&, writer_agent = std::move(*agent), random = std::mt19937_64(m_random())]() mutable {
            while (!stop)
                agent_write(writer_agent, home, ++step, random);
        });
        // A delay of 30 to 1,529 ms. The writer does not know when it comes, so the kill can fall
        // within a call or between two.
        kill_after(app, std::chrono::milliseconds(30 + m_random() % 1500));
        // The writer goes on calling a dead endpoint until it sees this, so the flag must be set
        // before the join or the join would wait forever. Calls that failed in between are still
        // counted in step.
        stop = true;
        writer.join();
        check(home, when + " (killed while writing)", false);
    }

    // The numbering carries on from the program's trials, so with 40 trials the first one here is
    // "driver trial 27". The program is not started between these kills, so leftovers can gather
    // until the last start below.
    for (int trial = real_trials; trial < trials && !HasFailure(); ++trial) {
        std::string const when = "driver trial " + std::to_string(trial + 1);
        // The last argument is a fresh random number for each trial. It is drawn before the delay,
        // and a repeated seed depends on that order.
        auto driver = start(driver_program, { home.config, home.project, home.source, std::to_string(m_random()) });
        kill_after(driver, std::chrono::milliseconds(20 + m_random() % 1200));
        check(home, when + " (killed while writing)", false);
    }

    // The last start opens what the last kill left.
    auto app = start(app_program);
    auto agent = wait_for_endpoint(home);
    ASSERT_TRUE(agent) << "the program's endpoint did not answer at the end";
    auto opened = agent->call("open_project", object({ { "path", json::Value(home.project) } }));
    EXPECT_TRUE(opened.reached && !opened.is_error) << "the project did not open at the end: " << opened.text;
    auto listed = agent->call("list_files", object({ { "path", "" }, { "depth", 10 }, { "include_hidden", true } }));
    EXPECT_FALSE(listed.is_error) << listed.text;
    std::vector<std::string> names;
    if (auto const* entries = listed.structured.find("entries"); entries && entries->is_array()) {
        for (auto const& entry : entries->as_array()) {
            if (auto const* path = entry.find("path"); path && path->is_string())
                names.push_back(path->as_string());
        }
    }
    // An empty listing would let the loop below pass without having looked at anything.
    EXPECT_FALSE(names.empty()) << listed.text;
    std::cout << "the project lists, hidden entries included:";
    for (auto const& name : names) {
        std::cout << " " << name << ";";
        // For a name without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole name
        // is kept; "media/a.png" gives "a.png".
        auto const last = name.substr(name.rfind('/') + 1);
        EXPECT_FALSE(last.starts_with('.')) << "the listing shows a hidden entry: " << name;
    }
    std::cout << "\n";
    check(home, "the last start", true);
    kill_after(app, 0ms);

    auto const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << "crash trials: " << trials << " kills (" << real_trials << " of the program, " << trials - real_trials
              << " of the driver), " << step << " agent calls, " << m_files_checked << " file checks, " << m_leftovers_seen
              << " temporary files of killed writers seen and cleared by the next open, " << seconds << " s\n";
}

// A tmpfs of its own for one test, unmounted at the end.
class SmallDisk {
public:
    explicit SmallDisk(std::string path)
        : m_path(std::move(path))
    {
        fs::create_directories(m_path);
        // Mounting needs privileges that a test run may lack. The failure is kept and not reported
        // here, so that the test can skip.
        m_mounted = ::mount("tarnwick-crash", m_path.c_str(), "tmpfs", 0, "size=2m,mode=0755") == 0;
    }
    ~SmallDisk()
    {
        // A lazy unmount takes the disk out of the tree even while a process still has files open
        // on it; a plain unmount would fail as busy.
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    SmallDisk(SmallDisk const&) = delete;
    SmallDisk& operator=(SmallDisk const&) = delete;

    bool mounted() const { return m_mounted; }
    bool remount(bool read_only)
    {
        // A remount changes the flags of the mounted disk and keeps its files. Turning it
        // read-only is refused while a file on it is open for writing, and that shows as false.
        unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
        return ::mount("tarnwick-crash", m_path.c_str(), "tmpfs", flags, "size=2m,mode=0755") == 0;
    }

    // Fills what is free with one file; answers its path.
    std::string fill()
    {
        // The file lies beside the configuration and project folders, not in them, so the
        // snapshots do not include it.
        std::string const ballast = m_path + "/ballast";
        std::ofstream out(ballast, std::ios::binary);
        std::string const chunk(4096, 'x');
        // Flushing after each chunk brings the error of a full disk into the loop condition at
        // once, where a buffered write would still look successful. 2 MiB holds 512 chunks of
        // 4,096 bytes, so the loop ends after fewer than that, as the seeded files take room too.
        while (out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())) && out.flush()) {
        }
        return ballast;
    }

private:
    std::string m_path;
    bool m_mounted { false };
};

// Every file saved before is there with the same content: a file the
// program writes later (its activity record, once there is room) is new,
// not lost.
void expect_kept(std::vector<std::pair<std::string, std::string>> const& saved,
    std::vector<std::pair<std::string, std::string>> const& now, std::string const& what)
{
    // The comparison runs one way, from the saved files to the present ones, so additional files
    // in `now` go unnoticed.
    std::map<std::string, std::string> const present(now.begin(), now.end());
    for (auto const& [path, content] : saved) {
        auto found = present.find(path);
        if (found == present.end()) {
            ADD_FAILURE() << what << " lost " << path;
        } else if (path.starts_with("seen/")) {
            // The open window records what the person has seen on its own,
            // and a record it could not save catches up once there is room:
            // such a file may have grown, but must still read whole.
            if (found->second != content && !json::parse(found->second).ok())
                ADD_FAILURE() << what << " left " << path << " unreadable";
        } else if (found->second != content) {
            ADD_FAILURE() << what << " changed " << path << " (" << content.size() << " bytes, now " << found->second.size() << ")";
        }
    }
}

TEST_F(CrashTrials, OnAFullDiskOrAReadOnlyFolderEachWriteFailsClearlyAndNothingSavedIsLost)
{
    // The disk must be mounted before make_home creates folders at the same path; mounted
    // afterwards, it would hide them.
    SmallDisk disk(m_folder / "small");
    if (!disk.mounted())
        TARNWICK_SKIP_WITHOUT_PEER() << "mounting a tmpfs (needs root, or CAP_SYS_ADMIN)";
    Home home = make_home(m_folder / "small");
    auto app = start(app_program);
    auto agent = wait_for_endpoint(home);
    ASSERT_TRUE(agent) << "the program's endpoint did not answer";
    seed(home, *agent);
    // Stops here if seed() failed, because its ASSERTs returned from seed() alone.
    ASSERT_FALSE(HasFailure());
    // The state that both rounds are measured against. It is taken once, so damage from the first
    // round would show again in the second.
    auto const saved_project = snapshot(home.project);
    auto const saved_config = snapshot(home.config);

    struct Write {
        char const* tool;
        json::Value arguments;
    };
    // Each write is meant to fail in both rounds, which is why the same list serves twice:
    // "tarnwick/New.md" is still a new file in the second round. The list mixes replacing a file,
    // making a new one, importing, and changing settings and project data.
    std::vector<Write> const writes {
        { "write_text_file", object({ { "path", "tarnwick/Person.md" }, { "content", json::Value(page_text(1, 100000)) } }) },
        { "write_text_file", object({ { "path", "tarnwick/New.md" }, { "content", json::Value(page_text(2, 100)) } }) },
        { "add_lines", object({ { "recording", "Narration" }, { "lines", json::Array { object({ { "text", "Two" } }) } } }) },
        { "update_line", object({ { "recording", "Narration" }, { "line_id", "line-1" }, { "text", "One, again" } }) },
        { "import_media", object({ { "source", json::Value(home.source) }, { "folder", "media/Imports" } }) },
        { "add_scene", object({ { "timeline", "media/Video" }, { "duration", 0.5 }, { "parts", json::Array { object({ { "name", "Visuals" }, { "options", json::Array { object({ { "source", json::Value(home.picture) } }) } } }) } } }) },
        { "change_settings", object({ { "show_archive", true } }) },
        { "mark_project", object({ { "pinned", true } }) },
        { "set_project", object({ { "title", "Renamed" } }) },
        { "export_timeline", object({ { "timeline", "media/Video" } }) },
    };

    struct Kind {
        char const* name;
        char const* system_text;
    };
    // The texts are the system's own messages for ENOSPC and EROFS. Requiring them in the answer
    // makes sure that a write failed because of the disk and not for some other reason, such as a
    // wrong argument.
    for (auto const& kind : { Kind { "full disk", "No space left on device" }, Kind { "read-only folder", "Read-only file system" } }) {
        // Also remembers which round this is: it stays empty in the read-only round, and the
        // clean-up below decides by that.
        std::string ballast;
        if (std::string_view(kind.name) == "full disk")
            ballast = disk.fill();
        else
            ASSERT_TRUE(disk.remount(true)) << "remounting read-only";
        for (auto const& write : writes) {
            auto answer = agent->call(write.tool, write.arguments);
            // A program that has died would fail each later write as well, so the test stops at
            // the first call without an answer.
            ASSERT_TRUE(answer.reached) << kind.name << ": " << write.tool << ": the program did not answer";
            EXPECT_TRUE(answer.is_error) << kind.name << ": " << write.tool << " reported success: " << answer.text;
            EXPECT_NE(answer.text.find(kind.system_text), std::string::npos)
                << kind.name << ": " << write.tool << " does not say why: " << answer.text;
            std::cout << kind.name << ": " << write.tool << ": " << answer.text << "\n";
        }
        if (ballast.empty())
            ASSERT_TRUE(disk.remount(false)) << "remounting writable";
        else
            fs::remove(ballast);
        // Compared once the disk is usable again, so whatever the program saves late is held to
        // the same rule.
        expect_kept(saved_project, snapshot(home.project), std::string(kind.name) + ": the project");
        expect_kept(saved_config, snapshot(home.config), std::string(kind.name) + ": the configuration");
        auto findings = check_home(home, m_ffprobe);
        for (auto const& fault : findings.faults)
            ADD_FAILURE() << kind.name << ": " << fault;
        // Stricter than check(): the program has not been started again, so a failed write must
        // itself have removed its temporary file, in the configuration folder too.
        EXPECT_EQ(findings.leftovers, std::vector<std::string> {}) << kind.name;
    }

    // With room again, the same program writes on.
    auto written = agent->call("write_text_file", object({ { "path", "tarnwick/Person.md" }, { "content", json::Value(page_text(3, 1000)) } }));
    EXPECT_FALSE(written.is_error) << written.text;
    // Reads the file itself instead of trusting the answer. page_text gives the same text for the
    // same number and size, so the expected page can simply be made again.
    EXPECT_EQ(read_whole(home.project + "/tarnwick/Person.md"), page_text(3, 1000));
    kill_after(app, 0ms);
}

}
}
