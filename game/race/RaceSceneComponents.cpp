/*
 * Small behaviours that dress the race scene: the opening cut-scene, objects shown for one track
 * only, a moving arrow, a panel that slides in and out, and an object that follows the camel. The
 * cut-scene's exits, whether playback stops, skip is pressed or there is nothing to play, meet in
 * EndCutScene, which hands over to the game canvas. SetStatesFromRaceInfo also serves as a marker:
 * a cut-scene handler carrying it belongs to a particular track.
 */
#include "game/race/RaceSceneComponents.h"

#include <cmath>

#include "engine/core/Core.h"
#include "engine/core/Tween.h"
#include "engine/ui/UI.h"
#include "engine/world/World.h"
#include "game/records/UserPrefs.h"

// ---- CutSceneHandler ---------------------------------------------------------------------

void CutSceneHandler::Start() {
    const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    // Tier 0 with level 0 is treated like having no race record: the canvas comes up at once.
    if (!race || (race->tierNo == 0 && race->tierLevel == 0)) {
        EndCutScene();
        return;
    }
    const auto track = race->currentTrack;
    if ((track == CurrentRaceBO::Track::AlMarmoom8KM || track == CurrentRaceBO::Track::AlWathba6KM) &&
        !GetComponent<SetStatesFromRaceInfo>()) {
        // These tracks have a cut-scene of their own; without one the race goes straight on.
        bool another = false;
        // Any other handler with the marker counts, whatever track it is set to.
        for (CutSceneHandler* c : FindObjectsOfType<CutSceneHandler>())
            another = another || (c != this && c->GetComponent<SetStatesFromRaceInfo>());
        // Stepping aside only hides this object and leaves the canvas to the other handler;
        // EndCutScene would bring the canvas up while that one still plays.
        if (another)
            gameObject().SetActive(false);
        else
            EndCutScene();
    }
}

void CutSceneHandler::OnEnable() {
    if (!director) director = GetComponentInChildren<PlayableDirector>(true);
    // Subscribed on every enable and dropped in OnDisable, so a hidden cut-scene does not react to
    // its director or skip button.
    if (PlayableDirector* d = director.Get()) stopped_ = d->stopped.Subscribe([this] { EndCutScene(); });
    if (Button* b = skipButton.Get()) skip_ = b->onClick.Subscribe([this] { EndCutScene(); });
}

void CutSceneHandler::OnDisable() {
    stopped_.Reset();
    skip_.Reset();
}

// Can be called again without harm to the result, since it only sets the same two states.
void CutSceneHandler::EndCutScene() {
    if (GameObject* canvas = GameCanvas.Get()) canvas->SetActive(true);
    gameObject().SetActive(false);
}

void CutSceneHandler::SkipAll() {
    for (CutSceneHandler* c : FindObjectsOfType<CutSceneHandler>()) c->EndCutScene();
}

void CutSceneHandler::Reflect(TypeBuilder<CutSceneHandler>& t) {
    t.Field("director", &CutSceneHandler::director)
        .Field("GameCanvas", &CutSceneHandler::GameCanvas)
        .Field("skipButton", &CutSceneHandler::skipButton);
}

// ---- SetStatesFromRaceInfo ---------------------------------------------------------------

void SetStatesFromRaceInfo::Start() {
    const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    // Without a race the track is None, so only objects set to None stay visible.
    const auto track = race ? race->currentTrack : CurrentRaceBO::Track::None;
    gameObject().SetActive(track == currentTack);
}

void SetStatesFromRaceInfo::Reflect(TypeBuilder<SetStatesFromRaceInfo>& t) {
    t.Field("currentTack", &SetStatesFromRaceInfo::currentTack);
}

// ---- AnimateArrow ------------------------------------------------------------------------

void AnimateArrow::Update() {
    const Vector3 p = transform().localPosition();
    transform().SetLocalPosition(Vector3(p.x, std::sin(Time::time * speed), p.z) * height);
}

void AnimateArrow::Reflect(TypeBuilder<AnimateArrow>& t) {
    t.Field("speed", &AnimateArrow::speed).Field("height", &AnimateArrow::height);
}

// ---- AnimateCommentator ------------------------------------------------------------------

namespace {
Routine Slide(Ref<RectTransform> rt, Vector2 to, float delay, float duration, std::function<void()> then) {
    // The closures are named before the co_await: see the note above WaitUntil.
    auto from = std::make_shared<Vector2>();
    std::function<void(float)> apply = [rt, from, to](float p) {
        if (RectTransform* r = rt.Get()) r->anchoredPosition = Vector2::Lerp(*from, to, p);
    };
    // The starting point is read when the tween calls this, not when Slide is entered, so a move
    // made in between is respected. `from` is shared because `apply` reads what this closure
    // writes.
    std::function<void()> start = [rt, from] {
        if (RectTransform* r = rt.Get()) *from = r->anchoredPosition;
    };
    Routine tween =
        Tween::Run(delay, duration, Tween::Ease::Linear, std::move(apply), std::move(then), std::move(start));
    co_await std::move(tween);
}
}  // namespace

void AnimateCommentator::Start() {
    Ref<RectTransform> rt = GetComponent<RectTransform>();
    if (!rt) return;
    Ref<AnimateCommentator> self(this);
    // The second slide is started by the end of the first: wait 1 s, move to y -60 in 0.5 s, wait
    // 3 s, move to y 40 in 0.5 s, about five seconds in all. `self` is checked because the
    // component may be gone by then.
    StartCoroutine(Slide(rt, Vector2(0, -60), 1.0f, 0.5f, [self, rt] {
        if (AnimateCommentator* s = self.Get()) s->StartCoroutine(Slide(rt, Vector2(0, 40), 3.0f, 0.5f, {}));
    }));
}

// ---- CameraFollow ------------------------------------------------------------------------

void CameraFollow::FixedUpdate() {
    // Copies the position with no offset and leaves the rotation alone; with no camel set the
    // object stays where it is.
    if (GameObject* c = camel.Get()) transform().SetPosition(c->transform().position());
}

void CameraFollow::Reflect(TypeBuilder<CameraFollow>& t) { t.Field("camel", &CameraFollow::camel); }
