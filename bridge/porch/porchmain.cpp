// The launcher program.
#include <windows.h>

#include "porch.h"

int main() { return porch::Run(GetModuleHandleA(nullptr)); }
