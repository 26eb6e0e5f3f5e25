// SPDX-License-Identifier: MIT
#include "workbookpackage.h"

#include <unzip.h>
#include <zip.h>

#include <array>
#include <vector>

namespace {

// minizip's file functions on a QIODevice that is already open: the device itself is the name.
struct Device {
    // Not owned: the device must stay open for as long as a minizip handle uses it.
    QIODevice *device = nullptr;
    // Set by a failed transfer and never cleared, so one failure still counts when the whole copy
    // is judged at the end.
    bool failed = false;
};

// What is returned here reaches the other callbacks as their stream, which is why they can cast it
// back to a Device.
voidpf open64(voidpf, const void *name, int) {
    return const_cast<void *>(name);
}

// The unsigned return type cannot carry QIODevice's -1, so an error comes back as 0 bytes and the
// flag tells it from the end of the data.
uLong readDevice(voidpf, voidpf stream, void *buffer, uLong size) {
    auto *d = static_cast<Device *>(stream);
    const qint64 n = d->device->read(static_cast<char *>(buffer), qint64(size));
    d->failed = d->failed || n < 0;
    return n < 0 ? 0 : uLong(n);
}

// A short write counts as a failure too, as on a full disk.
uLong writeDevice(voidpf, voidpf stream, const void *buffer, uLong size) {
    auto *d = static_cast<Device *>(stream);
    const qint64 n = d->device->write(static_cast<const char *>(buffer), qint64(size));
    d->failed = d->failed || n != qint64(size);
    return n < 0 ? 0 : uLong(n);
}

ZPOS64_T tellDevice(voidpf, voidpf stream) {
    return ZPOS64_T(static_cast<Device *>(stream)->device->pos());
}

long seekDevice(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    QIODevice *device = static_cast<Device *>(stream)->device;
    qint64 to = qint64(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        to += device->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        to += device->size();
    return device->seek(to) ? 0 : -1;
}

int closeDevice(voidpf, voidpf) {
    return 0; // the device stays open: its owner commits or drops it
}

int deviceError(voidpf, voidpf stream) {
    return static_cast<Device *>(stream)->failed ? 1 : 0;
}

// The value initialisation leaves the opaque pointer null; the callbacks ignore their first
// argument and find their state in the stream.
zlib_filefunc64_def functions() {
    zlib_filefunc64_def f{};
    f.zopen64_file = open64;
    f.zread_file = readDevice;
    f.zwrite_file = writeDevice;
    f.ztell64_file = tellDevice;
    f.zseek64_file = seekDevice;
    f.zclose_file = closeDevice;
    f.zerror_file = deviceError;
    return f;
}

QString written(const QIODevice &to) {
    return QStringLiteral("Die Arbeitsmappe lässt sich nicht zusammensetzen (%1).")
        .arg(to.errorString());
}

} // namespace

// Both devices must be open and seekable. On an error the output may hold part of an archive and
// the sizes may be incomplete, so look at the error first.
RepackedWorkbook repackWorkbook(QIODevice &from, QIODevice &to,
                                const std::map<QByteArray, QByteArray> &replaced) {
    RepackedWorkbook result;
    Device in{&from}, out{&to};
    zlib_filefunc64_def inFunctions = functions(), outFunctions = functions();
    unzFile unzip = unzOpen2_64(&in, &inFunctions);
    if (!unzip) {
        result.error = QStringLiteral("Die Zwischendatei der Arbeitsmappe ist kein ZIP-Archiv.");
        return result;
    }
    zipFile zip = zipOpen2_64(&out, APPEND_STATUS_CREATE, nullptr, &outFunctions);
    // Closes whatever is open. A failed write to the output takes precedence over the given
    // reason, because the device's own message names the cause.
    auto fail = [&](const QString &why) {
        if (zip)
            zipClose(zip, nullptr);
        unzClose(unzip);
        result.error = out.failed ? written(to) : why;
        return result;
    };
    if (!zip)
        return fail(QStringLiteral("Das ZIP-Archiv der Arbeitsmappe lässt sich nicht anlegen."));
    const QString broken = QStringLiteral("Die Zwischendatei der Arbeitsmappe ist beschädigt.");
    std::vector<char> buffer(1 << 16);
    for (int at = unzGoToFirstFile(unzip); at == UNZ_OK; at = unzGoToNextFile(unzip)) {
        unz_file_info64 info{};
        std::array<char, 256> name{};
        if (unzGetCurrentFileInfo64(unzip, &info, name.data(), uLong(name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            return fail(broken);
        const QByteArray member(name.data());
        zip_fileinfo meta{};
        meta.dosDate = info.dosDate;
        meta.internal_fa = info.internal_fa;
        meta.external_fa = info.external_fa;
        // The header precedes the data, so ZIP64 must be chosen beforehand. 0xffffffff itself is
        // the format's marker for a ZIP64 size: 4,294,967,295 bytes count as large, 4,294,967,294
        // do not.
        const bool large = info.uncompressed_size >= 0xffffffffu;
        // Only members already in the source are looked up, so a replacement under another name is
        // not added.
        const auto anew = replaced.find(member);
        if (anew != replaced.end()) {
            result.sizes[member] = std::uint64_t(anew->second.size());
            if (zipOpenNewFileInZip64(zip, name.data(), &meta, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
                zipWriteInFileInZip(zip, anew->second.constData(), unsigned(anew->second.size())) !=
                    ZIP_OK ||
                zipCloseFileInZip(zip) != ZIP_OK)
                return fail(broken);
            continue;
        }
        result.sizes[member] = info.uncompressed_size;
        int method = 0, level = 0;
        // The 1 opens both sides raw: the compressed bytes pass through unchanged, and the new
        // header takes over the source's method and level.
        if (unzOpenCurrentFile2(unzip, &method, &level, 1) != UNZ_OK ||
            zipOpenNewFileInZip2_64(zip, name.data(), &meta, nullptr, 0, nullptr, 0, nullptr,
                                    method, level, 1, large ? 1 : 0) != ZIP_OK)
            return fail(broken);
        for (;;) {
            const int n = unzReadCurrentFile(unzip, buffer.data(), unsigned(buffer.size()));
            if (n < 0)
                return fail(broken);
            if (n == 0)
                break;
            if (zipWriteInFileInZip(zip, buffer.data(), unsigned(n)) != ZIP_OK)
                return fail(broken);
        }
        // The zip side saw only compressed bytes, so it needs the source's uncompressed size and
        // checksum.
        if (unzCloseCurrentFile(unzip) != UNZ_OK ||
            zipCloseFileInZipRaw64(zip, info.uncompressed_size, info.crc) != ZIP_OK)
            return fail(broken);
    }
    unzClose(unzip);
    // Closing writes the central directory, so a write can still fail here; the flags are
    // therefore read afterwards.
    const int closed = zipClose(zip, nullptr);
    zip = nullptr;
    if (closed != ZIP_OK || out.failed || in.failed)
        result.error = out.failed ? written(to) : broken;
    return result;
}
