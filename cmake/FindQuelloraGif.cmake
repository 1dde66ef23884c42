# giflib ships neither a pkg-config file nor a CMake config: one imported target
# over its library and header, for the kit's frames reader and the fixtures' GIF writer.
find_library(QUELLORA_GIF gif REQUIRED)
find_path(QUELLORA_GIF_INCLUDE gif_lib.h REQUIRED)
add_library(quellora_gif INTERFACE IMPORTED GLOBAL)
target_include_directories(quellora_gif SYSTEM INTERFACE ${QUELLORA_GIF_INCLUDE})
target_link_libraries(quellora_gif INTERFACE ${QUELLORA_GIF})
