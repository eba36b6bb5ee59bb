#include "platform/display/AssetLibrary.h"

#include "platform/display/Clip.h"
#include "platform/display/Runtime.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pv {

using Json = nlohmann::ordered_json;

namespace {

std::optional<Json> parseJson(const std::string& text) {
    Json v = Json::parse(text, nullptr, false);
    if (v.is_discarded())
        return std::nullopt;
    return v;
}

// A number of an array element, or the fallback when the art holds anything else there.
double at(const Json& arr, size_t i, double fallback = 0) {
    return arr.is_array() && i < arr.size() && arr[i].is_number() ? arr[i].get<double>() : fallback;
}

double num(const Json& obj, const char* key, double fallback) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_number() ? it->get<double>() : fallback;
}

bool flag(const Json& obj, const char* key, bool fallback) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string str(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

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
    std::sort(files.begin(), files.end());
    for (auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buf;
        buf << in.rdbuf();
        // theme.json is the theme; theme-*.json files add colours and styles of one area of the app.
        std::string file = path.filename().string();
        bool isTheme = file == "theme.json" || file.rfind("theme-", 0) == 0;
        bool ok = isTheme ? lib.mergeTheme(buf.str()) : lib.addClip(buf.str());
        if (!ok)
            lib.m_errors.back() += " (" + path.string() + ")";
    }
    return lib;
}

bool AssetLibrary::addClip(const std::string& jsonText) {
    auto v = parseJson(jsonText);
    if (!v || !v->is_object() || str(*v, "name").empty()) {
        m_errors.push_back("a drawn clip file is not valid JSON or has no name");
        return false;
    }
    std::string name = str(*v, "name");
    m_clips[name] = std::move(*v);
    return true;
}

bool AssetLibrary::setTheme(const std::string& jsonText) {
    m_theme = Json::object();
    return mergeTheme(jsonText);
}

bool AssetLibrary::mergeTheme(const std::string& jsonText) {
    auto v = parseJson(jsonText);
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
    return true;
}

const Json* AssetLibrary::clip(const std::string& name) const {
    auto it = m_clips.find(name);
    return it == m_clips.end() ? nullptr : &it->second;
}

std::vector<std::string> AssetLibrary::clipNames() const {
    std::vector<std::string> names;
    for (auto& [name, _] : m_clips)
        names.push_back(name);
    return names;
}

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

std::vector<std::string> AssetLibrary::missingReferences() const {
    std::vector<std::string> problems;
    for (auto& [name, def] : m_clips)
        for (auto& p : missingReferences(name, def, [this](const std::string& n) { return has(n); }))
            problems.push_back(std::move(p));
    return problems;
}

namespace {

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

bool keptFor(const Json& child, const std::map<std::string, std::string>& params) {
    if (!child.is_object())
        return true;
    auto it = child.find("onlyIf");
    if (it == child.end() || !it->is_string())
        return true;
    auto value = params.find(it->get<std::string>());
    return value != params.end() && !value->second.empty();
}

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
    unsigned long value = std::strtoul(s.c_str() + 1, nullptr, 16);
    if (s.size() == 9) // #RRGGBBAA
        return {static_cast<uint32_t>(value >> 8), double(value & 0xFF) / 255.0};
    return {static_cast<uint32_t>(value & 0xFFFFFF), 1};
}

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
    style.align = align == "center"  ? TextAlign::Center
                  : align == "right" ? TextAlign::Right
                                     : TextAlign::Left;
    style.leading = num(*def, "leading", 0);
    return style;
}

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

void AssetLibrary::build(Runtime& rt, const std::string& name, Container& into, Clip* timeline) const {
    if (const Json* def = clip(name))
        buildFrom(rt, *def, into, timeline);
}

void AssetLibrary::buildFrom(Runtime& rt, const Json& definition, Container& into, Clip* timeline) const {
    const Json* def = &definition;
    if (timeline) {
        timeline->setTotalFrames(static_cast<int>(num(*def, "frames", 1)));
        if (auto stops = def->find("stops"); stops != def->end() && stops->is_array())
            for (auto& s : *stops)
                if (s.is_number_integer())
                    timeline->addFrameScript(s.get<int>(), [timeline] { timeline->stop(); });
    }
    if (auto* button = dynamic_cast<Button*>(&into); button && def->contains("looks")) {
        const Json& looks = (*def)["looks"];
        auto makeLook = [&](const char* key) -> Owned<DisplayObject> {
            if (!looks.contains(key))
                return Owned<DisplayObject>(nullptr);
            auto look = Owned<Container>(new Container(rt));
            look->setName(key);
            buildChildren(rt, looks[key], *look, nullptr);
            return Owned<DisplayObject>(look.release());
        };
        button->setLooks(makeLook("up"), makeLook("over"), makeLook("down"));
        if (def->contains("children"))
            buildChildren(rt, (*def)["children"], into, nullptr);
        return;
    }
    if (def->contains("children"))
        buildChildren(rt, (*def)["children"], into, timeline);
}

void AssetLibrary::buildChildren(Runtime& rt, const Json& list, Container& into, Clip* timeline) const {
    if (!list.is_array())
        return;
    std::vector<std::pair<DisplayObject*, std::string>> masks;
    for (const Json& spec : list) {
        if (!spec.is_object())
            continue;
        std::string kind = str(spec, "kind");
        Owned<DisplayObject> obj(nullptr);
        if (kind == "shape") {
            auto shape = Owned<Shape>(new Shape(rt));
            if (auto items = spec.find("items"); items != spec.end() && items->is_array()) {
                for (const Json& it : *items) {
                    ShapeItem item;
                    std::string type = str(it, "type");
                    item.type = type == "roundRect" ? ShapeItem::Type::RoundRect
                                : type == "ellipse" ? ShapeItem::Type::Ellipse
                                : type == "line"    ? ShapeItem::Type::Line
                                : type == "path"    ? ShapeItem::Type::Path
                                                    : ShapeItem::Type::Rect;
                    if (auto r = it.find("rect"); r != it.end() && r->is_array() && r->size() == 4)
                        item.rect = {at(*r, 0), at(*r, 1), at(*r, 2), at(*r, 3)};
                    if (it.contains("radius"))
                        item.radius = radius(it["radius"]);
                    if (auto pts = it.find("points"); pts != it.end() && pts->is_array())
                        for (auto& p : *pts)
                            if (p.is_array() && p.size() == 2)
                                item.points.push_back({at(p, 0), at(p, 1)});
                    item.closed = flag(it, "closed", true);
                    item.fill = it.contains("fill") ? fill(it["fill"]) : Fill::none();
                    if (auto s = it.find("stroke"); s != it.end() && s->is_object())
                        item.stroke = {num(*s, "width", 1), color(s->value("color", Json("#000000")))};
                    shape->add(std::move(item));
                }
            }
            obj.reset(shape.release());
        } else if (kind == "text") {
            auto text = Owned<TextField>(new TextField(rt));
            TextStyle style = spec.contains("style") ? textStyle(spec["style"]) : textStyle(Json("body"));
            if (spec.contains("color"))
                style.color = color(spec["color"]);
            style.size = num(spec, "size", style.size);
            style.bold = flag(spec, "bold", style.bold);
            if (auto a = str(spec, "align"); !a.empty())
                style.align = a == "center"  ? TextAlign::Center
                              : a == "right" ? TextAlign::Right
                                             : TextAlign::Left;
            text->setStyle(style);
            text->setWidth(num(spec, "width", 100));
            text->setHeight(num(spec, "height", style.size * 1.4));
            text->setWordWrap(flag(spec, "wordWrap", false));
            text->setMultiline(flag(spec, "multiline", false));
            text->setSelectable(flag(spec, "selectable", false));
            text->setInput(flag(spec, "input", false));
            if (text->isInput()) {
                // Every input field of the app shares the theme's caret and selection colours.
                if (auto look = m_theme.find("input"); look != m_theme.end() && look->is_object()) {
                    if (look->contains("caret"))
                        text->setCaretColor(color((*look)["caret"]));
                    if (look->contains("selection"))
                        text->setSelectionColor(color((*look)["selection"]));
                }
            }
            text->setMaxChars(static_cast<int>(num(spec, "maxChars", 0)));
            text->setText(str(spec, "text"));
            obj.reset(text.release());
        } else if (kind == "clip" || kind == "button") {
            std::string art = str(spec, "art");
            if (!art.empty()) {
                obj = rt.create(art);
            } else if (kind == "button") {
                auto button = Owned<Button>(new Button(rt));
                if (auto looks = spec.find("looks"); looks != spec.end()) {
                    auto makeLook = [&](const char* key) -> Owned<DisplayObject> {
                        if (!looks->contains(key))
                            return Owned<DisplayObject>(nullptr);
                        auto look = Owned<Container>(new Container(rt));
                        buildChildren(rt, (*looks)[key], *look, nullptr);
                        return Owned<DisplayObject>(look.release());
                    };
                    button->setLooks(makeLook("up"), makeLook("over"), makeLook("down"));
                }
                obj.reset(button.release());
            } else {
                auto group = Owned<Clip>(new Clip(rt));
                if (spec.contains("children"))
                    buildChildren(rt, spec["children"], *group, nullptr);
                obj.reset(group.release());
            }
        } else if (kind == "checkbox") {
            obj.reset(new CheckBox(rt, str(spec, "caption")));
        } else {
            continue;
        }
        obj->setName(str(spec, "name"));
        obj->setPosition(num(spec, "x", 0), num(spec, "y", 0));
        if (spec.contains("scaleX"))
            obj->setScaleX(num(spec, "scaleX", 1));
        if (spec.contains("scaleY"))
            obj->setScaleY(num(spec, "scaleY", 1));
        if (kind != "text") {
            if (spec.contains("width"))
                obj->setWidth(num(spec, "width", 0));
            if (spec.contains("height"))
                obj->setHeight(num(spec, "height", 0));
        }
        obj->setRotation(num(spec, "rotation", 0));
        obj->setAlpha(num(spec, "alpha", 1));
        obj->setVisible(flag(spec, "visible", true));
        obj->setMouseEnabled(flag(spec, "mouseEnabled", obj->mouseEnabled()));
        obj->setCacheAsBitmap(flag(spec, "cacheAsBitmap", false));
        if (auto* c = dynamic_cast<Container*>(obj.get()); c && spec.contains("mouseChildren"))
            c->setMouseChildren(flag(spec, "mouseChildren", true));
        DisplayObject* raw = into.addChild(std::move(obj));
        if (auto m = str(spec, "mask"); !m.empty())
            masks.emplace_back(raw, m);
        if (timeline && spec.contains("frames") && spec["frames"].is_array() && spec["frames"].size() == 2) {
            Clip::Track track;
            track.child = raw;
            track.from = static_cast<int>(at(spec["frames"], 0, 1));
            track.to = static_cast<int>(at(spec["frames"], 1, 1));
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
            timeline->addTrack(std::move(track));
        }
    }
    for (auto& [obj, maskName] : masks)
        if (auto* m = into.getChildByName(maskName))
            obj->setMask(m);
}

} // namespace pv
