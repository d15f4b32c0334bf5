/*
 * Runs a program in a child process, collecting its standard output through a pipe before reaping
 * it, and identifies files by inode number.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "driver/program_testutil.h"

const char kConsoleLineEnd[] = "\n";

TProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       uint64_t fileSizeLimit) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // Set after the fork, so the parent keeps its own limits; both settings survive execv.
    if (fileSizeLimit != UINT64_MAX) {
      signal(SIGXFSZ, SIG_IGN);  // A write past the limit then fails instead.
      const rlimit limit = {fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // With this write end open, the read loop would never see end of file.
  close(pipeFds[1]);
  TProgramRun run;
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, got);
  close(pipeFds[0]);
  int status = 0;
  // After a failed fork, waitpid(-1) would wait for any child.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  return run;
}

uint64_t FileIdentity(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}
