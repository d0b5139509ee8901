#pragma once

// Running another program with an argument vector: no shell, no console,
// standard streams from the null device or through pipes, and nothing else
// of this process inherited (only descriptors 0 to 2 reach the child).

#include "os_error.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tarnwick::platform {

enum class StreamMode {
    // The null device.
    Null,
    // A pipe that this process reads (output) or that the child reads as
    // end of file at once (input).
    Pipe,
    // This process's own stream.
    Inherit,
};

enum class Session {
    // The child stays in this process's session and process group.
    Same,
    // The child leads a session of its own (setsid), so it outlives this
    // process's terminal and process group.
    New,
};

struct SpawnOptions {
    StreamMode input { StreamMode::Null };
    StreamMode output { StreamMode::Pipe };
    StreamMode error { StreamMode::Pipe };
    Session session { Session::Same };
};

struct ExitStatus {
    // The code the program ended with; absent when a signal ended it.
    std::optional<int> code;
    // The signal that ended the program, 0 when it ended by itself.
    int signal { 0 };

    bool success() const { return code && *code == 0; }
    friend bool operator==(ExitStatus const&, ExitStatus const&) = default;
};

class Process {
public:
    using ChunkSink = std::function<void(std::string_view)>;

    // Starts `program` (a file path; no search of PATH) with `arguments`
    // after argv[0]. Fails with the system's error when the program cannot
    // be run (missing, not executable, not a program).
    [[nodiscard]] static OsResult<Process> spawn(std::string const& program,
        std::vector<std::string> const& arguments, SpawnOptions const& options = {});

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(Process const&) = delete;
    Process& operator=(Process const&) = delete;
    // A process never waited for is killed and reaped, so none is left
    // running or as a zombie.
    ~Process();

    pid_t id() const { return m_pid; }

    // Reads both output pipes until each has ended, handing every piece to
    // the sink of its stream as it arrives (at most `buffer_size` bytes a
    // piece). Both are read together, so the child never stalls on one full
    // pipe while this process waits on the other. A stream set up without a
    // pipe is skipped. A failed read closes that pipe (the child then gets
    // EPIPE rather than blocking) and is reported after both have ended.
    [[nodiscard]] OsResult<void> read_output(ChunkSink const& on_output, ChunkSink const& on_error,
        std::size_t buffer_size = 8192);

    // Waits for the program to end. Output not read yet is discarded first,
    // so a child blocked on a full pipe cannot hang the wait.
    [[nodiscard]] OsResult<ExitStatus> wait();

    // Ends the program at once (SIGKILL); does nothing once it was waited for.
    void kill();

    // Lets the program run on by itself: this object no longer waits for it
    // or kills it, and closes its pipes. Answers the program's id. The
    // program stays a zombie until this process ends or reaps it.
    pid_t detach();

private:
    Process(pid_t pid, int output_fd, int error_fd)
        : m_pid(pid)
        , m_output_fd(output_fd)
        , m_error_fd(error_fd)
    {
    }
    void close_pipes();
    void release();

    pid_t m_pid { -1 };
    int m_output_fd { -1 };
    int m_error_fd { -1 };
};

// Runs the program to its end with every stream on the null device.
[[nodiscard]] OsResult<ExitStatus> run_silently(std::string const& program,
    std::vector<std::string> const& arguments);

}
