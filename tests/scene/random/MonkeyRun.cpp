/*
 * Drives the whole app with random input drawn from a seed and stops at the first broken rule. A
 * run builds an AppWorld, then repeats one cycle: send one input, let time pass in slices while
 * scripted HTTP replies are handed out, and check the state of the app. The checks compare the
 * home screen's children, slots and static layer flags with what is on the stage, and look for
 * timers, listeners and tweens left on removed objects. Input and replies draw from the same
 * m_rng, so adding or moving a draw changes what a seed does from there on. The methods that use
 * m_world need it to exist; run creates it and destroys it again to count the display objects left
 * alive.
 */
#include "MonkeyRun.h"

#include "app/controls/listGlow.h"
#include "app/favorites/favBar.h"
#include "app/favorites/favBarWithLP.h"
#include "app/results/resultsScreen.h"
#include "app/save/saveFavorite.h"
#include "app/search/form/formChooser.h"
#include "app/search/form/searchForm.h"
#include "app/shell/ads.h"
#include "app/shell/catalogChain.h"
#include "app/shell/startScreen.h"
#include "platform/display/TextField.h"
#include "platform/json/Json.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <sstream>

namespace monkey {

// The state only steps by an odd constant, wrapping at 64 bits, so it passes through every 64-bit
// value before it repeats and any seed will do, zero included. The shifts and multiplications
// scramble a copy and never feed back into the state.
uint64_t Rng::next() {
    // splitmix64
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The vector is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<uint64_t>& fixedSeeds() {
    static const std::vector<uint64_t> seeds = {1, 20261227, 0xC0FFEE};
    return seeds;
}

namespace {

using pv::DisplayObject;

// Gives the path from the topmost parent down to the object, with the art name of a clip in angle
// brackets, such as "home.list<rows>.button". Null is allowed and gives "(none)".
std::string describe(const DisplayObject* obj) {
    if (!obj)
        return "(none)";
    std::string out;
    for (const DisplayObject* o = obj; o; o = o->parent()) {
        std::string part = o->name();
        if (auto* clip = dynamic_cast<const pv::Clip*>(o); clip && !clip->artName().empty())
            part += "<" + clip->artName() + ">";
        // Since a part is never empty after this, out is empty only on the first pass, and the
        // test below puts a dot between all later parts.
        if (part.empty())
            part = "?";
        out = out.empty() ? part : part + "." + out;
    }
    return out;
}

// One hidden ancestor is enough to hide the object. The pointer must not be null: the loop would
// let it through, but the last line uses it.
bool shownOnStage(const DisplayObject* obj) {
    for (const DisplayObject* o = obj; o; o = o->parent())
        if (!o->visible())
            return false;
    return obj->onStage();
}

// Matches by dynamic_cast, so objects of derived classes count too. The pointers are not owned and
// hold only until something deletes the objects.
template <class T> std::vector<T*> onStageOf(pv::Runtime& rt) {
    std::vector<T*> out;
    for (DisplayObject* obj : rt.liveObjects())
        if (auto* typed = dynamic_cast<T*>(obj); typed && obj->onStage())
            out.push_back(typed);
    return out;
}

// Which live display object holds the address (a Timer or a Handle inside it), if any.
class Holders {
public:
    // Takes a snapshot sorted by address, which the binary search in of() relies on. Objects made
    // or deleted later are not reflected, so make a new one for each check.
    explicit Holders(pv::Runtime& rt) {
        for (DisplayObject* obj : rt.liveObjects())
            m_objects.push_back(obj);
        std::sort(m_objects.begin(), m_objects.end(), std::less<>());
    }
    // Finds the first object above the address and walks down from there. With objects at 100, 200
    // and 300 and the address 250, the search lands on 300 and the first one asked is 200. Null,
    // or an address that no object asked holds, gives null.
    DisplayObject* of(const void* p) const {
        if (!p)
            return nullptr;
        // Blocks of separate objects do not overlap; the object at or just below the address is
        // the one, or one of the few made inside another.
        auto it =
            std::upper_bound(m_objects.begin(), m_objects.end(), p,
                             [](const void* a, DisplayObject* b) { return a < static_cast<const void*>(b); });
        DisplayObject* best = nullptr;
        // At most 64 objects are asked. The walk does not stop at the first match, so the lowest
        // match wins: an object built inside another lies above the start of the outer one.
        for (int k = 0; k < 64 && it != m_objects.begin(); ++k) {
            --it;
            if ((*it)->holdsAddress(p))
                best = *it; // keep going down: an outer block would be the real owner
        }
        return best;
    }

private:
    std::vector<DisplayObject*> m_objects;
};

// Taken off the stage and still alive (not one made ahead that has not been shown yet).
bool removed(DisplayObject* obj, pv::Runtime& rt) {
    // Null gives false, so a registration whose holder is not a known display object is not
    // reported on that ground.
    return obj && obj != &rt.stage() && obj->hasBeenOnStage() && !obj->onStage();
}

// The top of the detached tree the object is in.
DisplayObject* rootOf(DisplayObject* obj) {
    // An object without a parent is its own root. The pointer must not be null.
    while (obj->parent())
        obj = obj->parent();
    return obj;
}

// What the app keeps alive on purpose on an object that has left the stage.
bool keptOnPurpose(std::string_view kind, DisplayObject* holder, uint64_t ms) {
    // The reloading chooser's orientation listener.
    if (kind == pv::EventType::OrientationChange)
        if (auto* chooser = dynamic_cast<app::formChooser*>(holder);
            chooser && chooser->artName() == "reloadType")
            return true;
    // A banner slot's 100 ms check.
    if (kind == "timer" && ms == 100 && dynamic_cast<app::adSlot*>(holder))
        return true;
    // Anything not named above counts as left behind. A new registration that is meant to outlive
    // its layer needs its own case here, or checkRegistrations makes the run fail.
    return false;
}

// Looks at leftovers from two sides: first the juggler's registrations by who holds them, then
// each live object for its listeners, tween and timeline. Every finding ends in "; " and an empty
// string means none.
std::string checkRegistrations(pv::Runtime& rt) {
    Holders holders(rt);
    std::ostringstream out;
    for (const pv::LiveRegistration& r : rt.juggler().live()) {
        DisplayObject* holder = holders.of(r.holder);
        if (removed(holder, rt) && !keptOnPurpose(r.kind, holder, r.ms))
            out << "a " << r.kind << " (" << r.ms << " ms) of the removed " << describe(holder) << "; ";
    }
    for (DisplayObject* obj : rt.liveObjects()) {
        // This is about the object listened to, while removed(holder) below is about the one that
        // registered. The two can differ, as when a removed row still listens to the stage.
        const bool gone = removed(obj, rt);
        for (const auto& l : obj->liveListeners()) {
            DisplayObject* holder = holders.of(l.holder);
            // A removed layer kept for reuse may keep listeners on its own parts: nothing can
            // reach them off the stage. One on anything else would still run.
            const bool dormant = !obj->onStage() && holder && rootOf(holder) == rootOf(obj);
            // A listener has no period, so 0 is passed and cannot match the 100 ms timer case. The
            // second branch catches frame listeners on a removed object even when the holder is
            // alive, unknown or dormant; being an else, it never reports the same listener twice.
            if (removed(holder, rt) && !dormant && !keptOnPurpose(l.type, holder, 0))
                out << "a " << l.type << " listener on " << describe(obj) << " held by the removed "
                    << describe(holder) << "; ";
            else if (gone && l.type == pv::EventType::EnterFrame)
                out << "a frame listener on the removed " << describe(obj) << "; ";
        }
        // Asked once per object, outside the listener loop, so that objects without listeners are
        // covered as well.
        if (gone && rt.tweens().isTweening(*obj))
            out << "a tween of the removed " << describe(obj) << "; ";
        if (auto* clip = dynamic_cast<pv::Clip*>(obj); gone && clip && clip->isPlaying())
            out << "the playing timeline of the removed " << describe(obj) << "; ";
    }
    return out.str();
}

// Spinners are told by their art name, not by a class, so a spinner with new art must be added
// here to be counted. Null gives false.
bool isSpinner(const DisplayObject* obj) {
    auto* clip = dynamic_cast<const pv::Clip*>(obj);
    return clip && (clip->artName() == "bulletLoader" || clip->artName() == "smallBulletLoader");
}

} // namespace

// Returns an empty string when every rule holds, otherwise all the findings in one text, so a
// single event can show several broken rules. Without a home screen it returns at once, since the
// checks that follow read from it.
std::string checkInvariants(scene::AppWorld& w) {
    pv::Runtime& rt = w.rt();
    std::ostringstream out;
    app::startScreen* home = w.app().displayStartScreen.get();
    if (!home)
        return "the home screen is gone";

    // At most one product-line screen, and the home screen's slot names it.
    std::vector<DisplayObject*> lines;
    // Child index of the first quick-search form, or -1 when there is none. Only the sign matters
    // further down.
    int quickForms = -1;
    // Looks at direct children only. A search form with quickvorn set belongs to the quick search
    // and must not count as a product-line screen, or having it open beside one would be reported.
    for (int i = 0; i < home->numChildren(); ++i) {
        DisplayObject* c = home->getChildAt(i);
        if (dynamic_cast<app::formChooser*>(c))
            lines.push_back(c);
        else if (auto* form = dynamic_cast<app::searchForm*>(c)) {
            if (form->quickvorn)
                quickForms = quickForms < 0 ? i : quickForms;
            else
                lines.push_back(c);
        }
    }
    // Counts the slots that hold a screen, apart from the screens found among the children: a slot
    // can still hold one that has been closed, and a child can be open with no slot naming it.
    int slots = 0;
    for (auto* slot :
         {&home->ammoSelectScreen, &home->magsSearchScreen, &home->gunsSearchScreen, &home->reloadTypeScreen})
        if (*slot)
            ++slots;
    if (lines.size() > 1)
        out << lines.size() << " product-line screens open (" << describe(lines[0]) << ", "
            << describe(lines[1]) << "); ";
    if (slots > 1)
        out << slots << " product-line screens referenced; ";
    // Compared only when exactly one screen is open; with more, the finding above already tells
    // the story. The next test covers the reverse, a held screen that is no longer a child.
    if (lines.size() == 1 && home->openScreen() != lines[0])
        out << "the open screen " << describe(lines[0]) << " is not the one the home screen holds; ";
    if (lines.empty() && home->openScreen())
        out << "the home screen holds the closed screen " << describe(home->openScreen()) << "; ";

    // The layer flags say what is on the stage.
    // A closed window waits off the screen (at x 2000) for its button's next tick.
    bool glowUp = false, anyGlow = false;
    // A window counts as up only if its left edge is left of the stage's right edge. One parked
    // outside sets anyGlow alone, which the message mentions to tell it from no window at all.
    for (auto* glow : onStageOf<app::listGlow>(rt)) {
        anyGlow = true;
        if (glow->x() < rt.stage().stageWidth())
            glowUp = true;
    }
    if (app::listGlow::onStage && !glowUp)
        out << "listGlow.onStage with no picker window up" << (anyGlow ? " (one closed)" : "") << "; ";
    if (!app::listGlow::onStage && glowUp)
        out << "a picker window is up but listGlow.onStage is false; ";
    const bool saveUp = !onStageOf<app::saveFavorite>(rt).empty();
    // The flag is compared both ways, so a flag left set after closing and one never set on
    // opening both fail. The three flag checks further down work alike.
    if (app::saveFavorite::onStage != saveUp)
        out << "saveFavorite.onStage is " << app::saveFavorite::onStage << " with " << (saveUp ? "a" : "no")
            << " save dialog on the stage; ";
    const bool qsForm = quickForms >= 0;
    // Results screens on the home screen belong to the row that opened them.
    bool qsResults = false, favResults = false;
    // A row that has opened nothing may hand back null, and one it still holds may have left the
    // stage, so both are tested before the screen counts as shown.
    for (auto* row : onStageOf<app::favBarWithLP>(rt))
        if (app::resultsScreen* r = row->newResults(); r && r->onStage())
            qsResults = true;
    for (auto* row : onStageOf<app::favBar>(rt))
        if (app::resultsScreen* r = row->newResults(); r && r->onStage())
            favResults = true;
    if (app::favBarWithLP::searchFormOnStage != qsForm)
        out << "favBarWithLP.searchFormOnStage is " << app::favBarWithLP::searchFormOnStage << " with "
            << (qsForm ? "a" : "no") << " quick-search form on the stage; ";
    if (app::favBarWithLP::searchResultsOnStage != qsResults)
        out << "favBarWithLP.searchResultsOnStage is " << app::favBarWithLP::searchResultsOnStage << " with "
            << (qsResults ? "" : "no ") << "quick-search results on the stage; ";
    if (app::favBar::resultsOnStage != favResults)
        out << "favBar.resultsOnStage is " << app::favBar::resultsOnStage << " with "
            << (favResults ? "" : "no ") << "favourite results on the stage; ";

    // No two spinners in sight (one on the shut quick-search tab lies off the screen).
    std::vector<DisplayObject*> spinners;
    // Starts at 0,0 in stage coordinates, the same space that bounds(&rt.stage()) uses below.
    const pv::Rect screen{0, 0, rt.stage().stageWidth(), rt.stage().stageHeight()};
    for (DisplayObject* obj : rt.liveObjects()) {
        if (!isSpinner(obj) || !shownOnStage(obj))
            continue;
        pv::Rect b = obj->bounds(&rt.stage());
        // The comparisons are strict, so a spinner that only touches an edge is out of sight: one
        // whose right side is at 0 fails the first test.
        if (b.right() > screen.x && b.x < screen.right() && b.bottom() > screen.y && b.y < screen.bottom())
            spinners.push_back(obj);
    }
    if (spinners.size() > 1) {
        // Sorted by path so that the two named in the message do not depend on the order of the
        // live objects.
        std::sort(spinners.begin(), spinners.end(),
                  [](auto* a, auto* b) { return describe(a) < describe(b); });
        out << spinners.size() << " spinners on the stage (" << describe(spinners[0]) << ", "
            << describe(spinners[1]) << "); ";
    }

    out << checkRegistrations(rt);
    return out.str();
}

// The run

namespace {

// The result carries its own quotation marks and escapes, so callers paste it straight after the
// colon.
std::string jsonText(const std::string& s) {
    return pv::json::stringify(pv::json::Value(s));
}

// Ordinary words mixed with markup, an entity, multi-byte text, an empty string and one long
// enough to wrap. Entries are picked by index, so adding or moving one changes what existing seeds
// produce.
const char* const words[] = {"Bexley",
                             "Arrowfield",
                             "9mm Luger",
                             "FMJ",
                             "115gr",
                             "Hollow Point",
                             "\xC3\xA9t\xC3\xA9",
                             "\xE2\x82\xAC",
                             "<b>",
                             "&amp;",
                             "50 Rounds",
                             "",
                             "A very long description that wraps over more than one line of the row"};

// Builds a JSON array of n offers; n of 0 gives "[]". Several fields come now as a string and now
// as a number, such as a price of "18.99" or 35, so that the app's reading of both forms is
// exercised.
std::string offers(Rng& rng, int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        auto word = [&] { return std::string(words[rng.below(std::size(words))]); };
        auto num = [&](const char* a, const char* b) { return std::string(rng.chance(0.5) ? a : b); };
        // Ids run from 1000 to 9999 and are drawn independently, so one reply can hold the same id
        // twice.
        out += std::string(i ? "," : "") + "{\"id\":\"" + std::to_string(1000 + rng.below(9000)) + "\"";
        out += ",\"descr\":" + jsonText(word() + " " + word());
        out += ",\"mfg_name\":" + jsonText(word()) + ",\"retailer_name\":" + jsonText(word());
        out += ",\"price\":" + num("\"18.99\"", "35");
        out += ",\"cpr\":" + num("\"0.38\"", "0.07") + ",\"cp\":\"0.07\"";
        out += ",\"num_rounds\":" + num("\"50\"", "1000") + ",\"count\":\"20\"";
        out += ",\"grains\":" + num("\"115\"", "0") + ",\"shot_size\":\"#4\"";
        // These are finished JSON fragments with their quotes, which is how null goes out as a
        // real JSON null and not as text.
        const char* shipping[] = {"\"free\"", "\"average\"", "\"high\"", "\"\"", "null"};
        out += std::string(",\"shipping\":") + shipping[rng.below(5)];
        out += std::string(",\"casing\":") + (rng.chance(0.5) ? "\"brass\"" : "\"steel\"");
        out += std::string(",\"ammo_condition\":") + (rng.chance(0.7) ? "\"new\"" : "\"remanufactured\"");
        // About half of the offers have no purchaselimit key at all, which is a different case
        // from a limit of "0".
        if (rng.chance(0.5))
            out += std::string(",\"purchaselimit\":") + (rng.chance(0.5) ? "\"0\"" : "\"4\"");
        out += "}";
    }
    return out + "]";
}

std::string popular(Rng& rng) {
    // The names go into the JSON as they stand, not through jsonText, so a quotation mark in one
    // must already carry its backslash. Rows are drawn with repetition, and as there are seven,
    // any longer reply contains duplicates.
    static const char* const rows[][4] = {
        {"201", "9mm Luger", "handgun", "0.24"},    {"202", ".45\\\" Auto", "handgun", "0.41"},
        {"301", ".223 Remington", "rifle", "0.38"}, {"501", ".22\\\" LR", "rimfire", "0.07"},
        {"401", "12 Gauge", "shotgun", "0.46"},     {"402", "20 Gauge", "shotgun", "0.52"},
        {"999", "Flintlock", "musket", "3.10"}};
    std::string out = "[";
    int n = rng.between(0, 15);
    for (int i = 0; i < n; ++i) {
        auto& r = rows[rng.below(std::size(rows))];
        out += std::string(i ? "," : "") + "{\"caliber_id\":\"" + r[0] + "\",\"caliber_name\":\"" + r[1] +
               "\",\"gun\":\"" + r[2] + "\",\"cpr\":\"" + r[3] + "\"}";
    }
    return out + "]";
}

// Makes just the first 29 bytes of a PNG: the signature, the header chunk's length and type, the
// two sizes and five more bytes. No checksum or pixels follow, so it suits only a reader that
// wants the dimensions.
std::string png(uint32_t w, uint32_t h) {
    std::string p = "\x89PNG\r\n\x1a\n";
    // The length must be given: the literal starts with zero bytes, and without it the string
    // would come out empty.
    p += std::string("\0\0\0\x0dIHDR", 8);
    // PNG stores sizes with the high byte first. A width of 640 becomes the bytes 0, 0, 2, 128.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            p += static_cast<char>((v >> shift) & 0xFF);
    // Two sizes of 4 bytes and these 5 make up the 13 bytes that the chunk length announces.
    p += std::string(5, '\0');
    return p;
}

// The size is compared first because the subtraction is unsigned and would wrap for a tail longer
// than the string.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Covers backspaces, blanks, characters with a meaning in URLs, multi-byte text and a 40-digit
// run. As with words, the position of an entry is part of what a seed means.
const char* const typedTexts[] = {"a",
                                  "9mm",
                                  "Hollow Point",
                                  "\b",
                                  "\b\b\b",
                                  "\xC3\xA9",
                                  "  ",
                                  "x,y(z)",
                                  "%20&=?",
                                  "\xF0\x9F\x94\xAB",
                                  "1234567890123456789012345678901234567890"};

} // namespace

// The seed is kept beside the generator because the generator's state moves on, and failure
// messages must name the number to start from. The world is not built until run.
MonkeyRun::MonkeyRun(uint64_t seed)
    : m_seed(seed)
    , m_rng(seed) {}

MonkeyRun::~MonkeyRun() = default;

// Only lets time pass. Replies are chosen in answerRequests, so during a held press or back key no
// waiting request gets its answer from there.
void MonkeyRun::advance(uint64_t ms) {
    m_world->advance(ms);
}

// Chooses a reply for request i by its URL: first the catalogue queries by their ending, then the
// other kinds by a piece of the URL, from top to bottom. The caller makes sure that the request is
// still pending.
void MonkeyRun::answer(std::size_t i) {
    pv::net::ScriptedHttpClient& http = m_world->http;
    const std::string url = http.requests()[i].url;
    Rng& r = m_rng;
    const auto& queries = app::catalogChain::queries();
    for (std::size_t step = 0; step < queries.size(); ++step) {
        // The position in queries() also picks the reply, so catalogueReplies() must keep the same
        // order and have an entry for each query.
        if (endsWith(url, "?" + queries[step])) {
            // The second draw applies to the remaining 7 percent only: about 4.9 percent of the
            // requests fail and 2.1 percent get the 503 page.
            if (r.chance(0.93))
                http.respond(i, scene::catalogueReplies()[step]);
            else if (r.chance(0.7))
                http.fail(i);
            else
                http.respond(i, "<html>busy</html>", 503);
            return;
        }
    }
    // Drawn once and compared with rising limits, so the share of each case is the gap between its
    // limit and the one before.
    const double u = r.unit();
    if (url.find("list_popular_calibers") != std::string::npos) {
        if (u < 0.8)
            http.respond(i, popular(r));
        else if (u < 0.9)
            http.fail(i, r.chance(0.5) ? pv::net::HttpError::Transport : pv::net::HttpError::Timeout);
        else
            http.respond(i, r.chance(0.5) ? "[]" : "{not json");
    } else if (url.find("list_ads") != std::string::npos) {
        if (u < 0.7) {
            // The image addresses use the host that the next branch but one of this chain, the
            // image branch, looks for. Change one without the other and the image requests fall
            // through to the last branch.
            std::string records = "[";
            for (int k = 1; k <= 4; ++k)
                records += std::string(k > 1 ? "," : "") + R"({"link_url":"https://ads.example.test/)" +
                           std::to_string(k) + R"(","image_url":"https://img.example.test/)" +
                           std::to_string(k) + R"(.png"})";
            http.respond(i, records + "]");
        } else if (u < 0.85)
            http.respond(i, "[]");
        else
            http.fail(i);
    } else if (url.find("img.example.test") != std::string::npos) {
        if (u < 0.75)
            http.respond(i, png(640, 100));
        else
            http.fail(i);
    } else if (url.find("list_grains") != std::string::npos ||
               url.find("list_bullet_grains") != std::string::npos) {
        // The empty string among the numbers is deliberate: the list has entries of mixed type.
        if (u < 0.85)
            http.respond(i, r.chance(0.5) ? "[55, 62, \"\", 115]" : "[]");
        else
            http.fail(i);
    } else if (url.find("find_") != std::string::npos) {
        // The shares are 55 percent offers, 15 an empty list, 10 a failure, 7 a 500 page, 6 an
        // error object in place of an array, and 7 an empty array with a blank inside.
        if (u < 0.55)
            http.respond(i, offers(r, r.between(1, 45)));
        else if (u < 0.7)
            http.respond(i, "[]");
        else if (u < 0.8)
            http.fail(i, r.chance(0.5) ? pv::net::HttpError::Transport : pv::net::HttpError::TooLarge);
        else if (u < 0.87)
            http.respond(i, "<html><body>Internal error</body></html>", 500);
        else if (u < 0.93)
            http.respond(i, "{\"error\":\"bad key\"}");
        else
            http.respond(i, "[ ]");
    } else {
        // Any URL not recognised above still gets an answer, so no request stays pending just
        // because its kind is new.
        if (u < 0.5)
            http.respond(i, "[]");
        else
            http.fail(i);
    }
}

// Works in two steps: each request not seen before gets a due time, then those that are due are
// settled. Requests that the app makes while replies are being handled are picked up by the next
// call.
void MonkeyRun::answerRequests() {
    pv::net::ScriptedHttpClient& http = m_world->http;
    const uint64_t now = m_world->rt().juggler().now64();
    // New requests get their moment: at once, soon, or late (often to a layer that has gone by
    // then), but never past the client's time-out, which fails them.
    const uint64_t timeout = static_cast<uint64_t>(m_world->services.settings.timeoutMs);
    for (; m_seen < http.requests().size(); ++m_seen) {
        const double u = m_rng.unit();
        // The shares are 55 percent at once, 30 within 3 seconds, 12 later and 3 timed out. A
        // request seen at 10000 with a wait of 1200 is due at 11200. The third range needs a
        // time-out above 3000 ms, or its ends would cross.
        uint64_t wait = u < 0.55   ? 0
                        : u < 0.85 ? static_cast<uint64_t>(m_rng.between(1, 3000))
                        : u < 0.97 ? static_cast<uint64_t>(m_rng.between(3000, static_cast<int>(timeout) - 1))
                                   : timeout;
        m_pending.push_back({m_seen, now + wait, wait >= timeout});
    }
    // erase returns the next entry, so the iterator moves on only in the other branch. Nothing
    // called in this loop may add to m_pending.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->dueMs <= now) {
            // A request that has left the pending state by its due time is dropped without a
            // reply.
            if (http.requests()[it->request].state == pv::net::RecordedRequest::State::Pending) {
                if (it->timesOut)
                    http.fail(it->request, pv::net::HttpError::Timeout);
                else
                    answer(it->request);
                if (m_trace)
                    std::cout << "  answered " << it->request << " " << http.requests()[it->request].url
                              << std::endl;
            }
            it = m_pending.erase(it);
        } else
            ++it;
    }
    m_world->deliver();
}

// Collects the visible objects that take taps and whose box overlaps the screen. The pointers are
// for immediate use, since the next event can delete what they point to.
std::vector<DisplayObject*> MonkeyRun::targets() {
    std::vector<DisplayObject*> out;
    pv::Stage& stage = m_world->rt().stage();
    const pv::Rect screen{0, 0, stage.stageWidth(), stage.stageHeight()};
    // Depth first, bottom to top, so the order is the tree's and the same in every run.
    std::vector<DisplayObject*> todo{&stage};
    while (!todo.empty()) {
        DisplayObject* obj = todo.back();
        todo.pop_back();
        // Skipping here leaves out the whole subtree, because children are pushed only at the end
        // of the loop.
        if (!obj->visible())
            continue;
        bool takes = obj->mouseEnabled() && (obj->kind() == DisplayObject::Kind::Button ||
                                             obj->hasEventListener(pv::EventType::Click) ||
                                             obj->hasEventListener(pv::EventType::PointerDown) ||
                                             obj->hasEventListener(pv::EventType::PointerUp));
        // Input fields count even without listeners and whatever mouseEnabled says, so that typing
        // events often find a focused field.
        if (auto* field = dynamic_cast<pv::TextField*>(obj); field && field->isInput())
            takes = true;
        // The stage is left out even if it has listeners: aiming at it would be no different from
        // a random point.
        if (takes && obj != &stage) {
            pv::Rect b = obj->bounds(&stage);
            // The same clipping as in pointIn, so an object listed here leaves that method a piece
            // of screen to choose from.
            double x0 = std::max(b.x, screen.x), y0 = std::max(b.y, screen.y);
            double x1 = std::min(b.x + b.width, screen.width), y1 = std::min(b.y + b.height, screen.height);
            if (x1 > x0 && y1 > y0)
                out.push_back(obj);
        }
        // With mouseChildren off the object itself may still be listed, but nothing below it.
        // Children go on the stack last first, so child 0 comes off before child 1.
        if (auto* c = dynamic_cast<pv::Container*>(obj); c && c->mouseChildren())
            for (int i = c->numChildren(); i-- > 0;)
                todo.push_back(c->getChildAt(i));
    }
    return out;
}

// Picks a random point in the part of the object's box that is on the screen: a box from x -50 to
// 150 gives 0 to 150. Something else may lie on top, so an aimed tap can still hit another object.
pv::Point MonkeyRun::pointIn(DisplayObject* obj) {
    pv::Stage& stage = m_world->rt().stage();
    pv::Rect b = obj->bounds(&stage);
    double x0 = std::max(b.x, 0.0), y0 = std::max(b.y, 0.0);
    double x1 = std::min(b.x + b.width, stage.stageWidth()),
           y1 = std::min(b.y + b.height, stage.stageHeight());
    if (x1 <= x0 || y1 <= y0)
        return anywhere(); // off the screen
    // A braced list is evaluated from left to right, so x always takes the first draw and y the
    // second. The same holds in anywhere().
    return {x0 + (x1 - x0) * m_rng.unit(), y0 + (y1 - y0) * m_rng.unit()};
}

pv::Point MonkeyRun::anywhere() {
    pv::Stage& stage = m_world->rt().stage();
    return {stage.stageWidth() * m_rng.unit(), stage.stageHeight() * m_rng.unit()};
}

// Sends one random input, then lets a random time pass with replies arriving, and returns a text
// of both for the log. The invariants are checked by run afterwards, not in between.
std::string MonkeyRun::oneEvent() {
    pv::Scene& s = m_world->scene();
    std::ostringstream what;
    std::string aim;
    // Aims at a random target with the given probability, and falls back to any point when the
    // draw says so or nothing can be hit.
    auto aimed = [&](double pAimed) -> pv::Point {
        if (m_rng.chance(pAimed)) {
            auto t = targets();
            if (!t.empty()) {
                DisplayObject* target = t[m_rng.below(t.size())];
                // Described now, before the input is sent, because the event may delete the
                // target.
                aim = " (aimed at " + describe(target) + ")";
                return pointIn(target);
            }
        }
        return anywhere();
    };
    // The shares by these limits are 61 percent taps, 8 drags, 5 flicks, 3 swipes, 4 keys, 5 text,
    // 5 back key, 5 tab pulls, 2.5 turns and 1.5 long presses.
    const double u = m_rng.unit();
    if (u < 0.61) {
        pv::Point p = aimed(0.9);
        what << "tap " << p.x << "," << p.y;
        s.tap(p.x, p.y);
    } else if (u < 0.69) {
        pv::Point from = aimed(0.6);
        // Mostly up or down with little sideways drift, the movement that scrolls a list. The end
        // point is not clipped and may lie off the screen.
        pv::Point to = m_rng.chance(0.7)
                           ? pv::Point{from.x + m_rng.between(-40, 40), from.y + m_rng.between(-600, 600)}
                           : anywhere();
        int steps = m_rng.between(1, 10);
        uint32_t ms = static_cast<uint32_t>(m_rng.between(40, 1500));
        what << "drag " << from.x << "," << from.y << " to " << to.x << "," << to.y << " in " << ms << " ms";
        s.drag(from, to, steps, ms);
    } else if (u < 0.74) {
        pv::Point from = aimed(0.6);
        pv::Point to{from.x + m_rng.between(-30, 30), from.y + m_rng.between(-500, 500)};
        what << "flick " << from.x << "," << from.y << " to " << to.x << "," << to.y;
        // Few steps in at most 90 ms make this a fast movement, unlike the drag above, which may
        // take up to 1500 ms.
        s.drag(from, to, m_rng.between(1, 3), static_cast<uint32_t>(m_rng.between(20, 90)));
    } else if (u < 0.77) {
        int dx = m_rng.between(-1, 1), dy = m_rng.between(-1, 1);
        pv::Point p = aimed(0.5);
        what << "swipe " << dx << "," << dy << " at " << p.x << "," << p.y;
        s.swipe(dx, dy, p.x, p.y);
    } else if (u < 0.81) {
        static const int keys[] = {pv::KeyCode::Enter,
                                   pv::KeyCode::Backspace,
                                   pv::KeyCode::Delete,
                                   pv::KeyCode::Left,
                                   pv::KeyCode::Right,
                                   pv::KeyCode::Up,
                                   pv::KeyCode::Down,
                                   pv::KeyCode::Home,
                                   pv::KeyCode::End,
                                   'A',
                                   'C',
                                   'V',
                                   'X',
                                   'Q',
                                   '7',
                                   27};
        int code = keys[m_rng.below(std::size(keys))];
        // Shift is drawn only if Control was not, which gives 20 percent Control, 8 percent Shift
        // and 72 percent neither.
        unsigned mods = m_rng.chance(0.2) ? pv::KeyMod::Control : m_rng.chance(0.1) ? pv::KeyMod::Shift : 0;
        what << "key " << code << " mods " << mods;
        s.key(code, mods);
    } else if (u < 0.86) {
        std::string text = typedTexts[m_rng.below(std::size(typedTexts))];
        const double v = m_rng.unit();
        if (v < 0.6) {
            what << "type \"" << text << "\"";
            s.type(text);
        } else if (v < 0.8) {
            what << "compose and commit \"" << text << "\"";
            s.compose(text);
            s.commit(text);
        } else {
            what << "commit a line break";
            s.commit("\n");
        }
    } else if (u < 0.91) {
        what << "back key";
        // Down and up are sent apart so that in one case out of five time passes while the key is
        // held.
        s.keyDown(pv::KeyCode::Back);
        if (m_rng.chance(0.2))
            advance(static_cast<uint64_t>(m_rng.between(1, 200)));
        s.keyUp(pv::KeyCode::Back);
    } else if (u < 0.96) {
        // The quick-search tab opens only by a sideways pull on its handle, which aimed drags
        // seldom make.
        pv::DisplayObject* handle = nullptr;
        // The window may not exist, and a cast of null gives null, so handle stays null and the
        // pull starts from any point.
        if (auto* tab = dynamic_cast<pv::Container*>(app::startScreenStatics::quickVornWindow.get()))
            handle = tab->find("background.toucher");
        pv::Point from = handle && shownOnStage(handle) ? pointIn(handle) : anywhere();
        pv::Point to{from.x + m_rng.between(-200, 700), from.y + m_rng.between(-20, 20)};
        uint32_t ms = static_cast<uint32_t>(m_rng.between(60, 900));
        what << "pull the tab from " << from.x << "," << from.y << " to " << to.x << "," << to.y << " in "
             << ms << " ms";
        s.drag(from, to, m_rng.between(2, 8), ms);
    } else if (u < 0.985) {
        static const pv::Orientation turns[] = {pv::Orientation::Default, pv::Orientation::RotatedLeft,
                                                pv::Orientation::RotatedRight, pv::Orientation::UpsideDown};
        auto o = turns[m_rng.below(std::size(turns))];
        what << "turn to " << static_cast<int>(o);
        s.rotate(o);
    } else {
        pv::Point p = aimed(0.8);
        what << "press and hold " << p.x << "," << p.y;
        s.press(p.x, p.y);
        advance(static_cast<uint64_t>(m_rng.between(100, 2500)));
        s.release(p.x, p.y);
    }
    what << aim;
    m_world->deliver();

    // Time passes: mostly a few frames, sometimes seconds, rarely the results screens' limit.
    const double t = m_rng.unit();
    // The shares are 60, 30, 9, 0.98 and 0.02 percent. The last, about one event in 5000, skips
    // 52.5 minutes.
    uint64_t ms = t < 0.6      ? m_rng.between(1, 120)
                  : t < 0.9    ? m_rng.between(120, 1500)
                  : t < 0.99   ? m_rng.between(1500, 6000)
                  : t < 0.9998 ? m_rng.between(6000, 30000)
                               : 3150000 + m_rng.between(0, 1000);
    what << ", then " << ms << " ms";
    // Time moves in slices of at most 250 ms so that replies fall due along the way and not all at
    // the end: 600 ms is run as 250, 250 and 100.
    for (uint64_t done = 0; done < ms;) {
        uint64_t step = std::min<uint64_t>(ms - done, 250);
        advance(step);
        done += step;
        answerRequests();
    }
    // Requests first made while the last replies were handled get their turn before the invariants
    // are checked.
    answerRequests();
    return what.str();
}

// Plays up to the given number of events and reports the first failure with the events that led to
// it. The request bookkeeping and the generator are not reset here, so use a new MonkeyRun for
// each run.
Outcome MonkeyRun::run(std::size_t events) {
    Outcome out;
    std::deque<std::string> recent;
    // Taken before the world is built, so display objects that already exist are not counted as
    // left behind by this run.
    const std::size_t aliveBefore = pv::DisplayObject::liveCount();
    m_world = std::make_unique<scene::AppWorld>();
    m_world->start();
    answerRequests();
    // For reading a failure: PLUVENAR_MONKEY_TRACE=1 prints every event as it runs, and
    // PLUVENAR_MONKEY_DUMP_AT=N prints the display tree before event N.
    m_trace = std::getenv("PLUVENAR_MONKEY_TRACE") != nullptr;
    const bool trace = m_trace;
    const char* dumpAt = std::getenv("PLUVENAR_MONKEY_DUMP_AT");
    // Without the variable the index is the largest possible value, which the loop does not reach.
    // Text that is not a number reads as 0 and dumps the tree before the first event.
    const std::size_t dumpIndex = dumpAt ? std::strtoull(dumpAt, nullptr, 10) : SIZE_MAX;
    for (m_event = 0; m_event < events; ++m_event) {
        if (m_event == dumpIndex)
            std::cout << m_world->scene().dump() << std::endl;
        std::string what = oneEvent();
        if (trace)
            std::cout << "#" << m_event << " " << what << std::endl;
        // Stored before the check, so the failing event is the last line of the list. Only the
        // newest 12 are kept.
        recent.push_back("#" + std::to_string(m_event) + " " + what);
        if (recent.size() > 12)
            recent.pop_front();
        std::string broken = checkInvariants(*m_world);
        if (!broken.empty()) {
            // The index counts from 0 and the failing event has run, so a failure at event 41
            // reports 42 events.
            out.events = m_event + 1;
            out.failure =
                "seed " + std::to_string(m_seed) + ", event " + std::to_string(m_event) + ": " + broken;
            if (trace)
                std::cout << m_world->scene().dump() << std::endl;
            break;
        }
    }
    if (out.failure.empty())
        out.events = events;
    for (auto& line : recent)
        out.lastEvents += line + "\n";
    // The world has to go before the count below, since its own display objects would be counted
    // too. Anything that reads the world, such as the dump above, must come earlier.
    m_world.reset();
    const std::size_t left = pv::DisplayObject::liveCount() - aliveBefore;
    // Objects left over are reported only if the run itself was fine, so that they do not replace
    // the first failure found.
    if (out.failure.empty() && left != 0)
        out.failure = "seed " + std::to_string(m_seed) + ": " + std::to_string(left) +
                      " display objects alive after the app was torn down";
    return out;
}

} // namespace monkey
