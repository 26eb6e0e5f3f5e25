#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shipped Windows files as Explorer sees them: tiny13-panel.exe and tiny13-panel-demo.exe
# with the icon in every size, their version and their manifest (per-monitor DPI, Windows 10
# and 11, common controls 6); tarvos.dll with its version; tarvos-ports.exe with its version and
# manifest; the policy template with German and English texts for all it names; no debug
# sections in any shipped binary; a 64-bit installer with its own version information.
# Usage: resources.sh WINDOWS_BUILD
set -euo pipefail
windows=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
dist=$windows/dist/tiny13-panel
. "$here/../prologue.sh"
. "$here/versioninfo.sh"
version=$(sed -n 's/^project(tiny13-panel VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")

has() { grep -qxF "$2" <<<"$1" || fail "$3 lacks $2: $(tr '\n' ' ' <<<"$1")"; }

# The panel and its demo launcher alike: to Explorer, AppLocker and WDAC both are the product.
for name in tiny13-panel tiny13-panel-demo; do
    exe=$dist/$name.exe
    list=$(wrestool -l "$exe")
    grep -q 'type=group_icon' <<<"$list" || fail "$name.exe has no icon: $list"
    grep -q 'type=version' <<<"$list" || fail "$name.exe has no version information"
    grep -q -- '--type=24 --name=1 ' <<<"$list" || fail "$name.exe has no manifest"
    wrestool -x --type=14 -o "$work/$name.ico" "$exe"
    sizes=$(icotool -l "$work/$name.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -n | tr '\n' ' ')
    [ "$sizes" = "16x16 32x32 48x48 64x64 128x128 256x256 " ] || fail "$name.exe's icon sizes: $sizes"
    wrestool -x --raw --type=24 "$exe" >"$work/manifest"
    for want in '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>' \
        '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
        'level="asInvoker"'; do
        tr -s ' \n' ' ' <"$work/manifest" | grep -qF "$want" || fail "$name.exe's manifest lacks $want"
    done
    strings=$(version_strings "$exe")
    has "$strings" "ProductName=Tiny13 Panel" $name.exe
    has "$strings" "CompanyName=The Tiny13 panel authors" $name.exe
    has "$strings" "FileVersion=$version" $name.exe
    has "$strings" "ProductVersion=$version" $name.exe
    has "$strings" "OriginalFilename=$name.exe" $name.exe
    has "$strings" "InternalName=$name" $name.exe
    has "$strings" "LegalCopyright=$(grep -m1 '^Copyright' "$here/../../LICENSE")" $name.exe
done
has "$(version_strings "$dist/tiny13-panel-demo.exe")" "FileDescription=Tiny13 Panel (Demo)" tiny13-panel-demo.exe
strings=$(version_strings "$dist/tarvos.dll")
has "$strings" "FileVersion=$version" tarvos.dll
has "$strings" "OriginalFilename=tarvos.dll" tarvos.dll

# tarvos-ports.exe: its version, and a plain user program's manifest.
has "$(version_strings "$dist/tarvos-ports.exe")" "OriginalFilename=tarvos-ports.exe" tarvos-ports.exe
wrestool -x --raw --type=24 "$dist/tarvos-ports.exe" | grep -q 'level="asInvoker"' ||
    fail "tarvos-ports.exe has no manifest that runs it as its user"

# The policy template: well-formed, and every text, presentation and element it names there in
# German and in English.
admx=$dist/policies/tiny13-panel.admx
xmllint --noout "$admx" "$dist"/policies/de-DE/tiny13-panel.adml "$dist"/policies/en-US/tiny13-panel.adml ||
    fail "the policy template is no well-formed XML"
names() { grep -o "\$($1\.[A-Za-z0-9_]*)" "$admx" | sed "s/^\$($1\.//; s/)\$//" | sort -u; }
for lang in de-DE en-US; do
    adml=$dist/policies/$lang/tiny13-panel.adml
    for id in $(names string); do
        [ "$(xmllint --xpath "boolean(//*[local-name()='string'][@id='$id'])" "$adml")" = true ] ||
            fail "the $lang texts lack the string $id"
    done
    for id in $(names presentation); do
        [ "$(xmllint --xpath "boolean(//*[local-name()='presentation'][@id='$id'])" "$adml")" = true ] ||
            fail "the $lang texts lack the presentation $id"
    done
    for id in $(xmllint --xpath "//*[local-name()='elements']/*/@id" "$admx" | sed 's/ *id="\([^"]*\)"/\1 /g'); do
        [ "$(xmllint --xpath "boolean(//*[local-name()='presentation']/*[@refId='$id'])" "$adml")" = true ] ||
            fail "the $lang texts show no box for the element $id"
    done
done

# Stripped: no debug sections, no symbol table.
while IFS= read -r -d '' f; do
    x86_64-w64-mingw32-objdump -h "$f" | grep -q '\.debug' && fail "$f has debug sections"
    x86_64-w64-mingw32-objdump -t "$f" 2>/dev/null | grep -q '^\[' && fail "$f has a symbol table"
done < <(find "$dist" \( -name '*.exe' -o -name '*.dll' \) -print0)

setup=$windows/tiny13-panel-setup-$version-x86_64.exe
x86_64-w64-mingw32-objdump -f "$setup" | grep -q 'file format pei-x86-64' ||
    fail "the installer is not a 64-bit program: $(x86_64-w64-mingw32-objdump -f "$setup" | head -n 3)"
strings=$(version_strings "$setup")
has "$strings" "CompanyName=The Tiny13 panel authors" "the setup"
has "$strings" "OriginalFilename=tiny13-panel-setup-$version-x86_64.exe" "the setup"
has "$strings" "InternalName=tiny13-panel-setup" "the setup"
has "$strings" "ProductVersion=$version" "the setup"
echo "windows resources: the panel and the demo with the icon in six sizes, version and manifest; tarvos.dll's and tarvos-ports.exe's version; the policy template in two languages; stripped; the 64-bit setup's version"
