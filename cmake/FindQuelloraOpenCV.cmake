# The per-module OpenCV packages ship neither opencv4.pc nor a CMake config:
# one imported target over /usr/include/opencv4 and the modules we use. The
# headers are system includes (they warn under C++20, fatal with -Werror).
find_path(QUELLORA_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
add_library(quellora_opencv INTERFACE IMPORTED GLOBAL)
target_include_directories(quellora_opencv SYSTEM INTERFACE ${QUELLORA_OPENCV_INCLUDE_DIR})
foreach(module core imgproc objdetect video)
  find_library(QUELLORA_OPENCV_${module} opencv_${module} REQUIRED)
  target_link_libraries(quellora_opencv INTERFACE ${QUELLORA_OPENCV_${module}})
endforeach()
# videoio (FFmpeg, GStreamer: some 240 libraries) apart: only the kit's video module,
# opened at run time, and the tests and benchmarks that write videos link it.
find_library(QUELLORA_OPENCV_videoio opencv_videoio REQUIRED)
add_library(quellora_opencv_videoio INTERFACE IMPORTED GLOBAL)
target_include_directories(quellora_opencv_videoio SYSTEM INTERFACE ${QUELLORA_OPENCV_INCLUDE_DIR})
target_link_libraries(quellora_opencv_videoio INTERFACE ${QUELLORA_OPENCV_core} ${QUELLORA_OPENCV_videoio})
