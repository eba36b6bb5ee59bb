/*
 * Writes the build's version into the `versionTxt` field; without that field the logo stays as
 * drawn.
 */
#include "app/shell/logoWVersion.h"

#include "platform/display/TextField.h"

namespace app {

logoWVersion::logoWVersion(pv::Runtime& rt)
    : Clip(rt, "logoWVersion") {
    if (auto* version = findAs<pv::TextField>("versionTxt"))
        version->setText(std::string("Version ") + PLUVENAR_VERSION);
}

} // namespace app
