// SPDX-License-Identifier: MIT
#include "windowsystem.h"

#include <QDir>
#include <QPointF>
#include <QWidget>

#include <windows.h>

#include <cwchar>
#include <vector>

namespace windowsystem {
namespace {

bool send(std::vector<INPUT> inputs) {
    return SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

INPUT keyInput(WORD vk, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    return input;
}

// A key's press and release.
void addKey(std::vector<INPUT> &inputs, WORD vk, DWORD flags = 0) {
    inputs.push_back(keyInput(vk, flags));
    inputs.push_back(keyInput(vk, flags | KEYEVENTF_KEYUP));
}

// A character as typed, whatever the keyboard's layout.
void addCharacter(std::vector<INPUT> &inputs, wchar_t c) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = WORD(c);
    input.ki.dwFlags = KEYEVENTF_UNICODE;
    inputs.push_back(input);
    input.ki.dwFlags |= KEYEVENTF_KEYUP;
    inputs.push_back(input);
}

} // namespace

bool clickAt(QWidget *widget, QPoint local) {
    // Windows counts in the screen's own pixels; the one screen starts at 0, 0.
    const QPoint at = (QPointF(widget->mapToGlobal(local)) * widget->devicePixelRatioF()).toPoint();
    if (!SetCursorPos(at.x(), at.y()))
        return false;
    INPUT down{}, up{};
    down.type = up.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return send({down, up});
}

bool pressKey(Qt::Key key) {
    // Home and End of the block beside the letters, not of the number pad.
    std::vector<INPUT> inputs;
    switch (key) {
    case Qt::Key_Escape:
        addKey(inputs, VK_ESCAPE);
        break;
    case Qt::Key_Home:
        addKey(inputs, VK_HOME, KEYEVENTF_EXTENDEDKEY);
        break;
    case Qt::Key_End:
        addKey(inputs, VK_END, KEYEVENTF_EXTENDEDKEY);
        break;
    default:
        return false;
    }
    return send(inputs);
}

// The window's own text, which the taskbar and Alt+Tab show.
QString shownTitle(const QWidget *window) {
    wchar_t text[512];
    const int n = GetWindowTextW(reinterpret_cast<HWND>(window->winId()), text, 512);
    return QString::fromWCharArray(text, n);
}

bool hasTitle(const QWidget *window, const QString &title) {
    return shownTitle(window).contains(title);
}

bool answerFileDialog(const QString &path) {
    const HWND front = GetForegroundWindow();
    DWORD process = 0;
    GetWindowThreadProcessId(front, &process);
    wchar_t kind[16] = {};
    if (!front || process != GetCurrentProcessId() || !GetClassNameW(front, kind, 16) ||
        wcscmp(kind, L"#32770") != 0) // a dialog's window class
        return false;
    // The name box has the focus as the dialog opens: all it holds selected, the path typed
    // over it.
    std::vector<INPUT> inputs;
    addKey(inputs, VK_END, KEYEVENTF_EXTENDEDKEY);
    inputs.push_back(keyInput(VK_SHIFT, 0));
    addKey(inputs, VK_HOME, KEYEVENTF_EXTENDEDKEY);
    inputs.push_back(keyInput(VK_SHIFT, KEYEVENTF_KEYUP));
    for (const QChar c : QDir::toNativeSeparators(path))
        addCharacter(inputs, wchar_t(c.unicode()));
    addKey(inputs, VK_RETURN);
    return send(inputs);
}

} // namespace windowsystem
