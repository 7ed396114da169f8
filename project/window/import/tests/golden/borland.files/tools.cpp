// Defines a single global, the one source the DLL target compiles.
int x;
