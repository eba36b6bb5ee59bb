/*
 * Gathers the targets of the three groups into one table, built at first use, and gives each input
 * to the one a process looks up by name. A failed check or an unknown name prints a message and
 * aborts.
 */
#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pvfuzz {

const std::vector<target>& targets() {
    static const std::vector<target> all = [] {
        std::vector<target> out;
        addServiceTargets(out);
        addLoaderTargets(out);
        addNetTargets(out);
        return out;
    }();
    return all;
}

int runTarget(std::string_view name, const std::uint8_t* data, std::size_t size) {
    // Looked up once: later calls run the same target whatever name they pass.
    static const target* chosen = [name]() -> const target* {
        for (const target& t : targets())
            if (name == t.name)
                return &t;
        return nullptr;
    }();
    if (!chosen) {
        std::fprintf(stderr, "fuzz: no target named %.*s\n", static_cast<int>(name.size()), name.data());
        std::abort();
    }
    chosen->run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

void broken(const char* file, int line, const char* what) {
    std::fprintf(stderr, "fuzz: %s:%d: %s does not hold\n", file, line, what);
    std::abort();
}

} // namespace pvfuzz
