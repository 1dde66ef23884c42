# What `cmake --install` puts under the prefix: the shared library (and with
# QUELLORA_INSTALL_STATIC the static one), the public headers, the kit's resource
# bundle, the CMake package and quellora.pc. Nothing of the tests, the test support,
# the benchmarks or the examples.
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
# The cameras the camera stand-in offers (read whenever the kit opens the camera).
install(FILES ${PROJECT_SOURCE_DIR}/testing/camera/catalogue.json DESTINATION ${CMAKE_INSTALL_DATADIR}/quellora
  RENAME camera-catalogue.json)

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
# With libquellora.a, what its static link needs (pkg-config --static).
set(pc_private "")
if(QUELLORA_INSTALL_STATIC)
  set(pc_private "Requires.private: ${pc_requires_private}\nLibs.private: ${pc_libs_private}\n")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/quellora.pc.in ${PROJECT_BINARY_DIR}/quellora.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quellora.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
