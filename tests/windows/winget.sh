#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The winget manifest of a release, without network: scripts/winget-manifest for the built
# setup and a download address, its three files checked against winget.schema.json (winget's
# 1.6.0 rules for the fields used), and against the setup: its SHA-256, the address, the
# version, the silent switch, both scopes and which of them raises its rights. Broken copies
# must fail the same check.
# Usage: winget.sh WINDOWS_BUILD
set -euo pipefail
windows=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../prologue.sh"

version=$(sed -n 's/^project(tiny13-panel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
setup=$windows/tiny13-panel-setup-$version-x86_64.exe
url="https://downloads.example.org/tiny13-panel/v$version/tiny13-panel-setup-$version-x86_64.exe"
"$root/scripts/winget-manifest" "$setup" "$url" "$work/manifest" >/dev/null

# Checks the manifest files given against the schema and against each other; with SETUP and
# URL, also against the setup. Prints what is wrong and fails.
check() {
    python3 - "$here/winget.schema.json" "$@" <<'PY'
import hashlib, json, sys
import jsonschema, yaml

schemas = json.load(open(sys.argv[1]))
files, setup, url, version = sys.argv[2:5], sys.argv[5], sys.argv[6], sys.argv[7]
manifests = {}
for name in files:
    with open(name, encoding="utf-8") as f:
        data = yaml.safe_load(f)
    kind = data.get("ManifestType") if isinstance(data, dict) else None
    if kind not in ("version", "installer", "defaultLocale"):
        sys.exit(f"{name}: no known ManifestType")
    schema = dict(schemas[kind], **{"$defs": schemas["$defs"]})
    errors = sorted(jsonschema.Draft202012Validator(schema).iter_errors(data), key=str)
    if errors:
        sys.exit(f"{name}: " + "; ".join(f"{list(e.path)}: {e.message}" for e in errors))
    manifests[kind] = data
if set(manifests) != {"version", "installer", "defaultLocale"}:
    sys.exit("not one manifest of each type")
ids = {(m["PackageIdentifier"], m["PackageVersion"]) for m in manifests.values()}
if len(ids) != 1:
    sys.exit(f"the files name different packages: {ids}")
if ids.pop()[1] != version:
    sys.exit(f"PackageVersion is not {version}")
installer = manifests["installer"]
if installer.get("InstallerType") != "nullsoft" or installer.get("InstallerSwitches", {}).get("Silent") != "/S":
    sys.exit("not a nullsoft setup with /S")
sha = hashlib.sha256(open(setup, "rb").read()).hexdigest().upper()
scopes = {}
elevation = {}
for i in installer["Installers"]:
    if i["InstallerSha256"].upper() != sha:
        sys.exit(f"InstallerSha256 {i['InstallerSha256']} is not the setup's {sha}")
    if i["InstallerUrl"] != url:
        sys.exit(f"InstallerUrl {i['InstallerUrl']}")
    scopes[i.get("Scope")] = i.get("InstallerSwitches", {}).get("Custom")
    elevation[i.get("Scope")] = i.get("ElevationRequirement")
if scopes != {"machine": "/AllUsers", "user": "/CurrentUser"}:
    sys.exit(f"scopes and their switches: {scopes}")
# The setup raises its own rights for the machine and asks for none for the user.
if elevation != {"machine": "elevatesSelf", "user": None}:
    sys.exit(f"scopes and their elevation: {elevation}")
PY
}
files=("$work/manifest/Tiny13.Panel.yaml" "$work/manifest/Tiny13.Panel.installer.yaml"
       "$work/manifest/Tiny13.Panel.locale.en-US.yaml")
check "${files[@]}" "$setup" "$url" "$version" || fail "the winget manifest"
echo "winget: the manifest passes the schema check and matches the setup"

# Each fault alone must fail the check: a type winget does not know, a cut checksum, an
# address that is no download, a field the schema lacks, another setup's checksum.
installer=${files[1]}
while IFS='|' read -r what from to; do
    sed "s|$from|$to|" "$installer" >"$work/broken.yaml"
    ! cmp -s "$installer" "$work/broken.yaml" || fail "the broken copy ($what) is no different"
    if check "${files[0]}" "$work/broken.yaml" "${files[2]}" "$setup" "$url" "$version" 2>"$work/why"; then
        fail "the check passed a manifest with $what"
    fi
done <<'CASES'
an unknown installer type|InstallerType: nullsoft|InstallerType: nsis
a cut checksum|InstallerSha256: \(.\{60\}\).*|InstallerSha256: \1
an ftp address|InstallerUrl: "https|InstallerUrl: "ftp
an unknown field|UpgradeBehavior: install|UpgradeBehaviour: install
another setup's checksum|InstallerSha256: [0-9A-F]*|InstallerSha256: 0000000000000000000000000000000000000000000000000000000000000000
a machine scope that does not raise itself|ElevationRequirement: elevatesSelf|ElevationRequirement: elevationRequired
CASES
echo "winget: broken manifests fail the check"
