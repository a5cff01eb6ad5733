# Run by cpack after it made a package (CPACK_POST_BUILD_SCRIPTS), to take
# out what CPack 3.25 takes from the builder rather than from the sources:
# - a .tar.gz holds the builder's user and group names, and its entries
#   come in the order the directories are read. GNU tar writes it again:
#   entries in name order, owned by root, modes 755 or 644, every time
#   SOURCE_DATE_EPOCH, and gzip keeps no name or time in its header.
# - the three members of the .deb's ar archive carry the modes the
#   builder's umask gave CPack's files (dpkg ignores them). Each mode
#   field becomes 100644; nothing else in the .deb changes.
function(_zunt_retar package)
  cmake_path(GET CPACK_TEMPORARY_DIRECTORY PARENT_PATH stage)
  cmake_path(GET CPACK_TEMPORARY_DIRECTORY FILENAME top)
  execute_process(
    COMMAND tar --format=ustar --sort=name --owner=root:0 --group=root:0
            --mode=a+rX,u+w,go-w "--mtime=@$ENV{SOURCE_DATE_EPOCH}"
            -C "${stage}" -cf - "${top}"
    COMMAND gzip -9 -n
    OUTPUT_FILE "${package}.new"
    RESULTS_VARIABLE results)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "could not write ${package} again with GNU tar and gzip: ${results}")
  endif()
  file(RENAME "${package}.new" "${package}")
endfunction()

function(_zunt_fix_ar_modes package)
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is no ar archive")
  endif()
  file(WRITE "${package}.mode" "100644  ")
  file(SIZE "${package}" size)
  set(offset 8)
  while(offset LESS size)
    # name[16] mtime[12] uid[6] gid[6] mode[8] size[10] "`\n"
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    string(SUBSTRING "${header}" 58 2 end)
    if(NOT end STREQUAL "`\n" OR NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: bad ar header at byte ${offset}")
    endif()
    math(EXPR mode_at "${offset} + 40")
    execute_process(
      COMMAND dd "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
      INPUT_FILE "${package}.mode"
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "could not set a member's mode in ${package}: ${rc}")
    endif()
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
  file(REMOVE "${package}.mode")
endfunction()

foreach(_zunt_package IN LISTS CPACK_PACKAGE_FILES)
  if(_zunt_package MATCHES "\\.tar\\.gz$")
    _zunt_retar("${_zunt_package}")
  elseif(_zunt_package MATCHES "\\.deb$")
    _zunt_fix_ar_modes("${_zunt_package}")
  endif()
endforeach()
