#pragma once
// Where each track's pieces sit in a venue's race scene: start spots, camel and car paths,
// the camera car and the finish line. One venue scene holds all three lengths.

#include <string>

#include "engine/core/Math.h"
#include "game/records/CurrentRaceBO.h"

struct TrackLayout {
    bool valid = false;         // false for Track::None and unknown values
    std::string spotPrefix;     // + lane: under StartingRaceSpots and StartingCarSpots
    std::string cameraCarSpot;  // under StartingCarSpots
    std::string pathPrefix;     // + lane: under CamelsWaypointManager and CarsWaypointManager
    std::string cameraCarPath;  // under CarsWaypointManager
    std::string finishLine;     // child of the finish object tagged "RaceEndTrigger"
    int lengthKm = 0;
    Vector3 startEuler;  // local rotation of a camel on its start spot, in degrees

    static TrackLayout For(CurrentRaceBO::Track track);
    std::string Spot(int lane) const { return spotPrefix + std::to_string(lane); }
    std::string Path(int lane) const { return pathPrefix + std::to_string(lane); }
};
