# Installation, packages and reproducible builds, included by the top
# CMakeLists.txt once the program's targets are defined.
#
#   cmake --install BUILD --prefix PREFIX   PREFIX/bin/zunt,
#                                           PREFIX/share/man/man1/zunt.1 and
#                                           PREFIX/share/doc/zunt/LICENSE
#   cpack (in BUILD)                        zunt_1.0.0_<arch>.deb and
#                                           zunt-1.0.0-Linux.tar.gz
#
# Two builds of the same sources give the same bytes: no build or source
# path in the objects, and one fixed time (SOURCE_DATE_EPOCH) for every
# timestamp in the packages. What cpack runs around the packaging is in
# the cpack_*.cmake files beside this one.

include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
install(TARGETS zunt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/zunt.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licence asks for its notice to go with every copy. In the .deb it
# becomes Debian's copyright file.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Paths of the source and build trees are written as "." in debug
# information and in __FILE__, in the program and the libraries it is
# made of; the tests keep their full paths.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(ZUNT_PREFIX_MAPS
    "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
  target_compile_options(zunt PRIVATE ${ZUNT_PREFIX_MAPS})
  target_compile_options(zunt_platform PRIVATE ${ZUNT_PREFIX_MAPS})
  if(TARGET zunt_utf8proc)
    target_compile_options(zunt_utf8proc PRIVATE ${ZUNT_PREFIX_MAPS})
  endif()
endif()

set(ZUNT_PACKAGE_MAINTAINER
  "ZUNT developers <maintainers@users.noreply.c-seed-87374046.example>"
  CACHE STRING "Maintainer named in the packages")
set(ZUNT_PACKAGE_HOMEPAGE "https://zunt.invalid/"
  CACHE STRING "Home page named in the packages")

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME zunt)
set(CPACK_PACKAGE_VENDOR "ZUNT developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${ZUNT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZUNT_PACKAGE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "remove backup, temporary and old files from the whole current drive")
set(CPACK_PACKAGE_DESCRIPTION [=[
zunt sweeps the whole current drive, from its root, and removes every
file named *.bak, *.cps, *.tmp, *.$$$ or *.old (matched on the part after
the last full stop, ignoring ASCII case), printing one line per file. It
takes no options, ignores its arguments (zunt --help sweeps too) and
asks no questions.

A drive is a directory tree on one filesystem: ZUNT_DRIVE_C=DIR maps DIR
as drive C:. With no drive configured, the current drive is the whole
filesystem that holds the working directory, from the point where it is
mounted (the root filesystem, /, for most directories).

Symbolic links are never followed (a matching link is removed as a link),
other filesystems are never entered, and read-only files are left alone
and reported.]=])
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 1)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZUNT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZUNT_PACKAGE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build/")

# Read by cpack before it packages: sets SOURCE_DATE_EPOCH.
find_package(Git QUIET)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/ZuntCPackOptions.cmake")
configure_file("${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake.in" "${CPACK_PROJECT_CONFIG_FILE}" @ONLY)

# Run by cpack before it makes a package from the staged files: modes,
# and the .deb's compressed manual page, copyright and changelog.
set(ZUNT_CHANGELOG_DISTRIBUTION unstable)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_BINARY_DIR}/ZuntCPackStage.cmake")
configure_file("${CMAKE_CURRENT_LIST_DIR}/cpack_stage.cmake.in" "${CPACK_PRE_BUILD_SCRIPTS}" @ONLY)

# Run by cpack after it made a package, to take out what CPack takes from
# the builder rather than from the sources.
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/cpack_packages.cmake")

include(CPack)
