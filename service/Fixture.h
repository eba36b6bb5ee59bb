#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace pv::service {

enum class Gun { Handgun, Rifle, Rimfire, Shotgun };

// Product lines of the offers; each has its own search and redirect suffix.
enum class Kind { Ammo, Guns, Magazines, Bullets, Brass, Powder, Primers, Misc };

std::string_view gunName(Gun gun);
bool gunFromName(std::string_view name, Gun& gun);
// "" for ammunition, "/gu" for guns, ...
std::string_view redirectSuffix(Kind kind);

struct Caliber {
    std::string id; // sent and compared as text
    std::string label;
    bool popular = false;
    Gun gun = Gun::Handgun;
    int group = 0; // index of the reply group the caliber is listed in
};

struct BulletCaliber {
    int id = 0;
    std::string label;
    std::vector<std::string> aliases;
    std::string group; // key of the group in the grouped reply
    std::vector<int> grains;
};

struct Brand {
    int id = 0;
    std::string name;
};

struct Offer {
    long id = 0;
    Kind kind = Kind::Ammo;
    Gun gun = Gun::Handgun; // ammunition, guns, magazines
    std::string caliberId;  // ammunition, guns, magazines, brass: a caliber id; bullets: a bullet caliber id
    int brandId = 0;
    std::string descr;
    std::string mfgName;
    std::string retailerName;
    std::string price;
    std::string cpr;
    std::string cp;
    int numRounds = 0;
    int count = 0;
    int grains = 0;
    std::string shotSize;
    std::string shellLength;
    std::string shipping;
    std::string casing;
    std::string condition;
    nlohmann::json purchaseLimit; // sent as generated: 0, "0", "", 5, "5" ...
    std::string type;             // "target", "defense" or ""
    bool blank = false;
    std::string url;
    std::string date;
    double unitPrice = 0; // what the replies are ordered by
};

struct PopularCaliber {
    std::string caliberId;
    std::string name;
    Gun gun = Gun::Handgun;
    std::string cpr;
};

// The service's invented catalogue and offers, the same for the same seed.
struct Fixture {
    std::vector<Caliber> calibers;
    std::vector<BulletCaliber> bulletCalibers;
    std::vector<Brand> brands;
    std::vector<Brand> gunBrands;
    std::vector<std::string> shotSizes;
    std::vector<std::string> shellLengths;
    std::vector<std::string> retailers;
    std::vector<Offer> offers;
    std::vector<PopularCaliber> popular;

    static Fixture generate(std::uint64_t seed);

    const Offer* findOffer(long id) const;
    const Caliber* findCaliber(std::string_view id) const;
};

// The offer as the search replies carry it.
nlohmann::ordered_json offerJson(const Offer& offer);

constexpr std::uint64_t kDefaultSeed = 20240611;

} // namespace pv::service
