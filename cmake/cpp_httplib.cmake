# cpp-httplib for the browser backend: the target bgk_httplib, when it is found.
# Both systems use the whole single header, header-only, plain HTTP (the server listens on the
# loopback address only, so no TLS library is linked or loaded): over Winsock (ws2_32) on
# Windows, over POSIX sockets on Linux. Debian's libcpp-httplib-dev ships a header of
# declarations whose code is in a compiled library that pulls OpenSSL, zlib and Brotli into the
# process (about 4 MiB of every running overlay), so the whole header is made from Debian's
# source package of the same version: scripts/fetch_cpp_httplib.sh fills a cache folder with it
# (scripts/bootstrap.sh runs it) and checks it again here. Without it, Linux falls back to
# Debian's compiled library through pkg-config. A build on Windows itself finds the header on
# the include path (MSYS2's mingw-w64-ucrt-x86_64-cpp-httplib), or BGK_HTTPLIB_INCLUDE_DIR names
# its folder.
set(BGK_HTTPLIB_INCLUDE_DIR "" CACHE PATH "Folder holding cpp-httplib's whole httplib.h")
set(_bgk_httplib_dir ${BGK_HTTPLIB_INCLUDE_DIR})
if(NOT _bgk_httplib_dir AND CMAKE_CROSSCOMPILING)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch_cpp_httplib.sh --check
                  OUTPUT_VARIABLE _bgk_httplib_dir ERROR_VARIABLE _bgk_httplib_err
                  RESULT_VARIABLE _bgk_httplib_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _bgk_httplib_rc EQUAL 0)
    message(FATAL_ERROR "${_bgk_httplib_err}The Windows build's browser mode needs cpp-httplib's "
                        "whole header: run scripts/bootstrap.sh, which makes it from Debian's "
                        "source package (scripts/fetch_cpp_httplib.sh).")
  endif()
  # A header changed or removed after this check makes the next build check it again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_bgk_httplib_dir}/httplib.h)
elseif(NOT _bgk_httplib_dir AND NOT WIN32)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch_cpp_httplib.sh --check
                  OUTPUT_VARIABLE _bgk_httplib_dir ERROR_QUIET RESULT_VARIABLE _bgk_httplib_rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_bgk_httplib_rc EQUAL 0)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_bgk_httplib_dir}/httplib.h)
  else()
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
    endif()
    if(HTTPLIB_FOUND)
      message(STATUS "cpp-httplib: Debian's compiled library, which loads OpenSSL; "
                     "scripts/fetch_cpp_httplib.sh makes the whole header that does not")
      add_library(bgk_httplib INTERFACE)
      target_link_libraries(bgk_httplib INTERFACE PkgConfig::HTTPLIB)
    endif()
    return()
  endif()
elseif(NOT _bgk_httplib_dir)
  find_path(_bgk_httplib_found httplib.h)
  if(_bgk_httplib_found)
    set(_bgk_httplib_dir ${_bgk_httplib_found})
  endif()
endif()
if(NOT _bgk_httplib_dir)
  return()
endif()
# Debian's header of declarations would build and then fail to link: only the whole one serves.
file(STRINGS ${_bgk_httplib_dir}/httplib.h _bgk_httplib_body REGEX "^inline bool Server::listen_after_bind")
if(NOT _bgk_httplib_body)
  message(WARNING "${_bgk_httplib_dir}/httplib.h holds cpp-httplib's declarations only: "
                  "bgkestrel --serve is left out of this build")
  return()
endif()
add_library(bgk_httplib INTERFACE)
# Ahead of the system folder, where Debian's header of declarations sits.
target_include_directories(bgk_httplib SYSTEM BEFORE INTERFACE ${_bgk_httplib_dir})
if(WIN32)
  target_link_libraries(bgk_httplib INTERFACE ws2_32)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(bgk_httplib INTERFACE Threads::Threads)
endif()
