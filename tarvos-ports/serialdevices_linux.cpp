// SPDX-License-Identifier: MIT
#include "serialdevices.h"

#include "portdiagnosis.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Lists the serial devices below a root folder and says why a path is no port, from /dev and
// sysfs. Callers give and get paths as seen inside the tree, such as /dev/ttyUSB0; on() puts the
// root in front for each file system call and canonical() takes it off again. devices() picks
// entries of /dev by name and asks sysfs about each, while whyNotMappable() builds on
// whyNotPortOnTree(). The root is the only state kept, so each call reads the tree anew.
std::string firstLine(const fs::path &file) {
    std::string line;
    std::ifstream in(file);
    std::getline(in, line);
    return line;
}

// Takes a path that already has the root in front. stat follows links, so a link is judged by its
// target, and a failed stat counts as no.
bool isPseudoTerminal(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
           tarvos::isPseudoTerminalSlave(st.st_rdev);
}

} // namespace

DeviceTree::DeviceTree(std::string root) : m_root(std::move(root)) {
    // "/tmp/tree/" becomes "/tmp/tree", or the prefix test in canonical() would look for a double
    // slash. The size test keeps "/" itself.
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
}

std::string DeviceTree::on(const std::string &path) const {
    return m_root == "/" ? path : m_root + path;
}

std::string DeviceTree::sysTty(const std::string &name) const {
    return on("/sys/class/tty/" + name);
}

bool DeviceTree::exists(const std::string &path) const {
    std::error_code ec;
    return fs::exists(on(path), ec);
}

std::string DeviceTree::canonical(const std::string &path) const {
    std::error_code ec;
    const fs::path real = fs::canonical(on(path), ec);
    // A path that does not resolve, such as a missing device, comes back as given.
    if (ec)
        return path;
    const std::string text = real.string();
    // With root /tmp/t, /tmp/t/dev/ttyS0 becomes /dev/ttyS0. The added slash keeps /tmp/t2 from
    // matching.
    if (m_root != "/" && text.starts_with(m_root + "/"))
        return text.substr(m_root.size());
    return text;
}

bool DeviceTree::isKernelConsole(const std::string &name) const {
    const std::vector<std::string> consoles =
        tarvos::kernelConsoles(on("/sys/class/tty/console/active"));
    return std::find(consoles.begin(), consoles.end(), name) != consoles.end();
}

std::string DeviceTree::whyNotPortOnTree(const std::string &path) const {
    if (path.empty() || path.front() != '/')
        return "is not an absolute path";
    if (!exists(path))
        return "names nothing";
    // Links are resolved first, so that a by-id link is looked up in sysfs as ttyUSB0.
    const std::string name = fs::path(canonical(path)).filename().string();
    std::error_code ec;
    if (fs::exists(sysTty(name) + "/device", ec))
        return isKernelConsole(name) ? tarvos::kKernelConsoleReason : "";
    // Pseudo-terminals have no entry in /sys/class/tty, hence a test of their own.
    if (isPseudoTerminal(on(path)))
        return {};
    // An empty answer here must not pass for "mappable", so a general reason replaces it.
    const std::string why = tarvos::whyNotSerial(on(path));
    return why.empty() ? "is not a serial device" : why;
}

std::string DeviceTree::whyNotMappable(const std::string &device) const {
    // The kernel's console is refused by its name, whatever the file; otherwise a file that is
    // named like a port is still no port: the kind of file comes first.
    const std::string why = whyNotPortOnTree(device);
    if (why == tarvos::kKernelConsoleReason)
        return device + " " + why;
    // A relative path stays as it is, since on() joins without adding a slash.
    const std::string onTree = device.starts_with("/") ? on(device) : device;
    if (struct stat st{}; ::stat(onTree.c_str(), &st) == 0 && !S_ISCHR(st.st_mode))
        return device + " " + tarvos::whyNotSerial(onTree);
    return why.empty() ? std::string() : device + " " + why;
}

std::string DeviceTree::stableName(const std::string &path) const {
    const std::string target = canonical(path);
    std::error_code ec;
    // Without a by-id folder the error code is set, the loop has no turns and the path itself is
    // returned.
    for (const auto &link : fs::directory_iterator(on("/dev/serial/by-id"), ec)) {
        const std::string byId = "/dev/serial/by-id/" + link.path().filename().string();
        if (canonical(byId) == target)
            return byId;
    }
    return path;
}

std::vector<SerialDevice> DeviceTree::devices() const {
    std::vector<SerialDevice> found;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(on("/dev"), ec)) {
        const std::string name = entry.path().filename().string();
        const bool adapter = tarvos::isAdapterName(name);
        const bool uart = name.starts_with("ttyS") && fs::exists(sysTty(name) + "/type", ec) &&
                          firstLine(sysTty(name) + "/type") != "0";
        if (!adapter && !uart)
            continue;
        SerialDevice d;
        d.path = "/dev/" + name;
        d.canonical = canonical(d.path);
        if (const std::string stable = stableName(d.path); stable != d.path)
            d.details.emplace_back("stable name", stable);
        // Resolving the link gives the real device folder, so the climb below follows the
        // hardware's parents and not /sys/class.
        const fs::path device = fs::canonical(sysTty(name) + "/device", ec);
        if (!ec) {
            // The USB device is the first folder upward that has a vendor id.
            for (fs::path p = device; p.has_parent_path() && p != p.parent_path();
                 p = p.parent_path()) {
                if (fs::exists(p / "idVendor", ec)) {
                    const std::string product = firstLine(p / "product");
                    d.details.emplace_back("USB", firstLine(p / "idVendor") + ":" +
                                                      firstLine(p / "idProduct") +
                                                      (product.empty() ? "" : " " + product));
                    // Stopping at the nearest match keeps a hub further up from being reported
                    // instead.
                    break;
                }
            }
            const fs::path driver = fs::read_symlink(sysTty(name) + "/device/driver", ec);
            if (!ec)
                d.details.emplace_back("driver", driver.filename().string());
        }
        // The kernel writes its messages there and may read a login from it.
        if (isKernelConsole(name))
            d.details.emplace_back("access", std::string("no: it ") + tarvos::kKernelConsoleReason);
        else
            d.details.emplace_back("access", ::access(on(d.path).c_str(), R_OK | W_OK) == 0
                                                 ? "yes"
                                                 : "no: " + tarvos::permissionAdvice(on(d.path)));
        found.push_back(d);
    }
    // This is text order: ttyUSB10 comes before ttyUSB2.
    std::sort(found.begin(), found.end(),
              [](const SerialDevice &a, const SerialDevice &b) { return a.path < b.path; });
    return found;
}
