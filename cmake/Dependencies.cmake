# Every dependency is a Debian package listed in scripts/deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(ZLIB REQUIRED)

pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo pangocairo pango)
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(READLINE REQUIRED IMPORTED_TARGET readline)
# The filter of system calls a page process runs under.
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
# Pango's font configuration, which names the fonts a page process may still open.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio_standalone INTERFACE)
target_include_directories(asio_standalone SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(asio_standalone INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(asio_standalone INTERFACE Threads::Threads)
# Everything links Asio through the platform, so this puts -pthread on every compile: with it
# all sources define the same macros (_REENTRANT) and can share one precompiled header.
target_compile_options(asio_standalone INTERFACE -pthread)

# Debian ships cpp-httplib compiled (with OpenSSL, zlib and Brotli): its definitions must match.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(cpp_httplib INTERFACE)
target_link_libraries(cpp_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)

# What a program loads before main is what its start costs: the loader maps every shared
# library a program names, with all they name in turn, and binds their symbols. So:
#
# libcurl and zbar are opened on their first call (platform/foundation/LibraryOnDemand.h), not
# linked: with the two dozen libraries they need (TLS, LDAP, SSH, Kerberos; D-Bus, systemd,
# video4linux) they were half of what every start loaded. Only their headers are taken here.
add_library(curl_on_demand INTERFACE)
target_include_directories(curl_on_demand SYSTEM INTERFACE ${CURL_INCLUDE_DIRS})
add_library(zbar_on_demand INTERFACE)
target_include_directories(zbar_on_demand SYSTEM INTERFACE ${ZBAR_INCLUDE_DIRS})
# libcrypto the same way, for the app's digests and ciphers (the simulated services' web server
# still brings it along with libssl).
add_library(crypto_on_demand INTERFACE)
target_include_directories(crypto_on_demand SYSTEM INTERFACE ${OPENSSL_INCLUDE_DIR})

# The HTML engine with its parser, the geodesics and line editing come from their static
# archives (in the same -dev packages): only the objects the programs call are linked in, and
# the loader has nothing of theirs to bind.
find_library(LITEHTML_ARCHIVE liblitehtml.a REQUIRED)
find_library(GUMBO_ARCHIVE libgumbo.a REQUIRED)
add_library(litehtml_static INTERFACE)
target_link_libraries(litehtml_static INTERFACE ${LITEHTML_ARCHIVE} ${GUMBO_ARCHIVE})

find_library(GEOGRAPHICLIB_ARCHIVE libGeographicLib.a REQUIRED)
add_library(geographiclib INTERFACE)
target_link_libraries(geographiclib INTERFACE ${GEOGRAPHICLIB_ARCHIVE})

find_library(READLINE_ARCHIVE libreadline.a REQUIRED)
find_library(TINFO_ARCHIVE libtinfo.a REQUIRED)
add_library(readline_static INTERFACE)
target_include_directories(readline_static SYSTEM INTERFACE ${READLINE_INCLUDE_DIRS})
target_link_libraries(readline_static INTERFACE ${READLINE_ARCHIVE} ${TINFO_ARCHIVE})

# libFuzzer targets need clang; they are built only when it is there.
find_program(CLANGXX_EXECUTABLE clang++)
