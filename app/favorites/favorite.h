#pragma once

#include "platform/display/Clip.h"
#include "platform/events/Event.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace app {

/// The favourites panel: the header the home screen opens and closes, and the list of favourite
/// rows in `favContainer`, which a finger drags and flicks up and down once it is taller than
/// 200. While the finger is down the panel writes the tap guard `startScreen::favDiff`, so that
/// the rows tell a tap from a drag; a release settles the list back into its bounds (`checkPOS`)
/// or leaves it where it was let go, by the speed of the release.
class favorite : public pv::Clip {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    /// A shorter list does not scroll.
    static constexpr double scrollHeight = 200;
    static constexpr double tweenSeconds = 0.7;
    /// How far below the highest point of a drag the finger may come back before it is a drag,
    /// and the most a move writes.
    static constexpr double tapSlack = 5;
    static constexpr double moveGuardCap = 50;
    /// What a release that settles the list or throws it on leaves in the tap guard.
    static constexpr double flungGuard = 90;

    explicit favorite(pv::Runtime& rt);
    ~favorite() override;

    /// Brings the list back into its bounds: down to its rest y, or up until its foot is 200
    /// below the rest y.
    void checkPOS();

    /// What a release at `speed` units per second does: the throw before the list settles (none:
    /// it stays where it was let go) and the tap guard it leaves. `travel` is the press-to-release
    /// distance on the stage.
    struct releaseRule {
        std::optional<double> throwBy;
        double favDiff;
        bool operator==(const releaseRule&) const = default;
    };
    static releaseRule releaseAt(double speed, double travel);

    pv::Container* favContainer = nullptr;
    /// The container's rest y and its height, taken by the first press that scrolls it.
    double favContainerStartY = 0;
    double favContainerHeight = 0;

    /// The stage y at the press and at the latest move or release, and the highest point (the
    /// smallest stage y) the finger has reached since the press.
    static inline double intYMove = NaN;
    static inline double newYMove = NaN;
    static inline int origYCord = 0;

private:
    struct sample {
        double y = 0;
        uint32_t time = 0;
    };
    sample now() const;
    void pressed(const pv::PointerEvent& e);
    void moved(const pv::PointerEvent& e);
    void released(const pv::PointerEvent& e);
    void tweenTo(double y, std::function<void()> then = {});

    sample m_last, m_previous;
    pv::Handle m_press, m_move, m_up;
};

} // namespace app
