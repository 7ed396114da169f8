#define SEVEN (BASE + 1)
