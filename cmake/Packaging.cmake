# The Debian package. In a Release build folder, `cpack -G DEB` makes
# wavoria_<version>_<arch>.deb of what `cmake --install` puts in place, with
# the prefix /usr; scripts/package.sh configures, builds and packs it.
#
# The manual page, the copyright file and the changelog are installed by
# every `cmake --install`, so a plain install below a prefix has them too.
# They are written by hand in packaging/; the page and the changelog are
# compressed the way Debian's tools compress them (gzip -9n: no name, no
# time stamp, so the same sources give the same package).

include(GNUInstallDirs)

set(WAVORIA_PACKAGE_MAINTAINER "Wavoria developers <wavoria@example.org>"
    CACHE STRING "Maintainer field of the Debian package: \"Name <address>\"")

set(_wavoria_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_wavoria_packaging_out ${PROJECT_BINARY_DIR}/packaging)
# The page's header names the version the build makes.
configure_file(${_wavoria_packaging}/wavoria.1.in ${_wavoria_packaging_out}/wavoria.1 @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_wavoria_compressed)
foreach(source IN ITEMS ${_wavoria_packaging_out}/wavoria.1 ${_wavoria_packaging}/changelog)
  get_filename_component(name ${source} NAME)
  # gzip replaces the file it compresses: it works on a copy of its own.
  set(copy ${_wavoria_packaging_out}/gz/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${GZIP_PROGRAM} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND _wavoria_compressed ${copy}.gz)
endforeach()
add_custom_target(wavoria_docs ALL DEPENDS ${_wavoria_compressed})
# `cmake --build --target wavoria` is enough for `cmake --install`.
add_dependencies(wavoria wavoria_docs)

# Debian keeps a package's documents in /usr/share/doc/<package>, the
# package's name in lower case, whatever CMAKE_INSTALL_DOCDIR says.
set(_wavoria_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/wavoria)
install(FILES ${_wavoria_packaging_out}/gz/wavoria.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_wavoria_packaging}/copyright ${_wavoria_packaging_out}/gz/changelog.gz
        DESTINATION ${_wavoria_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wavoria)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "V.E.L.D.")
set(CPACK_PACKAGE_CONTACT "${WAVORIA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The packaged program is stripped; the install has already taken the build
# folder's RPATH out of it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WAVORIA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is what dpkg-shlibdeps finds the program linked against, with the
# versions the libraries of the build machine need: never written by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# CPack puts the summary as the synopsis in front of the long text, whose
# paragraphs a blank line separates.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast browser for folders of audio samples")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Wavoria walks a sample library in the background and shows a folder tree
with the number of audio files in each folder, and a list of the files (WAV,
AIFF and AU, and any further format libsndfile reads) with waveform
thumbnails and your own comments and colours. A click or an arrow key
previews a sound; the sample view below the list zooms into it, plays from
any point and drags a region out as a WAV file.

Collections are named sets of files, saved together in one .wavorix file and
copied out to disk on demand.

A library index remembers each file's loudness, tempo, key and type (loop or
one-shot), finds duplicates and similar sounds, and keeps tags and favourites;
the list filters by all of them.")

include(CPack)
