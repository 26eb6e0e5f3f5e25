// SPDX-License-Identifier: MIT
#include "localendpoint.h"

#include <QDir>
#include <QLockFile>

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <optional>
#include <vector>

namespace {

using Sid = std::vector<BYTE>;

Sid copyOf(PSID sid) {
    const auto *bytes = static_cast<const BYTE *>(sid);
    return Sid(bytes, bytes + GetLengthSid(sid));
}

// Who a process is: its token's user and the logon session it belongs to (the logon SID,
// which Windows gives every process of one interactive logon).
struct Identity {
    Sid user;
    Sid logon;
};

std::vector<BYTE> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size))
        return {};
    return buffer;
}

std::optional<Identity> identityOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return std::nullopt;
    const std::vector<BYTE> user = tokenInformation(token, TokenUser);
    const std::vector<BYTE> groups = tokenInformation(token, TokenGroups);
    CloseHandle(token);
    if (user.empty() || groups.empty())
        return std::nullopt;
    Identity identity{copyOf(reinterpret_cast<const TOKEN_USER *>(user.data())->User.Sid), {}};
    const auto *list = reinterpret_cast<const TOKEN_GROUPS *>(groups.data());
    for (DWORD i = 0; i < list->GroupCount; ++i)
        if ((list->Groups[i].Attributes & SE_GROUP_LOGON_ID) == SE_GROUP_LOGON_ID)
            identity.logon = copyOf(list->Groups[i].Sid);
    if (identity.logon.empty())
        return std::nullopt; // no interactive logon: nothing to tell sessions apart by
    return identity;
}

const std::optional<Identity> &ownIdentity() {
    static const std::optional<Identity> own = identityOf(GetCurrentProcess());
    return own;
}

QString text(const Sid &sid) {
    LPWSTR chars = nullptr;
    if (!ConvertSidToStringSidW(PSID(sid.data()), &chars))
        return {};
    const QString result = QString::fromWCharArray(chars);
    LocalFree(chars);
    return result;
}

bool isServerEnd(HANDLE pipe) {
    DWORD flags = 0;
    return GetNamedPipeInfo(pipe, &flags, nullptr, nullptr, nullptr) &&
           (flags & PIPE_SERVER_END) != 0;
}

// The client at the other end: its process, as this user in this logon session.
bool clientIsOurs(HANDLE pipe, const Identity &own) {
    ULONG pid = 0;
    if (!GetNamedPipeClientProcessId(pipe, &pid) || pid == 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return false; // a process we may not look into is not ours
    const std::optional<Identity> peer = identityOf(process);
    CloseHandle(process);
    return peer && peer->user == own.user && peer->logon == own.logon;
}

// The server at the other end: only this user (or an administrator) can make a pipe that this
// user owns; one that another user made first under our name is owned by them.
bool serverIsOurs(HANDLE pipe, const Identity &own) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool ours = owner && IsValidSid(owner) && copyOf(owner) == own.user;
    LocalFree(descriptor);
    return ours;
}

} // namespace

LocalEndpoint localEndpoint(const QString &platform) {
    const std::optional<Identity> &own = ownIdentity();
    if (platform != QLatin1String("windows") || !own)
        return {};
    // Pipe names are one namespace for the whole machine: the name says whose and which logon.
    const QString user = text(own->user), logon = text(own->logon);
    if (user.isEmpty() || logon.isEmpty())
        return {};
    const QString name = QStringLiteral("tiny13-panel-%1-%2").arg(user, logon);
    // The logon session's own namespace: the mutex goes with the last process that holds it.
    return {name, QStringLiteral("Local\\") + name};
}

bool peerIsOurs(qintptr descriptor) {
    const auto pipe = reinterpret_cast<HANDLE>(descriptor);
    const std::optional<Identity> &own = ownIdentity();
    if (!own)
        return false;
    return isServerEnd(pipe) ? clientIsOurs(pipe, *own) : serverIsOurs(pipe, *own);
}

void letPeerRaiseWindows(qintptr descriptor) {
    ULONG pid = 0;
    if (GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(descriptor), &pid) && pid != 0)
        AllowSetForegroundWindow(pid);
}

EndpointLock::EndpointLock(const LocalEndpoint &endpoint) : m_name(endpoint.lock) {}

EndpointLock::~EndpointLock() {
    if (m_mutex)
        CloseHandle(static_cast<HANDLE>(m_mutex));
}

EndpointLock::State EndpointLock::take() {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(m_name.utf16()));
    if (!mutex)
        return GetLastError() == ERROR_ACCESS_DENIED ? State::Held : State::Failed;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return State::Held;
    }
    m_mutex = mutex;
    return State::Taken;
}
