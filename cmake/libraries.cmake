# libfdt and XZ Embedded: unmodified source from Debian's archive, checked against its hash.

set(DORVU_DEBIAN_MIRROR "" CACHE STRING "Debian mirror to download from (default: those apt uses)")
set(DORVU_LIBFDT_ARCHIVE "" CACHE FILEPATH "Local copy of the archive that holds libfdt")
set(DORVU_XZ_ARCHIVE "" CACHE FILEPATH "Local copy of the archive that holds XZ Embedded")

set(library_root "${DORVU_BUILD_ROOT}/libraries")

function(download_from_debian pool_path sha256 file)
  set(mirrors "${DORVU_DEBIAN_MIRROR}")
  if(NOT mirrors)
    execute_process(COMMAND apt-get indextargets --no-release-info --format "$(REPO_URI)"
                    OUTPUT_VARIABLE mirrors ERROR_QUIET)
    string(REGEX MATCHALL "[^\n]+" mirrors "${mirrors}")
    list(REMOVE_DUPLICATES mirrors)
  endif()

  foreach(mirror IN LISTS mirrors)
    string(REGEX REPLACE "/$" "" mirror "${mirror}")
    file(DOWNLOAD "${mirror}/${pool_path}" "${file}" STATUS status INACTIVITY_TIMEOUT 60)
    file(SHA256 "${file}" actual)
    if(actual STREQUAL sha256)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "No mirror served ${pool_path} with the expected hash (last answer: ${status}). "
    "Set DORVU_DEBIAN_MIRROR, or DORVU_LIBFDT_ARCHIVE and DORVU_XZ_ARCHIVE.")
endfunction()

# Unpacks one folder of an archive, once for all builds, and sets `result` to its path.
function(fetch_library result)
  cmake_parse_arguments(PARSE_ARGV 1 library "" "POOL_PATH;SHA256;FOLDER;LOCAL_COPY" "")
  set(${result} "${library_root}/${library_FOLDER}" PARENT_SCOPE)
  set(stamp "${library_root}/${library_SHA256}.unpacked")
  file(LOCK "${library_root}" DIRECTORY GUARD FUNCTION)
  if(EXISTS "${stamp}")
    return()
  endif()

  if(library_LOCAL_COPY)
    set(archive "${library_LOCAL_COPY}")
    file(SHA256 "${archive}" actual)
    if(NOT actual STREQUAL library_SHA256)
      message(FATAL_ERROR "${archive} is not ${library_POOL_PATH}: its SHA-256 differs.")
    endif()
  else()
    cmake_path(GET library_POOL_PATH FILENAME name)
    set(archive "${library_root}/${name}")
    download_from_debian("${library_POOL_PATH}" "${library_SHA256}" "${archive}")
  endif()
  file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${library_root}" PATTERNS "${library_FOLDER}")
  file(TOUCH "${stamp}")
endfunction()

fetch_library(libfdt_folder
  POOL_PATH pool/main/d/device-tree-compiler/device-tree-compiler_1.7.2.orig.tar.xz
  SHA256 92d8ca769805ae1f176204230438fe52808f4e1c7944053c9eec0e649b237539
  FOLDER dtc-1.7.2/libfdt
  LOCAL_COPY "${DORVU_LIBFDT_ARCHIVE}")

fetch_library(xz_folder
  POOL_PATH pool/main/b/busybox/busybox_1.35.0.orig.tar.bz2
  SHA256 faeeb244c35a348a334f4a59e44626ee870fb07b6884d68c10ae8bc19f83a694
  FOLDER busybox-1.35.0/archival/libarchive/unxz
  LOCAL_COPY "${DORVU_XZ_ARCHIVE}")

set(libfdt_sources fdt.c fdt_ro.c fdt_rw.c fdt_sw.c fdt_wip.c fdt_empty_tree.c)
list(TRANSFORM libfdt_sources PREPEND "${libfdt_folder}/")
add_library(fdt STATIC ${libfdt_sources})
target_include_directories(fdt SYSTEM PUBLIC "${libfdt_folder}")
target_link_libraries(fdt PRIVATE armv4 pc_relative)

# boot/unpack/xz_decoder.c configures and includes the sources.
add_library(xz_embedded INTERFACE)
target_include_directories(xz_embedded SYSTEM INTERFACE "${xz_folder}")
