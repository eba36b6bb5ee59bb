#pragma once

#include "platform/display/Clip.h"

namespace app {

/// The backdrop behind a quick-search form: it covers the home screen and shows its top bar, with
/// a copy of the home logo (`myLogo2`) exactly where the home screen has its own, so that a tap on
/// it reads as going home (the row that made it listens there). It takes no tap itself. From its
/// arrival on the stage it follows the device's turns; in landscape its `backgroundImage` is
/// turned a quarter, so that it covers the wide stage.
class QVOverlay2 : public pv::Clip {
public:
    explicit QVOverlay2(pv::Runtime& rt);
    ~QVOverlay2() override;

    void sizeForPortrait();
    void sizeForLandscape();

    pv::DisplayObject* backgroundImage = nullptr;
    pv::DisplayObject* myLogo = nullptr;
    pv::DisplayObject* myLogo2 = nullptr;

private:
    void layout(bool landscape);

    pv::Handle m_added, m_orientation;
};

} // namespace app
