/*
 * Stands in for a drawing backend: it measures text by arithmetic or through the given measurers,
 * and makes pictures that hold a size and a description instead of pixels. Snapshots and tree
 * dumps share one recursive walk over the display objects, so a snapshot's description is the text
 * that dumpTree gives for the same source.
 */
#include "platform/headless/HeadlessBackend.h"

#include "platform/display/Clip.h"
#include "platform/display/Shape.h"
#include "platform/display/TextField.h"

#include <cstdio>
#include <sstream>

namespace pv {

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so a two-byte
// character counts once.
size_t codePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// %g keeps six significant digits and drops trailing zeros, so 12.5 prints as "12.5" and 100 as
// "100"; smaller differences do not show in a dump.
std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

const char* kindName(const DisplayObject& obj) {
    switch (obj.kind()) {
    case DisplayObject::Kind::Container:
        return "container";
    case DisplayObject::Kind::Clip:
        return "clip";
    case DisplayObject::Kind::Button:
        return "button";
    case DisplayObject::Kind::Text:
        return "text";
    case DisplayObject::Kind::Shape:
        return "shape";
    case DisplayObject::Kind::Bitmap:
        return "bitmap";
    case DisplayObject::Kind::CheckBox:
        return "checkbox";
    case DisplayObject::Kind::Stage:
        return "stage";
    }
    return "?";
}

// Writes the object, then its children one level deeper in child order. A hidden object takes its
// whole subtree out of the dump unless hidden ones are asked for. Scale, rotation and alpha appear
// only when they differ from 1, 0 and 1.
void dumpInto(std::ostringstream& out, const DisplayObject& obj, int depth, bool includeHidden) {
    if (!obj.visible() && !includeHidden)
        return;
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << kindName(obj);
    if (!obj.name().empty())
        out << " " << obj.name();
    out << " @" << fmt(obj.x()) << "," << fmt(obj.y());
    if (obj.scaleX() != 1 || obj.scaleY() != 1)
        out << " scale " << fmt(obj.scaleX()) << "x" << fmt(obj.scaleY());
    if (obj.rotation() != 0)
        out << " rot " << fmt(obj.rotation());
    if (obj.alpha() != 1)
        out << " alpha " << fmt(obj.alpha());
    if (!obj.visible())
        out << " hidden";
    if (auto* text = dynamic_cast<const TextField*>(&obj))
        out << " \"" << text->text() << "\"";
    // A clip with a single frame prints no frame number.
    if (auto* clip = dynamic_cast<const Clip*>(&obj); clip && clip->totalFrames() > 1)
        out << " frame " << clip->currentFrame() << "/" << clip->totalFrames();
    if (auto* bmp = dynamic_cast<const Bitmap*>(&obj); bmp && bmp->picture())
        out << " " << fmt(bmp->picture()->width()) << "x" << fmt(bmp->picture()->height());
    out << "\n";
    if (auto* c = dynamic_cast<const Container*>(&obj))
        for (int i = 0; i < c->numChildren(); ++i)
            dumpInto(out, *c->getChildAt(i), depth + 1, includeHidden);
}

} // namespace

// Wraps with the fixed advance, then measures each line again from its text. At size 20 and
// leading 2, "ab cd" in a width of 33 fits 3 characters a line: two lines, widest 22, height 2 *
// (24 + 2) = 52.
TextLayout HeadlessBackend::approximateLayout(const std::string& text, const TextStyle& style, double width,
                                              bool wordWrap, bool multiline) {
    const double lineHeight = style.size * 1.2;
    // Leading is passed as 0 because the line tops are not read here; it is added to the height at
    // the end, once per line.
    const TextGeometry g =
        fixedAdvanceGeometry(text, style.align, width, wordWrap, multiline, style.size * 0.55, lineHeight, 0);
    double widest = 0;
    for (std::size_t l = 0; l < g.lines.size(); ++l) {
        // A line's width leaves out the blanks and the break it ends in.
        const std::size_t from = g.lines[l].stops.front().offset;
        // A line's text runs up to the next line's first stop, so this range still holds the
        // blanks and break that the loop below strips.
        const std::size_t to = l + 1 < g.lines.size() ? g.lines[l + 1].stops.front().offset : text.size();
        std::string_view part = std::string_view(text).substr(from, to - from);
        while (!part.empty() &&
               (part.back() == ' ' || part.back() == '\t' || part.back() == '\n' || part.back() == '\r'))
            part.remove_suffix(1);
        widest = std::max(widest, style.size * 0.55 * double(codePoints(part)));
    }
    const int lines = static_cast<int>(g.lines.size());
    return {lines, widest, lines * (lineHeight + style.leading)};
}

TextLayout HeadlessBackend::layoutText(const std::string& text, const TextStyle& style, double width,
                                       bool wordWrap, bool multiline) {
    if (m_measurer)
        return m_measurer(text, style, width, wordWrap, multiline);
    return approximateLayout(text, style, width, wordWrap, multiline);
}

// The two measurers are set apart: with only a text measurer given, caret places still come from
// the base class.
TextGeometry HeadlessBackend::textGeometry(const std::string& text, const TextStyle& style, double width,
                                           bool wordWrap, bool multiline) {
    if (m_carets)
        return m_carets(text, style, width, wordWrap, multiline);
    return DisplayBackend::textGeometry(text, style, width, wordWrap, multiline);
}

// The matrix is not used: the picture takes the asked size and the current device scale, and
// describes the source without its hidden objects.
std::shared_ptr<Picture> HeadlessBackend::snapshot(const DisplayObject& source, const Matrix&, double width,
                                                   double height) {
    ++m_snapshots;
    return std::make_shared<HeadlessPicture>(width, height, m_scale, dumpTree(source));
}

std::shared_ptr<Picture> HeadlessBackend::decodeImage(const std::string& bytes) {
    // PNG: signature, then the IHDR chunk with the width and height.
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height. Other input gives null.
    if (bytes.size() < 24 || bytes.compare(0, 8, reinterpret_cast<const char*>(sig), 8) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return nullptr;
    auto be32 = [&](size_t at) {
        // Each byte goes through uint8_t first, since a signed char of 0x80 or more would spread
        // its sign into the higher bits. Bytes 0, 0, 1, 64 give 256 + 64 = 320.
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    return std::make_shared<HeadlessPicture>(be32(16), be32(20), 1, "image");
}

// A hidden root gives an empty string unless includeHidden is set.
std::string dumpTree(const DisplayObject& root, bool includeHidden) {
    std::ostringstream out;
    dumpInto(out, root, 0, includeHidden);
    return out.str();
}

} // namespace pv
