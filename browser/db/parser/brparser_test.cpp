#include <gtest/gtest.h>

#include "brmodel.h"
#include "parser/brparser.h"
