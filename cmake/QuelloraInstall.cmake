# What `cmake --install` puts under the prefix: the shared library (and with
# QUELLORA_INSTALL_STATIC the static one and quellora-static.pc), the public headers,
# the kit's resource bundle, the CMake package and quellora.pc. Nothing of the tests,
# the test support, the benchmarks or the examples.
include(CMakePackageConfigHelpers)

set(QUELLORA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quellora)

install(TARGETS quellora EXPORT QuelloraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development)
install(EXPORT QuelloraTargets NAMESPACE Quellora:: DESTINATION ${QUELLORA_CMAKE_DIR} COMPONENT Development)
# The video module beside the library, which opens it when a video or webcam is first asked for.
install(TARGETS quellora_video LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/quellora DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT Development FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quellora
  PATTERN README.md EXCLUDE PATTERN .keep EXCLUDE)

if(QUELLORA_INSTALL_STATIC)
  install(TARGETS quellora_static EXPORT QuelloraStaticTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
  install(EXPORT QuelloraStaticTargets NAMESPACE Quellora:: DESTINATION ${QUELLORA_CMAKE_DIR} COMPONENT Development)
endif()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuelloraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuelloraConfig.cmake INSTALL_DESTINATION ${QUELLORA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuelloraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuelloraConfig.cmake ${PROJECT_BINARY_DIR}/QuelloraConfigVersion.cmake
  DESTINATION ${QUELLORA_CMAKE_DIR} COMPONENT Development)

# quellora.pc finds the prefix from its own folder, so a moved prefix still works.
set(pc_includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
set(pc_libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(pc_prefix "${CMAKE_INSTALL_PREFIX}")
  set(pc_libdir "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH pc_up "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
  set(pc_prefix "\${pcfiledir}/${pc_up}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(pc_includedir "${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/quellora.pc.in ${PROJECT_BINARY_DIR}/quellora.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quellora.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
# libquellora.a has a pkg-config file of its own: linked by its path (-lquellora would take
# the shared library), with the kit's dependencies as shared libraries.
if(QUELLORA_INSTALL_STATIC)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/quellora-static.pc.in ${PROJECT_BINARY_DIR}/quellora-static.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/quellora-static.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT Development)
endif()
