# A compiler cache shared by every clone of the project: paths are made relative
# to the source folder, so a fresh clone elsewhere hits the objects of earlier builds.
option(QUELLORA_CCACHE "Compile through ccache when it is installed" ON)
find_program(QUELLORA_CCACHE_PROGRAM ccache)
if(QUELLORA_CCACHE AND QUELLORA_CCACHE_PROGRAM)
  set(launcher env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=25G
    ${QUELLORA_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
# Debug information names files relative to the clone: the cached objects are alike in
# every clone, and no installed library holds a path of this tree.
add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)

# lld links the large test programs several times faster than the default linker.
find_program(QUELLORA_LLD ld.lld)
if(QUELLORA_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# A program loads only the shared libraries it calls: a test of documents maps no video I/O.
add_link_options(-Wl,--as-needed)
