/*
 * Puts together JSON bodies as plain text, without a JSON library, for callers to hand to a fake
 * HTTP layer. A list reply starts from caliber rows: the count overload picks them from the fixed
 * table and passes them to the row overload, which quotes the fields through jsonText. The offers
 * reply is built apart from the rows, and there only the description goes through jsonText. The
 * table is the one lasting object, shared by reference.
 */
#pragma once

// Replies of the stand-in service for the quick-search tests and renders.

#include <string>
#include <vector>

namespace scene {

// The id is text too, so popularReply writes it in quotes; a numeric id needs JSON written by
// hand.
struct popularRow {
    std::string id;
    std::string name;
    std::string gun;
    std::string cpr;
};

/// Fifteen popular calibers of every kind, with prices per round, in the service's order.
inline const std::vector<popularRow>& fifteenPopular() {
    // Callers pick rows by position (0 is 9mm Luger, 13 is 12 Gauge), so a new order breaks them.
    static const std::vector<popularRow> rows = {
        {"201", "9mm Luger", "handgun", "0.24"},     {"202", ".45\" Auto", "handgun", "0.41"},
        {"204", ".40 S&W", "handgun", "0.33"},       {"205", ".380 Auto", "handgun", "0.36"},
        {"301", ".223 Remington", "rifle", "0.38"},  {"45", "5.56 NATO", "rifle", "0.42"},
        {"303", ".308 Winchester", "rifle", "0.89"}, {"304", "7.62x39", "rifle", "0.35"},
        {"305", "6.5 Creedmoor", "rifle", "1.05"},   {"306", ".300 Blackout", "rifle", "0.79"},
        {"501", ".22\" LR", "rimfire", "0.07"},      {"502", ".22 WMR", "rimfire", "0.29"},
        {"503", ".17 HMR", "rimfire", "0.31"},       {"401", "12 Gauge", "shotgun", "0.46"},
        {"402", "20 Gauge", "shotgun", "0.52"},
    };
    return rows;
}

// Escapes the quote and the backslash and nothing else, so the text must hold no raw line breaks
// or other control characters. An inch mark in .22" LR comes out as \".
inline std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

inline std::string popularReply(const std::vector<popularRow>& rows) {
    std::string out = "[";
    for (size_t i = 0; i < rows.size(); ++i) {
        const popularRow& r = rows[i];
        // The comma goes before each record but the first, so no rows at all give a valid "[]".
        out += std::string(i ? "," : "") + R"({"caliber_id":)" + jsonText(r.id) + R"(,"caliber_name":)" +
               jsonText(r.name) + R"(,"gun":)" + jsonText(r.gun) + R"(,"cpr":)" + jsonText(r.cpr) + "}";
    }
    return out + "]";
}

inline std::string popularReply(size_t count) {
    std::vector<popularRow> rows;
    // Wraps round the table: record 15 is 9mm Luger again, so large counts repeat ids.
    for (size_t i = 0; i < count; ++i)
        rows.push_back(fifteenPopular()[i % fifteenPopular().size()]);
    return popularReply(rows);
}

/// A search reply of `count` ammunition offers.
inline std::string offersReply(int count,
                               const std::string& descr = "Bexley 9mm Luger 115gr FMJ, 50 Rounds") {
    // Ids count up from 100, so three offers are "100", "101" and "102"; a count of zero or less
    // gives "[]".
    std::string out = "[";
    for (int i = 0; i < count; ++i)
        out +=
            std::string(i ? "," : "") + R"({"id":")" + std::to_string(100 + i) + R"(","descr":)" +
            jsonText(descr) +
            R"(,"mfg_name":"Bexley","retailer_name":"Ridgeline Ammo","price":"18.99","cpr":"0.38",)"
            R"("num_rounds":"50","grains":"115","shipping":"free","casing":"brass","ammo_condition":"new"})";
    return out + "]";
}

} // namespace scene
