# What a host gets: the library, its header, the two schemas, a CMake package and a pkg-config file. The installed tree
# can be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zorvek)
set(schema_dir ${CMAKE_INSTALL_DATADIR}/zorvek)

install(TARGETS zorvek EXPORT zorvek INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/zorvek.h TYPE INCLUDE)
install(FILES schema/bundle.fbs schema/proof.fbs DESTINATION ${schema_dir})

install(EXPORT zorvek NAMESPACE zorvek:: FILE zorvek-targets.cmake DESTINATION ${package_dir})
configure_package_config_file(cmake/zorvek-config.cmake.in zorvek-config.cmake
  INSTALL_DESTINATION ${package_dir} PATH_VARS schema_dir)
write_basic_package_version_file(zorvek-config-version.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zorvek-config.cmake ${PROJECT_BINARY_DIR}/zorvek-config-version.cmake
  DESTINATION ${package_dir})

file(RELATIVE_PATH pc_include_dir ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
file(RELATIVE_PATH pc_schema_dir ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_DATADIR}/zorvek)
configure_file(cmake/zorvek.pc.in zorvek.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zorvek.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
