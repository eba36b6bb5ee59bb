#pragma once

#include "platform/display/Bitmap.h"
#include "platform/display/Geometry.h"
#include "platform/display/TextField.h"
#include "platform/display/TextGeometry.h"

#include <memory>
#include <string>

namespace pv {

struct TextLayout {
    int numLines = 1;
    double textWidth = 0;
    double textHeight = 0;
};

/// What the runtime needs of the device's display: text metrics, snapshots, images, the clipboard
/// and the input method. The Qt backend implements it for real; the headless one serves the tests.
class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    /// Lays `text` out as the painter will draw it, in a box `width` units wide.
    virtual TextLayout layoutText(const std::string& text, const TextStyle& style, double width,
                                  bool wordWrap, bool multiline) = 0;
    /// Where the caret can stand in `text` laid out as layoutText lays it out. Without fonts of its
    /// own a backend gets fixed advances (0.55 of the font size, lines 1.2 of it).
    virtual TextGeometry textGeometry(const std::string& text, const TextStyle& style, double width,
                                      bool wordWrap, bool multiline) {
        return fixedAdvanceGeometry(text, style.align, width, wordWrap, multiline, style.size * 0.55,
                                    style.size * 1.2, style.leading);
    }
    /// Draws `source` (and its children) through `matrix` into a new picture `width` by `height`
    /// units, at the device's pixel scale; transparent where nothing is drawn.
    virtual std::shared_ptr<Picture> snapshot(const DisplayObject& source, const Matrix& matrix, double width,
                                              double height) = 0;
    /// A still picture of `source`, which has been taken out of the tree and is handed over with
    /// its content final: it shows what snapshot() would show now. A backend may keep `source`
    /// and draw the pixels only when the picture is painted, let them go while it is out of
    /// sight and draw them again later, so a long list holds pixels only for what is in view.
    ///
    ///     auto picture = rt.backend().stillPicture(row.removeChild(box), toImage, w, h);
    virtual std::shared_ptr<Picture> stillPicture(Owned<DisplayObject> source, const Matrix& matrix, double width,
                                                  double height) {
        return source ? snapshot(*source, matrix, width, height) : nullptr;
    }
    /// Decodes PNG, JPEG or GIF bytes; null when they are not an image.
    virtual std::shared_ptr<Picture> decodeImage(const std::string& bytes) = 0;
    /// Device pixels per unit along each axis (snapshots are made at this scale).
    virtual double deviceScale() const { return 1; }
    /// Something visible changed: a frame should be painted.
    virtual void requestPaint() {}
    /// `obj` is about to be shown: a backend may get ready now, while the app waits anyway, what
    /// its first frame needs, so that frame is quick. Nothing is painted and nothing changes.
    virtual void prepare(const DisplayObject&) {}

    /// The system clipboard's text (empty when it holds none).
    virtual std::string clipboardText() const { return {}; }
    virtual void setClipboardText(const std::string&) {}

    /// The input field with the keyboard focus changed (null: none has it). A phone shows its soft
    /// keyboard for a field and hides it when none is focused.
    virtual void textInputFocus(TextField*) {}
    /// The focused field's text, caret or selection changed: the input method reads them again.
    virtual void textInputChanged() {}
    /// The focused field took the composed text in itself (a tap, a key, the focus leaving): the
    /// input method forgets its composition and sends nothing more for it.
    virtual void textInputReset() {}
};

} // namespace pv
