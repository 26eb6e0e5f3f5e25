// SPDX-License-Identifier: MIT
// The running panel's named pipe as another program sees it, for tests/windows/running_panel.sh.
//   pipe_probe show: prints this user's SID and the owner and DACL of the panel's pipe (SDDL).
//   pipe_probe squat SECONDS: takes the panel's pipe name first, as another user could, owned
//   by the Administrators and open to everyone; prints "listening", then what the first client
//   sent until it closed ("connected", "received: ..."), and ends, or after SECONDS.
#include "localendpoint.h"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring pipePath() {
    const QString name = localEndpoint(QStringLiteral("windows")).server;
    return name.isEmpty() ? std::wstring() : L"\\\\.\\pipe\\" + name.toStdWString();
}

int show() {
    HANDLE token = nullptr;
    char buffer[512];
    DWORD size = 0;
    LPSTR text = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ||
        !GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) ||
        !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, &text))
        return 2;
    std::printf("user %s\n", text);
    const std::wstring path = pipePath();
    HANDLE pipe = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        std::printf("no pipe (%lu)\n", GetLastError());
        return 1;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, parts, nullptr, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, parts,
                                                              &text, nullptr))
        return 2;
    std::printf("pipe %s\n", text);
    return 0;
}

int squat(int seconds) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"O:BAD:(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr))
        return 2;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const std::wstring path = pipePath();
    HANDLE pipe = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 0, 0, 3000,
                                   &attributes);
    if (pipe == INVALID_HANDLE_VALUE)
        return 2;
    std::printf("listening\n");
    std::fflush(stdout);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ConnectNamedPipe(pipe, &overlapped) && GetLastError() == ERROR_IO_PENDING &&
        WaitForSingleObject(overlapped.hEvent, DWORD(seconds) * 1000) != WAIT_OBJECT_0) {
        std::printf("nobody came\n");
        return 1;
    }
    std::printf("connected\n");
    std::fflush(stdout);
    std::string received;
    char chunk[64];
    DWORD got = 0;
    for (;;) {
        ResetEvent(overlapped.hEvent);
        if (!ReadFile(pipe, chunk, sizeof chunk, &got, &overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING ||
                WaitForSingleObject(overlapped.hEvent, DWORD(seconds) * 1000) != WAIT_OBJECT_0 ||
                !GetOverlappedResult(pipe, &overlapped, &got, FALSE))
                break; // closed by the client, or silent for too long
        }
        if (got == 0)
            break;
        received.append(chunk, got);
    }
    for (char &c : received)
        if (c == '\n')
            c = ' ';
    std::printf("received: %s\n", received.c_str());
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    _setmode(_fileno(stdout), _O_BINARY); // lines as the shell reads them, without CR
    if (argc == 2 && std::strcmp(argv[1], "show") == 0)
        return show();
    if (argc == 3 && std::strcmp(argv[1], "squat") == 0)
        return squat(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: pipe_probe show | squat SECONDS\n");
    return 125;
}
