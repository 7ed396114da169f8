#define SEVEN 7
