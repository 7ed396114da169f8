#define ONE 1
