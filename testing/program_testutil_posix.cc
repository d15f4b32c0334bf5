#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/program_testutil.h"

const char kConsoleLineEnd[] = "\n";

TProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       uint64_t fileSizeLimit) {
  int pipeFds[2];
  int errorFds[2];
  if (pipe(pipeFds) != 0) return {};
  if (pipe(errorFds) != 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(errorFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    close(errorFds[0]);
    close(errorFds[1]);
    if (fileSizeLimit != UINT64_MAX) {
      signal(SIGXFSZ, SIG_IGN);  // A write past the limit then fails instead.
      const rlimit limit = {fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  close(errorFds[1]);
  TProgramRun run;
  // Both streams at once, so neither pipe fills up while the other is read.
  pollfd streams[2] = {{pipeFds[0], POLLIN, 0}, {errorFds[0], POLLIN, 0}};
  std::string* into[2] = {&run.output, &run.errors};
  int open = 2;
  char buffer[4096];
  while (open > 0 && poll(streams, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, got);
      } else {
        close(streams[i].fd);
        streams[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  return run;
}

uint64_t FileIdentity(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}
