// SPDX-License-Identifier: MIT
#include "module1.h"

#include "operations.h"
#include "tarvos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <type_traits>

// The declarations here are the library's own, to the type.
#define TINY13_SAME_AS_LIBRARY(name)                                                               \
    static_assert(std::is_same_v<decltype(&Module1::name), decltype(&::name)>,                     \
                  "Module1::" #name " differs from tarvos.h");
TARVOS_OPERATIONS(TINY13_SAME_AS_LIBRARY)
#undef TINY13_SAME_AS_LIBRARY

namespace Module1 {
namespace {

#ifdef Q_OS_WIN
constexpr auto kLibraryFile = "tarvos.dll";
#else
constexpr auto kLibraryFile = "libtarvos.so";
#endif

struct Library {
#define TINY13_SLOT(name) decltype(&::name) name = nullptr;
    TARVOS_OPERATIONS(TINY13_SLOT)
    TARVOS_OPTIONAL_OPERATIONS(TINY13_SLOT) // null when the library lacks them
#undef TINY13_SLOT
    bool loaded = false;
    std::string path;
    QString problem; // why it is not loaded, for the user
    // Kept to the end of the process; destroying a QLibrary does not unload it.
    std::unique_ptr<QLibrary> file;
};

// The folders to look in, in order: LD_LIBRARY_PATH (the explicit override, as the tests'
// stand-ins use), the program's own folder, the installed library folder (relative to the
// program, then as configured). The system's search comes last, so a stale copy in the system
// library path never shadows the program's own.
// On Windows the library lives beside the program, as its DLLs do: there is no installed
// library folder.
QStringList candidateFolders() {
    QStringList folders;
#ifndef Q_OS_WIN
    folders << qEnvironmentVariable("LD_LIBRARY_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
#endif
    if (QCoreApplication::instance()) {
        const QString own = QCoreApplication::applicationDirPath();
        folders << own;
#ifndef Q_OS_WIN
        folders << QDir::cleanPath(own + QStringLiteral("/" TINY13_LIBDIR_FROM_BINDIR));
#endif
    }
#ifndef Q_OS_WIN
    folders << QStringLiteral(TINY13_LIBDIR);
#endif
    folders.removeDuplicates();
    return folders;
}

// Where the loader looked, in the words of the system: Windows users know the program's
// folder, not a library path.
QString notFound(const QStringList &looked) {
#ifdef Q_OS_WIN
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QStringLiteral("the program");
    QStringList folders;
    for (const QString &folder : looked)
        folders << QDir::toNativeSeparators(folder);
    return QStringLiteral("serial library %1 not found in the folder of %2 (%3) nor in the "
                          "system's folders; put %1 back beside %2, for instance by unpacking "
                          "or installing the panel again. No port can be opened.")
        .arg(QLatin1String(kLibraryFile), program,
             folders.isEmpty() ? QStringLiteral("unknown") : folders.join(QStringLiteral(", ")));
#else
    return QStringLiteral("serial library %1 not found (looked in %2 and the system library "
                          "path); install it or point LD_LIBRARY_PATH at its folder. No port "
                          "can be opened.")
        .arg(QLatin1String(kLibraryFile), looked.join(QStringLiteral(", ")));
#endif
}

Library load() {
    Library lib;
    auto library = std::make_unique<QLibrary>();
    QStringList looked;
    bool found = false;
    for (const QString &folder : candidateFolders()) {
        const QString file = QDir(folder).filePath(QLatin1String(kLibraryFile));
        looked << folder;
        // Only files that are there: QLibrary would otherwise try other names on its own.
        if (!QFileInfo(file).isFile())
            continue;
        library->setFileName(file);
        if (library->load()) {
            found = true;
            break;
        }
    }
    if (!found) {
        library->setFileName(QStringLiteral("tarvos"));
        found = library->load();
    }
    if (!found) {
        lib.problem = notFound(looked);
        std::fprintf(stderr, "tiny13-panel: %s\n", lib.problem.toLocal8Bit().constData());
        return lib;
    }
    lib.path = library->fileName().toStdString();

    QStringList missing;
#define TINY13_RESOLVE(name)                                                                       \
    lib.name = reinterpret_cast<decltype(lib.name)>(library->resolve(#name));                      \
    if (!lib.name)                                                                                 \
        missing << QStringLiteral(#name);
    TARVOS_OPERATIONS(TINY13_RESOLVE)
#undef TINY13_RESOLVE
    if (!missing.isEmpty()) {
        Library none;
        none.problem = QStringLiteral("serial library %1 lacks %2; install a complete one. No "
                                      "port can be opened.")
                           .arg(QDir::toNativeSeparators(library->fileName()),
                                missing.join(QStringLiteral(", ")));
        std::fprintf(stderr, "tiny13-panel: %s\n", none.problem.toLocal8Bit().constData());
        library->unload();
        return none;
    }
#define TINY13_RESOLVE_OPTIONAL(name)                                                              \
    lib.name = reinterpret_cast<decltype(lib.name)>(library->resolve(#name));
    TARVOS_OPTIONAL_OPERATIONS(TINY13_RESOLVE_OPTIONAL)
#undef TINY13_RESOLVE_OPTIONAL
    lib.loaded = true;
    lib.file = std::move(library);
    return lib;
}

const Library &library() {
    static const Library lib = load();
    return lib;
}

// Calls the library's operation, or gives `none` when there is no library.
template <typename R, typename... Params, typename... Args>
R forward(R (*Library::*slot)(Params...), R none, Args... args) {
    const Library &lib = library();
    return lib.loaded ? (lib.*slot)(args...) : none;
}

template <typename... Params, typename... Args>
void forward(void (*Library::*slot)(Params...), Args... args) {
    const Library &lib = library();
    if (lib.loaded)
        (lib.*slot)(args...);
}

} // namespace

std::int16_t OPENCOM(const char *settings) {
    return forward(&Library::OPENCOM, std::int16_t{0}, settings);
}
void CLOSECOM() {
    forward(&Library::CLOSECOM);
}
void TIMEOUTS(std::int16_t ms) {
    forward(&Library::TIMEOUTS, ms);
}
void TIMEINIT() {
    forward(&Library::TIMEINIT);
}
void DTR(std::int16_t on) {
    forward(&Library::DTR, on);
}
void RTS(std::int16_t on) {
    forward(&Library::RTS, on);
}
void DELAY(double ms) {
    forward(&Library::DELAY, ms);
}
void SENDBYTE(std::int16_t value) {
    forward(&Library::SENDBYTE, value);
}
std::int16_t READBYTE() {
    return forward(&Library::READBYTE, std::int16_t{-1});
}
void CLEARBUFFER() {
    forward(&Library::CLEARBUFFER);
}

std::string libraryPath() {
    return library().loaded ? library().path : std::string();
}

QString openFailureReason() {
    const Library &lib = library();
    if (!lib.loaded)
        return lib.problem;
    const char *reason = lib.LASTERROR ? lib.LASTERROR() : nullptr;
    return reason ? QString::fromUtf8(reason) : QString();
}

QString openFailureKind() {
    const Library &lib = library();
    if (!lib.loaded)
        return QLatin1String(kNoLibrary);
    const char *kind = lib.LASTREASON ? lib.LASTREASON() : nullptr;
    return kind ? QString::fromUtf8(kind) : QString();
}

} // namespace Module1
