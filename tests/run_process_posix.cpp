/*
 * Forks a child, connects its standard streams to pipes or files, and replaces it with the
 * requested program. The settings in ProcessOptions are applied between fork and exec, so they
 * change only the child. The parent sends the input, drains both outputs to their end, and then
 * reaps the child.
 */
#include "run_process.h"

#include "exec_program.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

bool host_programs_run()
{
    return true;
}

// A child that limits its address space to 64 MiB asks for 128 MiB.  An
// emulator such as qemu-user keeps such limits away from itself.
bool process_memory_limit_enforced()
{
    static const bool enforced = [] {
        pid_t pid = fork();
        if (pid == 0) {
            rlimit limit{64ul << 20, 64ul << 20};
            setrlimit(RLIMIT_AS, &limit);
            // The volatile pointer keeps the compiler from dropping the unused allocation and
            // taking it as successful.
            void* (*volatile allocate)(size_t) = std::malloc;
            _exit(allocate(128ul << 20) == nullptr ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return enforced;
}

void exec_program(const std::vector<std::string>& argv)
{
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    auto run = [&] {
        // Rebuilt for each attempt, since inserting the emulator's words moves the strings these
        // pointers refer to.
        args.clear();
        for (auto& word : words)
            args.push_back(word.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
    };
    run();
#ifdef LATLADDER_CHILD_EMULATOR
    // execv returns only on failure, so errno still holds the reason here.
    if (errno == ENOEXEC) {
        std::istringstream emulator(LATLADDER_CHILD_EMULATOR);
        std::vector<std::string> prefix;
        for (std::string word; emulator >> word;)
            prefix.push_back(word);
        words.insert(words.begin(), prefix.begin(), prefix.end());
        run();
    }
#endif
    _exit(127);
}

static void read_into(int fd, std::string& into, bool& open)
{
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
        into.append(buffer, static_cast<size_t>(n));
    else
        open = false;
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (!options.stdin_path.empty()) {
            int in_fd = open(options.stdin_path.c_str(), O_RDONLY);
            dup2(in_fd, 0);
        } else if (options.stdin_text.empty()) {
            int null_fd = open("/dev/null", O_RDONLY);
            dup2(null_fd, 0);
        } else {
            dup2(in_pipe[0], 0);
        }
        if (options.stdout_path.empty()) {
            dup2(out_pipe[1], 1);
        } else {
            int fd = open(options.stdout_path.c_str(),
                          O_WRONLY | O_CREAT | (options.append ? O_APPEND : O_TRUNC), 0644);
            dup2(fd, 1);
        }
        dup2(err_pipe[1], 2);
        // The duplicates on 0 to 2 stay open. A child that kept in_pipe[1] would never see the end
        // of its own input.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        for (const auto& [name, value] : options.env)
            setenv(name.c_str(), value.c_str(), 1);
        // Comes after the stream files are opened, so their relative paths start from the caller's
        // directory, while a relative argv[0] starts from the new one.
        if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
            _exit(127);
        if (options.address_space_limit != 0) {
            rlimit limit{options.address_space_limit, options.address_space_limit};
            setrlimit(RLIMIT_AS, &limit);
        }
        exec_program(argv);
    }

    close(in_pipe[0]);
    // A pipe ends only when every writing end is closed, so keeping these two open would leave the
    // loop below waiting forever. With stdout_path set, out_pipe has no writer left and ends at
    // once, leaving out empty.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (!options.stdin_text.empty())
        (void)!write(in_pipe[1], options.stdin_text.data(), options.stdin_text.size());
    close(in_pipe[1]);

    ProcessResult result;
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        poll(fds, 2, -1);
        // A closed pipe with nothing left may report POLLHUP alone; the read that then returns 0
        // clears the flag.
        if (out_open && (fds[0].revents & (POLLIN | POLLHUP)))
            read_into(out_pipe[0], result.out, out_open);
        if (err_open && (fds[1].revents & (POLLIN | POLLHUP)))
            read_into(err_pipe[0], result.err, err_open);
    }
    close(out_pipe[0]);
    close(err_pipe[0]);

    int status = 0;
    waitpid(pid, &status, 0);
    // An exit with 3 gives exit_status 3 and signal 0; a SIGKILL leaves exit_status at -1 and sets
    // signal to 9.
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}
