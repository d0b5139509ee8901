# A small tree for the library layer check: three libraries over one
# include folder (src/low, src/side and src/high), low and side at the
# bottom, high linking low; high's folders stand in layers and low also
# builds for the front end. Each case adds its faults after including it.
add_library(low INTERFACE)
add_library(side INTERFACE)
add_library(high INTERFACE)
foreach(library low side high)
  target_include_directories(${library} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/src)
endforeach()
target_link_libraries(high INTERFACE low)
set(TARNWICK_LAYERS_FILE ${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
include(${TARNWICK_ROOT}/cmake/TreeLayers.cmake)
