/*
 * Answers API queries as JSON text built from the fixture. answerQuery() picks a builder by the
 * query's family; the list builders gather records into a Json value, and the four find families
 * go through findOffers() and offersReply(). An unknown gun, a bad count or a failed search comes
 * back as a 400 from errorReply(). The code keeps no state that changes between calls. Its ordered
 * Json type sends keys in the order they were set, so the order of the assignments is part of the
 * reply.
 */
#include "service/Api.h"

#include "service/OfferFilter.h"

#include <algorithm>
#include <map>
#include <set>

namespace pv::service {

namespace {

using Json = nlohmann::ordered_json;

// Leaves status and content type at the ApiReply defaults, 200 and JSON.
ApiReply jsonReply(const Json& value) {
    ApiReply reply;
    reply.body = value.dump();
    return reply;
}

Json caliberRecord(const Caliber& c, bool numericPopular) {
    Json record;
    record["label"] = c.label;
    // The rimfire list has always sent the flag as a number.
    if (numericPopular) {
        record["popular"] = c.popular ? 1 : 0;
    } else {
        record["popular"] = c.popular ? "1" : "0";
    }
    record["caliber_id"] = c.id;
    return record;
}

// Without a gun the reply has one array per gun in the fixed order below, empty ones included;
// with a gun it has one array per caliber group of that gun.
ApiReply listCalibers(const Fixture& f, const Query& q) {
    Json groups = Json::array();
    const auto gunText = q.get("gun");
    if (!gunText) {
        // All calibers, one group per gun.
        for (Gun gun : {Gun::Handgun, Gun::Rifle, Gun::Rimfire, Gun::Shotgun}) {
            Json group = Json::array();
            for (const auto& c : f.calibers) {
                if (c.gun == gun) {
                    // This form sends the flag as text for rimfire calibers too; just the
                    // single-gun form sends numbers.
                    group.push_back(caliberRecord(c, false));
                }
            }
            groups.push_back(std::move(group));
        }
        return jsonReply(groups);
    }
    Gun gun{};
    if (!gunFromName(*gunText, gun)) {
        return errorReply(400, "unknown gun");
    }
    // The map sorts by group number, so the arrays come out in ascending order, while the
    // fixture's order stays within a group. Unused numbers leave no gap: groups 0 and 2 would give
    // two arrays.
    std::map<int, Json> byGroup;
    for (const auto& c : f.calibers) {
        if (c.gun == gun) {
            auto& group = byGroup[c.group];
            if (group.is_null()) {
                group = Json::array();
            }
            group.push_back(caliberRecord(c, gun == Gun::Rimfire));
        }
    }
    for (auto& [index, group] : byGroup) {
        groups.push_back(std::move(group));
    }
    return jsonReply(groups);
}

// Collects the distinct group names first, then scans all calibers once for each name, so the
// records inside a group keep fixture order.
ApiReply listBulletCalibers(const Fixture& f) {
    Json groups = Json::object();
    std::vector<std::string> keys;
    for (const auto& bc : f.bulletCalibers) {
        if (std::find(keys.begin(), keys.end(), bc.group) == keys.end()) {
            keys.push_back(bc.group);
        }
    }
    // Sorted keys: every JSON reader, ordered or not, yields the groups in the same order.
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys) {
        Json group = Json::array();
        for (const auto& bc : f.bulletCalibers) {
            if (bc.group == key) {
                Json record;
                record["caliber_id"] = bc.id;
                record["label"] = bc.label;
                record["aliases"] = bc.aliases;
                group.push_back(std::move(record));
            }
        }
        groups[key] = std::move(group);
    }
    return jsonReply(groups);
}

// The weights on offer, so that every weight a picker shows finds offers; a listing without its
// weight (0) adds none.
ApiReply listBulletGrains(const Fixture& f, const Query& q) {
    const IdFilter caliber = IdFilter::parse(q.valueOr("bullet_caliber_id", ""));
    // Offers hold the caliber id as text, so the matching numeric ids are converted once here for
    // the lookup below.
    std::set<std::string> calibers;
    for (const auto& bc : f.bulletCalibers) {
        if (caliber.matches(bc.id)) {
            calibers.insert(std::to_string(bc.id));
        }
    }
    std::vector<int> grains;
    std::set<int> seen;
    for (const auto& o : f.offers) {
        // seen.insert() stands last so that only weights that passed the other tests are recorded.
        // Offers of 55, 0, 62 and 55 give 55, 62.
        if (o.kind == Kind::Bullets && o.grains != 0 && calibers.count(o.caliberId) &&
            seen.insert(o.grains).second) {
            grains.push_back(o.grains);
        }
    }
    // The start-up list comes sorted; a caliber's list in stock order, which the app sorts.
    if (caliber.kind == IdFilter::Kind::Any) {
        std::sort(grains.begin(), grains.end());
    }
    return jsonReply(Json(grains));
}

ApiReply brandList(const std::vector<Brand>& brands) {
    Json list = Json::array();
    for (const auto& b : brands) {
        Json record;
        record["name"] = b.name;
        record["id"] = b.id;
        list.push_back(std::move(record));
    }
    return jsonReply(list);
}

ApiReply listGrains(const Fixture& f, const Query& q) {
    Gun gun{};
    if (!gunFromName(q.valueOr("gun", ""), gun)) {
        return errorReply(400, "unknown gun");
    }
    // A missing, empty or "0" id means all calibers of the gun; an id no offer has gives an empty
    // array.
    const std::string caliberId = q.valueOr("caliber_id", "0");
    const bool oneCaliber = !caliberId.empty() && caliberId != "0";
    std::vector<int> grains;
    for (const auto& o : f.offers) {
        if (o.kind != Kind::Ammo || o.gun != gun || o.grains == 0) {
            continue;
        }
        if (oneCaliber && o.caliberId != caliberId) {
            continue;
        }
        if (std::find(grains.begin(), grains.end(), o.grains) == grains.end()) {
            grains.push_back(o.grains);
        }
    }
    // The start-up lists come sorted; the per-caliber list comes in stock order.
    if (!oneCaliber) {
        std::sort(grains.begin(), grains.end());
    }
    return jsonReply(Json(grains));
}

ApiReply listAds(const ApiContext& context) {
    Json list = Json::array();
    for (int slot = 1; slot <= 4; ++slot) {
        Json record;
        // webBase has to end in a slash, since the paths are appended directly: slot 2 gets
        // promo/2 and banners/2.png.
        record["link_url"] = context.webBase + "promo/" + std::to_string(slot);
        record["image_url"] = context.webBase + "banners/" + std::to_string(slot) + ".png";
        list.push_back(std::move(record));
    }
    return jsonReply(list);
}

ApiReply listPopular(const Fixture& f, const Query& q) {
    int limit = 0;
    // stoi() throws on text without a leading number and on overflow; both become a 400.
    try {
        limit = std::stoi(q.valueOr("list_popular_calibers", "0"));
    } catch (...) {
        return errorReply(400, "bad count");
    }
    Json list = Json::array();
    for (const auto& p : f.popular) {
        // Checked before adding, so a limit of 0, the default, gives an empty array.
        if (static_cast<int>(list.size()) >= limit) {
            break;
        }
        Json record;
        record["caliber_id"] = p.caliberId;
        record["caliber_name"] = p.name;
        record["gun"] = gunName(p.gun);
        record["cpr"] = p.cpr;
        list.push_back(std::move(record));
    }
    return jsonReply(list);
}

ApiReply listValues(const std::vector<std::string>& values) {
    return jsonReply(Json(values));
}

} // namespace

// Has to match the branches of answerQuery(): makeFaultRule() accepts these names through
// isQueryFamily(), and a name listed here without a branch would be answered with "unknown query".
const std::vector<std::string>& queryFamilies() {
    static const std::vector<std::string> families = {
        "list_bullet_calibers",
        "list_bullet_grains",
        "list_mfg_ids",
        "list_gun_mfg_ids",
        "list_shot_sizes",
        "list_shell_lengths",
        "list_calibers",
        "list_grains",
        "list_ads",
        "find_ammo",
        "find_guns",
        "find_magazines",
        "find_reloading",
        "list_popular_calibers",
    };
    return families;
}

bool isQueryFamily(std::string_view family) {
    const auto& all = queryFamilies();
    return std::find(all.begin(), all.end(), family) != all.end();
}

// Building the body through Json escapes quotes and backslashes in the message.
ApiReply errorReply(int status, std::string_view message) {
    ApiReply reply;
    reply.status = status;
    Json body;
    body["error"] = std::string(message);
    reply.body = body.dump();
    return reply;
}

// The pointers must not be null, since each is dereferenced.
std::string offersReply(const std::vector<const Offer*>& offers) {
    Json list = Json::array();
    for (const Offer* o : offers) {
        list.push_back(offerJson(*o));
    }
    return list.dump();
}

ApiReply answerQuery(const Fixture& fixture, const Query& query, const ApiContext& context) {
    const std::string family = query.family();
    if (family == "list_bullet_calibers") {
        return listBulletCalibers(fixture);
    }
    if (family == "list_bullet_grains") {
        return listBulletGrains(fixture, query);
    }
    if (family == "list_mfg_ids") {
        return brandList(fixture.brands);
    }
    if (family == "list_gun_mfg_ids") {
        return brandList(fixture.gunBrands);
    }
    if (family == "list_shot_sizes") {
        return listValues(fixture.shotSizes);
    }
    if (family == "list_shell_lengths") {
        return listValues(fixture.shellLengths);
    }
    if (family == "list_calibers") {
        return listCalibers(fixture, query);
    }
    if (family == "list_grains") {
        return listGrains(fixture, query);
    }
    if (family == "list_ads") {
        return listAds(context);
    }
    if (family == "list_popular_calibers") {
        return listPopular(fixture, query);
    }
    if (family == "find_ammo" || family == "find_guns" || family == "find_magazines" ||
        family == "find_reloading") {
        std::string error;
        const auto offers = findOffers(fixture, query, error);
        // The error text is the only sign of failure: an empty result with no error is a normal
        // 200 reply of [].
        if (!error.empty()) {
            return errorReply(400, error);
        }
        ApiReply reply;
        reply.body = offersReply(offers);
        return reply;
    }
    return errorReply(400, "unknown query");
}

} // namespace pv::service
