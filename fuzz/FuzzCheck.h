#pragma once

// What the fuzz targets share: the table of targets and the check that stops a run when the app
// breaks a promise it makes about a reply or a file (a crash or a sanitizer report stops it too).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pvfuzz {

/// One fuzz target: its name (the executable is fuzz_<name>, its seeds fuzz/corpus/<name>/) and
/// what it does with one input.
struct target {
    const char* name;
    void (*run)(std::string_view input);
};

/// Every target, in one table.
const std::vector<target>& targets();
/// The targets of the service replies, of the loaders and of the HTTP reply parser, as the table
/// gathers them.
void addServiceTargets(std::vector<target>& out);
void addLoaderTargets(std::vector<target>& out);
void addNetTargets(std::vector<target>& out);

/// Runs the named target on one input; an unknown name stops the process.
int runTarget(std::string_view name, const std::uint8_t* data, std::size_t size);

/// Prints what broke and aborts, so that libFuzzer keeps the input.
[[noreturn]] void broken(const char* file, int line, const char* what);

} // namespace pvfuzz

#define PV_FUZZ_CHECK(cond)                                                                                  \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::pvfuzz::broken(__FILE__, __LINE__, #cond);                                                     \
    } while (0)
