#pragma once
// Connects the race scenes to the shell's services (RaceHooks): the server reports of a
// race's costs and result (only for a signed-in player), the pause dialog, advert breaks
// and analytics. InstallGameServices calls it.

void InstallRaceServices();
