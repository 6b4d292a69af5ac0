#pragma once
// An id for this machine that is stable for the game and useless anywhere else: a keyed
// hash of the system's machine id, so the raw id never leaves the machine.

#include <filesystem>
#include <string>
#include <string_view>

namespace DeviceId {
// 32 lowercase hex digits; empty when the machine id cannot be read (the caller decides
// the fallback).
std::string Get();
// The same for a given machine-id file, and the hash itself (for tests).
std::string FromFile(const std::filesystem::path& machineIdFile);
std::string Derive(std::string_view machineId);
}  // namespace DeviceId
