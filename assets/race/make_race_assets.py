#!/usr/bin/env python3
"""Writes the race content: the three venue scenes and the camel and car prefabs.

    python3 assets/race/make_race_assets.py && ./dev.sh format

(The files come out as plain JSON; `./dev.sh format` puts them in the written form that
every scene and prefab file keeps, which a test checks.)

The venues' tracks are laid out here as numbers so that a designer changes a length or a
bend in one place and regenerates. One world unit is a little over 3 metres: a race of
4, 6 or 8 km is 1200, 1800 or 2400 units, which a camel of base speed 15 that whips well
runs in about 1.5, 2.2 or 3 minutes.

Each venue scene holds, for all three lengths: the camels' start spots (StartingRaceSpots),
the cars' start spots (StartingCarSpots), one waypoint path per lane for camels
(CamelsWaypointManager: Path-<km>-<lane>) and cars (CarsWaypointManager: Path-<km>-<lane>
and Camera-Path-<km>), a finish line per length (RaceEnd/FinishLine-<km>), the start gates
and a race controller with its control canvas.
"""

import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)

UNITS_PER_KM = 300.0
LANES = 6
LANE_WIDTH = 3.0
CAR_LANE_OFFSET = 14.0      # escort cars run outside the camels, on the right
CAMERA_CAR_OFFSET = -14.0   # the camera car on the left
WAYPOINT_STEP = 50.0
RUN_OUT = 60.0              # the paths go on past the finish so camels slow down beyond it


def r(v):
    return round(v, 3)


class Venue:
    """A centre line given by its heading along the way: `bends` are (start, length, turn)
    in units and degrees; the heading turns evenly over each bend."""

    def __init__(self, name, heading, bends, starts, finish, camel_turn=0.0):
        self.name = name
        # The race turns each camel by this much on its spot; the spot makes up the rest.
        self.camel_turn = camel_turn
        self.heading = heading
        self.bends = bends
        self.starts = starts    # spot group path -> distance along the centre line
        self.finish = finish    # km -> distance of the finish line

    def yaw(self, s):
        h = self.heading
        for start, length, turn in self.bends:
            if s > start:
                h += turn * min(1.0, (s - start) / length)
        return h

    def point(self, s, lateral):
        # Integrate the heading in small steps from 0 (negative distances walk backwards).
        step = 5.0
        x = z = 0.0
        pos = 0.0
        direction = 1 if s >= 0 else -1
        while abs(pos - s) > 1e-9:
            ds = min(step, abs(s - pos)) * direction
            yaw = math.radians(self.yaw(pos + ds / 2))
            x += math.sin(yaw) * ds
            z += math.cos(yaw) * ds
            pos += ds
        yaw = math.radians(self.yaw(s))
        # Right of the direction of travel.
        return [r(x + math.cos(yaw) * lateral), 0.0, r(z - math.sin(yaw) * lateral)]


def lane_offset(lane):
    return (lane - (LANES + 1) / 2.0) * LANE_WIDTH


def obj(name, position=None, euler=None, children=None, components=None, tag=None, active=True):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    t = {}
    if position is not None:
        t["localPosition"] = position
    if euler is not None:
        t["localEulerAngles"] = euler
    if t:
        o["transform"] = t
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def path(venue, name, lateral, start, end):
    points = []
    s = start + WAYPOINT_STEP
    i = 0
    while s < end:
        points.append(obj("WP%d" % i, venue.point(s, lateral)))
        s += WAYPOINT_STEP
        i += 1
    points.append(obj("WP%d" % i, venue.point(end, lateral)))
    return obj(name, children=points)


def start_of(venue, km):
    for group, (s, kms) in venue.starts.items():
        if km in kms:
            return group, s
    raise KeyError(km)


def spot_groups(venue, lateral_of, with_camera_car):
    """The nested spot objects ("Track-Both/Track-4/Spot3") of every start group."""
    tree = {}
    for group, (s, _kms) in venue.starts.items():
        spots = [obj("Spot%d" % lane, venue.point(s, lateral_of(lane)), [0, r(venue.yaw(s) - venue.camel_turn), 0])
                 for lane in range(1, LANES + 1)]
        if with_camera_car:
            spots.append(obj("CameraCar", venue.point(s, CAMERA_CAR_OFFSET), [0, r(venue.yaw(s)), 0]))
        tree[group] = spots
    roots = []
    for group, spots in tree.items():
        parts = group.split("/")
        level = roots
        for depth, part in enumerate(parts):
            found = next((o for o in level if o["name"] == part), None)
            if not found:
                found = {"name": part, "children": []}
                level.append(found)
            if depth == len(parts) - 1:
                found["children"].extend(spots)
            level = found["children"]
    return roots


def venue_objects(venue):
    camel_paths, car_paths = [], []
    for km in (4, 6, 8):
        _group, s0 = start_of(venue, km)
        end = venue.finish[km] + RUN_OUT
        for lane in range(1, LANES + 1):
            camel_paths.append(path(venue, "Path-%d-%d" % (km, lane), lane_offset(lane), s0, end))
            car_paths.append(path(venue, "Path-%d-%d" % (km, lane), CAR_LANE_OFFSET + (lane - 1) * LANE_WIDTH, s0, end))
        car_paths.append(path(venue, "Camera-Path-%d" % km, CAMERA_CAR_OFFSET, s0, end))

    finish_lines = []
    for km in (4, 6, 8):
        s = venue.finish[km]
        finish_lines.append(obj(
            "FinishLine-%d" % km, venue.point(s, 0.0), [0, r(venue.yaw(s)), 0],
            components=[{"$type": "BoxCollider", "isTrigger": True, "size": [LANES * LANE_WIDTH + 6, 10, 1]},
                        {"$type": "EndGamePositioning", "GPS": "RaceController"}]))

    gates = []
    for group, (s, _kms) in venue.starts.items():
        gates.append(obj(
            "Gate-" + group.replace("/", "-"), venue.point(s + 2, 0.0), [0, r(venue.yaw(s)), 0], tag="GateParent",
            components=[{"$type": "Animator", "enabled": False, "states": ["Open"]}]))

    return [
        obj("StartingRaceSpots", children=spot_groups(venue, lane_offset, False)),
        obj("StartingCarSpots",
            children=spot_groups(venue, lambda lane: CAR_LANE_OFFSET + (lane - 1) * LANE_WIDTH, True)),
        obj("CamelsWaypointManager", children=camel_paths),
        obj("CarsWaypointManager", children=car_paths),
        obj("RaceEnd", tag="RaceEndTrigger", children=finish_lines),
        obj("Gates", children=gates),
    ]


def rect(x=0, y=0, w=160, h=60):
    return {"$type": "RectTransform", "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def ui(name, x, y, w, h, components=None, children=None, active=True):
    o = obj(name, components=components, children=children, active=active)
    o["transform"] = rect(x, y, w, h)
    o["layer"] = 5
    return o


def dial(index):
    # The needle swings from left of upright to right and back twice; left alone it
    # scores itself where it ends.
    return ui("Dial%d" % index, -300 + 300 * (index - 1), 60, 200, 200, active=False,
              components=[{"$type": "TapStateAnimationCompleted"}],
              children=[ui("Move", 0, 0, 8, 90, components=[{
                  "$type": "Animation",
                  "clips": [{"name": "Swing", "length": 4.5, "zAngles": [-90, 90, -90, 90],
                             "wrapMode": "Once", "endEvent": "IsAnimationCompleted"}]}])])


def race_controller():
    P = "RaceController/Canvas/MenuPanel/"
    gameplay = {
        "$type": "GameplayScript",
        "whipBar": P + "WhipBar",
        "whipBtn": P + "WhipBtn",
        "whipOnBtn": P + "WhipOnBtn",
        "ligtning": P + "Lightning",
        "stamina": P + "StaminaGauge/Fill",
        "speed": P + "SpeedGauge/Fill",
        "Counter": P + "StaminaGauge/Counter",
        "tapToStartBtn": P + "TapToStartBtn",
        "tapforStartingRaceBtn": P + "TapPanel/TapBtn",
        "tapObjects": [P + "TapPanel/Dial1", P + "TapPanel/Dial2", P + "TapPanel/Dial3"],
        "MultiPurposeCamera": "MultiPurposeCamera",
        "CameraSwitch": P + "CameraSwitch",
        "CFPanel": "RaceController/Canvas/MenuPanel",
        "CamelsWaypointManager": "CamelsWaypointManager",
        "CarsWaypointManager": "CarsWaypointManager",
        "StartingRaceSpots": "StartingRaceSpots",
        "StartingCarSpots": "StartingCarSpots",
        "loadingScreen": "RaceController/Canvas/LoadingScreen",
        "PauseBtn": P + "PauseBtn",
    }
    def image(colour, **extra):
        return dict({"$type": "Image", "color": colour}, **extra)

    def button(colour, *keys):
        b = {"$type": "Button"}
        if keys:
            b["accessKeys"] = list(keys)
        return [image(colour), b]

    def label(text, w, h, size=26, colour=(1, 1, 1, 1), anchor="MiddleCenter"):
        # The English text stands until the term tables are loaded, then the term's.
        return ui("Label", 0, 0, w, h, components=[
            {"$type": "Text", "text": text, "fontSize": size, "alignment": anchor, "color": list(colour)},
            {"$type": "Localize", "Term": text}])

    clear = [1, 1, 1, 0]
    gauge_back = [0.08, 0.06, 0.04, 0.55]
    # The keys (README, "Playing a race"): Space starts, taps and whips, T the timed whip,
    # C the camera, P the pause. The free-look region lies under every button, so a press on a button
    # is the button's and a drag anywhere else turns the free look.
    panel = ui("MenuPanel", 0, 0, 1280, 720, children=[
        ui("CameraFreeLook-Region", 0, 0, 1280, 720, components=[image(clear)], active=False),
        ui("TapToStartBtn", 0, -200, 320, 90, components=button([0.95, 0.72, 0.18, 0.95], "Space"),
           children=[label("TAP TO START", 320, 90, 32, (0.25, 0.14, 0.04, 1))]),
        ui("TapPanel", 0, 0, 1280, 720, active=False, children=[
            ui("TapBtn", 0, 0, 1280, 720, components=button(clear, "Space")), dial(1), dial(2), dial(3)]),
        ui("WhipBtn", 520, -260, 150, 150, components=button([0.55, 0.3, 0.14, 0.95], "Space", "W"), active=False,
           children=[label("WHIP", 150, 150, 28)]),
        ui("WhipOnBtn", 350, -260, 150, 150, components=button([0.36, 0.2, 0.1, 0.95], "T"),
           children=[label("TIMED WHIP", 140, 150, 24)]),
        ui("WhipBar", 0, 200, 400, 220, active=False, children=[
            ui("bar", 0, 0, 8, 180, components=[{
                "$type": "Animation", "playAutomatically": False,
                "clips": [{"name": "WhipBarAnim", "length": 1.2, "zAngles": [87.5, -87.5], "wrapMode": "PingPong"}]}]),
            ui("Red", 0, 0, 400, 220, components=[image([1, 0.1, 0.1, 0.35])], active=False),
            ui("Yellow", 0, 0, 400, 220, components=[image([1, 0.9, 0.1, 0.35])], active=False),
            ui("Green", 0, 0, 400, 220, components=[image([0.1, 0.9, 0.2, 0.35])], active=False)]),
        ui("Lightning", 0, 0, 1280, 720, components=[image([1, 1, 0.7, 0.25])], active=False),
        ui("StaminaGauge", -480, 300, 280, 40, active=False, components=[image(gauge_back)], children=[
            ui("Fill", 0, 0, 272, 32, components=[image([0.2, 0.7, 0.95, 0.9], type="Filled", fillMethod="Horizontal")]),
            ui("Name", 0, 0, 260, 32, components=[
                {"$type": "Text", "text": "STAMINA", "fontSize": 20, "alignment": "MiddleLeft", "color": [1, 1, 1, 1]},
                {"$type": "Localize", "Term": "STAMINA"}]),
            ui("Counter", 170, 0, 60, 40, components=[
                {"$type": "Text", "text": "0", "fontSize": 28, "alignment": "MiddleCenter", "color": [1, 1, 1, 1]}])]),
        ui("SpeedGauge", -480, 250, 280, 40, active=False, components=[image(gauge_back)], children=[
            ui("Fill", 0, 0, 272, 32, components=[image([0.95, 0.5, 0.15, 0.9], type="Filled", fillMethod="Horizontal")]),
            ui("Name", 0, 0, 260, 32, components=[
                {"$type": "Text", "text": "SPEED", "fontSize": 20, "alignment": "MiddleLeft", "color": [1, 1, 1, 1]},
                {"$type": "Localize", "Term": "SPEED"}])]),
        ui("CameraSwitch", 560, 300, 120, 56, components=button([0.15, 0.15, 0.18, 0.75], "C"),
           children=[label("CAMERA", 120, 56, 20)]),
        ui("PauseBtn", 420, 300, 120, 56, components=button([0.15, 0.15, 0.18, 0.75], "P"),
           children=[label("PAUSE", 120, 56, 20)]),
    ])
    # The start of an online race: the master's countdown, counted on each client's clock.
    countdown = ui("CountDown", 0, 120, 300, 160, components=[{
        "$type": "fake_count_down_from_server", "MyTimer": 5,
        "TimerText": "RaceController/Canvas/CountDown/TimerText"}], children=[
        ui("TimerText", 0, 0, 300, 160, active=False, components=[
            {"$type": "Text", "text": "", "fontSize": 120, "alignment": "MiddleCenter",
             "color": [0.99, 0.73, 0.05, 1]}])])
    canvas = obj("Canvas", components=[{"$type": "Canvas", "referenceResolution": [1280, 720]}],
                 children=[panel,
                           countdown,
                           result_panel(image, button, label),
                           ui("LoadingScreen", 0, 0, 1280, 720, components=[image([0.12, 0.09, 0.06, 1])],
                              children=[label("Loading Race Please Wait!", 900, 80, 36)])])
    canvas["transform"] = {"$type": "RectTransform"}
    canvas["layer"] = 5
    # The intro cut-scene shows the canvas when it ends (at once for races without one).
    canvas["active"] = False
    return obj("RaceController", components=[gameplay], children=[canvas])


def result_panel(image, button, label):
    """The result panel: six rows in place order, the player's XP and place badge, the
    podium banners and the way back to the menu."""
    R = "RaceController/Canvas/RaceResult/"
    columns = [("Rank", -390, 80), ("Name", -150, 380), ("Time", 110, 120), ("Coins", 250, 140), ("Gems", 380, 100)]

    def text(name, x, w, value, size=24, anchor="MiddleCenter", term=None):
        comps = [{"$type": "Text", "text": value, "fontSize": size, "alignment": anchor, "color": [1, 1, 1, 1]}]
        if term:
            comps.append({"$type": "Localize", "Term": term})
        return ui(name, x, 0, w, 48, components=comps)

    header = ui("Header", 0, 215, 920, 44, children=[
        text(n + "Title", x, w, n.upper(), 20, term=n.upper()) for n, x, w in columns])
    rows = []
    for i in range(6):
        cells = [text(n, x, w, "", 24, "MiddleLeft" if n == "Name" else "MiddleCenter") for n, x, w in columns]
        rows.append(ui("Row%d" % (i + 1), 0, 160 - 58 * i, 920, 52, children=cells,
                       components=[image([0.1, 0.07, 0.04, 0.75] if i % 2 else [0.16, 0.11, 0.06, 0.75])]))
    # The online table: a row per finisher of the room, its place, name and prize.
    online_columns = [("Rank", -300, 100), ("Name", -20, 420), ("Time", 280, 160)]
    online_rows = []
    for i in range(6):
        cells = [text(n, x, w, "", 24, "MiddleLeft" if n == "Name" else "MiddleCenter") for n, x, w in online_columns]
        online_rows.append(ui(str(i), 0, 160 - 58 * i, 760, 52, children=cells, active=False,
                              components=[image([0.1, 0.07, 0.04, 0.75] if i % 2 else [0.16, 0.11, 0.06, 0.75])]))
    online = ui("MultiPlayerRanks", 0, 0, 760, 400, active=False, children=online_rows)
    result = {
        "$type": "RaceResult",
        "imagePosition": R + "Badge",
        "textXp": R + "Xp/Value",
        "gameObjectPlayers": [R + "Rows/Row%d" % (i + 1) for i in range(6)],
        "camels": [R + "NoPodium", R + "Podium"],
        "NextBtn": R + "NextBtn",
    }
    return ui("RaceResult", 0, 0, 1280, 720, active=False, components=[image([0.05, 0.04, 0.03, 0.82]), result],
              children=[
                  ui("Title", 0, 290, 800, 70, components=[
                      {"$type": "Text", "text": "RACE RESULT", "fontSize": 44, "alignment": "MiddleCenter",
                       "color": [0.99, 0.73, 0.05, 1]}, {"$type": "Localize", "Term": "RACE RESULT"}]),
                  header,
                  ui("Rows", 0, 0, 920, 400, children=rows),
                  online,
                  ui("Badge", -540, 160, 90, 90, active=False, components=[image([0.99, 0.73, 0.05, 1])],
                     children=[ui("Lbl", 0, 0, 90, 90, components=[
                         {"$type": "Text", "text": "", "fontSize": 48, "alignment": "MiddleCenter",
                          "color": [0.25, 0.14, 0.04, 1]}])]),
                  ui("Xp", -330, -250, 300, 60, components=[image([0.16, 0.11, 0.06, 0.9])], children=[
                      text("Label", -60, 140, "XP", 26, term="XP"),
                      text("Value", 70, 120, "0", 30)]),
                  ui("Podium", 60, -250, 420, 60, active=False, children=[label("ON THE PODIUM!", 420, 60, 30)]),
                  ui("NoPodium", 60, -250, 420, 60, active=False,
                     children=[label("BETTER LUCK NEXT TIME", 420, 60, 26)]),
                  ui("NextBtn", 470, -250, 220, 80, components=button([0.95, 0.72, 0.18, 0.95]),
                     children=[label("NEXT", 220, 80, 32, (0.25, 0.14, 0.04, 1))]),
              ])


def cut_scene(venue):
    """The intro: a camera sweeps from above the course back over the gates and settles
    behind the field, then the race's canvas comes up."""
    group, s0 = next(iter(venue.starts.items()))[0], 0.0
    for g, (s, kms) in venue.starts.items():
        if 4 in kms:
            s0 = s
    h = venue.yaw(s0)

    def key(t, s, lateral, y, yaw, pitch):
        p = venue.point(s, lateral)
        return {"time": t, "position": [p[0], y, p[2]], "euler": [pitch, r(yaw), 0]}

    keys = [key(0.0, s0 + 140, 0, 45, h + 180, 18), key(2.5, s0 + 40, 30, 14, h + 215, 10),
            key(4.5, s0 - 28, 0, 7, h, 8)]
    skip = ui("SkipBtn", 0, 0, 1280, 720, components=[{"$type": "Image", "color": [1, 1, 1, 0]}, {"$type": "Button"}],
              children=[ui("Label", 500, -320, 240, 50, components=[
                  {"$type": "Text", "text": "TAP TO SKIP", "fontSize": 22, "alignment": "MiddleRight",
                   "color": [1, 1, 1, 0.85]}, {"$type": "Localize", "Term": "TAP TO SKIP"}])])
    canvas = obj("Canvas", components=[{"$type": "Canvas", "referenceResolution": [1280, 720]}], children=[skip])
    canvas["transform"] = {"$type": "RectTransform"}
    canvas["layer"] = 5
    return obj("CutScene", children=[
        obj("CutSceneCamera", components=[{"$type": "Camera", "depth": 2}]),
        canvas,
    ], components=[
        {"$type": "PlayableDirector", "duration": 4.5,
         "motions": [{"target": "CutScene/CutSceneCamera", "keys": keys}]},
        {"$type": "CutSceneHandler", "GameCanvas": "RaceController/Canvas", "skipButton": "CutScene/Canvas/SkipBtn"},
    ])


def scene(venue):
    return {"objects": [
        race_controller(),
        # Above the follow cameras, so it takes the screen while the free look is held.
        obj("MultiPurposeCamera", active=False,
            components=[{"$type": "Camera", "depth": 1}, {"$type": "OrbitCamera", "enabled": False}]),
        obj("EventSystem", components=[{"$type": "EventSystem"}]),
        cut_scene(venue),
    ] + venue_objects(venue)}


def camel_prefab(name, tag, controller, is_user):
    # The skins: the player's camel wears the camel in use, the others random looks; the
    # texture tables come from the generated art's manifest.
    skins = {"$type": "AssignUserCamelSkins", "camelObj": "Body", "reinsObj": "Reins", "jockeyObj": "Jockey",
             "whipObj": "Jockey/Whip", "saddleObj": "Saddle", "Logo": "Saddle/Logo", "isUser": is_user}
    return {
        "name": name, "tag": tag,
        "components": [
            {"$type": "Animator", "states": ["Idle", "Run"], "parameters": [{"name": "Run", "value": False}]},
            {"$type": "NavMeshAgent", "speed": 0, "autoBraking": False, "angularSpeed": 360},
            {"$type": "SphereCollider", "center": [0, 1, 0], "radius": 1},
            {"$type": "UserTimerScript"},
        ] + controller + [skins],
        "children": [
            obj("Arrow", [0, 3.2, 0], active=False),
            obj("Dust", active=False, components=[{"$type": "ParticleSystem"}]),
            obj("Number", [0, 1.6, -0.8], components=[{"$type": "TextMesh", "text": "0"}]),
            # The model parts the skins dress; each names its texture as its material.
            obj("Body", components=[{"$type": "MeshRenderer", "mesh": "Models/CamelBody"}]),
            # The team logo, drawn on both flanks of the saddle cloth.
            obj("Saddle", [0, 2.0, 0], components=[{"$type": "MeshRenderer", "mesh": "Models/Saddle"}], children=[
                obj("Logo", components=[{"$type": "SpriteRenderer"}, {"$type": "AssignLogo"}])]),
            obj("Reins", [0, 2.4, 0.8], components=[{"$type": "MeshRenderer", "mesh": "Models/Reins"}]),
            obj("Jockey", [0, 2.1, 0], components=[{"$type": "Animator", "states": ["Idle", "Whip"]},
                                                    {"$type": "MeshRenderer", "mesh": "Models/Jockey"}], children=[
                obj("Whip", components=[{"$type": "MeshRenderer", "mesh": "Models/Whip"}], children=[
                    obj("Stick", active=False, components=[{"$type": "MeshRenderer", "mesh": "Models/Stick"}])])]),
        ],
    }


def prefabs():
    user = camel_prefab("Camel-User", "Player", [
        {"$type": "AudioSource", "clip": "Sounds/Whip", "clipLength": 1.2},
        {"$type": "CamelController", "animatorCamel": ".", "movementCamel": ".", "whipController": "Jockey",
         "dustParticles": "Dust", "whipSound": ".", "textMeshNumber": "Number", "whipObj": "Jockey/Whip",
         "playerCam": ["Cameras/FollowCam0", "Cameras/FollowCam1", "Cameras/FollowCam2"]},
    ], True)
    # The camera sweep after the start moves the main camera to fixed spots beside the
    # camel in this object's space; the scale frames our camel (about 2.7 units tall) from
    # there as a camel of about one unit would be.
    cameras = obj("Cameras", [0, 0, 0], children=[
        obj("FollowCam0", [0, 1.75, -5.2], [6, 0, 0], tag="MainCamera", components=[{"$type": "Camera"}]),
        obj("FollowCam1", [0, 2.6, -6.4], [14, 0, 0], active=False, components=[{"$type": "Camera"}]),
        obj("FollowCam2", [2.2, 0.9, 0.6], [6, -90, 0], active=False, components=[{"$type": "Camera"}]),
    ])
    cameras["transform"]["localScale"] = [1.8, 1.8, 1.8]
    user["children"].append(cameras)
    ai = camel_prefab("Camel-AI", "AI", [
        {"$type": "AIController", "animatorCamel": ".", "movementCamel": ".", "whipController": "Jockey",
         "dustParticles": "Dust", "textMeshNumber": "Number"},
    ], False)

    def car(name):
        wheels = [obj("Wheel%d" % i, [x, 0.4, z], components=[
            {"$type": "ConstantRotation", "enabled": False, "degreesPerSecond": [720, 0, 0]}])
            for i, (x, z) in enumerate([(-0.9, 1.4), (0.9, 1.4), (-0.9, -1.4), (0.9, -1.4)], 1)]
        return {"name": name,
                "components": [{"$type": "NavMeshAgent", "speed": 0, "autoBraking": False, "angularSpeed": 180},
                               {"$type": "CarAIController"}],
                "children": wheels}

    # The camels of an online race: the same camels, tied to their twins in the room.
    def networked(prefab, name):
        copy = json.loads(json.dumps(prefab))
        copy["name"] = name
        copy["components"].append({"$type": "NetworkView"})
        return copy

    return {
        "Camels/Camel-User-Multiplayer": networked(user, "Camel-User-Multiplayer"),
        "Camels/Camel-Bot": networked(ai, "Camel-Bot"),
        "Camels/Camel-User": user,
        "Camels/Camel-AI": ai,
        "Cars/CameraCar": car("CameraCar"),
        "Cars/Prado": car("Prado"),
    }


VENUES = [
    # A straight course: the 4 and 6 km races share their start; the 8 km race starts
    # further back and finishes where the 4 km race does.
    ("AlMarmoom", Venue("AlMarmoom", 0.0, [],
                        {"Track-Both": (0.0, (4, 6)), "Track-8": (-1200.0, (8,))},
                        {4: 1200.0, 6: 1800.0, 8: 1200.0})),
    # Two gentle bends, one each way, so every lane is as long as the next.
    ("AlWathba", Venue("AlWathba", 90.0, [(300.0, 300.0, 25.0), (1100.0, 300.0, -25.0)],
                       {"Track-Both": (0.0, (4, 6)), "Track-8": (-600.0, (8,))},
                       {4: 1200.0, 6: 1800.0, 8: 1800.0})),
    # Al Rehma's course runs at a heading of -55 degrees; each length has its own start
    # and all three finish at the same line.
    ("AlRehma", Venue("AlRehma", -55.0, [(200.0, 400.0, 20.0), (1000.0, 400.0, -20.0)],
                      {"Track-Both/Track-4": (600.0, (4,)), "Track-Both/Track-6": (0.0, (6,)),
                       "Track-8": (-600.0, (8,))},
                      {4: 1800.0, 6: 1800.0, 8: 1800.0}, camel_turn=-55.0)),
]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    for file, venue in VENUES:
        write(os.path.join(ASSETS, "scenes", file + ".scene.json"), scene(venue))
    for name, prefab in prefabs().items():
        write(os.path.join(HERE, "prefabs", name + ".prefab.json"), prefab)


if __name__ == "__main__":
    main()
