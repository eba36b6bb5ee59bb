/*
 * Turns drawn clips and a theme, both JSON, into display objects in two stages. Loading parses the
 * files into m_clips and m_theme; a clip's definition is then compiled into a Recipe with its
 * colours, radii and text styles resolved, and building reads that recipe instead of the JSON.
 * Building by name keeps recipes in m_recipes, filled on first use without a lock, so builds from
 * one library belong on one thread. A change to the clips or the theme goes through changed(),
 * which drops those recipes and raises the generation that outside holders compare with current().
 */
#include "platform/display/AssetLibrary.h"

#include "platform/display/Clip.h"
#include "platform/display/Runtime.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace pv {

using Json = nlohmann::ordered_json;

namespace {

// With exceptions turned off, malformed text comes back as a discarded value and then as nullopt.
// loadFolder relies on this in its threads, where an escaping exception would end the program.
std::optional<Json> parseJson(const std::string& text) {
    Json v = Json::parse(text, nullptr, false);
    if (v.is_discarded())
        return std::nullopt;
    return v;
}

// A number of an array element, or the fallback when the art holds anything else there.
double at(const Json& arr, size_t i, double fallback = 0) {
    // The size test must come before the index: reading past the end of a const JSON array is
    // undefined, not an error.
    return arr.is_array() && i < arr.size() && arr[i].is_number() ? arr[i].get<double>() : fallback;
}

// find() gives end() on a value that is not an object, so callers need not check the type first. A
// wrongly typed value, such as "width": "40", also yields the fallback.
double num(const Json& obj, const char* key, double fallback) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_number() ? it->get<double>() : fallback;
}

// Takes JSON true and false alone; 1 or "true" gives the fallback.
bool flag(const Json& obj, const char* key, bool fallback) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// A missing key, a wrong type and an empty string all come back as "", so use it where empty can
// mean "not given".
std::string str(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Walks the whole tree and not the known child lists, so art named inside looks or nested groups
// is found at any depth. Names come out in document order, repeats included.
void collectArt(const Json& v, std::vector<std::string>& out) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.key() == "art" && it->is_string())
                out.push_back(it->get<std::string>());
            else
                collectArt(*it, out);
        }
    } else if (v.is_array()) {
        for (auto& e : v)
            collectArt(e, out);
    }
}

} // namespace

// Only a missing folder ends the load early. A bad file costs one entry in m_errors and the
// remaining files still load.
AssetLibrary AssetLibrary::loadFolder(const std::string& folder) {
    AssetLibrary lib;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        lib.m_errors.push_back("no drawn clips folder at " + folder);
        return lib;
    }
    std::vector<std::filesystem::path> files;
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    // Directory order is unspecified, and order matters: when two files carry the same clip name
    // or theme key, the later path wins. Sorting makes that outcome the same on each run.
    std::sort(files.begin(), files.end());
    // Read in turn, parsed on a few threads (most of a cold start's wait for the clips), then taken
    // in file order, so the library and its errors are the same as one reader's.
    std::vector<std::string> texts(files.size());
    // A file that cannot be opened leaves an empty text, which fails to parse and is reported in
    // the last loop like any malformed file.
    for (size_t i = 0; i < files.size(); ++i) {
        std::ifstream in(files[i], std::ios::binary);
        std::stringstream buf;
        buf << in.rdbuf();
        texts[i] = buf.str();
    }
    // One slot per file, sized before the threads start. Each thread writes only the slots whose
    // index it drew, so the vector needs no lock.
    std::vector<std::optional<Json>> parsed(files.size());
    std::atomic<size_t> next{0};
    auto parseSome = [&] {
        // next++ returns the old value atomically, so no two threads get the same file. A thread
        // stops when it draws an index past the end.
        for (size_t i; (i = next++) < texts.size();)
            parsed[i] = parseJson(texts[i]);
    };
    // One helper per eight files, at most three. With 20 files on 8 cores it is min(2, 3) = 2
    // helpers; with 7 files it is 0. hardware_concurrency() may return 0, and the clamp to 1 keeps
    // the subtraction from wrapping round.
    const size_t helpers = std::min<size_t>(files.size() / 8, std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t)
        threads.emplace_back(parseSome);
    // The calling thread parses too, so the work gets done even with no helpers. The joins below
    // must finish before parsed is read.
    parseSome();
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < files.size(); ++i) {
        // theme.json is the theme; theme-*.json files add colours and styles of one area of the app.
        std::string file = files[i].filename().string();
        // Only the file name counts, so theme files may lie in subfolders. Within one folder
        // "theme-x.json" sorts before "theme.json" ('-' comes before '.'), so theme.json is merged
        // after it and wins on a shared key.
        bool isTheme = file == "theme.json" || file.rfind("theme-", 0) == 0;
        bool ok = isTheme ? lib.mergeParsedTheme(std::move(parsed[i])) : lib.addParsedClip(std::move(parsed[i]));
        // This relies on both functions pushing exactly one message when they return false;
        // otherwise the path would be attached to another file's error.
        if (!ok)
            lib.m_errors.back() += " (" + files[i].string() + ")";
    }
    return lib;
}

bool AssetLibrary::addClip(const std::string& jsonText) {
    return addParsedClip(parseJson(jsonText));
}

bool AssetLibrary::mergeTheme(const std::string& jsonText) {
    return mergeParsedTheme(parseJson(jsonText));
}

// All checks come before the first change, so a rejected definition leaves the clips and the
// cached recipes as they were and adds only an error.
bool AssetLibrary::addParsedClip(std::optional<Json> v) {
    if (!v || !v->is_object() || str(*v, "name").empty()) {
        m_errors.push_back("a drawn clip file is not valid JSON or has no name");
        return false;
    }
    std::string name = str(*v, "name");
    // The name was copied out above because this move empties the parsed value. A clip of the same
    // name is replaced.
    m_clips[name] = std::move(*v);
    changed();
    return true;
}

// Call this after any change to m_clips, m_theme or m_font. Recipes hold resolved colours and
// sizes, so a theme change makes them stale as much as a clip change does. Recipes held elsewhere
// by shared_ptr live on, and the raised generation marks them as old.
void AssetLibrary::changed() {
    ++m_generation;
    m_recipes.clear();
}

// The old theme is dropped before the text is parsed, so invalid text leaves an empty theme.
// changed() is called here as well because mergeTheme() returns before its own call when parsing
// fails. m_font is kept until a theme names another font.
bool AssetLibrary::setTheme(const std::string& jsonText) {
    m_theme = Json::object();
    changed();
    return mergeTheme(jsonText);
}

// Merges one level deep. If the theme has colours "a" and "b" and the new file gives "b" and "c",
// the result has all three with the new "b". Below that level values are replaced whole: a text
// style given again with only a size loses its earlier colour.
bool AssetLibrary::mergeParsedTheme(std::optional<Json> v) {
    if (!v || !v->is_object()) {
        m_errors.push_back("the theme is not valid JSON");
        return false;
    }
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (it->is_object() && m_theme.contains(it.key()) && m_theme[it.key()].is_object())
            for (auto inner = it->begin(); inner != it->end(); ++inner)
                m_theme[it.key()][inner.key()] = *inner;
        else
            m_theme[it.key()] = *it;
    }
    if (auto f = str(m_theme, "font"); !f.empty())
        m_font = f;
    changed();
    return true;
}

// The pointer leads into m_clips and is null for an unknown name. Adding a clip of the same name
// later changes the definition it points to.
const Json* AssetLibrary::clip(const std::string& name) const {
    auto it = m_clips.find(name);
    return it == m_clips.end() ? nullptr : &it->second;
}

// The names come out sorted, since m_clips is an ordered map.
std::vector<std::string> AssetLibrary::clipNames() const {
    std::vector<std::string> names;
    for (auto& [name, _] : m_clips)
        names.push_back(name);
    return names;
}

// A name used twice is reported twice.
std::vector<std::string>
AssetLibrary::missingReferences(const std::string& name, const Json& def,
                                const std::function<bool(const std::string&)>& exists) {
    std::vector<std::string> problems;
    std::vector<std::string> refs;
    collectArt(def, refs);
    for (auto& r : refs)
        if (!exists(r) && r.find("{{") == std::string::npos)
            problems.push_back("the drawn clip \"" + name + "\" uses \"" + r + "\", which does not exist");
    return problems;
}

// Here a name exists only if this library holds it; callers that know of further names pass their
// own test to the static overload.
std::vector<std::string> AssetLibrary::missingReferences() const {
    std::vector<std::string> problems;
    for (auto& [name, def] : m_clips)
        for (auto& p : missingReferences(name, def, [this](const std::string& n) { return has(n); }))
            problems.push_back(std::move(p));
    return problems;
}

namespace {

// With name = "Bo", "Hi {{name}}!" has its opening at 3 and its closing at 9, so 8 characters are
// replaced and the search goes on at 5. Going on after the inserted value means that braces inside
// a value are not expanded again. An unknown key stays in the text with its braces, and an opening
// without a closing ends the search.
std::string substitute(std::string text, const std::map<std::string, std::string>& params) {
    size_t from = 0;
    while ((from = text.find("{{", from)) != std::string::npos) {
        size_t end = text.find("}}", from + 2);
        if (end == std::string::npos)
            break;
        auto it = params.find(text.substr(from + 2, end - from - 2));
        if (it == params.end()) {
            from = end + 2;
            continue;
        }
        text.replace(from, end + 2 - from, it->second);
        from += it->second.size();
    }
    return text;
}

// A key absent from the parameters counts as empty, so the child is dropped. Anything that is not
// an object, or has no text under "onlyIf", stays.
bool keptFor(const Json& child, const std::map<std::string, std::string>& params) {
    if (!child.is_object())
        return true;
    auto it = child.find("onlyIf");
    if (it == child.end() || !it->is_string())
        return true;
    auto value = params.find(it->get<std::string>());
    return value != params.end() && !value->second.empty();
}

// Only array elements can be dropped; on any other object "onlyIf" is merely left out of the copy.
// Object keys are not substituted. A replaced text stays a string, so a width written as "{{w}}"
// becomes "40", which num() does not read as a number.
Json expand(const Json& v, const std::map<std::string, std::string>& params) {
    if (v.is_string())
        return substitute(v.get<std::string>(), params);
    if (v.is_array()) {
        Json out = Json::array();
        for (const Json& e : v)
            if (keptFor(e, params))
                out.push_back(expand(e, params));
        return out;
    }
    if (v.is_object()) {
        Json out = Json::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key() != "onlyIf")
                out[it.key()] = expand(*it, params);
        return out;
    }
    return v;
}

} // namespace

Json AssetLibrary::withParams(const Json& def, const std::map<std::string, std::string>& params) {
    return expand(def, params);
}

// Accepts "#RRGGBB", "#RRGGBBAA", a name from the theme's "colors", or an object with "color" and
// "alpha". In an object only the rgb of the inner colour is used, so its "alpha" (1 when absent)
// decides. A theme name may stand for another name or an object, which the recursion resolves. An
// unknown name gives a default Color.
Color AssetLibrary::color(const Json& v) const {
    if (v.is_object())
        return {color(v.value("color", Json("#000000"))).rgb, num(v, "alpha", 1)};
    if (!v.is_string())
        return {};
    std::string s = v.get<std::string>();
    if (s.empty() || s[0] != '#') {
        auto colors = m_theme.find("colors");
        if (colors != m_theme.end() && colors->contains(s))
            return color((*colors)[s]);
        return {};
    }
    // The length test counts the '#', so 9 means eight digits. "#FF000080" parses to 0xFF000080:
    // the shift leaves 0xFF0000, and the low byte gives alpha 128 / 255, about 0.5.
    unsigned long value = std::strtoul(s.c_str() + 1, nullptr, 16);
    if (s.size() == 9) // #RRGGBBAA
        return {static_cast<uint32_t>(value >> 8), double(value & 0xFF) / 255.0};
    return {static_cast<uint32_t>(value & 0xFFFFFF), 1};
}

// A number is used as it is and a string is looked up in the theme's "radii"; an unknown name
// gives 0, not an error.
double AssetLibrary::radius(const Json& v) const {
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        auto radii = m_theme.find("radii");
        if (radii != m_theme.end() && radii->is_object())
            return num(*radii, v.get<std::string>().c_str(), 0);
    }
    return 0;
}

// Takes a style object or the name of one in the theme's "text". An unknown name still returns a
// usable style: the defaults with the theme's font.
TextStyle AssetLibrary::textStyle(const Json& v) const {
    TextStyle style;
    style.font = m_font;
    const Json* def = &v;
    Json merged;
    if (v.is_string()) {
        auto styles = m_theme.find("text");
        if (styles == m_theme.end() || !styles->contains(v.get<std::string>()))
            return style;
        def = &(*styles)[v.get<std::string>()];
    }
    if (!def->is_object())
        return style;
    style.size = num(*def, "size", style.size);
    style.bold = flag(*def, "bold", style.bold);
    if (def->contains("color"))
        style.color = color((*def)["color"]);
    std::string align = str(*def, "align");
    // Unlike size and bold, alignment does not keep the style's default when absent: anything but
    // "center" or "right" becomes left.
    style.align = align == "center"  ? TextAlign::Center
                  : align == "right" ? TextAlign::Right
                                     : TextAlign::Left;
    style.leading = num(*def, "leading", 0);
    return style;
}

// Null and "none" paint nothing, and so does a gradient without exactly two stops. An unknown
// colour name is still a solid fill, in the default Color.
Fill AssetLibrary::fill(const Json& v) const {
    if (v.is_null() || (v.is_string() && v.get<std::string>() == "none"))
        return Fill::none();
    if (v.is_object() && v.contains("linear")) {
        const Json& stops = v["linear"];
        if (stops.is_array() && stops.size() == 2)
            return Fill::linear(color(stops[0]), color(stops[1]), num(v, "angle", 90));
        return Fill::none();
    }
    return Fill::solid(color(v));
}

/// A clip definition read once: what every child is, its settings, and the theme's names resolved,
/// so that making a clip again (an offer row, a picker row) reads no JSON.
struct AssetLibrary::Recipe {
    // Declared ahead because children nest: a child holds a list of children. A vector may name an
    // incomplete type as long as the type is complete before the vector's members are used.
    struct Child;
    using Children = std::vector<Child>;
    /// A button's looks "up", "over" and "down"; a look left out stays null.
    struct Looks {
        std::array<std::optional<Children>, 3> lists;
    };

    // The library's generation at compile time, which current() compares.
    uint64_t generation = 0;
    int frames = 1;
    // Frames at which the timeline stops.
    std::vector<int> stops;
    std::optional<Looks> looks; // a button clip's own
    std::optional<Children> children;
};

// One struct serves every kind, so fields belonging to another kind keep their defaults and
// buildChildren() reads only those its case needs.
struct AssetLibrary::Recipe::Child {
    enum class Kind { Shape, Text, Art, Button, Group, CheckBox } kind = Kind::Group;
    std::string name, art, mask, caption;
    std::vector<ShapeItem> items;
    // A text field's.
    TextStyle style;
    // The field's own size, for text only; the other kinds use boxWidth and boxHeight.
    double width = 100, height = 0;
    bool wordWrap = false, multiline = false, selectable = false, input = false;
    int maxChars = 0;
    std::string text;
    std::optional<Color> caret, selection;
    // A group's children and a button's looks.
    std::optional<Children> children;
    std::optional<Looks> looks;
    // Every child's.
    double x = 0, y = 0, rotation = 0, alpha = 1;
    // Empty means that the setter is not called, so an instance of another clip keeps the value it
    // was created with. The same holds for the mouse settings below.
    std::optional<double> scaleX, scaleY, boxWidth, boxHeight;
    bool visible = true, cacheAsBitmap = false;
    std::optional<bool> mouseEnabled, mouseChildren;
    std::optional<Clip::Track> track; // without its child
};

namespace {
// The order is shared by Looks::lists and the three arguments in setLooks(); change them together.
constexpr std::array<const char*, 3> lookNames = {"up", "over", "down"};
} // namespace

// The compile functions read JSON and the theme but create no display objects; setLooks() and
// buildChildren() do the reverse. Being nested lets it use the library's private fill() and
// m_theme.
struct AssetLibrary::Builder {
    // List order is kept, and buildChildren() adds the children in that order. Entries that are
    // not objects or have an unknown kind are left out without an error.
    static Recipe::Children compileChildren(const AssetLibrary& lib, const Json& list) {
        Recipe::Children out;
        if (!list.is_array())
            return out;
        out.reserve(list.size());
        for (const Json& spec : list) {
            if (!spec.is_object())
                continue;
            using Kind = Recipe::Child::Kind;
            Recipe::Child c;
            const std::string kind = str(spec, "kind");
            if (kind == "shape") {
                c.kind = Kind::Shape;
                if (auto items = spec.find("items"); items != spec.end() && items->is_array()) {
                    for (const Json& it : *items) {
                        ShapeItem item;
                        std::string type = str(it, "type");
                        // A missing or unknown type counts as a rectangle.
                        item.type = type == "roundRect" ? ShapeItem::Type::RoundRect
                                    : type == "ellipse" ? ShapeItem::Type::Ellipse
                                    : type == "line"    ? ShapeItem::Type::Line
                                    : type == "path"    ? ShapeItem::Type::Path
                                                        : ShapeItem::Type::Rect;
                        // Without exactly four elements the item keeps its default rect; a
                        // non-number among the four counts as 0.
                        if (auto r = it.find("rect"); r != it.end() && r->is_array() && r->size() == 4)
                            item.rect = {at(*r, 0), at(*r, 1), at(*r, 2), at(*r, 3)};
                        if (it.contains("radius"))
                            item.radius = lib.radius(it["radius"]);
                        if (auto pts = it.find("points"); pts != it.end() && pts->is_array())
                            for (auto& p : *pts)
                                if (p.is_array() && p.size() == 2)
                                    item.points.push_back({at(p, 0), at(p, 1)});
                        item.closed = flag(it, "closed", true);
                        item.fill = it.contains("fill") ? lib.fill(it["fill"]) : Fill::none();
                        // The object test is needed because value() throws on any other JSON type.
                        if (auto s = it.find("stroke"); s != it.end() && s->is_object())
                            item.stroke = {num(*s, "width", 1), lib.color(s->value("color", Json("#000000")))};
                        c.items.push_back(std::move(item));
                    }
                }
            } else if (kind == "text") {
                c.kind = Kind::Text;
                // The style is the base, "body" when none is named, and the child's own colour,
                // size, bold and align are laid over it, so this line has to come first.
                TextStyle style = spec.contains("style") ? lib.textStyle(spec["style"]) : lib.textStyle(Json("body"));
                if (spec.contains("color"))
                    style.color = lib.color(spec["color"]);
                style.size = num(spec, "size", style.size);
                style.bold = flag(spec, "bold", style.bold);
                // Applied only when given, so that the named style's alignment survives.
                if (auto a = str(spec, "align"); !a.empty())
                    style.align = a == "center"  ? TextAlign::Center
                                  : a == "right" ? TextAlign::Right
                                                 : TextAlign::Left;
                c.style = style;
                c.width = num(spec, "width", 100);
                // The default height follows the final size, after any override: size 20 gives 28.
                c.height = num(spec, "height", style.size * 1.4);
                c.wordWrap = flag(spec, "wordWrap", false);
                c.multiline = flag(spec, "multiline", false);
                c.selectable = flag(spec, "selectable", false);
                c.input = flag(spec, "input", false);
                if (c.input) {
                    // Every input field of the app shares the theme's caret and selection colours.
                    if (auto look = lib.m_theme.find("input"); look != lib.m_theme.end() && look->is_object()) {
                        if (look->contains("caret"))
                            c.caret = lib.color((*look)["caret"]);
                        if (look->contains("selection"))
                            c.selection = lib.color((*look)["selection"]);
                    }
                }
                c.maxChars = static_cast<int>(num(spec, "maxChars", 0));
                c.text = str(spec, "text");
            } else if (kind == "clip" || kind == "button") {
                // "art" takes precedence over the child's own "looks" or "children", which are
                // then not read. Only the name is kept, and the instance is created at each build.
                c.art = str(spec, "art");
                if (!c.art.empty()) {
                    c.kind = Kind::Art;
                } else if (kind == "button") {
                    c.kind = Kind::Button;
                    if (auto looks = spec.find("looks"); looks != spec.end())
                        c.looks = compileLooks(lib, *looks);
                } else {
                    c.kind = Kind::Group;
                    if (spec.contains("children"))
                        c.children = compileChildren(lib, spec["children"]);
                }
            } else if (kind == "checkbox") {
                c.kind = Kind::CheckBox;
                c.caption = str(spec, "caption");
            } else {
                continue;
            }
            c.name = str(spec, "name");
            c.x = num(spec, "x", 0);
            c.y = num(spec, "y", 0);
            if (spec.contains("scaleX"))
                c.scaleX = num(spec, "scaleX", 1);
            if (spec.contains("scaleY"))
                c.scaleY = num(spec, "scaleY", 1);
            // For text these two keys were read above as the size of the field.
            if (kind != "text") {
                if (spec.contains("width"))
                    c.boxWidth = num(spec, "width", 0);
                if (spec.contains("height"))
                    c.boxHeight = num(spec, "height", 0);
            }
            c.rotation = num(spec, "rotation", 0);
            c.alpha = num(spec, "alpha", 1);
            c.visible = flag(spec, "visible", true);
            // A value that is not a boolean counts as not given here, while for mouseChildren
            // below it counts as true.
            if (auto m = spec.find("mouseEnabled"); m != spec.end() && m->is_boolean())
                c.mouseEnabled = m->get<bool>();
            c.cacheAsBitmap = flag(spec, "cacheAsBitmap", false);
            if (spec.contains("mouseChildren"))
                c.mouseChildren = flag(spec, "mouseChildren", true);
            c.mask = str(spec, "mask");
            // Only a pair of frames makes a track; without one, "to" has no effect.
            if (spec.contains("frames") && spec["frames"].is_array() && spec["frames"].size() == 2) {
                Clip::Track track;
                track.from = static_cast<int>(at(spec["frames"], 0, 1));
                track.to = static_cast<int>(at(spec["frames"], 1, 1));
                // Keys that are absent stay empty instead of becoming 0, so a track can tell "not
                // given" from a real zero. With "x": 10, "y": 5 and "to": {"x": 50}, start has x
                // 10 and y 5, and end has x 50 and no y.
                auto values = [&](const Json& src, Clip::Track::Values& out) {
                    auto pick = [&](const char* key) -> std::optional<double> {
                        auto it = src.find(key);
                        return it != src.end() && it->is_number() ? std::optional<double>(it->get<double>())
                                                                  : std::nullopt;
                    };
                    out.x = pick("x");
                    out.y = pick("y");
                    out.alpha = pick("alpha");
                    out.rotation = pick("rotation");
                    out.scaleX = pick("scaleX");
                    out.scaleY = pick("scaleY");
                };
                values(spec, track.start);
                if (spec.contains("to"))
                    values(spec["to"], track.end);
                c.track = std::move(track);
            }
            out.push_back(std::move(c));
        }
        return out;
    }

    // A look that is absent stays null, whereas an empty list becomes an empty container when
    // built.
    static Recipe::Looks compileLooks(const AssetLibrary& lib, const Json& looks) {
        Recipe::Looks out;
        for (size_t i = 0; i < lookNames.size(); ++i)
            if (looks.contains(lookNames[i]))
                out.lists[i] = compileChildren(lib, looks[lookNames[i]]);
        return out;
    }

    // `named` is true for a button clip's own looks, whose containers are then named "up", "over"
    // and "down", and false for a button drawn inside another clip.
    static void setLooks(Runtime& rt, Button& button, const Recipe::Looks& looks, bool named) {
        auto makeLook = [&](size_t i) -> Owned<DisplayObject> {
            if (!looks.lists[i])
                return Owned<DisplayObject>(nullptr);
            auto look = Owned<Container>(new Container(rt));
            if (named)
                look->setName(lookNames[i]);
            buildChildren(rt, *looks.lists[i], *look, nullptr);
            return Owned<DisplayObject>(look.release());
        };
        button.setLooks(makeLook(0), makeLook(1), makeLook(2));
    }

    // `timeline` is null for looks and nested groups, so frame tracks work only on the direct
    // children of the clip being built. The recipe is only read, so one recipe can serve many
    // builds.
    static void buildChildren(Runtime& rt, const Recipe::Children& list, Container& into, Clip* timeline) {
        using Kind = Recipe::Child::Kind;
        // Masks wait until the whole list is added, because a child may name a sibling that comes
        // after it. The name pointers lead into the recipe, which must outlive this call.
        std::vector<std::pair<DisplayObject*, const std::string*>> masks;
        for (const Recipe::Child& c : list) {
            Owned<DisplayObject> obj(nullptr);
            switch (c.kind) {
            case Kind::Shape: {
                auto shape = Owned<Shape>(new Shape(rt));
                for (const ShapeItem& item : c.items)
                    shape->add(item);
                obj.reset(shape.release());
                break;
            }
            case Kind::Text: {
                auto text = Owned<TextField>(new TextField(rt));
                text->setStyle(c.style);
                text->setWidth(c.width);
                text->setHeight(c.height);
                text->setWordWrap(c.wordWrap);
                text->setMultiline(c.multiline);
                text->setSelectable(c.selectable);
                text->setInput(c.input);
                if (c.caret)
                    text->setCaretColor(*c.caret);
                if (c.selection)
                    text->setSelectionColor(*c.selection);
                text->setMaxChars(c.maxChars);
                text->setText(c.text);
                obj.reset(text.release());
                break;
            }
            case Kind::Art:
                obj = rt.create(c.art);
                break;
            case Kind::Button: {
                auto button = Owned<Button>(new Button(rt));
                if (c.looks)
                    setLooks(rt, *button, *c.looks, false);
                obj.reset(button.release());
                break;
            }
            case Kind::Group: {
                auto group = Owned<Clip>(new Clip(rt));
                if (c.children)
                    buildChildren(rt, *c.children, *group, nullptr);
                obj.reset(group.release());
                break;
            }
            case Kind::CheckBox:
                obj.reset(new CheckBox(rt, c.caption));
                break;
            }
            obj->setName(c.name);
            obj->setPosition(c.x, c.y);
            if (c.scaleX)
                obj->setScaleX(*c.scaleX);
            if (c.scaleY)
                obj->setScaleY(*c.scaleY);
            if (c.boxWidth)
                obj->setWidth(*c.boxWidth);
            if (c.boxHeight)
                obj->setHeight(*c.boxHeight);
            obj->setRotation(c.rotation);
            obj->setAlpha(c.alpha);
            obj->setVisible(c.visible);
            if (c.mouseEnabled)
                obj->setMouseEnabled(*c.mouseEnabled);
            obj->setCacheAsBitmap(c.cacheAsBitmap);
            // An object that is not a Container has no children to set this for, so the setting is
            // dropped.
            if (auto* group = dynamic_cast<Container*>(obj.get()); group && c.mouseChildren)
                group->setMouseChildren(*c.mouseChildren);
            // Ownership passes to `into` and obj is empty from here on; the mask and track steps
            // use the raw pointer.
            DisplayObject* raw = into.addChild(std::move(obj));
            if (!c.mask.empty())
                masks.emplace_back(raw, &c.mask);
            if (timeline && c.track) {
                // Copied because the recipe is shared: each build points its own track at its own
                // child.
                Clip::Track track = *c.track;
                track.child = raw;
                timeline->addTrack(std::move(track));
            }
        }
        // A mask name with no matching sibling leaves the child unmasked.
        for (auto& [obj, maskName] : masks)
            if (auto* m = into.getChildByName(*maskName))
                obj->setMask(m);
    }
};

// The result is not cached here; the caller keeps it and asks current() before using it again.
// Stops must be JSON integers: 2 is taken, 2.0 is skipped.
std::shared_ptr<const AssetLibrary::Recipe> AssetLibrary::compile(const Json& def) const {
    auto r = std::make_shared<Recipe>();
    r->generation = m_generation;
    r->frames = static_cast<int>(num(def, "frames", 1));
    if (auto stops = def.find("stops"); stops != def.end() && stops->is_array())
        for (auto& s : *stops)
            if (s.is_number_integer())
                r->stops.push_back(s.get<int>());
    if (def.contains("looks"))
        r->looks = Builder::compileLooks(*this, def["looks"]);
    if (def.contains("children"))
        r->children = Builder::compileChildren(*this, def["children"]);
    return r;
}

bool AssetLibrary::current(const Recipe& recipe) const {
    return recipe.generation == m_generation;
}

// An unknown name builds nothing and records no error; missingReferences() is the way to find such
// names beforehand.
void AssetLibrary::build(Runtime& rt, const std::string& name, Container& into, Clip* timeline) const {
    auto it = m_recipes.find(name);
    if (it == m_recipes.end()) {
        const Json* def = clip(name);
        if (!def)
            return;
        it = m_recipes.emplace(name, compile(*def)).first;
    }
    // The recipe is passed by reference out of m_recipes, so the library must not be changed
    // during a build. A nested build that adds recipes does no harm, since inserting into a
    // std::map leaves its other entries in place.
    build(rt, *it->second, into, timeline);
}

void AssetLibrary::build(Runtime& rt, const Recipe& recipe, Container& into, Clip* timeline) const {
    if (timeline) {
        timeline->setTotalFrames(recipe.frames);
        for (int stop : recipe.stops)
            timeline->addFrameScript(stop, [timeline] { timeline->stop(); });
    }
    // Only a Button with compiled looks takes this path. Its plain children are added without a
    // timeline, so their tracks are ignored. A Button whose recipe has no looks is filled like any
    // container, and looks in a recipe for something else are not used.
    if (auto* button = dynamic_cast<Button*>(&into); button && recipe.looks) {
        Builder::setLooks(rt, *button, *recipe.looks, true);
        if (recipe.children)
            Builder::buildChildren(rt, *recipe.children, into, nullptr);
        return;
    }
    if (recipe.children)
        Builder::buildChildren(rt, *recipe.children, into, timeline);
}

} // namespace pv
