// Writes the fuzz targets' inputs from the stand-in service's fixture:
//
//   pluvenar-fuzz-seeds corpus fuzz/corpus   # small real replies, kept in the repository
//   pluvenar-fuzz-seeds big build-fuzz/big   # one big input per target, made at each run
//
// Replies are cut to a few records so the seeds stay small; the big inputs repeat real records
// until they pass a few megabytes, to show that each handler stays linear in what it is sent.

#include "service/Api.h"
#include "service/Fixture.h"
#include "service/Query.h"
#include "service/SettingsFile.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using pv::service::Fixture;

const std::string service = "https://api.pluvenar.test/api/vesk.pl?";
// 4 MiB, measured by grown() on the text of the records, not on their number.
constexpr std::size_t bigBytes = 4u << 20;

struct search {
    const char* target;
    const char* query;
};

// The order counts: a listing's index becomes the first byte of its favorite_run seed. The names
// must keep their eight-character "listing_" prefix, since writeCorpus drops it with substr(8) to
// name that seed: "listing_ammo" gives "ammo".
const std::vector<search> listings = {
    {"listing_ammo", "find_ammo=1&gun=handgun"},
    {"listing_shotgun", "find_ammo=1&gun=shotgun"},
    {"listing_guns", "find_guns=1"},
    {"listing_mags", "find_magazines=1"},
    {"listing_bullets", "find_reloading=1&reloading_type=bullets"},
    {"listing_brass", "find_reloading=1&reloading_type=brass"},
    {"listing_powder", "find_reloading=1&reloading_type=powder"},
    {"listing_primers", "find_reloading=1&reloading_type=primers"},
    {"listing_misc", "find_reloading=1&reloading_type=reloading_misc"},
};

// The catalogue's steps, in the chain's order.
const std::vector<std::string> catalogue = {
    "list_bullet_calibers=1",      "list_bullet_grains=1",        "list_mfg_ids=1",
    "list_calibers=1&gun=handgun", "list_calibers=1&gun=rifle",   "list_calibers=1",
    "list_calibers=1&gun=rimfire", "list_calibers=1&gun=shotgun", "list_gun_mfg_ids=1",
    "list_shot_sizes=1",           "list_shell_lengths=1",        "list_grains=1&gun=rifle",
    "list_grains=1&gun=handgun",   "list_grains=1&gun=rimfire",
};

// Generated once and shared, so the caliber ids put into queries come from the same data that
// answers them.
const Fixture& fixture() {
    static const Fixture f = Fixture::generate(pv::service::kDefaultSeed);
    return f;
}

// Answers a query in this process, with no server or connection. A body that is not JSON makes
// parse throw, which ends the run.
Json ask(const std::string& query) {
    pv::service::ApiContext context{"http://127.0.0.1:8080/"};
    auto reply = pv::service::answerQuery(fixture(), pv::service::Query::parse(query), context);
    return Json::parse(reply.body);
}

// The first `n` members of a list or object, and of each of them when `deep`.
Json cut(const Json& value, std::size_t n, bool deep = false) {
    // Plain values pass through whole, so a deep cut can meet them among the members.
    if (!value.is_array() && !value.is_object())
        return value;
    Json out = value.is_array() ? Json::array() : Json::object();
    std::size_t i = 0;
    for (auto it = value.begin(); it != value.end() && i < n; ++it, ++i) {
        // The inner call leaves `deep` off, so the cut reaches two levels: with n = 3, five lists
        // of ten become three lists of three, and anything nested further stays whole.
        Json member = deep ? cut(*it, n) : *it;
        if (value.is_array())
            out.push_back(member);
        else
            out[it.key()] = member;
    }
    return out;
}

// Real members repeated until the list passes `bytes`.
Json grown(const Json& list, std::size_t bytes) {
    // The result is an array even when `list` is an object: its values are repeated and its keys
    // dropped.
    Json out = Json::array();
    // Two bytes for the brackets; each member then adds its text and a comma. Two members of 9
    // bytes count as 22, against 21 when dumped.
    std::size_t size = 2;
    std::vector<Json> members(list.begin(), list.end());
    // An empty list would make the modulo below divide by zero. It becomes its own single member
    // instead, so [] grows into [[],[],...].
    if (members.empty())
        members.push_back(list);
    for (std::size_t i = 0; size < bytes; ++i) {
        const Json& m = members[i % members.size()];
        size += m.dump().size() + 1;
        out.push_back(m);
    }
    return out;
}

// Replaces a file of the same name but leaves other files in the folder, so a seed no longer
// written here stays on disk. Binary mode keeps the leading selector byte and the CRLFs as given.
void write(const fs::path& dir, const std::string& target, const std::string& name,
           const std::string& bytes) {
    fs::create_directories(dir / target);
    std::ofstream(dir / target / name, std::ios::binary) << bytes;
}

std::string firstCaliber(const char* gun) {
    for (const auto& c : fixture().calibers)
        if (pv::service::gunName(c.gun) == gun)
            return c.id;
    return "0";
}

// Each record is a list of name, address and kind. Names and caliber ids count from 0, so they
// differ within one call.
Json favourites(std::size_t n) {
    Json list = Json::array();
    for (std::size_t i = 0; i < n; ++i)
        list.push_back(
            Json::array({"Favourite " + std::to_string(i),
                         service + "find_ammo=1&gun=handgun&caliber_id=" + std::to_string(i), "ammo"}));
    return list;
}

Json settingsFile() {
    pv::service::SettingsInputs in;
    in.port = 8443;
    in.httpPort = 8080;
    in.credentials = {std::string(57, 'K'), "Pass1234567"};
    return pv::service::buildSettings(in);
}

// Pairs each grains target with its query. The caliber id is the fixture's first of that kind, or
// "0" when it has none.
const std::vector<std::pair<std::string, std::string>> grainQueries() {
    std::string bullet =
        fixture().bulletCalibers.empty() ? "0" : std::to_string(fixture().bulletCalibers[0].id);
    return {
        {"grains_handgun", "list_grains=1&gun=handgun&caliber_id=" + firstCaliber("handgun")},
        {"grains_rifle", "list_grains=1&gun=rifle&caliber_id=" + firstCaliber("rifle")},
        {"grains_rimfire", "list_grains=1&gun=rimfire&caliber_id=" + firstCaliber("rimfire")},
        {"grains_bullets", "list_bullet_grains=1&bullet_caliber_id=" + bullet},
    };
}

void writeCorpus(const fs::path& dir) {
    for (std::size_t step = 0; step < catalogue.size(); ++step) {
        // The byte counts from 0 and the file name from 1: step-1 starts with byte 0, step-8 with
        // byte 7.
        const std::string prefix(1, static_cast<char>(step));
        // The cut is deep because a step's reply may wrap its records in an outer list, where a
        // plain cut would keep the inner list whole.
        write(dir, "catalog", "step-" + std::to_string(step + 1),
              prefix + cut(ask(catalogue[step]), 3, true).dump());
    }
    // Byte 3 is the handgun calibers' step, the fourth in `catalogue`.
    write(dir, "catalog", "empty-list", std::string(1, '\x03') + "[]");
    // Built by count, because a "\0" literal would convert to an empty string and lose the
    // selector byte.
    write(dir, "catalog", "error-report", std::string(1, '\0') + R"({"error":"service down"})");
    for (const auto& s : listings) {
        const Json offers = ask(s.query);
        write(dir, s.target, "three-offers", cut(offers, 3).dump());
        // Growing to 64 KiB gives plenty of records to cut from; with three offers, the 21 kept
        // are seven rounds of the same three.
        write(dir, s.target, "one-offer-past-the-first-page",
              cut(grown(cut(offers, 3), 64 * 1024), 21).dump());
        write(dir, s.target, "no-offers", "[]");
        // Equal to [] once parsed, but different to code that compares the raw text.
        write(dir, s.target, "blank-list", "[ ]");
    }
    for (const auto& [target, query] : grainQueries()) {
        write(dir, target, "grains", ask(query).dump());
        // Numbers beside numeric text, an empty string, no sorted order, and 40 both as text and
        // as a number.
        write(dir, target, "mixed", R"([150, "40", "", 62, 55, 40])");
    }
    // A favourite's run and a quick-search row's run: the first byte chooses the row.
    for (std::size_t i = 0; i < listings.size(); ++i)
        write(dir, "favorite_run", std::string(listings[i].target).substr(8),
              std::string(1, static_cast<char>(i)) + cut(ask(listings[i].query), 3).dump());
    write(dir, "favorite_run", "no-offers", std::string(1, '\0') + "[]");
    // A name's place here is the byte written before its reply: handgun 0, shotgun 3.
    const char* guns[] = {"handgun", "rifle", "rimfire", "shotgun"};
    for (std::size_t i = 0; i < 4; ++i)
        write(dir, "quick_run", guns[i],
              std::string(1, static_cast<char>(i)) +
                  cut(ask(std::string("find_ammo=1&gun=") + guns[i]), 3).dump());
    write(dir, "quick_run", "no-offers", std::string(1, '\0') + "[]");
    write(dir, "popular", "popular", cut(ask("list_popular_calibers=15"), 4).dump());
    write(dir, "popular", "error-report", R"({"error":"service down"})");
    write(dir, "banner", "ads", ask("list_ads=1").dump());
    // store_app writes one input as both appData and favorites, so the seeds come in the shape of
    // each file.
    for (const char* target : {"store", "store_app"}) {
        write(dir, target, "favorites", Json{{"favArray", favourites(3)}}.dump());
        write(dir, target, "app-data", R"({"launchCount":8,"reviewLeft":false,"FeaturesDemo":true})");
    }
    write(dir, "settings", "settings", settingsFile().dump(2));
    // Replies as servers send them; the first byte picks the limits (here the largest) and the pieces.
    const std::string wide(1, '\x7f');
    // httpReply reads 0x7f as a body limit of 16 << 15 = 524288 bytes, pieces of 1 + 3 * 7 = 22
    // bytes, and, bit 0 being set, a close after the last piece.
    write(dir, "http_reply", "length", wide + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]");
    // Includes a chunk extension (a=b) and a trailer field (X-T) after the last chunk.
    write(dir, "http_reply", "chunked",
          wide + "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;a=b\r\n[{}]\r\n0\r\nX-T: 1\r\n\r\n");
    write(dir, "http_reply", "interim",
          wide + "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    // With neither a length nor chunks, the body ends only when the connection closes, so this
    // seed needs bit 0 of its first byte set.
    write(dir, "http_reply", "to-close", wide + "HTTP/1.0 500 Boom\r\nContent-Type: text/html\r\n\r\n<p>x</p>");
    // 0x3e gives pieces of 8 bytes and no close. The reply is complete at its blank line, and the
    // trailing "HTTP/1.1" lies beyond it, as the start of another reply would.
    write(dir, "http_reply", "redirect",
          std::string(1, '\x3e') + "HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\n\r\nHTTP/1.1");
}

void writeBig(const fs::path& dir) {
    // Byte 7 and catalogue[7] name the same step and must change together. Only the inner list is
    // grown, then wrapped again as the reply had it.
    write(dir, "catalog", "big-calibers",
          std::string(1, '\x07') + Json::array({grown(ask(catalogue[7])[0], bigBytes)}).dump());
    for (const auto& s : listings)
        write(dir, s.target, "big-offers", grown(ask(s.query), bigBytes).dump());
    for (const auto& [target, query] : grainQueries())
        write(dir, target, "big-grains", grown(ask(query), bigBytes).dump());
    write(dir, "favorite_run", "big-offers",
          std::string(1, '\0') + grown(ask(listings[0].query), bigBytes).dump());
    // Row 0 is handgun in writeCorpus too, and listings[0] asks the same query.
    write(dir, "quick_run", "big-offers",
          std::string(1, '\0') + grown(ask(listings[0].query), bigBytes).dump());
    write(dir, "popular", "big-popular", grown(ask("list_popular_calibers=15"), bigBytes).dump());
    write(dir, "banner", "big-ads", grown(ask("list_ads=1"), bigBytes).dump());
    // The fifty favourites repeat, so this input also holds many duplicate names and addresses.
    for (const char* target : {"store", "store_app"})
        write(dir, target, "big-favorites", Json{{"favArray", grown(favourites(50), bigBytes)}}.dump());
    Json settings = settingsFile();
    // Here the size lies in one long string rather than in many records.
    settings["siteName"] = std::string(bigBytes, 'P');
    write(dir, "settings", "big-settings", settings.dump());
    // A reply of one-byte chunks in pieces of 50, under the largest limits the first byte picks.
    std::string chunked = std::string(1, '\xf8') + "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Each round adds 8 bytes for one byte of body. From the 48 bytes already there, 524282 rounds
    // reach 4 MiB, which keeps the body just under its limit of 524288; a larger bigBytes would
    // pass it.
    while (chunked.size() < bigBytes)
        chunked += "1;x\r\nk\r\n";
    write(dir, "http_reply", "big-chunked", chunked + "0\r\n\r\n");
}

} // namespace

int main(int argc, char** argv) {
    // Any other number of arguments leaves this empty and leads to the usage message, so argv[2]
    // is read only when it exists.
    const std::string what = argc == 3 ? argv[1] : "";
    if (what == "corpus") {
        writeCorpus(argv[2]);
    } else if (what == "big") {
        writeBig(argv[2]);
    } else {
        std::cerr << "usage: pluvenar-fuzz-seeds corpus|big FOLDER\n";
        return 2;
    }
    return 0;
}
