#pragma once
// `camelrace simulate`: runs offline races headless at a fixed step and prints the outcome
// as JSON: one race in detail, or the spread of the player's places over many seeds.

namespace CLI {
class App;
}

// Adds the subcommand to `app` (its options live as long as the process).
CLI::App* AddSimulateCommand(CLI::App& app);
// Runs it once the command line is parsed; 0 on success, 1 with a message on stderr.
// `noAudio`: the game's own --no-audio, given before the subcommand.
int RunSimulate(const CLI::App& command, bool noAudio = false);
