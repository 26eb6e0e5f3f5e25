// SPDX-License-Identifier: MIT
// Runs a Windows command line as a deployment tool does: the line, read as UTF-8 from the file
// named by the one argument, goes to CreateProcess unchanged (wine would quote an argument
// with spaces and quotes anew) and is waited for; its exit code is printed as the last line
// (a Linux exit status keeps only 8 bits of msiexec's 1603 or 3010).
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int wmain(int argc, wchar_t *argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: run_command_line FILE\n");
        return 125;
    }
    std::ifstream file(argv[1], std::ios::binary);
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
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "run_command_line: CreateProcess failed, error %lu\n", GetLastError());
        return 126;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("%lu\n", code);
    return 0;
}
