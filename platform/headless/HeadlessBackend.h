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
using CaretMeasurer = std::function<TextGeometry(const std::string& text, const TextStyle& style,
                                                 double width, bool wordWrap, bool multiline)>;

/// The backend of the scene tests: no window. Text is measured by the measurers it is given (the
/// Qt ones, so wrapping and caret places match the app), or by a fixed advance per character. The
/// clipboard is a string of its own, and it records what the input method was told.
///
///     pv::HeadlessBackend backend(pv::qt::layoutTextWithQt, pv::qt::textGeometryWithQt);
class HeadlessBackend : public DisplayBackend {
public:
    HeadlessBackend() = default;
    explicit HeadlessBackend(TextMeasurer measurer, CaretMeasurer carets = {})
        : m_measurer(std::move(measurer))
        , m_carets(std::move(carets)) {}

    TextLayout layoutText(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                          bool multiline) override;
    TextGeometry textGeometry(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                              bool multiline) override;
    std::string clipboardText() const override { return m_clipboard; }
    void setClipboardText(const std::string& text) override { m_clipboard = text; }
    void textInputFocus(TextField* field) override {
        m_keyboardShown = field != nullptr;
        ++m_keyboardChanges;
    }
    void textInputChanged() override { ++m_inputUpdates; }
    void textInputReset() override { ++m_inputResets; }

    /// Whether a phone would show its soft keyboard now: an input field has the focus.
    bool keyboardShown() const { return m_keyboardShown; }
    int keyboardChanges() const { return m_keyboardChanges; }
    int inputUpdates() const { return m_inputUpdates; }
    int inputResets() const { return m_inputResets; }
    std::shared_ptr<Picture> snapshot(const DisplayObject& source, const Matrix& matrix, double width,
                                      double height) override;
    std::shared_ptr<Picture> decodeImage(const std::string& bytes) override;
    double deviceScale() const override { return m_scale; }
    void setDeviceScale(double s) { m_scale = s; }
    int snapshotsTaken() const { return m_snapshots; }

    /// The fallback metrics: 0.55 of the font size per character, 1.2 of it per line, wrapping at
    /// blanks (fixedAdvanceGeometry).
    static TextLayout approximateLayout(const std::string& text, const TextStyle& style, double width,
                                        bool wordWrap, bool multiline);

private:
    TextMeasurer m_measurer;
    CaretMeasurer m_carets;
    std::string m_clipboard;
    bool m_keyboardShown = false;
    int m_keyboardChanges = 0, m_inputUpdates = 0, m_inputResets = 0;
    double m_scale = 1;
    int m_snapshots = 0;
};

/// The display tree as indented text, one object a line: kind, name, position, size and what it
/// shows. Scene tests compare it; a failing test prints it.
std::string dumpTree(const DisplayObject& root, bool includeHidden = false);

} // namespace pv
