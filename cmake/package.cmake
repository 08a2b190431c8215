# Packages: on Linux the Debian package (CPack's DEB generator, `make dist`);
# in a Windows build the target `dist`: the zip with the program and its
# read-me, and the NSIS installer.

# The version as the program and its users write it ("Version 1.01").
set(BRIMVALE_RELEASE 1.01)

if(WIN32)
  find_program(BRIMVALE_PYTHON NAMES python3)
  find_program(BRIMVALE_MAKENSIS NAMES makensis)
  if(NOT BRIMVALE_PYTHON OR NOT BRIMVALE_MAKENSIS)
    message(STATUS "No python3 or makensis: the target dist is left out")
    return()
  endif()
  set(win ${PROJECT_SOURCE_DIR}/dist/windows)
  set(out ${CMAKE_BINARY_DIR}/dist)
  set(readme "${win}/はじめにお読みください.txt")
  # The shipped installer carries the 32-bit program; the 64-bit build makes
  # the same installer around its own program for the tests under wine64.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(arch x86)
    set(setup ${out}/brimvale-${BRIMVALE_RELEASE}-setup.exe)
    set(zip ${out}/brimvale-${BRIMVALE_RELEASE}-win32.zip)
    set(zip_args --zip ${zip})
  else()
    set(arch amd64)
    set(setup ${out}/brimvale-${BRIMVALE_RELEASE}-setup-amd64.exe)
    set(zip)
    set(zip_args)
  endif()
  add_custom_command(
    OUTPUT ${out}/stage/brimvale.exe ${zip}
    COMMAND ${BRIMVALE_PYTHON} ${win}/package.py $<TARGET_FILE:brimvale> ${readme} ${out}/stage ${zip_args}
    DEPENDS brimvale ${win}/package.py ${readme}
    COMMENT "Windows distribution in ${out}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${setup}
    COMMAND ${BRIMVALE_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DARCH=${arch} -DSTAGE=${out}/stage
            -DICON=${PROJECT_SOURCE_DIR}/src/platform/win32/brimvale.ico -DVERSION=${BRIMVALE_RELEASE}
            -DVIVERSION=${PROJECT_VERSION}.0 -DOUTFILE=${setup} ${win}/brimvale.nsi
    DEPENDS ${out}/stage/brimvale.exe ${win}/brimvale.nsi ${PROJECT_SOURCE_DIR}/src/platform/win32/brimvale.ico
    COMMENT "NSIS installer ${setup}"
    VERBATIM)
  add_custom_target(dist DEPENDS ${setup} ${zip})
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brimvale)
set(CPACK_PACKAGE_VERSION ${BRIMVALE_RELEASE})
set(CPACK_PACKAGE_VENDOR "Brimvale Project")
set(CPACK_PACKAGE_CONTACT "Brimvale Project <info@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "front end that converts WAV and MP3 files to Ogg Vorbis with oggenc")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brimvale.example.org/")
set(CPACK_PACKAGE_DESCRIPTION "Brimvale turns a list of audio files into Ogg Vorbis files. It runs the
command-line encoder oggenc (vorbis-tools) once for every file of its list,
one file after another, and shows a compact progress view with a Stop button.
Files enter the list from a file dialog, by drag and drop, from the command
line or from the file manager's context menu.
.
Its captions and messages are Japanese.")
# The libraries the program links come from dpkg-shlibdeps; Qt's platform
# plugins are loaded at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The encoder it runs, and a Japanese font for its captions.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "vorbis-tools, fonts-ipafont-gothic | fonts-noto-cjk")

include(CPack)
