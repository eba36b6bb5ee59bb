#pragma once

#include "platform/display/AssetLibrary.h"
#include "platform/display/DisplayBackend.h"
#include "platform/display/Runtime.h"
#include "platform/display/Shape.h"

#include <memory>
#include <string>

namespace pv::testing {

/// A picture that only knows its size.
class FakePicture : public Picture {
public:
    FakePicture(double width, double height)
        : m_width(width)
        , m_height(height) {}
    double width() const override { return m_width; }
    double height() const override { return m_height; }
    std::size_t bytes() const override { return static_cast<std::size_t>(m_width * m_height * 4); }

private:
    double m_width, m_height;
};

/// Text is 10 units a character on one 20-unit line (carets on lines of 10 units a character,
/// wrapping at blanks); snapshots and images are plain sizes; the clipboard is a string.
class FakeBackend : public DisplayBackend {
public:
    static constexpr double advance = 10;
    static constexpr double lineHeight = 20;

    TextLayout layoutText(const std::string& text, const TextStyle&, double, bool, bool) override {
        return {1, advance * static_cast<double>(text.size()), lineHeight};
    }
    TextGeometry textGeometry(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                              bool multiline) override {
        return fixedAdvanceGeometry(text, style.align, width, wordWrap, multiline, advance, lineHeight, 0);
    }
    std::string clipboardText() const override { return clipboard; }
    void setClipboardText(const std::string& text) override { clipboard = text; }
    std::string clipboard;
    std::shared_ptr<Picture> snapshot(const DisplayObject&, const Matrix&, double width,
                                      double height) override {
        return std::make_shared<FakePicture>(width, height);
    }
    std::shared_ptr<Picture> decodeImage(const std::string& bytes) override {
        if (bytes.empty())
            return nullptr;
        return std::make_shared<FakePicture>(8, 8);
    }
};

/// A fresh world per test: an empty library, the fake backend and a runtime on its own clock.
struct World {
    AssetLibrary lib;
    FakeBackend backend;
    Runtime rt{backend, lib};
};

/// A filled rectangle in the shape's own space.
inline Owned<Shape> box(Runtime& rt, Rect r, std::string name = {}) {
    auto s = Owned<Shape>(new Shape(rt));
    ShapeItem item;
    item.type = ShapeItem::Type::Rect;
    item.rect = r;
    item.fill = Fill::solid({0x808080, 1});
    s->add(item);
    s->setName(std::move(name));
    return s;
}

/// An empty clip holding one filled rectangle, placed at (x, y): a tappable object.
inline Owned<Clip> panel(Runtime& rt, std::string name, Rect r, double x = 0, double y = 0) {
    auto c = Owned<Clip>(new Clip(rt));
    c->setName(std::move(name));
    c->addChild(box(rt, r));
    c->setPosition(x, y);
    return c;
}

} // namespace pv::testing
