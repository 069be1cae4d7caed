# The header-only dependencies for a cross build. The host's package configurations name host
# libraries and put the host's /usr/include (glibc's headers) on the include path, so the cross
# build copies just the library headers into its own folder and makes the targets from those.
# BGK_HEADER_DEPS_ROOT is the folder that holds nlohmann/, fmt/ and CLI/.
set(BGK_HEADER_DEPS_ROOT "/usr/include" CACHE PATH "Folder holding the nlohmann, fmt and CLI headers")
set(_bgk_staged ${CMAKE_BINARY_DIR}/header_deps/include)
foreach(lib nlohmann fmt CLI)
  if(NOT EXISTS ${BGK_HEADER_DEPS_ROOT}/${lib})
    message(FATAL_ERROR "header-only dependency ${lib}/ not found in ${BGK_HEADER_DEPS_ROOT}")
  endif()
  file(COPY ${BGK_HEADER_DEPS_ROOT}/${lib} DESTINATION ${_bgk_staged})
endforeach()

add_library(bgk_nlohmann_json INTERFACE)
target_include_directories(bgk_nlohmann_json SYSTEM INTERFACE ${_bgk_staged})
add_library(nlohmann_json::nlohmann_json ALIAS bgk_nlohmann_json)

# fmt header-only: Debian's configuration of the compiled fmt names the Linux shared library.
add_library(bgk_fmt_header_only INTERFACE)
target_include_directories(bgk_fmt_header_only SYSTEM INTERFACE ${_bgk_staged})
target_compile_definitions(bgk_fmt_header_only INTERFACE FMT_HEADER_ONLY=1)
add_library(fmt::fmt-header-only ALIAS bgk_fmt_header_only)
add_library(fmt::fmt ALIAS bgk_fmt_header_only)

add_library(bgk_cli11 INTERFACE)
target_include_directories(bgk_cli11 SYSTEM INTERFACE ${_bgk_staged})
add_library(CLI11::CLI11 ALIAS bgk_cli11)
