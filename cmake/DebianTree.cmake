# Run by cpack on the package's staged files (CPACK_PRE_BUILD_SCRIPTS), to
# give them what Debian's own packaging tools would: programs stripped of
# the sections a package does not ship (as dh_strip does after cpack's plain
# strip), the Debian changelog beside the copyright file, and the lintian
# overrides that say why two of its notes do not apply.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
foreach(program ${programs})
  execute_process(COMMAND "${CPACK_BMPEDIT_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(doc "${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/${CPACK_PACKAGE_NAME}")
file(COPY_FILE "${CPACK_BMPEDIT_DEBIAN_CHANGELOG}" "${doc}/changelog.Debian")
execute_process(COMMAND gzip -9 -n -f "${doc}/changelog.Debian" COMMAND_ERROR_IS_FATAL ANY)
set(overrides "${CPACK_TEMPORARY_DIRECTORY}/usr/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_BMPEDIT_LINTIAN_OVERRIDES}" "${overrides}/${CPACK_PACKAGE_NAME}")
# The copies are the package's files whatever mode the checkout gave them.
file(CHMOD "${doc}/changelog.Debian.gz" "${overrides}/${CPACK_PACKAGE_NAME}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
