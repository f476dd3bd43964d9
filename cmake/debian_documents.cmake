# Run by CPack before it builds the Debian package, on the files installed for it: gives them the
# documents Debian asks of every package in /usr/share/doc/<package>, the licence under the name
# "copyright" and the changelog compressed as changelog.gz (this is a native package: its version
# has no Debian revision).
set(doc_dir "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SPULENLAUF_DOC_DIR}")

# The changelog's latest entry must be the version being packaged.
file(STRINGS "${CPACK_SPULENLAUF_CHANGELOG}" first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog has no entry for ${CPACK_PACKAGE_VERSION} at the top "
                      "(it starts: ${first_line}); add one before packaging this version")
endif()

file(RENAME "${doc_dir}/LICENSE" "${doc_dir}/copyright")
execute_process(COMMAND gzip -9n -c "${CPACK_SPULENLAUF_CHANGELOG}"
                OUTPUT_FILE "${doc_dir}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
