/*
 * Dresses the materials under one object, first with generated pictures and then with downloaded
 * ones. Start collects the distinct material names, registers a default picture under each and
 * runs the first AddImages pass. A pass looks up the set for the current race's venue, queues the
 * pictures already here, requests the others and hands the queue out to the materials. While the
 * set list or a picture is lacking, the pass books its successor through Invoke. Start has to fill
 * the material list first, because a pass only walks it.
 */
#include "game/services/BillboardsScript.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/world/MeshRenderer.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"

std::string BillboardsScript::VenueOf(CurrentRaceBO::Track track) {
    using T = CurrentRaceBO::Track;
    switch (track) {
        case T::AlMarmoom4KM:
        case T::AlMarmoom6KM:
        case T::AlMarmoom8KM:
            return "Al-Marmoom";
        case T::AlWathba4KM:
        case T::AlWathba6KM:
        case T::AlWathba8KM:
            return "Al-Wathba";
        case T::AlRehma4KM:
        case T::AlRehma6KM:
        case T::AlRehma8KM:
            return "Al-Rehma";
        default:
            return {};
    }
}

// Each venue has its colours; the boards of one venue tell apart by their stripes.
std::shared_ptr<Texture2D> BillboardsScript::DefaultPicture(const std::string& venue, int index) {
    Color ground{0.93f, 0.86f, 0.7f, 1}, ink{0.55f, 0.3f, 0.1f, 1};
    if (venue == "Al-Wathba") {
        ground = {0.82f, 0.9f, 0.95f, 1};
        ink = {0.1f, 0.35f, 0.6f, 1};
    } else if (venue == "Al-Rehma") {
        ground = {0.88f, 0.95f, 0.85f, 1};
        ink = {0.15f, 0.45f, 0.2f, 1};
    }
    auto tex = std::make_shared<Texture2D>(256, 96);
    tex->name = "Billboard default " + venue + " " + std::to_string(index);
    // Indexes 0 to 3 give 2 to 5 stripes and index 4 starts again at 2, so boards four apart look
    // alike.
    const int stripes = 2 + index % 4;
    for (int y = 0; y < tex->height; ++y)
        for (int x = 0; x < tex->width; ++x) {
            const bool border = x < 6 || y < 6 || x >= tex->width - 6 || y >= tex->height - 6;
            // Adding 1024 keeps the sum positive when y is subtracted (at worst 0 - 95), so
            // division and remainder don't change behaviour around zero. For index 0 at y = 40, x
            // = 40 gives 1024 * 2 / 256 = 8, which is even and so ink; x = 168 gives 9 and stays
            // ground.
            const bool stripe =
                ((x + y * (index % 2 ? 1 : -1) + 1024) * stripes / tex->width) % 2 == 0 && y > 30 && y < 66;
            tex->SetPixel(x, y, border || stripe ? ink : ground);
        }
    return tex;
}

void BillboardsScript::Start() {
    for (const MeshRenderer* m : gameObject().GetComponentsInChildren<MeshRenderer>(true)) {
        if (m->material.empty()) continue;
        if (std::find(materials.begin(), materials.end(), m->material) == materials.end())
            materials.push_back(m->material);
    }
    const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    const std::string venue = VenueOf(race ? race->currentTrack : CurrentRaceBO::Track::None);
    for (std::size_t i = 0; i < materials.size(); ++i)
        Resources::Register(materials[i], DefaultPicture(venue, static_cast<int>(i)));
    AddImages();
}

void BillboardsScript::AddImages() {
    ++passes_;
    if (!UserPrefs::billboardsInfo) {
        Invoke([this] { AddImages(); }, RetrySeconds);
        return;
    }
    const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    const std::string venue = VenueOf(race ? race->currentTrack : CurrentRaceBO::Track::None);
    for (const BillboardsBO& set : *UserPrefs::billboardsInfo)
        if (set.type == venue) {
            tempData = set;
            break;
        }
    bool missing = false;
    int present = 0;
    for (std::size_t i = 0; i < tempData.ImgLink.size(); ++i) {
        // Img can be shorter than ImgLink, so an index past its end counts as missing instead of
        // being read.
        const std::shared_ptr<Texture2D> img = i < tempData.Img.size() ? tempData.Img[i] : nullptr;
        if (img) {
            texture2Ds.push_back(img);
            ++present;
            continue;
        }
        missing = true;
        ParseManager::StartPictureDownload(tempData.ImgLink[i],
                                           PictureOwner{tempData.name, 0, tempData.type, static_cast<std::int32_t>(i)},
                                           nullptr, true);
    }
    // Pictures go out in queue order, not by their own index: with picture 0 missing, picture 1
    // lands on the first material for now. Once the queue is empty, the remaining materials keep
    // what they wear.
    for (const std::string& material : materials) {
        if (texture2Ds.empty()) break;
        Resources::Register(material, texture2Ds.front());
        texture2Ds.pop_front();
    }
    if (!tempData.ImgLink.empty())
        spdlog::info("Billboards ({}): {} of {} pictures arrived{}", tempData.type, present, tempData.ImgLink.size(),
                     missing ? "; asking again in 5 seconds" : "");
    if (missing) Invoke([this] { AddImages(); }, RetrySeconds);
}

void RegisterServicesComponents() { ComponentRegistry::Register<BillboardsScript, Behaviour>("BillboardsScript"); }
