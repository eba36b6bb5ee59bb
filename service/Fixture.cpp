/*
 * Generates a whole catalogue and its offers from one seed, and turns offers into JSON.
 * Fixture::generate() runs a Builder, which copies the fixed tables into the fixture, adds the
 * offers kind by kind and finally derives the popular list from them. All random choices come from
 * the Builder's single Rng, so an added, removed or moved draw changes everything generated after
 * it. The lookups at the end scan the finished lists, and offerJson() fixes the names and order of
 * the fields sent.
 */
#include "service/Fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pv::service {

namespace {

// SplitMix64: small, fast, and the same sequence on every platform and library (unlike the
// standard distributions), so a seed always gives the same fixture.
class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : m_state(seed) {}

    // The addition moves the state on, and the lines after it mix a copy of it. Unsigned overflow
    // wraps, which the algorithm relies on.
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Both ends are included: range(1, 6) takes the remainder by 6, 0 to 5, and adds 1. hi must
    // not be below lo; hi = lo - 1 would divide by 0.
    int range(int lo, int hi) {
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    // The top 53 bits fill a double's precision exactly, so the result lies in 0 to just under 1
    // and does not reach 1.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // The list must not be empty, or the remainder divides by 0. The result refers into the list,
    // so it lives no longer than the list does.
    template <typename T> const T& pick(const std::vector<T>& items) { return items[next() % items.size()]; }
    // Picks an index by integer weights.
    std::size_t weighted(const std::vector<int>& weights) {
        // The roll walks down the weights: with 58, 8, 7 and a roll of 60, it passes the first,
        // becomes 2 and stops at index 1. An entry of weight 0 cannot be chosen. The weights must
        // add up to at least 1.
        int total = 0;
        for (int w : weights) {
            total += w;
        }
        int roll = range(0, total - 1);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (roll < weights[i]) {
                return i;
            }
            roll -= weights[i];
        }
        return weights.size() - 1;
    }

private:
    std::uint64_t m_state;
};

// Decides how many ammunition offers buildAmmo() makes for a caliber. None keeps a caliber in the
// lists while it has no ammunition on offer.
enum class Stock { Top, Popular, Normal, None };

struct CaliberSeed {
    const char* id;
    const char* label;
    bool popular;
    Gun gun;
    // Calibers of one gun with the same number share an array in the reply of listCalibers().
    int group;
    Stock stock;
    // Empty for shotguns, whose offers carry no grain weight; for the other guns buildAmmo() picks
    // from it, so it needs at least one entry.
    std::vector<int> grains;
};

// Invented designations; a few carry inch marks, as some of the service's labels do.
const std::vector<CaliberSeed>& caliberSeeds() {
    // The order of rows counts twice: the catalogue is sent in it, and buildAmmo() draws from the
    // shared generator row by row, so an inserted row changes the offers of the rows below it and
    // of the later kinds.
    static const std::vector<CaliberSeed> seeds = {
        {"101", "9x19mm", true, Gun::Handgun, 0, Stock::Top, {115, 124, 147, 135}},
        {"102", ".40 Halvard", true, Gun::Handgun, 0, Stock::Popular, {165, 180, 155}},
        {"103", ".45\" Heavy Pistol", true, Gun::Handgun, 0, Stock::Popular, {230, 185, 200}},
        {"104", ".380 Compact", true, Gun::Handgun, 0, Stock::Popular, {95, 90, 100}},
        {"105", ".357 Ranger", true, Gun::Handgun, 1, Stock::Popular, {158, 125, 110}},
        {"106", "10mm Longslide", false, Gun::Handgun, 0, Stock::Normal, {180, 200, 155}},
        {"107", ".38 Service", false, Gun::Handgun, 1, Stock::Normal, {130, 158, 125}},
        {"108", "5.7x28mm", false, Gun::Handgun, 0, Stock::Normal, {40, 27}},
        {"109", ".44 Heavy Frame", false, Gun::Handgun, 1, Stock::Normal, {240, 180, 300}},
        {"110", "7.62x25mm", false, Gun::Handgun, 0, Stock::Normal, {85}},
        {"111", ".32 Pocket", false, Gun::Handgun, 0, Stock::Normal, {71, 60}},
        {"112", ".25 Vest", false, Gun::Handgun, 0, Stock::Normal, {50, 35}},
        {"113", "9x18mm", false, Gun::Handgun, 0, Stock::Normal, {95, 94}},
        {"114", ".50 Thunderclap", false, Gun::Handgun, 1, Stock::None, {300, 350}},
        {"201", "5.56x45mm", true, Gun::Rifle, 0, Stock::Top, {55, 62, 77, 69}},
        {"202", "7.62x39mm", true, Gun::Rifle, 0, Stock::Popular, {123, 122, 154}},
        {"203", "7.62x51mm", true, Gun::Rifle, 0, Stock::Popular, {147, 150, 168, 175}},
        {"204", ".30-06 Service", true, Gun::Rifle, 1, Stock::Popular, {150, 165, 180}},
        {"205", "6.5 Ridgeback", true, Gun::Rifle, 1, Stock::Popular, {140, 143, 120, 130}},
        {"206", ".243 Varmint", false, Gun::Rifle, 1, Stock::Normal, {55, 95, 100, 87}},
        {"207", ".270 Plains", false, Gun::Rifle, 1, Stock::Normal, {130, 140, 150}},
        {"208", "7.62x54R", false, Gun::Rifle, 0, Stock::Normal, {148, 174, 182}},
        {"209", ".300 Blackwing", false, Gun::Rifle, 0, Stock::Normal, {110, 125, 220}},
        {"210", "6.5x55mm", false, Gun::Rifle, 1, Stock::Normal, {140, 156}},
        {"211", "8x57mm", false, Gun::Rifle, 1, Stock::Normal, {170, 196}},
        {"212", ".338 Long Reach", false, Gun::Rifle, 1, Stock::Normal, {250, 285, 300}},
        {"213", ".308\" Match Long", false, Gun::Rifle, 1, Stock::Normal, {168, 175}},
        {"214", "6mm Ridgeline", false, Gun::Rifle, 1, Stock::Normal, {105, 108}},
        {"215", ".22-250 Prairie", false, Gun::Rifle, 1, Stock::None, {40, 55}},
        {"301", ".22 LR", true, Gun::Rimfire, 0, Stock::Top, {40, 36, 38, 32}},
        {"302", ".22\" Short", true, Gun::Rimfire, 0, Stock::Popular, {29, 27}},
        {"303", ".22 Rim Magnum", true, Gun::Rimfire, 1, Stock::Popular, {40, 30, 45}},
        {"304", ".17 Hot Rim", false, Gun::Rimfire, 1, Stock::Normal, {17, 20}},
        {"305", ".17 Mach Two", false, Gun::Rimfire, 1, Stock::Normal, {17}},
        {"306", ".22\" Long", false, Gun::Rimfire, 0, Stock::Normal, {29}},
        {"307", "5mm Rim Mag", false, Gun::Rimfire, 1, Stock::None, {30}},
        {"401", "12 Gauge", true, Gun::Shotgun, 0, Stock::Top, {}},
        {"402", "20 Gauge", true, Gun::Shotgun, 0, Stock::Popular, {}},
        {"403", "16 Gauge", false, Gun::Shotgun, 0, Stock::Normal, {}},
        {"404", "28 Gauge", false, Gun::Shotgun, 0, Stock::Normal, {}},
        {"405", ".410 Bore", false, Gun::Shotgun, 1, Stock::Normal, {}},
        {"406", "10 Gauge", false, Gun::Shotgun, 0, Stock::None, {}},
        {"407", "12 Gauge 3\" Magnum", false, Gun::Shotgun, 0, Stock::Normal, {}},
    };
    return seeds;
}

struct BulletSeed {
    // A number here, while offers store it as text; buildBullets() converts it.
    int id;
    const char* label;
    // A row with an empty label needs at least one alias, because buildBullets() then names the
    // offers by the first.
    std::vector<std::string> aliases;
    const char* group;
    std::vector<int> grains;
};

// Groups keyed in sorted order, so that every JSON reader yields them in the same order.
const std::vector<BulletSeed>& bulletSeeds() {
    static const std::vector<BulletSeed> seeds = {
        {501, ".224 diam.", {}, "d224", {40, 50, 55, 62, 69, 77}},
        {502, "5.56x45mm", {".223 Field", "5.56 Service"}, "d224", {55, 62, 77}},
        {503, ".22-250 Prairie", {}, "d224", {40, 50, 55}},
        {504, ".243 diam.", {"6mm Ridgeline"}, "d243", {55, 70, 87, 95, 105}},
        {505, ".264 diam.", {}, "d264", {120, 130, 140, 147}},
        {506, "6.5 Ridgeback", {"6.5x55mm"}, "d264", {130, 140, 143}},
        {507, ".308 diam.", {}, "d308", {110, 125, 150, 165, 168, 175, 180, 190}},
        {508,
         "7.62x51mm",
         {".308\" Match Long", ".30-06 Service", ".300 Blackwing"},
         "d308",
         {150, 168, 175}},
        {509, "7.62x39mm .311 diam.", {"7.62x39mm", "7.62x54R"}, "d311", {123, 150, 174}},
        {510, ".355 diam.", {"9x19mm", ".380 Compact"}, "d355", {90, 95, 115, 124, 147}},
        {511, ".357 diam.", {".357 Ranger", ".38 Service"}, "d357", {110, 125, 158}},
        {512, ".400 diam.", {".40 Halvard", "10mm Longslide"}, "d400", {135, 155, 165, 180}},
        {513, ".429 diam.", {".44 Heavy Frame"}, "d429", {180, 200, 240}},
        {514, ".452 diam.", {".45\" Heavy Pistol"}, "d452", {185, 200, 230}},
        {515, "Rifle, unspecified", {}, "misc", {55, 150, 180}},
        {516, "Pistol, unspecified", {}, "misc", {115, 124, 230}},
        {517, ".30 diam., unspecified", {}, "misc", {110, 150}},
        {518, "", {"Mixed Lot"}, "misc", {100}},
        {519, "Round Ball, unspecified", {"Musket Ball"}, "misc", {128, 177}},
    };
    return seeds;
}

const std::vector<std::string>& brandNames() {
    static const std::vector<std::string> names = {
        "Arcwell",      "Baldric Arms",   "Corvane",           "Dunmore Cartridge", "Elkhollow",
        "Fenwright",    "Greystag",       "Harrowgate",        "Ironvale",          "Juniper Ridge",
        "Kell & Moray", "Lodestar Loads", "Marrick",           "northline",         "Oakhurst",
        "Pellworth",    "Quillon",        "Redfern Munitions", "Stonebrook",        "Tarrow",
    };
    return names;
}

const std::vector<std::string>& gunBrandNames() {
    static const std::vector<std::string> names = {
        "Ashgrove Firearms", "Bexley",   "Cinder Arms", "Draycott",      "Emberline", "Falkner",
        "Gantry Works",      "Holloway", "Isenhart",    "Kestrel Point", "Larchmont", "Merriden",
    };
    return names;
}

const std::vector<std::string>& retailerNames() {
    static const std::vector<std::string> names = {
        "Tallgrass Supply", "Ridgeback Outfitters", "Copperline Sports", "Prairie Range Co.",
        "Northgate Armory", "Blue Heron Trading",   "Summit Reload",     "Cask & Barrel Outdoor",
        "Ashby Ammo Depot", "Wexford Field Store",
    };
    return names;
}

const std::vector<std::string> kShipping = {
    "lowest", "low", "average", "high", "highest", "free", "conditionally free", ""};
// Runs parallel to kShipping, entry by entry, and so do the condition weights to kConditions. Each
// set adds up to 100, so a weight reads as a percentage; a new text needs a weight at the same
// place.
const std::vector<int> kShippingWeights = {14, 16, 20, 12, 6, 18, 8, 6};
const std::vector<std::string> kConditions = {"new", "remanufactured", "factory_seconds", ""};
const std::vector<int> kConditionWeights = {76, 12, 8, 4};

std::string money(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// Prices of a few cents keep a third decimal, as retailers list them.
std::string unitMoney(double value) {
    char buf[32];
    // The test looks at the unrounded value: 0.057 gives "0.057", 0.0996 gives "0.100" and 0.10
    // gives "0.10".
    std::snprintf(buf, sizeof buf, value < 0.10 ? "%.3f" : "%.2f", value);
    return buf;
}

// Scales to cents, rounds halves away from zero and scales back: 15.6785 becomes 1567.85, then
// 1568, then 15.68.
double roundCents(double value) {
    return std::round(value * 100.0) / 100.0;
}

// Keeps ASCII letters and digits, lowered, and drops the rest, so that a shop name can stand in a
// host name: "Prairie Range Co." becomes "prairierangeco".
std::string slug(const std::string& name) {
    std::string out;
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out.push_back(c);
        } else if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        }
    }
    return out;
}

class Builder {
public:
    Builder(Fixture& fixture, std::uint64_t seed)
        : m_fixture(fixture)
        , m_rng(seed) {}

    // The catalogue has to come first, since the offers pick their retailers, brands and calibers
    // from it, and the popular list last, since it searches the ammunition offers. The order
    // between is the stock order, which the unsorted grain lists show.
    void build() {
        buildCatalogue();
        for (const auto& seed : caliberSeeds()) {
            buildAmmo(seed);
        }
        buildGuns();
        buildMagazines();
        buildBrass();
        buildBullets();
        buildSimpleReloading(Kind::Powder, 36);
        buildSimpleReloading(Kind::Primers, 32);
        buildSimpleReloading(Kind::Misc, 30);
        buildPopular();
    }

private:
    // Draws nothing from the generator, so calibers, brands and retailers are the same for every
    // seed and only the offers differ.
    void buildCatalogue() {
        for (const auto& seed : caliberSeeds()) {
            m_fixture.calibers.push_back({seed.id, seed.label, seed.popular, seed.gun, seed.group});
        }
        for (const auto& seed : bulletSeeds()) {
            m_fixture.bulletCalibers.push_back({seed.id, seed.label, seed.aliases, seed.group, seed.grains});
        }
        // Ids are not positions: they step unevenly, so that a client mixing them up shows.
        int id = 11;
        for (const auto& name : brandNames()) {
            m_fixture.brands.push_back({id, name});
            // The step depends on the length of the name, from 3 to 7: "Arcwell" has 7 letters, 7
            // % 5 is 2, so 11 is followed by 16. Renaming a brand can therefore shift the ids of
            // all brands after it.
            id += 3 + static_cast<int>(name.size() % 5);
        }
        // Starts above the highest id the brands above can reach, so a gun brand and an ammunition
        // brand do not share an id.
        id = 302;
        for (const auto& name : gunBrandNames()) {
            m_fixture.gunBrands.push_back({id, name});
            id += 2 + static_cast<int>(name.size() % 4);
        }
        m_fixture.shotSizes = {"2", "4", "6", "7.5", "8", "9", "BB", "00B", "1B", "4B", "Slug"};
        m_fixture.shellLengths = {"2-1/2\"", "2-3/4\"", "3\"", "3-1/2\"", "1-3/4\" Mini"};
        m_fixture.retailers = retailerNames();
    }

    // Appends an offer with the fields common to all kinds and returns it for the caller to
    // complete. The reference points into the offers vector, which may move when it grows, so the
    // caller must be done with it before the next call.
    Offer& newOffer(Kind kind) {
        // Steps of 1 to 4 leave gaps but keep the ids unique and rising; the first lies between
        // 10001 and 10004.
        m_nextId += m_rng.range(1, 4);
        Offer offer;
        offer.id = m_nextId;
        offer.kind = kind;
        offer.retailerName = m_rng.pick(m_fixture.retailers);
        offer.shipping = kShipping[m_rng.weighted(kShippingWeights)];
        offer.condition = kConditions[m_rng.weighted(kConditionWeights)];
        offer.purchaseLimit = purchaseLimit();
        offer.url = "https://www." + slug(offer.retailerName) + ".example/p/" + std::to_string(offer.id);
        char date[32];
        // One draw per statement: the order in which arguments are evaluated is left open, and the
        // fixture must not depend on it.
        const int month = m_rng.range(1, 6);
        // Stopping at 28 gives a valid day in every month.
        const int day = m_rng.range(1, 28);
        const int hour = m_rng.range(0, 23);
        const int minute = m_rng.range(0, 59);
        const int second = m_rng.range(0, 59);
        // Zero padding gives all dates one width, so comparing them as text compares them in time.
        std::snprintf(date, sizeof date, "2024-%02d-%02d %02d:%02d:%02d", month, day, hour, minute, second);
        offer.date = date;
        m_fixture.offers.push_back(std::move(offer));
        return m_fixture.offers.back();
    }

    // Limits come in the forms the service has always mixed: numbers and texts, zeros meaning none.
    nlohmann::json purchaseLimit() {
        // The weights add up to 100. A roll of 70 passes 58 and 8, leaving 4, and lands on case 2.
        // The mixed return types are why the field is a JSON value, which offerJson() passes on
        // with its type.
        switch (m_rng.weighted({58, 8, 7, 7, 8, 6, 6})) {
        case 0:
            return 0;
        case 1:
            return "0";
        case 2:
            return "";
        case 3:
            return 2;
        case 4:
            return "5";
        case 5:
            return 10;
        default:
            return "3";
        }
    }

    const Brand& brand() { return m_rng.pick(m_fixture.brands); }

    // Swaps each place, from the last down, with a random one at or before it; n items take n - 1
    // draws. Written out because std::shuffle may order items differently from one library to
    // another, which would break the fixed result per seed.
    template <typename T> void shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            std::swap(items[i - 1], items[static_cast<std::size_t>(m_rng.range(0, static_cast<int>(i) - 1))]);
        }
    }

    // The weights line up with codes. The zeros in the second place mean that shotgun and rimfire
    // offers are not steel-cased. Each branch takes one draw.
    std::string casingFor(Gun gun) {
        static const std::vector<std::string> codes = {"brass", "steel", "plastic", "aluminum", ""};
        if (gun == Gun::Shotgun) {
            return codes[m_rng.weighted({12, 0, 78, 4, 6})];
        }
        if (gun == Gun::Rimfire) {
            return codes[m_rng.weighted({80, 0, 4, 8, 8})];
        }
        return codes[m_rng.weighted({62, 18, 4, 10, 6})];
    }

    void buildAmmo(const CaliberSeed& seed) {
        int n = 0;
        switch (seed.stock) {
        case Stock::Top:
            n = m_rng.range(112, 128);
            break;
        case Stock::Popular:
            n = m_rng.range(20, 30);
            break;
        case Stock::Normal:
            n = m_rng.range(3, 9);
            break;
        case Stock::None:
            n = 0;
            break;
        }
        // One base price per round is drawn for the whole caliber, and each offer then varies
        // around it, so prices within a caliber stay comparable.
        double base = 0;
        std::vector<int> rounds;
        switch (seed.gun) {
        case Gun::Handgun:
            base = m_rng.between(0.22, 0.80);
            // A repeated size is picked more often: 50 stands twice among seven entries, so it
            // comes up in two of seven offers.
            rounds = {20, 50, 50, 100, 250, 500, 1000};
            break;
        case Gun::Rifle:
            base = m_rng.between(0.40, 2.20);
            rounds = {20, 20, 50, 100, 200, 500, 1000};
            break;
        case Gun::Rimfire:
            base = m_rng.between(0.05, 0.22);
            rounds = {50, 100, 325, 500, 1000, 5000};
            break;
        case Gun::Shotgun:
            base = m_rng.between(0.30, 1.40);
            rounds = {5, 10, 25, 100, 250};
            break;
        }
        for (int i = 0; i < n; ++i) {
            Offer& offer = newOffer(Kind::Ammo);
            offer.gun = seed.gun;
            offer.caliberId = seed.id;
            const Brand& b = brand();
            // Id and name are set from the same brand, so that filtering by id and the shown name
            // agree.
            offer.brandId = b.id;
            offer.mfgName = b.name;
            offer.casing = casingFor(seed.gun);
            offer.numRounds = m_rng.pick(rounds);
            offer.count = offer.numRounds;
            // About one offer in twenty of the centerfire lines is blanks.
            offer.blank = seed.gun != Gun::Rimfire && m_rng.range(0, 19) == 0;
            const double perRound = base * m_rng.between(0.7, 1.4) * (offer.blank ? 0.6 : 1.0);
            // The floor catches small cheap packs: 0.30 * 0.7 * 0.6 for 5 blank shells is 0.63,
            // raised to 0.99. The unit price below is then worked out from this rounded price, so
            // it fits the price shown.
            const double price = std::max(0.99, roundCents(perRound * offer.numRounds));
            offer.price = money(price);
            offer.unitPrice = price / offer.numRounds;
            // Ammunition alone fills cpr, with the same text as cp; the other kinds set just cp.
            offer.cpr = unitMoney(offer.unitPrice);
            offer.cp = offer.cpr;
            std::string unit = seed.gun == Gun::Shotgun ? " Shells" : " Rounds";
            if (seed.gun == Gun::Shotgun) {
                offer.shotSize = m_rng.pick(m_fixture.shotSizes);
                offer.shellLength = m_rng.pick(m_fixture.shellLengths);
                static const std::vector<std::string> loads = {"Target Load", "Field Load", "Buckshot",
                                                               "Steel Waterfowl", "Game Load"};
                // listGrains() skips a weight of 0, so shotgun offers add none to it.
                offer.grains = 0;
                if (offer.blank) {
                    offer.descr = b.name + " " + seed.label + " " + offer.shellLength + " Blank Blast" +
                                  " - " + std::to_string(offer.numRounds) + unit;
                } else {
                    offer.descr = b.name + " " + seed.label + " " + offer.shellLength + " " + offer.shotSize +
                                  " Shot " + m_rng.pick(loads) + " - " + std::to_string(offer.numRounds) +
                                  unit;
                }
                // Leaves before the grain pick below, which would fail on the empty grain list of
                // a shotgun caliber.
                continue;
            }
            static const std::vector<std::string> targetStyles = {"FMJ", "Lead Round Nose", "Match BTHP",
                                                                  "Flat Nose", "Total Copper Jacket"};
            static const std::vector<std::string> defenseStyles = {"JHP", "Hollow Point", "Bonded Soft Point",
                                                                   "Polymer Tip"};
            if (offer.blank) {
                // A blank has no bullet, hence no weight, and its type stays unset.
                offer.grains = 0;
                offer.descr =
                    b.name + " " + seed.label + " Blank - " + std::to_string(offer.numRounds) + unit;
                continue;
            }
            const bool defense = m_rng.range(0, 2) == 0;
            offer.type = defense ? "defense" : "target";
            // Only the chosen list is drawn from, so both outcomes take one draw.
            const std::string style = defense ? m_rng.pick(defenseStyles) : m_rng.pick(targetStyles);
            // Some listings lack the bullet weight; the service sends 0 for those.
            offer.grains = m_rng.range(0, 24) == 0 ? 0 : m_rng.pick(seed.grains);
            // The leading space belongs to the weight, so a listing without one shows neither
            // "0gr" nor a double space.
            std::string weight = offer.grains > 0 ? " " + std::to_string(offer.grains) + "gr" : "";
            offer.descr = b.name + " " + seed.label + weight + " " + style + " - " +
                          std::to_string(offer.numRounds) + unit;
        }
    }

    // Draws again until the caliber fits, so the number of draws varies. Without withShotgun it
    // needs at least one caliber of another gun in the catalogue to end. Calibers without
    // ammunition can come up too.
    const Caliber& anyCaliber(bool withShotgun) {
        for (;;) {
            const Caliber& c = m_rng.pick(m_fixture.calibers);
            if (withShotgun || c.gun != Gun::Shotgun) {
                return c;
            }
        }
    }

    void buildGuns() {
        static const std::vector<std::string> models = {"Vanguard", "Sentinel", "Harrier",  "Cobalt",
                                                        "Warden",   "Tamarack", "Pathmark", "Outrider",
                                                        "Bramble",  "Keystone"};
        for (int i = 0; i < 130; ++i) {
            const Caliber& c = anyCaliber(true);
            Offer& offer = newOffer(Kind::Guns);
            offer.gun = c.gun;
            offer.caliberId = c.id;
            // From the gun makers' own list, whose ids list_gun_mfg_ids sends.
            const Brand& b = m_rng.pick(m_fixture.gunBrands);
            offer.brandId = b.id;
            offer.mfgName = b.name;
            std::string style;
            double price = 0;
            switch (c.gun) {
            case Gun::Handgun:
                style = m_rng.range(0, 3) == 0 ? "Revolver" : "Pistol";
                price = m_rng.between(289, 1150);
                break;
            case Gun::Rifle:
                style = m_rng.range(0, 1) == 0 ? "Bolt Action Rifle" : "Semi-Auto Rifle";
                price = m_rng.between(420, 2400);
                break;
            case Gun::Rimfire:
                style = "Rimfire Rifle";
                price = m_rng.between(180, 650);
                break;
            case Gun::Shotgun:
                style = m_rng.range(0, 1) == 0 ? "Pump Shotgun" : "Over/Under Shotgun";
                price = m_rng.between(260, 1900);
                break;
            }
            // Every gun price ends in .99: 512.37 goes down to 512 and up to 512.99. Rounding
            // clears what the addition leaves in binary.
            price = roundCents(std::floor(price) + 0.99);
            offer.descr = b.name + " " + m_rng.pick(models) + " " + c.label + " " + style;
            offer.price = money(price);
            offer.cp = offer.price;
            offer.count = 1;
            offer.unitPrice = price;
            offer.casing = m_rng.range(0, 9) == 0 ? "steel" : "";
            // Replaces the limit newOffer() drew. About one gun in twelve is limited to a single
            // piece.
            offer.purchaseLimit = m_rng.range(0, 11) == 0 ? nlohmann::json(1) : nlohmann::json(0);
        }
    }

    void buildMagazines() {
        static const std::vector<int> capacities = {5, 6, 7, 8, 10, 15, 17, 20, 30};
        for (int i = 0; i < 90; ++i) {
            const Caliber& c = anyCaliber(false);
            Offer& offer = newOffer(Kind::Magazines);
            offer.gun = c.gun;
            offer.caliberId = c.id;
            const Brand& b = brand();
            offer.brandId = b.id;
            offer.mfgName = b.name;
            const int capacity = m_rng.pick(capacities);
            // One offer in five is a pack of three. The count is of magazines; the capacity
            // appears in the description alone.
            offer.count = m_rng.range(0, 4) == 0 ? 3 : 1;
            offer.descr = b.name + " " + c.label + " " + std::to_string(capacity) + "-Round Magazine" +
                          (offer.count > 1 ? " - 3 Pack" : "");
            // The draw is the price of one magazine: 20.00 in a pack of three gives a price of
            // 60.00, while cp and unitPrice go back to 20.00.
            const double price = roundCents(m_rng.between(11, 48) * offer.count);
            offer.price = money(price);
            offer.cp = money(price / offer.count);
            offer.unitPrice = price / offer.count;
            static const std::vector<std::string> bodies = {"steel", "plastic", "aluminum", ""};
            offer.casing = bodies[m_rng.weighted({40, 35, 15, 10})];
        }
    }

    void buildBrass() {
        static const std::vector<int> counts = {50, 100, 100, 250, 500, 1000};
        for (int i = 0; i < 80; ++i) {
            const Caliber& c = anyCaliber(false);
            Offer& offer = newOffer(Kind::Brass);
            offer.gun = c.gun;
            offer.caliberId = c.id;
            const Brand& b = brand();
            offer.brandId = b.id;
            offer.mfgName = b.name;
            offer.count = m_rng.pick(counts);
            offer.casing = m_rng.range(0, 7) == 0 ? "steel" : "brass";
            // newOffer() has already drawn the condition, so the wording follows it and does not
            // contradict the condition field.
            const bool onceFired = offer.condition == "remanufactured";
            offer.descr = b.name + " " + c.label + (onceFired ? " Once-Fired" : " Unprimed") + " Brass - " +
                          std::to_string(offer.count) + " ct";
            const double price = roundCents(m_rng.between(0.12, 0.95) * offer.count);
            offer.price = money(price);
            offer.unitPrice = price / offer.count;
            offer.cp = unitMoney(offer.unitPrice);
        }
    }

    void buildBullets() {
        static const std::vector<std::string> targetStyles = {"FMJ", "Match Hollow Point Boat Tail",
                                                              "Round Nose", "Plated Flat Point"};
        static const std::vector<std::string> defenseStyles = {"JHP", "Bonded Soft Point", "Expanding Tip"};
        static const std::vector<int> counts = {50, 100, 100, 250, 500};
        for (const auto& bc : m_fixture.bulletCalibers) {
            // Each weight the caliber comes in is stocked at least once, dealt in a shuffled order:
            // its grain list, taken from the offers, then shows every weight, unsorted.
            std::vector<int> dealt = bc.grains;
            shuffle(dealt);
            // The drawn number is raised to the number of weights where needed: eight weights and
            // a draw of 5 make eight offers. A caliber without a label takes no draw here and
            // starts from 2.
            const int n = std::max(bc.label.empty() ? 2 : m_rng.range(4, 10), static_cast<int>(dealt.size()));
            for (int i = 0; i < n; ++i) {
                Offer& offer = newOffer(Kind::Bullets);
                // The same text form listBulletGrains() builds from the caliber ids; its lookup
                // depends on the match. These offers leave gun at its default.
                offer.caliberId = std::to_string(bc.id);
                const Brand& b = brand();
                offer.brandId = b.id;
                offer.mfgName = b.name;
                offer.count = m_rng.pick(counts);
                // The first offers use up the dealt weights one each; just the extra ones pick
                // freely, and about one in twenty of those has no weight.
                if (i < static_cast<int>(dealt.size())) {
                    offer.grains = dealt[static_cast<std::size_t>(i)];
                } else {
                    offer.grains = m_rng.range(0, 19) == 0 ? 0 : m_rng.pick(bc.grains);
                }
                const bool defense = m_rng.range(0, 2) == 0;
                offer.type = defense ? "defense" : "target";
                const std::string name = bc.label.empty() ? bc.aliases.front() : bc.label;
                std::string weight = offer.grains > 0 ? " " + std::to_string(offer.grains) + "gr" : "";
                offer.descr = b.name + " " + name + weight + " " +
                              (defense ? m_rng.pick(defenseStyles) : m_rng.pick(targetStyles)) +
                              " Bullets - " + std::to_string(offer.count) + " ct";
                offer.casing = "";
                const double price = roundCents(m_rng.between(0.09, 0.85) * offer.count);
                offer.price = money(price);
                offer.unitPrice = price / offer.count;
                offer.cp = unitMoney(offer.unitPrice);
            }
        }
    }

    // Makes offers that belong to no caliber or gun, so neither field is set. n has to be at least
    // the number of brands for every maker to appear; the three calls in build() pass 30 or more
    // for 20 brands.
    void buildSimpleReloading(Kind kind, int n) {
        static const std::vector<std::string> powders = {
            "Quickburn 3", "Tempo 45", "Longshot 60", "Rapid Flake", "Slow Stick 83", "Ball 540 Equivalent"};
        static const std::vector<std::string> primers = {
            "Small Pistol", "Large Pistol", "Small Rifle", "Large Rifle", "Shotshell", "Small Pistol Magnum"};
        static const std::vector<std::string> tools = {"Case Trimmer", "Powder Scale", "Bullet Puller",
                                                       "Die Set",      "Case Lube",    "Loading Block",
                                                       "Tumbler Media"};
        for (int i = 0; i < n; ++i) {
            Offer& offer = newOffer(kind);
            // Every maker once first: each choice of the form's one picker finds offers.
            const auto first = static_cast<std::size_t>(i);
            // Offers taken in turn skip the brand draw; brand() is called only once the list is
            // used up.
            const Brand& b = first < m_fixture.brands.size() ? m_fixture.brands[first] : brand();
            offer.brandId = b.id;
            offer.mfgName = b.name;
            offer.casing = "";
            double price = 0;
            switch (kind) {
            case Kind::Powder: {
                // The list is a temporary that dies at the end of the statement, so the picked
                // number is copied, not bound to a reference. Writing 1 twice makes half the
                // offers one-pound ones.
                const int pounds = m_rng.pick(std::vector<int>{1, 1, 4, 8});
                // The container counts as one piece whatever it weighs, so the unit price is the
                // whole price: 4 lb at 30.00 gives 120.00 for both.
                offer.count = 1;
                offer.descr = b.name + " " + m_rng.pick(powders) + " Smokeless Powder - " +
                              std::to_string(pounds) + " lb";
                price = roundCents(m_rng.between(28, 45) * pounds);
                break;
            }
            case Kind::Primers:
                offer.count = m_rng.pick(std::vector<int>{100, 1000, 1000, 5000});
                offer.descr =
                    b.name + " " + m_rng.pick(primers) + " Primers - " + std::to_string(offer.count) + " ct";
                // At 0.06 to 0.14 each, many primers fall under the ten-cent line where
                // unitMoney() shows three decimals.
                price = roundCents(m_rng.between(0.06, 0.14) * offer.count);
                break;
            default:
                offer.count = 1;
                offer.descr = b.name + " " + m_rng.pick(tools);
                price = roundCents(m_rng.between(8, 160));
                break;
            }
            offer.price = money(price);
            offer.unitPrice = price / offer.count;
            offer.cp = unitMoney(offer.unitPrice);
        }
    }

    // The popular calibers of each gun, each with the lowest price per round on offer.
    void buildPopular() {
        for (const auto& c : m_fixture.calibers) {
            if (!c.popular) {
                continue;
            }
            // A negative value means no offer found yet; real prices are positive. Blanks are left
            // out because their lower price would pass for the caliber's best.
            double best = -1;
            for (const auto& o : m_fixture.offers) {
                if (o.kind == Kind::Ammo && o.caliberId == c.id && !o.blank &&
                    (best < 0 || o.unitPrice < best)) {
                    best = o.unitPrice;
                }
            }
            // Formatted by the same function as an offer's cpr, so the text equals that of the
            // cheapest offer. A caliber with no offer but blanks gets an empty text.
            m_fixture.popular.push_back({c.id, c.label, c.gun, best < 0 ? std::string() : unitMoney(best)});
        }
    }

    Fixture& m_fixture;
    // The only source of randomness; a second generator or a copy would repeat or split the
    // sequence.
    Rng m_rng;
    long m_nextId = 10000;
};

} // namespace

std::string_view gunName(Gun gun) {
    switch (gun) {
    case Gun::Handgun:
        return "handgun";
    case Gun::Rifle:
        return "rifle";
    case Gun::Rimfire:
        return "rimfire";
    case Gun::Shotgun:
        return "shotgun";
    }
    return "";
}

// Compares with gunName(), so the two directions cannot disagree. The match is exact, case
// included, and gun is left untouched on failure. A new Gun value has to be added to this list as
// well as to gunName().
bool gunFromName(std::string_view name, Gun& gun) {
    for (Gun g : {Gun::Handgun, Gun::Rifle, Gun::Rimfire, Gun::Shotgun}) {
        if (gunName(g) == name) {
            gun = g;
            return true;
        }
    }
    return false;
}

// Gives each kind other than Ammo its own ending, so the kinds stay distinct.
std::string_view redirectSuffix(Kind kind) {
    switch (kind) {
    case Kind::Ammo:
        return "";
    case Kind::Guns:
        return "/gu";
    case Kind::Magazines:
        return "/ma";
    case Kind::Bullets:
        return "/bu";
    case Kind::Brass:
        return "/br";
    case Kind::Powder:
        return "/po";
    case Kind::Primers:
        return "/pr";
    case Kind::Misc:
        return "/re";
    }
    return "";
}

// The Builder refers to the local fixture and is gone before the return, so no reference to it
// outlives the call. Equal seeds give equal fixtures.
Fixture Fixture::generate(std::uint64_t seed) {
    Fixture fixture;
    Builder(fixture, seed).build();
    return fixture;
}

// Returns a pointer into offers, good while that vector is unchanged, or null for an unknown id.
// Ids are unique in a generated fixture, so the first match is the only one.
const Offer* Fixture::findOffer(long id) const {
    for (const auto& o : offers) {
        if (o.id == id) {
            return &o;
        }
    }
    return nullptr;
}

// Searches the cartridge list alone; a bullet caliber's id such as "501" gives null.
const Caliber* Fixture::findCaliber(std::string_view id) const {
    for (const auto& c : calibers) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

// The ordered type sends the fields in the order written here. The fields the service filters or
// computes with, such as kind, caliberId, brandId, blank and unitPrice, are left out, so a client
// sees unit prices just as the texts cpr and cp.
nlohmann::ordered_json offerJson(const Offer& offer) {
    nlohmann::ordered_json j;
    j["id"] = offer.id;
    j["descr"] = offer.descr;
    j["mfg_name"] = offer.mfgName;
    j["retailer_name"] = offer.retailerName;
    j["price"] = offer.price;
    j["cpr"] = offer.cpr;
    j["cp"] = offer.cp;
    j["num_rounds"] = offer.numRounds;
    j["count"] = offer.count;
    j["grains"] = offer.grains;
    j["shot_size"] = offer.shotSize;
    j["shipping"] = offer.shipping;
    j["casing"] = offer.casing;
    j["ammo_condition"] = offer.condition;
    j["purchaselimit"] = offer.purchaseLimit;
    j["url"] = offer.url;
    j["date"] = offer.date;
    return j;
}

} // namespace pv::service
