#include "module1.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace Module1 {
namespace {

constexpr const char *kLibraryName = "libtarvos.so";

struct Library {
    std::int16_t (*opencom)(const char *) = nullptr;
    void (*closecom)() = nullptr;
    void (*timeouts)(std::int16_t) = nullptr;
    void (*timeinit)() = nullptr;
    void (*dtr)(std::int16_t) = nullptr;
    void (*rts)(std::int16_t) = nullptr;
    void (*delay)(double) = nullptr;
    void (*sendbyte)(std::int16_t) = nullptr;
    std::int16_t (*readbyte)() = nullptr;
    void (*clearbuffer)() = nullptr;
    bool loaded = false;
    std::string path;
};

std::vector<std::string> candidates() {
    // The loader's own search first, so LD_LIBRARY_PATH can hand over another build.
    std::vector<std::string> paths{kLibraryName};
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto dir = exe.parent_path();
        paths.push_back((dir / kLibraryName).string());
        paths.push_back((dir.parent_path() / "lib" / kLibraryName).string());
    }
#ifdef TINY13_LIBDIR
    paths.push_back(std::string(TINY13_LIBDIR) + "/" + kLibraryName);
#endif
    return paths;
}

template <typename F>
bool resolve(void *handle, const char *name, F &target, std::string &missing) {
    target = reinterpret_cast<F>(::dlsym(handle, name));
    if (!target) {
        if (!missing.empty())
            missing += ", ";
        missing += name;
    }
    return target != nullptr;
}

Library load() {
    Library lib;
    void *handle = nullptr;
    std::string looked;
    for (const auto &path : candidates()) {
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            lib.path = path;
            break;
        }
        if (!looked.empty())
            looked += ", ";
        looked += path == kLibraryName ? "the system library path" : path;
    }
    if (!handle) {
        std::fprintf(stderr,
                     "tiny13-panel: serial library %s not found (looked in %s); install it or "
                     "point LD_LIBRARY_PATH at its folder. No port can be opened.\n",
                     kLibraryName, looked.c_str());
        return lib;
    }
    if (Dl_info info{}; ::dladdr(::dlsym(handle, "OPENCOM"), &info) && info.dli_fname)
        lib.path = info.dli_fname;

    std::string missing;
    bool all = true;
    all &= resolve(handle, "OPENCOM", lib.opencom, missing);
    all &= resolve(handle, "CLOSECOM", lib.closecom, missing);
    all &= resolve(handle, "TIMEOUTS", lib.timeouts, missing);
    all &= resolve(handle, "TIMEINIT", lib.timeinit, missing);
    all &= resolve(handle, "DTR", lib.dtr, missing);
    all &= resolve(handle, "RTS", lib.rts, missing);
    all &= resolve(handle, "DELAY", lib.delay, missing);
    all &= resolve(handle, "SENDBYTE", lib.sendbyte, missing);
    all &= resolve(handle, "READBYTE", lib.readbyte, missing);
    all &= resolve(handle, "CLEARBUFFER", lib.clearbuffer, missing);
    if (!all) {
        std::fprintf(stderr,
                     "tiny13-panel: serial library %s lacks %s; install a complete one. No port "
                     "can be opened.\n",
                     lib.path.c_str(), missing.c_str());
        ::dlclose(handle);
        return Library{};
    }
    lib.loaded = true;
    return lib;
}

const Library &library() {
    static const Library lib = load();
    return lib;
}

} // namespace

std::int16_t OPENCOM(const char *settings) {
    const auto &lib = library();
    return lib.loaded ? lib.opencom(settings) : 0;
}

void CLOSECOM() {
    if (const auto &lib = library(); lib.loaded)
        lib.closecom();
}

void TIMEOUTS(std::int16_t ms) {
    if (const auto &lib = library(); lib.loaded)
        lib.timeouts(ms);
}

void TIMEINIT() {
    if (const auto &lib = library(); lib.loaded)
        lib.timeinit();
}

void DTR(std::int16_t on) {
    if (const auto &lib = library(); lib.loaded)
        lib.dtr(on);
}

void RTS(std::int16_t on) {
    if (const auto &lib = library(); lib.loaded)
        lib.rts(on);
}

void DELAY(double ms) {
    if (const auto &lib = library(); lib.loaded)
        lib.delay(ms);
}

void SENDBYTE(std::int16_t value) {
    if (const auto &lib = library(); lib.loaded)
        lib.sendbyte(value);
}

std::int16_t READBYTE() {
    const auto &lib = library();
    return lib.loaded ? lib.readbyte() : -1;
}

void CLEARBUFFER() {
    if (const auto &lib = library(); lib.loaded)
        lib.clearbuffer();
}

std::string libraryPath() {
    return library().loaded ? library().path : std::string();
}

} // namespace Module1
