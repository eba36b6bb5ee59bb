#pragma once

#include "platform/display/Shape.h"
#include "platform/display/TextField.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pv {

class Clip;
class Container;
class Runtime;

/// The drawn clips: one JSON file per clip in a folder, plus `theme.json` with the named colours,
/// the font, text styles and corner radii that every clip uses.
///
/// A clip file:
///     { "name": "errorTryAgain", "frames": 1, "stops": [],
///       "children": [ { "kind": "shape", "name": "bg", "items": [ { "type": "roundRect",
///                       "rect": [0, 0, 560, 300], "radius": "tile", "fill": "panel" } ] },
///                     { "kind": "text", "name": "msg", "x": 20, "y": 40, "width": 520, "height": 80,
///                       "style": "body", "text": "Please try again" },
///                     { "kind": "button", "name": "tryBtn", "x": 180, "y": 200, "art": "wideButton" },
///                     { "kind": "clip", "name": "logo", "art": "logoShadow", "x": 10, "y": 10 } ] }
/// Kinds: shape, text, clip (an instance of another clip, made through its linked class), button
/// (looks "up"/"over"/"down", each a list of children, or "art" naming a button clip file whose
/// "looks" holds them), checkbox, bitmap-less art only. Optional per child: x, y, scaleX, scaleY,
/// rotation, alpha, visible, mouseEnabled, mouseChildren, cacheAsBitmap, mask (name of a sibling), frames
/// [from, to] and "to" (values at the end frame) for timeline tracks.
class AssetLibrary {
public:
    /// Reads every *.json in `folder` (theme.json is the theme). Errors are collected, not thrown.
    static AssetLibrary loadFolder(const std::string& folder);
    /// Adds one clip from JSON text (tests use this).
    bool addClip(const std::string& jsonText);
    bool setTheme(const std::string& jsonText);
    /// Adds the colours, radii and styles of another theme file to the theme.
    bool mergeTheme(const std::string& jsonText);

    bool has(const std::string& name) const { return m_clips.count(name) > 0; }
    const nlohmann::ordered_json* clip(const std::string& name) const;
    std::vector<std::string> clipNames() const;
    const std::vector<std::string>& errors() const { return m_errors; }
    /// Names of clips that some art instantiates but that do not exist (a name still holding a
    /// "{{key}}" is a variant's and is checked there).
    std::vector<std::string> missingReferences() const;
    /// The same for one definition, reported under `name`, with `exists` telling which names are
    /// drawn (the runtime's variants count too).
    static std::vector<std::string> missingReferences(const std::string& name,
                                                      const nlohmann::ordered_json& def,
                                                      const std::function<bool(const std::string&)>& exists);

    Color color(const nlohmann::ordered_json& v) const;
    TextStyle textStyle(const nlohmann::ordered_json& v) const;
    double radius(const nlohmann::ordered_json& v) const;
    const std::string& font() const { return m_font; }

    /// Builds the drawn children of `name` into `into` and sets its frames and tracks. Each clip's
    /// definition is read once, at its first build, and kept in that form.
    void build(Runtime& rt, const std::string& name, Container& into, Clip* timeline) const;

    /// A clip definition read into the form that builds: a variant made by the runtime keeps one.
    struct Recipe;
    std::shared_ptr<const Recipe> compile(const nlohmann::ordered_json& def) const;
    /// False once the clips or the theme changed after `recipe` was made.
    bool current(const Recipe& recipe) const;
    void build(Runtime& rt, const Recipe& recipe, Container& into, Clip* timeline) const;

    /// A copy of clip definition `def` for one set of parameters: every "{{key}}" in a text is
    /// replaced by the key's value, and a child marked `"onlyIf": "key"` stays only when that
    /// key's value is not empty. Lets one drawn clip serve a family whose members differ in a few
    /// words.
    ///
    ///     auto brass = AssetLibrary::withParams(*lib.clip("searchResults"), {{"title", "Brass"}});
    static nlohmann::ordered_json withParams(const nlohmann::ordered_json& def,
                                             const std::map<std::string, std::string>& params);

private:
    struct Builder;
    bool addParsedClip(std::optional<nlohmann::ordered_json> def);
    bool mergeParsedTheme(std::optional<nlohmann::ordered_json> theme);
    Fill fill(const nlohmann::ordered_json& v) const;
    void changed();

    std::map<std::string, nlohmann::ordered_json> m_clips;
    mutable std::map<std::string, std::shared_ptr<const Recipe>> m_recipes; // by clip name
    uint64_t m_generation = 0;
    nlohmann::ordered_json m_theme = nlohmann::ordered_json::object();
    std::string m_font = "DejaVu Sans";
    std::vector<std::string> m_errors;
};

} // namespace pv
