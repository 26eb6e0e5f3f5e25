# SPDX-License-Identifier: MIT
# Sourced by the USB tests: builds a small Linux guest from the installed Debian kernel and
# boots it under QEMU with an emulated FTDI adapter. The guest mounts this machine's root
# read-only over 9p, a work folder read-write, and runs a script chrooted there, so the
# project's own binaries run unchanged on the kernel's real ftdi_sio driver.
#
#   guest_build CACHE     kernel and initramfs into CACHE (kept while the kernel is the same)
#   guest_boot CACHE WORK SOCKET SCRIPT [QEMU-OPTIONS...]
#                         boots, runs SCRIPT in the chroot with WORK as its argument, powers
#                         off; the adapter's other side is the server socket SOCKET. The
#                         script's exit status lands in WORK/guest-status, the console in
#                         WORK/console.log. The guest's /tmp is its own; GUEST_KEEP names
#                         folders below the host's /tmp (comma-separated) that it still sees.

# The newest installed kernel with its modules; empty when there is none.
guest_kernel_version() {
    local k v
    for k in $(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V -r); do
        v=${k#/boot/vmlinuz-}
        if [ -r "$k" ] && [ -d "/lib/modules/$v" ]; then
            echo "$v"
            return
        fi
    done
}

guest_build() {
    local cache=$1 version
    version=$(guest_kernel_version)
    [ -n "$version" ] || { echo "guest: no readable kernel in /boot with its modules" >&2; return 1; }
    # Built again when the kernel or this file changes.
    local key
    key=$version-$(cksum <"${BASH_SOURCE[0]}" | cut -d' ' -f1)
    [ -f "$cache/$key.ready" ] && return 0
    rm -rf "$cache"
    mkdir -p "$cache/root"
    # The uncompressed kernel boots through PVH: under software emulation the bzImage spends
    # seconds in its own decompressor. xz stops at the end of the payload (tail's broken pipe
    # does not count).
    local offset
    offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "/boot/vmlinuz-$version" | head -1 | cut -d: -f1)
    if [ -z "$offset" ] ||
        ! xz -dc --single-stream <(tail -c +$((offset + 1)) "/boot/vmlinuz-$version") \
            >"$cache/vmlinux" 2>/dev/null ||
        [ "$(head -c 4 "$cache/vmlinux")" != $'\x7fELF' ]; then
        rm -f "$cache/vmlinux"
        cp "/boot/vmlinuz-$version" "$cache/vmlinuz"
    fi
    # busybox and the modules for USB (xhci, usb-serial, ftdi_sio, usbmon), virtio and 9p, in
    # the order modprobe would load them.
    # modprobe lives in sbin, which an ordinary account's PATH leaves out.
    local r=$cache/root m modprobe
    modprobe=$(PATH=$PATH:/usr/sbin:/sbin command -v modprobe) || { echo "guest: no modprobe" >&2; return 1; }
    mkdir -p "$r/bin" "$r/dev" "$r/proc" "$r/sys" "$r/host" "$r/lib/modules"
    cp /bin/busybox "$r/bin/busybox"
    for m in xhci-pci ftdi_sio usbmon 9p 9pnet_virtio virtio_pci; do
        "$modprobe" -S "$version" --show-depends "$m" | awk '$1 == "insmod" {print $2}'
    done | awk '!seen[$0]++' >"$cache/modules"
    [ -s "$cache/modules" ] || { echo "guest: modules of $version not found" >&2; return 1; }
    local n=0
    while read -r m; do
        n=$((n + 1))
        case $m in
        *.ko) cp "$m" "$r/lib/modules/$n.ko" ;;
        *.ko.xz) xz -dc "$m" >"$r/lib/modules/$n.ko" ;;
        *.ko.zst) zstd -qdc "$m" >"$r/lib/modules/$n.ko" ;;
        *) echo "guest: cannot unpack $m" >&2; return 1 ;;
        esac
    done <"$cache/modules"
    cat >"$r/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox mkdir -p /sbin /usr/bin /usr/sbin
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in $(ls /lib/modules | sort -n); do insmod /lib/modules/$m || echo "init: $m failed"; done
work=$(sed -n 's/.* tiny13.work=\([^ ]*\).*/\1/p' /proc/cmdline)
script=$(sed -n 's/.* tiny13.script=\([^ ]*\).*/\1/p' /proc/cmdline)
keep=$(sed -n 's/.* tiny13.keep=\([^ ]*\).*/\1/p' /proc/cmdline)
# The work folder last: it may lie below /tmp, which is a fresh tmpfs in the guest.
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose host /host &&
    mount -t proc proc /host/proc && mount -t sysfs sysfs /host/sys &&
    mount -t devtmpfs devtmpfs /host/dev && mkdir -p /host/dev/pts &&
    mount -t devpts devpts /host/dev/pts &&
    mkdir -p /hosttmp && mount -o bind /host/tmp /hosttmp &&
    mount -t tmpfs tmpfs /host/tmp && mount -t tmpfs tmpfs /host/run && mkdir -p /host$work &&
    mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 work /host$work ||
    echo "init: mounts failed"
# Folders below the host's /tmp that the guest needs (a build or checkout there), back above
# the guest's own /tmp.
for k in $(echo "$keep" | tr , ' '); do
    mkdir -p "/host$k" && mount -o bind "/hosttmp${k#/tmp}" "/host$k" || echo "init: $k not kept"
done
chroot /host /bin/sh -c 'cd / && exec "$0" "$1"' "$script" "$work" >/host$work/guest.log 2>&1
echo $? >/host$work/guest-status
sync
poweroff -f
INIT
    chmod +x "$r/init"
    (cd "$r" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null) | gzip -1 >"$cache/initrd"
    touch "$cache/$key.ready"
}

guest_boot() {
    local cache=$1 work=$2 socket=$3 script=$4 kernel
    shift 4
    kernel=$cache/vmlinux
    [ -f "$kernel" ] || kernel=$cache/vmlinuz
    timeout 240 qemu-system-x86_64 -accel tcg -machine q35 -cpu max -smp 2 -m 512 \
        -display none -nodefaults -no-reboot -nic none \
        -serial "file:$work/console.log" \
        -kernel "$kernel" -initrd "$cache/initrd" \
        -append "console=ttyS0 quiet loglevel=4 panic=-1 tiny13.work=$work tiny13.script=$script tiny13.keep=${GUEST_KEEP:-}" \
        -fsdev local,id=host,path=/,security_model=none,readonly=on,multidevs=remap \
        -device virtio-9p-pci,fsdev=host,mount_tag=host \
        -fsdev local,id=work,path="$work",security_model=none,multidevs=remap \
        -device virtio-9p-pci,fsdev=work,mount_tag=work \
        -chardev "socket,id=ftdi,path=$socket,server=on,wait=off" \
        -device qemu-xhci,id=xhci -device usb-serial,bus=xhci.0,chardev=ftdi \
        "$@"
}
