# zorvek_schemas: flatc's accessors for schema/*.fbs, and the header-only FlatBuffers runtime that they use.

find_program(FLATC flatc REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_path(FLATBUFFERS_INCLUDE_DIR flatbuffers/flatbuffers.h
  PATHS /usr/local/include /usr/include REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# A cross build must not see the build machine's other headers, so the runtime is linked into a folder of ours.
set(generated ${PROJECT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${generated})
file(CREATE_LINK ${FLATBUFFERS_INCLUDE_DIR}/flatbuffers ${generated}/flatbuffers SYMBOLIC)

file(GLOB schemas CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/schema/*.fbs)
foreach(schema IN LISTS schemas)
  cmake_path(GET schema STEM name)
  add_custom_command(
    OUTPUT ${generated}/${name}_generated.h
    COMMAND ${FLATC} --cpp --scoped-enums --cpp-std c++17 --reflect-names -o ${generated} ${schema}
    DEPENDS ${schema})
  list(APPEND accessors ${generated}/${name}_generated.h)
endforeach()
add_custom_target(zorvek_accessors DEPENDS ${accessors})

add_library(zorvek_schemas INTERFACE)
target_include_directories(zorvek_schemas SYSTEM INTERFACE ${generated})
add_dependencies(zorvek_schemas zorvek_accessors)
