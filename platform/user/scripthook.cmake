# Where scripted sessions (platform/script) hook into the window system. The source is compiled on
# its own, so that adding it leaves the merged batches of the other sources as they were (some of
# their file-local names would collide if regrouped).
list(APPEND PFUSER_SOURCES scripthook.cpp)
list(APPEND PFUSER_DEPENDS dl)
set_source_files_properties(scripthook.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
