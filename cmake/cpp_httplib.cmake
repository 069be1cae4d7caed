# cpp-httplib for the browser backend: the target bgk_httplib, when it is found.
# Linux: Debian's package, a header of declarations with its code in a compiled library, found
# through pkg-config. Windows: the whole single header, used header-only over Winsock (ws2_32;
# no TLS, so no crypt32). The cross build takes that header from the cache folder that
# scripts/fetch_cpp_httplib.sh fills from Debian's source package (scripts/bootstrap.sh runs
# it) and has the script check it again; a build on Windows itself finds it on the include
# path (MSYS2's mingw-w64-ucrt-x86_64-cpp-httplib), or BGK_HTTPLIB_INCLUDE_DIR names its folder.
if(NOT WIN32)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
  endif()
  if(HTTPLIB_FOUND)
    add_library(bgk_httplib INTERFACE)
    target_link_libraries(bgk_httplib INTERFACE PkgConfig::HTTPLIB)
  endif()
  return()
endif()

set(BGK_HTTPLIB_INCLUDE_DIR "" CACHE PATH "Folder holding cpp-httplib's whole httplib.h (Windows)")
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
target_include_directories(bgk_httplib SYSTEM INTERFACE ${_bgk_httplib_dir})
target_link_libraries(bgk_httplib INTERFACE ws2_32)
