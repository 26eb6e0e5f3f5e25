// SPDX-License-Identifier: MIT
// A stand-in for a Windows program that ends with a given exit code, the number in the
// environment variable TINY13_EXIT_CODE, whatever its command line: the installer test puts it
// where the setup's uninstaller was, to see what the quiet uninstall does with its code.
#include <cstdlib>

int main() {
    const char *code = std::getenv("TINY13_EXIT_CODE");
    return code ? std::atoi(code) : 0;
}
