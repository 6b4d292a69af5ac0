# Every dependency comes from Debian 12 packages (scripts/install-deps.sh); nothing is
# downloaded at build time.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
if(CAMELRACE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(CAMELRACE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
# The game server re-encodes uploaded photos and draws its catalogue pictures as PNG.
find_package(PNG REQUIRED)
# Its HTTP front is Boost.Beast on Asio (header-only; HTTPS through OpenSSL).
find_package(Boost 1.74 REQUIRED)
# The HTTP client adds an extra CA file to libcurl's OpenSSL store; downloaded pictures may
# be JPEG.
find_package(OpenSSL REQUIRED)
find_package(JPEG REQUIRED)
# The desktop window, drawing and input (SDL2), text in two scripts (SDL2_ttf shapes with
# HarfBuzz, FriBidi orders the runs), PNG screenshots (SDL2_image).
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
# Sound effects and music (SDL2_mixer; the WAV files are parsed by our own code first).
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
# The login screen's e-mail test: a regular expression with Unicode word characters.
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# The realtime room service: ENet for reliable and unreliable UDP channels.
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
# Voice frames of the room service's voice channel (Opus).
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
