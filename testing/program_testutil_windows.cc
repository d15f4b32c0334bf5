#include <windows.h>

#include "files/wide_names_windows.h"
#include "testing/program_testutil.h"

const char kConsoleLineEnd[] = "\r\n";

namespace {

// One argument as the C runtime splits a command line: in double quotes, a
// run of backslashes doubled where a quote follows it.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

}  // namespace

TProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       uint64_t fileSizeLimit) {
  // Windows has no limit on the size of a process's files: refuse rather than
  // run without it.
  if (fileSizeLimit != UINT64_MAX) return {};
  std::wstring application, commandLine;
  if (!Utf8ToWide(program.c_str(), &application)) return {};
  commandLine = Quoted(application);
  for (const std::string& arg : args) {
    std::wstring wide;
    if (!Utf8ToWide(arg.c_str(), &wide)) return {};
    commandLine += L" " + Quoted(wide);
  }

  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd, writeEnd, errorReadEnd, errorWriteEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return {};
  if (!CreatePipe(&errorReadEnd, &errorWriteEnd, &inheritable, 0)) {
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return {};
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errorReadEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = errorWriteEnd;
  PROCESS_INFORMATION process = {};
  const bool started = CreateProcessW(application.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &process);
  CloseHandle(writeEnd);
  CloseHandle(errorWriteEnd);
  TProgramRun run;
  if (started) {
    // Standard output first, then standard error: the programs under test
    // write little to the latter, less than a pipe holds.
    char buffer[4096];
    DWORD got;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      run.output.append(buffer, got);
    }
    while (ReadFile(errorReadEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      run.errors.append(buffer, got);
    }
    DWORD status;
    if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process.hProcess, &status)) {
      run.status = static_cast<int>(status);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  CloseHandle(errorReadEnd);
  return run;
}

uint64_t FileIdentity(const std::string& path) {
  std::wstring name;
  if (!Utf8ToWide(path.c_str(), &name)) return 0;
  HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known) return 0;
  return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}
