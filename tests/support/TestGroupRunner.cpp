// Runs a group of one test program's tests in as few processes as it can, and reports every
// test by its own name: ctest starts it once per group (cmake/DorvTestGroups.cmake).
//
//   dorv_test_group_runner [--test-timeout <seconds>] <program> <test>...
//
// The program runs with --gtest_filter naming the group's tests; its output passes through as it
// comes, and the runner reads gtest's lines from it. A test during which the program dies (a
// sanitizer's abort, a signal, an exit) is reported as crashed, and the program starts again
// for the tests that have no result yet. A test that runs longer than the test timeout is
// killed with its process and reported, and the rest go on the same way. A program that ends
// with a failure status although every test passed (LeakSanitizer's check at exit) fails the
// group: its tests then run one per process to name the one that does it.
// DORV_TEST_FILTER (gtest patterns separated by ':') runs only the group's tests that match.
#include <fnmatch.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum class Result { None, Passed, Failed, Skipped, Crashed, TimedOut, Missing, ExitFailure };

const char* resultText(Result result)
{
    switch (result) {
    case Result::None: return "NOT RUN";
    case Result::Passed: return "passed";
    case Result::Failed: return "FAILED";
    case Result::Skipped: return "skipped";
    case Result::Crashed: return "CRASHED";
    case Result::TimedOut: return "TIMED OUT";
    case Result::Missing: return "NOT FOUND";
    case Result::ExitFailure: return "FAILED AT EXIT";
    }
    return "?";
}

bool isFailure(Result result)
{
    return result != Result::Passed && result != Result::Skipped;
}

struct Outcome {
    std::string note;  // why a failure that gtest did not report is one
    Result result = Result::None;
};

struct Run {
    int status = 0;          // as waitpid gives it
    std::string current;     // the test that had started and not ended when the program did
    bool timedOut = false;   // the runner killed the program for the current test
    bool anyFailed = false;  // gtest reported a failure in this run
    int finished = 0;        // tests with a result from this run
};

std::string describeStatus(int status)
{
    char text[64];
    if (WIFSIGNALED(status))
        std::snprintf(text, sizeof text, "signal %d (%s)", WTERMSIG(status), strsignal(WTERMSIG(status)));
    else
        std::snprintf(text, sizeof text, "exit status %d", WEXITSTATUS(status));
    return text;
}

bool cleanExit(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void writeAll(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// The test named right after one of gtest's markers on this line, if it is one of ours.
bool markedTest(const std::string& line, const char* marker, const std::map<std::string, Outcome>& outcomes,
                std::string& name)
{
    const size_t at = line.find(marker);
    if (at == std::string::npos)
        return false;
    const size_t start = at + std::strlen(marker);
    size_t end = line.find_first_of(" ,\r", start);
    if (end == std::string::npos)
        end = line.size();
    name = line.substr(start, end - start);
    return outcomes.count(name) != 0;
}

class Runner {
public:
    Runner(std::string program, std::vector<std::string> tests, int testTimeout)
        : program_(std::move(program)), tests_(std::move(tests)), testTimeout_(testTimeout)
    {
        for (const auto& test : tests_)
            outcomes_[test];
    }

    int run()
    {
        bool exitProblem = false;
        std::string exitNote;
        for (;;) {
            std::vector<std::string> pending;
            for (const auto& test : tests_) {
                if (outcomes_[test].result == Result::None)
                    pending.push_back(test);
            }
            if (pending.empty())
                break;
            const Run attempt = runProcess(pending);
            if (!attempt.current.empty()) {
                Outcome& outcome = outcomes_[attempt.current];
                if (attempt.timedOut) {
                    outcome.result = Result::TimedOut;
                    outcome.note = "ran longer than " + std::to_string(testTimeout_) + " s and was killed";
                } else {
                    outcome.result = Result::Crashed;
                    outcome.note = "the program ended with " + describeStatus(attempt.status) + " while it ran";
                    std::printf("\n[ group    ] the program ended with %s while %s ran%s\n",
                                describeStatus(attempt.status).c_str(), attempt.current.c_str(),
                                pending.size() > 1 ? "; starting it again for the tests after it" : "");
                    std::fflush(stdout);
                }
                continue;  // the others start again in a new process
            }
            if (!cleanExit(attempt.status) && !attempt.anyFailed) {
                exitProblem = true;
                exitNote = "the program ended with " + describeStatus(attempt.status) + " between tests or at its end";
            }
            if (attempt.finished > 0)
                continue;
            // No test of this run got a result: starting the program again would change nothing.
            for (const auto& test : pending) {
                Outcome& outcome = outcomes_[test];
                if (cleanExit(attempt.status)) {
                    outcome.result = Result::Missing;
                    outcome.note = "the program did not run it (no test of that name)";
                } else {
                    outcome.result = Result::Crashed;
                    outcome.note = "the program ended with " + describeStatus(attempt.status) + " before it ran";
                }
            }
        }

        bool failed = false;
        for (const auto& test : tests_)
            failed = failed || isFailure(outcomes_[test].result);
        bool unexplainedExit = false;
        if (exitProblem && !failed) {
            // Every test passed, yet a process failed at its end: find the test that does it.
            std::printf("\n[ group    ] %s; running each test alone to find the one that does it\n", exitNote.c_str());
            std::fflush(stdout);
            bool found = false;
            for (const auto& test : tests_) {
                Outcome& outcome = outcomes_[test];
                if (outcome.result != Result::Passed)
                    continue;
                outcome.result = Result::None;
                const Run alone = runProcess({test});
                if (outcome.result == Result::None) {
                    outcome.result = alone.timedOut ? Result::TimedOut : Result::Crashed;
                    outcome.note = "the program ended with " + describeStatus(alone.status) + " while it ran alone";
                } else if (!cleanExit(alone.status) && outcome.result == Result::Passed) {
                    outcome.result = Result::ExitFailure;
                    outcome.note = "run alone, it passed but the program then ended with " + describeStatus(alone.status);
                }
                found = found || isFailure(outcome.result);
            }
            unexplainedExit = !found;
        }

        std::printf("\n[ group    ] %zu tests of %s:\n", tests_.size(), program_.c_str());
        int failures = 0;
        int skipped = 0;
        for (const auto& test : tests_) {
            const Outcome& outcome = outcomes_[test];
            failures += isFailure(outcome.result) ? 1 : 0;
            skipped += outcome.result == Result::Skipped ? 1 : 0;
            std::printf("[ group    ] %-14s %s%s%s\n", resultText(outcome.result), test.c_str(),
                        outcome.note.empty() ? "" : ": ", outcome.note.c_str());
        }
        if (unexplainedExit) {
            std::printf("[ group    ] FAILED: %s, though every test passed, alone as well\n", exitNote.c_str());
            ++failures;
        }
        if (failures > 0)
            std::printf("[ group    ] %d of %zu tests FAILED\n", failures, tests_.size());
        else if (skipped == static_cast<int>(tests_.size()))
            std::printf("[ group    ] every test skipped\n");
        std::fflush(stdout);
        return failures > 0 ? 1 : 0;
    }

private:
    Run runProcess(const std::vector<std::string>& tests)
    {
        Run run;
        std::string filter = "--gtest_filter=";
        for (size_t i = 0; i < tests.size(); ++i)
            filter += (i ? ":" : "") + tests[i];
        std::vector<std::string> args = {program_, filter, "--gtest_color=no"};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        std::fflush(stdout);
        int fds[2];
        if (::pipe(fds) != 0) {
            std::perror("pipe");
            std::exit(2);
        }
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            std::perror("fork");
            std::exit(2);
        }
        if (pid == 0) {
            // The program, its servers and the processes it starts form a group of their own,
            // which ends with the runner however the runner ends.
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(fds[1], STDOUT_FILENO);
            ::dup2(fds[1], STDERR_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execv(argv[0], argv.data());
            std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        ::close(fds[1]);

        std::string line;
        Clock::time_point started;
        char buffer[65536];
        for (;;) {
            int waitMs = -1;
            if (!run.current.empty() && testTimeout_ > 0) {
                const auto left = started + std::chrono::seconds(testTimeout_) - Clock::now();
                waitMs = static_cast<int>(std::max<long long>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
            }
            pollfd entry{fds[0], POLLIN, 0};
            const int ready = ::poll(&entry, 1, waitMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                run.timedOut = true;
                std::printf("\n[ group    ] %s ran longer than %d s: killing the program\n", run.current.c_str(),
                            testTimeout_);
                std::fflush(stdout);
                ::kill(-pid, SIGKILL);
                ::kill(pid, SIGKILL);
                break;
            }
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            writeAll(buffer, static_cast<size_t>(n));
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\n') {
                    line.push_back(buffer[i]);
                    continue;
                }
                parseLine(line, run, started);
                line.clear();
            }
        }
        if (!line.empty())
            parseLine(line, run, started);
        ::close(fds[0]);
        while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
        }
        // Whatever the program left in its group (a server whose parent died) goes with it.
        ::kill(-pid, SIGKILL);
        return run;
    }

    void parseLine(const std::string& line, Run& run, Clock::time_point& started)
    {
        std::string name;
        if (markedTest(line, "[ RUN      ] ", outcomes_, name)) {
            run.current = name;
            started = Clock::now();
            return;
        }
        Result result = Result::None;
        if (markedTest(line, "[       OK ] ", outcomes_, name))
            result = Result::Passed;
        else if (markedTest(line, "[  FAILED  ] ", outcomes_, name))
            result = Result::Failed;
        else if (markedTest(line, "[  SKIPPED ] ", outcomes_, name))
            result = Result::Skipped;
        else
            return;
        Outcome& outcome = outcomes_[name];
        if (outcome.result != Result::None || name != run.current)
            return;  // gtest's summary at the end names the tests again
        outcome.result = result;
        run.anyFailed = run.anyFailed || result == Result::Failed;
        ++run.finished;
        run.current.clear();
    }

    std::string program_;
    std::vector<std::string> tests_;
    int testTimeout_;
    std::map<std::string, Outcome> outcomes_;
};

bool matchesFilter(const std::string& test, const char* filter)
{
    std::string patterns = filter;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(':', start);
        if (end == std::string::npos)
            end = patterns.size();
        const std::string pattern = patterns.substr(start, end - start);
        if (!pattern.empty() && ::fnmatch(pattern.c_str(), test.c_str(), 0) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    int testTimeout = 0;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--test-timeout") == 0) {
        testTimeout = std::atoi(argv[i + 1]);
        i += 2;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: %s [--test-timeout <seconds>] <program> <test>...\n", argv[0]);
        return 2;
    }
    const std::string program = argv[i++];
    const char* filter = std::getenv("DORV_TEST_FILTER");
    std::vector<std::string> tests;
    std::set<std::string> seen;
    for (; i < argc; ++i) {
        if ((!filter || !*filter || matchesFilter(argv[i], filter)) && seen.insert(argv[i]).second)
            tests.push_back(argv[i]);
    }
    if (tests.empty()) {
        std::printf("[ group    ] no test of this group matches DORV_TEST_FILTER\n[ group    ] every test skipped\n");
        return 0;
    }
    ::signal(SIGPIPE, SIG_IGN);
    return Runner(program, std::move(tests), testTimeout).run();
}
