// Parses a valid 10 MB reply: one object of 320,000 members, each an object of its own, and
// prints the seconds the parse took. An object whose members are searched one by one makes
// this quadratic.
//
//   pv_bench_json [MEMBERS]

#include "platform/json/Json.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const long members = argc > 1 ? std::atol(argv[1]) : 320000;
    std::string text = "{";
    for (long i = 0; i < members; ++i) {
        if (i > 0)
            text += ',';
        char member[96];
        std::snprintf(member, sizeof member, R"("o%07ld":{"p":"%ld.99","n":%ld})", i, i % 500, i % 13);
        text += member;
    }
    text += '}';

    const auto start = std::chrono::steady_clock::now();
    const auto reply = pv::json::parse(text);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!reply || !reply->is_object() || reply->size() != static_cast<std::size_t>(members)) {
        std::fprintf(stderr, "pv_bench_json: the reply did not parse\n");
        return 1;
    }
    std::printf("bytes %zu members %ld parse_s %.3f\n", text.size(), members, took.count());
    return 0;
}
