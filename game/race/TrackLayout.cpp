/*
 * Turns a track value into the scene names of its pieces, to which Spot and Path add the lane.
 */
#include "game/race/TrackLayout.h"

TrackLayout TrackLayout::For(CurrentRaceBO::Track track) {
    using T = CurrentRaceBO::Track;
    TrackLayout l;
    const int value = static_cast<int>(track);
    // The caller gets the defaults, with valid still false.
    if (value < 1 || value > 9) return l;
    l.valid = true;
    // Track 5 gives 4 + 2 * (4 % 3) = 6.
    l.lengthKm = 4 + 2 * ((value - 1) % 3);
    const bool rehma = track == T::AlRehma4KM || track == T::AlRehma6KM || track == T::AlRehma8KM;
    const std::string len = std::to_string(l.lengthKm);
    if (l.lengthKm == 8) {
        // All venues share these names at 8 km.
        l.spotPrefix = "Track-8/Spot";
        l.cameraCarSpot = "Track-8/CameraCar";
    } else if (rehma) {
        l.spotPrefix = "Track-Both/Track-" + len + "/Spot";
        l.cameraCarSpot = "Track-Both/Track-" + len + "/CameraCar";
    } else {
        // Al Marmoom and Al Wathba start their 4 and 6 km races from the same spots.
        l.spotPrefix = "Track-Both/Spot";
        l.cameraCarSpot = "Track-Both/CameraCar";
    }
    // At 6 km, Path(3) becomes "Path-6-3".
    l.pathPrefix = "Path-" + len + "-";
    l.cameraCarPath = "Camera-Path-" + len;
    l.finishLine = "FinishLine-" + len;
    l.startEuler = rehma ? Vector3{0, -55, 0} : Vector3{0, 0, 0};
    return l;
}
