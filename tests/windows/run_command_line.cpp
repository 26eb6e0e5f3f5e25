// SPDX-License-Identifier: MIT
// Runs a Windows command line as a deployment tool does: the line, read as UTF-8 from the file
// named by the last argument, goes to CreateProcess unchanged (wine would quote an argument
// with spaces and quotes anew) and is waited for; its exit code is printed as the last line
// (a Linux exit status keeps only 8 bits of msiexec's 1603 or 3010); before it, a line
// "started NAME" for each process that the line started, its own first (it runs in a job of
// its own), by the file name of its program.
// With --limited it runs as a local administrator's programs run while UAC holds the rights
// back: with the filtered token linked to the caller's.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The caller's filtered token, or nullptr.
HANDLE limitedToken() {
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own))
        return nullptr;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    const bool got = GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size);
    CloseHandle(own);
    if (!got)
        return nullptr;
    TOKEN_ELEVATION_TYPE type{};
    if (!GetTokenInformation(linked.LinkedToken, TokenElevationType, &type, sizeof type, &size) ||
        type != TokenElevationTypeLimited) {
        CloseHandle(linked.LinkedToken);
        return nullptr;
    }
    return linked.LinkedToken;
}

// Prints "started NAME" for each process of the job's messages on port, until the port has
// been quiet for wait.
void reportStarted(HANDLE port, DWORD wait) {
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED data = nullptr;
    while (GetQueuedCompletionStatus(port, &message, &key, &data, wait)) {
        if (message != JOB_OBJECT_MSG_NEW_PROCESS)
            continue;
        const auto pid = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(data));
        // "?" for one that ended before it could be asked; wine names a process only once it
        // has started running, a moment after the message.
        wchar_t path[MAX_PATH] = L"?";
        if (const HANDLE started = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
            for (int tries = 0; tries < 50; ++tries) {
                DWORD size = MAX_PATH;
                if (QueryFullProcessImageNameW(started, 0, path, &size))
                    break;
                wcscpy(path, L"?");
                Sleep(20);
            }
            CloseHandle(started);
        }
        const wchar_t *name = wcsrchr(path, L'\\');
        std::printf("started %ls\n", name ? name + 1 : path);
    }
}

} // namespace

int wmain(int argc, wchar_t *argv[]) {
    const bool limited = argc == 3 && std::wstring(argv[1]) == L"--limited";
    if (argc != 2 && !limited) {
        std::fprintf(stderr, "usage: run_command_line [--limited] FILE\n");
        return 125;
    }
    std::ifstream file(argv[argc - 1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "run_command_line: cannot read the command line\n");
        return 125;
    }
    std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    std::wstring commandLine(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), commandLine.data(),
                        n);
    HANDLE token = nullptr;
    if (limited && !(token = limitedToken())) {
        std::fprintf(stderr, "run_command_line: no filtered token, error %lu\n", GetLastError());
        return 126;
    }
    // Started suspended, so that it is in the job before it can start anything.
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started =
        token ? CreateProcessAsUserW(token, nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                     CREATE_SUSPENDED, nullptr, nullptr, &startup, &process)
              : CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                               CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    if (!started) {
        std::fprintf(stderr, "run_command_line: CreateProcess failed, error %lu\n", GetLastError());
        return 126;
    }
    const HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{job, port};
    if (!job || !port ||
        !SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association,
                                 sizeof association) ||
        !AssignProcessToJobObject(job, process.hProcess)) {
        std::fprintf(stderr, "run_command_line: no job, error %lu\n", GetLastError());
        TerminateProcess(process.hProcess, 126);
        return 126;
    }
    ResumeThread(process.hThread);
    while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
        reportStarted(port, 50);
    reportStarted(port, 0);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(job);
    CloseHandle(port);
    if (token)
        CloseHandle(token);
    std::printf("%lu\n", code);
    return 0;
}
