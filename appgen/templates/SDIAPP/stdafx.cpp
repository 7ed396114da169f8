// stdafx.cpp: the source that builds the precompiled header of _PROJECT_.
#include "stdafx.h"
