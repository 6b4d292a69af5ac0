#pragma once
// The race's content: component registration and the camel and car prefabs.

namespace RaceAssets {
// Registers the race components (and the world and UI types they use) for scene files.
void RegisterRaceComponents();
// Makes "Camels/Camel-User", "Camels/Camel-AI", "Cars/CameraCar" and "Cars/Prado"
// loadable: from assets/prefabs/ when such a file exists there, otherwise from the race's
// own copies under assets/race/prefabs/. Needs a live Engine; safe to call again.
void RegisterPrefabs();
}  // namespace RaceAssets
