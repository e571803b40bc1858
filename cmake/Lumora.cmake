# Folder libraries: lumora_<folder with "/" as "_">, from the folder's own *.cpp (main.cpp excluded).
set(LUMORA_PRODUCT_LIBS "" CACHE INTERNAL "")
set(LUMORA_HEADLESS_LIBS "" CACHE INTERNAL "")
set(LUMORA_SIM_LIBS "" CACHE INTERNAL "")

# Folders whose code may include QtWidgets; everything else stays headless so the service
# and the simulators link without a GUI.
set(LUMORA_WIDGET_FOLDERS core/ui messaging/ui login/ui cloud/ui desktop tiles schedule filemanager app)

# Optional extra dependencies per folder (set before lumora_folder_libraries is called).

function(lumora_folder_libraries)
  foreach(folder IN LISTS ARGN)
    file(GLOB srcs CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    set(cpps ${srcs})
    list(FILTER cpps INCLUDE REGEX "\\.cpp$")
    if(NOT cpps)
      continue()
    endif()
    string(REPLACE "/" "_" name "lumora_${folder}")
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_compile_definitions(${name} PUBLIC
                               LUMORA_VERSION="${PROJECT_VERSION}")
    target_link_libraries(${name} PUBLIC Qt5::Core Qt5::Gui Qt5::Network Qt5::Sql Threads::Threads)
    list(FIND LUMORA_WIDGET_FOLDERS ${folder} is_widget)
    if(is_widget GREATER -1)
      target_link_libraries(${name} PUBLIC Qt5::Widgets Qt5::Svg Qt5::Multimedia
                            Qt5::WebEngineWidgets Qt5::WebChannel)
    elseif(folder MATCHES "^sim/")
      # simulators: headless
    else()
      set(LUMORA_HEADLESS_LIBS ${LUMORA_HEADLESS_LIBS} ${name} CACHE INTERNAL "")
    endif()
    string(REPLACE "/" "_" extra_var "LUMORA_EXTRA_LIBS_${folder}")
    if(DEFINED ${extra_var})
      target_link_libraries(${name} PUBLIC ${${extra_var}})
    endif()
    if(folder MATCHES "^sim/")
      set(LUMORA_SIM_LIBS ${LUMORA_SIM_LIBS} ${name} CACHE INTERNAL "")
    else()
      set(LUMORA_PRODUCT_LIBS ${LUMORA_PRODUCT_LIBS} ${name} CACHE INTERNAL "")
    endif()
  endforeach()
endfunction()

# Links a target against a set of folder libraries that may refer to one another.
function(lumora_link_group target)
  list(JOIN ARGN "," joined)
  if(joined)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>")
    foreach(lib IN LISTS ARGN)
      target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
      target_link_libraries(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_LINK_LIBRARIES>)
    endforeach()
  endif()
endfunction()
