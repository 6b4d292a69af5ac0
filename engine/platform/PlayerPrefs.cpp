#include "engine/platform/PlayerPrefs.h"

#include <spdlog/spdlog.h>

namespace {

std::unique_ptr<PrefsStore>& Current() {
    // The store saves (and may log) when the process ends; touching the logger first makes
    // it outlive the store.
    static std::unique_ptr<PrefsStore> store = (spdlog::default_logger_raw(), std::make_unique<PrefsStore>());
    return store;
}

}  // namespace

void PlayerPrefs::Open(const std::filesystem::path& file, std::vector<std::string> sealedKeys) {
    Current().reset();  // the old store saves as it goes
    Current() = std::make_unique<PrefsStore>(file, std::move(sealedKeys));
}

void PlayerPrefs::OpenInMemory() {
    Current().reset();
    Current() = std::make_unique<PrefsStore>();
}

void PlayerPrefs::Close() { OpenInMemory(); }

PrefsStore& PlayerPrefs::Store() { return *Current(); }
