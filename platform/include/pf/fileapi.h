// Files, directories, searches, attributes, file times, drives and volumes on Windows paths.
#pragma once

#include "pf/types.h"
