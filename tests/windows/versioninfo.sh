# SPDX-License-Identifier: MIT
# Sourced by the Windows tests: the strings of a file's version resource, one "Name=Value" a line.
version_strings() {
    wrestool -x --raw --type=16 "$1" 2>/dev/null | strings -el -n 2 |
        awk 'key != "" { print key "=" $0; key = ""; next }
             /^(CompanyName|FileDescription|FileVersion|InternalName|LegalCopyright|OriginalFilename|ProductName|ProductVersion)$/ { key = $0 }'
}
