# The console window of console programs the layer's programs start (see pfi/consolehost.h).
list(APPEND PFUSER_SOURCES console.cpp)
