#pragma once

#include "platform/display/Clip.h"

#include <cstdint>

namespace app {

class listItems;

/// The scrolling list of the picker window: the rows in `listing`, masked by `theMask`, over
/// `myBackground`, with the thumb `slider`. The rows follow the finger and are thrown on by the
/// speed of the release; the bounds check brings them back inside the screen.
class pickerList : public pv::Clip {
public:
    explicit pickerList(pv::Runtime& rt);

    listItems* listing() const { return m_listing; }
    pv::DisplayObject* theMask() const { return m_mask; }
    pv::DisplayObject* myBackground() const { return m_background; }
    pv::DisplayObject* slider() const { return m_slider; }

    /// Places the thumb by the listing's position.
    void moveSlider();
    /// Brings the listing back inside the screen, and hides the thumb of a list that does not scroll.
    void checkScrollerPOS();

private:
    struct Sample {
        double y = 0;
        uint32_t time = 0;
    };
    Sample sampleAt(double stageX, double stageY) const;
    void press(const pv::PointerEvent& e);
    void moved(const pv::PointerEvent& e);
    void released(const pv::PointerEvent& e);
    void thumbPressed();
    void thumbMoved();
    double thumbTravel() const;
    double overflow() const;

    listItems* m_listing = nullptr;
    pv::DisplayObject* m_mask = nullptr;
    pv::DisplayObject* m_background = nullptr;
    pv::DisplayObject* m_slider = nullptr;
    pv::DisplayObject* m_thumb = nullptr; // the thumb's visible part

    Sample m_last, m_previous;
    double m_pressStageY = 0;
    pv::Handle m_press, m_stageMove, m_stageUp;
    pv::Handle m_thumbPress, m_thumbMove, m_thumbUp;
};

} // namespace app
