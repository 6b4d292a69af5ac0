/*
 * Turns the system's machine id into a keyed hash of fixed length: Get picks the file, FromFile
 * reads and trims its first line, Derive hashes it, and a failure comes back up as an empty
 * string.
 */
#include "engine/platform/DeviceId.h"

#include <fstream>
#include <sstream>

#include <sodium.h>

namespace {
// Makes the hash ours: the same machine gives other applications a different value.
constexpr std::string_view kApplicationKey = "camelrace.device-id.v1.application-key";
}  // namespace

std::string DeviceId::Derive(std::string_view machineId) {
    // A repeated sodium_init returns 1, not an error, so a negative result alone counts as
    // failure.
    if (sodium_init() < 0) return {};
    unsigned char out[16];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(machineId.data()), machineId.size(),
                       reinterpret_cast<const unsigned char*>(kApplicationKey.data()), kApplicationKey.size());
    static const char* hex = "0123456789abcdef";
    std::string s;
    // The high four bits come first, so byte 0x3f gives "3f" and the 16 bytes give 32 digits.
    for (unsigned char c : out) {
        s += hex[c >> 4];
        s += hex[c & 15];
    }
    return s;
}

std::string DeviceId::FromFile(const std::filesystem::path& machineIdFile) {
    std::ifstream in(machineIdFile);
    std::string id;
    if (!in || !std::getline(in, id)) return {};
    while (!id.empty() && (id.back() == '\r' || id.back() == ' ')) id.pop_back();
    if (id.empty()) return {};
    return Derive(id);
}

std::string DeviceId::Get() {
    std::string id = FromFile("/etc/machine-id");
    if (id.empty()) id = FromFile("/var/lib/dbus/machine-id");
    return id;
}
