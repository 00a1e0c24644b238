# libfdt and XZ Embedded: unmodified source from their makers' releases, checked against its hash.

# Where to get them instead. These settings hold for one call only, so a mistyped one does not stay.
foreach(setting DORVU_DEBIAN_MIRROR DORVU_LIBFDT_ARCHIVE DORVU_XZ_ARCHIVE)
  set(${setting} "${${setting}}")
  unset(${setting} CACHE)
endforeach()

set(library_root "${DORVU_BUILD_ROOT}/libraries")

# Sets `result` to a file's addresses on the mirror that was given, or else on those that apt uses.
function(debian_addresses result pool_path)
  set(mirrors "${DORVU_DEBIAN_MIRROR}")
  if(NOT mirrors)
    execute_process(COMMAND apt-get indextargets --no-release-info --format "$(REPO_URI)"
                    OUTPUT_VARIABLE mirrors ERROR_QUIET)
    string(REGEX MATCHALL "[^\n]+" mirrors "${mirrors}")
    list(REMOVE_DUPLICATES mirrors)
  endif()
  list(TRANSFORM mirrors REPLACE "/$" "")
  list(TRANSFORM mirrors APPEND "/${pool_path}")
  set(${result} "${mirrors}" PARENT_SCOPE)
endfunction()

# Tries each of the addresses that follow. The setting `local_copy` is the way out if all fail.
function(download file sha256 local_copy)
  set(answers "")
  foreach(address IN LISTS ARGN)
    file(DOWNLOAD "${address}" "${file}" STATUS status LOG log INACTIVITY_TIMEOUT 60)
    file(SHA256 "${file}" actual)
    if(actual STREQUAL sha256)
      return()
    endif()
    list(POP_FRONT status code answer)
    if(code EQUAL 0)
      set(answer "a file with another hash")
    elseif(log MATCHES "returned error: ([0-9]+)")
      set(answer "HTTP status ${CMAKE_MATCH_1}")
    endif()
    string(APPEND answers "  ${address}: ${answer}\n")
  endforeach()

  file(REMOVE "${file}")
  cmake_path(GET file FILENAME name)
  message(FATAL_ERROR "Could not download ${name}:\n${answers}"
    "Get it elsewhere (its SHA-256 is ${sha256}) and name your copy, or a Debian mirror:\n"
    "  make run CMAKE_OPTIONS=-D${local_copy}=/path/to/${name}\n"
    "  make run CMAKE_OPTIONS=-DDORVU_DEBIAN_MIRROR=URL\n")
endfunction()

# Unpacks one folder of an archive, once for all builds, and sets `result` to its path.
function(fetch_library result)
  cmake_parse_arguments(PARSE_ARGV 1 library "" "POOL_PATH;SHA256;FOLDER;LOCAL_COPY" FALLBACKS)
  set(${result} "${library_root}/${library_FOLDER}" PARENT_SCOPE)
  set(stamp "${library_root}/${library_SHA256}.unpacked")
  file(LOCK "${library_root}" DIRECTORY GUARD FUNCTION)
  if(EXISTS "${stamp}")
    return()
  endif()

  cmake_path(GET library_POOL_PATH FILENAME name)
  set(archive "${${library_LOCAL_COPY}}")
  if(archive)
    cmake_path(ABSOLUTE_PATH archive)
    file(SHA256 "${archive}" actual)
    if(NOT actual STREQUAL library_SHA256)
      message(FATAL_ERROR "${archive} is not ${name}: its SHA-256 differs.")
    endif()
  else()
    set(archive "${library_root}/${name}")
    debian_addresses(addresses "${library_POOL_PATH}")
    download("${archive}" ${library_SHA256} ${library_LOCAL_COPY} ${addresses} ${library_FALLBACKS})
  endif()
  file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${library_root}" PATTERNS "${library_FOLDER}")
  file(TOUCH "${stamp}")
endfunction()

fetch_library(libfdt_folder
  POOL_PATH pool/main/d/device-tree-compiler/device-tree-compiler_1.7.2.orig.tar.xz
  FALLBACKS https://sources.buildroot.net/dtc/dtc-1.7.2.tar.xz
  SHA256 92d8ca769805ae1f176204230438fe52808f4e1c7944053c9eec0e649b237539
  FOLDER dtc-1.7.2/libfdt
  LOCAL_COPY DORVU_LIBFDT_ARCHIVE)

fetch_library(xz_folder
  POOL_PATH pool/main/b/busybox/busybox_1.35.0.orig.tar.bz2
  FALLBACKS https://busybox.net/downloads/busybox-1.35.0.tar.bz2
            https://sources.buildroot.net/busybox/busybox-1.35.0.tar.bz2
  SHA256 faeeb244c35a348a334f4a59e44626ee870fb07b6884d68c10ae8bc19f83a694
  FOLDER busybox-1.35.0/archival/libarchive/unxz
  LOCAL_COPY DORVU_XZ_ARCHIVE)

set(libfdt_sources fdt.c fdt_ro.c fdt_rw.c fdt_sw.c fdt_wip.c fdt_empty_tree.c)
list(TRANSFORM libfdt_sources PREPEND "${libfdt_folder}/")
add_library(fdt STATIC ${libfdt_sources})
target_include_directories(fdt SYSTEM PUBLIC "${libfdt_folder}")
target_link_libraries(fdt PRIVATE armv4 pc_relative)

# boot/unpack/xz_decoder.c configures and includes the sources.
add_library(xz_embedded INTERFACE)
target_include_directories(xz_embedded SYSTEM INTERFACE "${xz_folder}")
