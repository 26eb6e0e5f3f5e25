#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Replays the fuzzer's corpus: every input the parser has ever been fuzzed into must still pass.
# Usage: replay.sh FUZZER CORPUS_DIR ARTIFACT_PREFIX
set -euo pipefail
if [ ! -x "$1" ]; then
    echo "SKIPPED: the fuzzer is not built (cmake --build <dir> --target fuzz_settings)"
    exit 77
fi
exec "$1" -runs=0 -artifact_prefix="$3" "$2"
