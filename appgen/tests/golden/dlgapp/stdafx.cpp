// stdafx.cpp: the source that builds the precompiled header of Hello.
#include "stdafx.h"
