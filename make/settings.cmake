# TOOLS.INI files and the settings file's [Environment] section.
list(APPEND TINKER_SOURCES settings.cpp)
list(APPEND TINKER_TESTS settings_test.cpp)
