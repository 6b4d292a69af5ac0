#pragma once
// The advertising boards of a race scene: the component on the group of billboard models
// picks the server's billboard set for the venue of the current race, downloads the
// pictures it lacks, and puts them on the boards' materials, one pass every 5 seconds
// until every picture of the set has arrived.
//
// A material is the name in a MeshRenderer's `material`; the boards that name the same
// material share it and show the same picture, which is registered under that name
// (Resources::Register). When the scene starts each material wears the venue's own
// generated picture, which stays when the server has no set for the venue (or no track).

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "game/records/BillboardsBO.h"
#include "game/records/CurrentRaceBO.h"

struct Texture2D;

class BillboardsScript : public Behaviour {
public:
    // The distinct materials of the group's boards, in the order first met.
    std::vector<std::string> materials;
    // Pictures waiting for a material, first in first out.
    std::deque<std::shared_ptr<Texture2D>> texture2Ds;
    // The set in use.
    BillboardsBO tempData;

    void Start() override;
    // One placing pass; it schedules the next one while pictures are missing.
    void AddImages();
    static void Reflect(TypeBuilder<BillboardsScript>&) {}

    static constexpr float RetrySeconds = 5.0f;
    // The venue `type` of a track: "Al-Marmoom", "Al-Wathba", "Al-Rehma", or "" for none.
    static std::string VenueOf(CurrentRaceBO::Track track);
    // The venue's generated picture for its `index`-th material.
    static std::shared_ptr<Texture2D> DefaultPicture(const std::string& venue, int index);
    // Passes run so far (for tests and the log).
    int passes() const { return passes_; }

private:
    int passes_ = 0;
};

void RegisterServicesComponents();
