// The functions of own_names.cpp, for the test that runs them.
#pragma once

int OwnNamesAnswer();
