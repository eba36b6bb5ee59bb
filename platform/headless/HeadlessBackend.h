#pragma once

#include "platform/display/DisplayBackend.h"

#include <functional>
#include <string>

namespace pv {

/// A picture made without pixels: it keeps its size and a text dump of what was drawn into it.
class HeadlessPicture : public Picture {
public:
    HeadlessPicture(double width, double height, double scale, std::string description)
        : m_width(width)
        , m_height(height)
        , m_scale(scale)
        , m_description(std::move(description)) {}
    double width() const override { return m_width; }
    double height() const override { return m_height; }
    std::size_t bytes() const override {
        return static_cast<std::size_t>(m_width * m_scale) * static_cast<std::size_t>(m_height * m_scale) * 4;
    }
    const std::string& description() const { return m_description; }

private:
    double m_width, m_height, m_scale;
    std::string m_description;
};

using TextMeasurer = std::function<TextLayout(const std::string& text, const TextStyle& style, double width,
                                              bool wordWrap, bool multiline)>;

/// The backend of the scene tests: no window. Text is measured by the measurer it is given (the
/// Qt one, so wrapping matches the app), or by a fixed advance per character.
class HeadlessBackend : public DisplayBackend {
public:
    HeadlessBackend() = default;
    explicit HeadlessBackend(TextMeasurer measurer)
        : m_measurer(std::move(measurer)) {}

    TextLayout layoutText(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                          bool multiline) override;
    std::shared_ptr<Picture> snapshot(const DisplayObject& source, const Matrix& matrix, double width,
                                      double height) override;
    std::shared_ptr<Picture> decodeImage(const std::string& bytes) override;
    double deviceScale() const override { return m_scale; }
    void setDeviceScale(double s) { m_scale = s; }
    int snapshotsTaken() const { return m_snapshots; }

    /// The fallback metrics: 0.55 of the font size per character, 1.2 of it per line.
    static TextLayout approximateLayout(const std::string& text, const TextStyle& style, double width,
                                        bool wordWrap, bool multiline);

private:
    TextMeasurer m_measurer;
    double m_scale = 1;
    int m_snapshots = 0;
};

/// The display tree as indented text, one object a line: kind, name, position, size and what it
/// shows. Scene tests compare it; a failing test prints it.
std::string dumpTree(const DisplayObject& root, bool includeHidden = false);

} // namespace pv
