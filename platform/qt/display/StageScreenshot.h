#pragma once

#include <string>

namespace pv {
class Runtime;
}

namespace pv::qt {

/// Paints the stage as it stands, stretched onto `width` by `height` pixels over white, into a PNG
/// file. Needs a running QGuiApplication (the offscreen platform will do). Returns false when the
/// size is not positive or the file cannot be written.
///
///     pv::qt::renderStageToPng(rt, 1080, 1920, "home.png");
bool renderStageToPng(Runtime& rt, int width, int height, const std::string& path);

} // namespace pv::qt
